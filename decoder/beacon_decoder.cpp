#include "decoder/beacon_decoder.h"

#include "decoder/channel_table.h"
#include "decoder/frame_store.h"
#include "decoder/telemetry_frame.h"
#include "decoder/utf8.h"

#include <array>
#include <cstring>

namespace corvessa {

namespace {

constexpr int BeaconLength = 22;
constexpr int IdentifierLength = 6;
constexpr char32_t Replacement = 0xFFFD;

// Simple upper-case mapping of ASCII and Latin-1 letters; one code point always stays one.
constexpr char32_t toUpper(char32_t c)
{
    if (c < 0x80)
        return c >= 'a' && c <= 'z' ? c - 0x20 : c;
    if (c == 0xB5)
        return 0x39C;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    if (c == 0xFF)
        return 0x178;
    return c;
}

constexpr std::array<signed char, 128> makeHexDigits()
{
    std::array<signed char, 128> digits{};
    for (auto &digit : digits)
        digit = -1;
    for (int i = 0; i < 10; ++i)
        digits[static_cast<std::size_t>('0' + i)] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i) {
        digits[static_cast<std::size_t>('A' + i)] = static_cast<signed char>(10 + i);
        digits[static_cast<std::size_t>('a' + i)] = static_cast<signed char>(10 + i);
    }
    return digits;
}

constexpr std::array<signed char, 128> HexDigits = makeHexDigits();

// Value of a hex digit, or -1.
constexpr int hexDigit(char32_t c)
{
    return c < 0x80 ? HexDigits[c] : -1;
}

// A line after blanks are dropped and letters upper-cased: exactly 22 code points.
using NormalisedLine = std::array<char32_t, BeaconLength>;

// Reads one code point and advances p; an invalid byte counts as one character.
char32_t nextCodePoint(const unsigned char *&p, const unsigned char *end)
{
    const unsigned lead = *p++;
    if (lead < 0x80)
        return lead;
    int length = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 1;
        cp = lead & 0x1Fu;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 2;
        cp = lead & 0x0Fu;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 3;
        cp = lead & 0x07u;
        min = 0x10000;
    } else {
        return Replacement;
    }
    if (end - p < length)
        return Replacement;
    for (int i = 0; i < length; ++i) {
        if ((p[i] & 0xC0u) != 0x80u)
            return Replacement;
        cp = (cp << 6) | (p[i] & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return Replacement;
    p += length;
    return cp;
}

char32_t nextCodePoint(const char16_t *&p, const char16_t *end)
{
    const char32_t unit = *p++;
    if (unit < 0xD800 || unit > 0xDFFF)
        return unit;
    if (unit <= 0xDBFF && p != end && *p >= 0xDC00 && *p <= 0xDFFF) {
        const char32_t low = *p++;
        return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    return Replacement;
}

template <typename Char> const auto *units(std::basic_string_view<Char> text)
{
    if constexpr (sizeof(Char) == 1)
        return reinterpret_cast<const unsigned char *>(text.data());
    else
        return text.data();
}

// Drops blanks and upper-cases; true when the result is a beacon line: 22 characters
// starting with "ON0". Gives up as soon as the line cannot be one.
template <typename Char> bool normalise(std::basic_string_view<Char> line, NormalisedLine &out)
{
    const auto *p = units(line);
    const auto *const end = p + line.size();
    int length = 0;
    while (p != end) {
        if (*p == u' ') {
            ++p;
            continue;
        }
        if (length == BeaconLength)
            return false;
        out[static_cast<std::size_t>(length++)] = toUpper(nextCodePoint(p, end));
        if (length == 3 && (out[0] != U'O' || out[1] != U'N' || out[2] != U'0'))
            return false;
    }
    return length == BeaconLength;
}

// Value of a two-character field, as parseHexByte gives it.
int fieldValue(char32_t first, char32_t second)
{
    const int high = hexDigit(first);
    if (high < 0)
        return 0;
    const int low = hexDigit(second);
    return low < 0 ? high : high * 16 + low;
}

void fillFrame(const NormalisedLine &line, TelemetryFrame &frame)
{
    for (int channel = 1; channel <= ChannelCount; ++channel) {
        const auto first = static_cast<std::size_t>(ChannelTable::firstCharacter(channel) - 1);
        const int raw = fieldValue(line[first], line[first + 1]);
        frame.values[static_cast<std::size_t>(channel)] =
            ChannelTable::calibrated(channel)[static_cast<std::size_t>(raw)];
    }
    std::array<char, 4 * IdentifierLength> bytes{};
    char *out = bytes.data();
    for (int i = 0; i < IdentifierLength; ++i)
        out = encodeUtf8(line[static_cast<std::size_t>(i)], out);
    frame.identifier.assign({bytes.data(), static_cast<std::size_t>(out - bytes.data())});
}

template <typename Char> bool decodeLine(std::basic_string_view<Char> line, TelemetryFrame &frame)
{
    NormalisedLine normalised;
    if (!normalise(line, normalised))
        return false;
    fillFrame(normalised, frame);
    return true;
}

} // namespace

std::optional<std::string_view> satelliteLabel(std::string_view identifier)
{
    if (identifier == "ON01TR")
        return BeEagleSatLabel;
    if (identifier == "ON02TR")
        return DavuravaLabel;
    return std::nullopt;
}

std::int32_t parseHexByte(std::string_view text)
{
    if (text.size() >= 2) {
        const char first = text[0];
        const char second = static_cast<char>(toUpper(static_cast<unsigned char>(text[1])));
        if ((first == '0' && second == 'X') || (first == '&' && second == 'H'))
            text.remove_prefix(2);
    }
    std::uint32_t value = 0;
    int digits = 0;
    for (const char c : text) {
        const int digit = hexDigit(static_cast<unsigned char>(c));
        if (digit < 0)
            break;
        if (++digits > 8)
            return 0;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return static_cast<std::int32_t>(value);
}

bool decodeBeaconLine(std::string_view utf8Line, TelemetryFrame &frame)
{
    return decodeLine(utf8Line, frame);
}

bool decodeBeaconLine(std::u16string_view utf16Line, TelemetryFrame &frame)
{
    return decodeLine(utf16Line, frame);
}

BeaconTextDecoder::BeaconTextDecoder(FrameStore &store) : m_store(store)
{
    m_store.resetCount();
}

void BeaconTextDecoder::decodeLine(std::string_view utf8Line)
{
    decode(utf8Line);
}

void BeaconTextDecoder::decodeLine(std::u16string_view utf16Line)
{
    decode(utf16Line);
}

template <typename Char> void BeaconTextDecoder::decode(std::basic_string_view<Char> line)
{
    // Normalise first: a line that is not a beacon line must not touch the stored frames.
    NormalisedLine normalised;
    if (!normalise(line, normalised))
        return;
    TelemetryFrame &frame = m_store.append();
    fillFrame(normalised, frame);
    if (auto label = corvessa::satelliteLabel(frame.identifier.view()))
        m_label = label;
}

std::optional<std::string_view> decodeBeaconText(std::string_view text, FrameStore &store)
{
    BeaconTextDecoder decoder(store);
    if (text.empty())
        return std::nullopt;
    const char *start = text.data();
    const char *const end = start + text.size();
    const char *search = start;
    while (true) {
        const void *found = std::memchr(search, '\r', static_cast<std::size_t>(end - search));
        if (found == nullptr)
            break;
        const auto *cr = static_cast<const char *>(found);
        if (cr + 1 != end && cr[1] == '\n') {
            decoder.decodeLine(std::string_view(start, static_cast<std::size_t>(cr - start)));
            start = cr + 2;
        }
        search = cr + 1;
    }
    decoder.decodeLine(std::string_view(start, static_cast<std::size_t>(end - start)));
    return decoder.satelliteLabel();
}

} // namespace corvessa
