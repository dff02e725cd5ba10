#include "decoder/beacon_decoder.h"

#include "decoder/calibration_table.h"
#include "decoder/channel_table.h"
#include "decoder/frame_store.h"
#include "decoder/telemetry_frame.h"
#include "decoder/utf8.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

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

constexpr std::array<char, 128> makeUpperAscii()
{
    std::array<char, 128> upper{};
    for (std::size_t c = 0; c < upper.size(); ++c)
        upper[c] = static_cast<char>(toUpper(static_cast<char32_t>(c)));
    return upper;
}

constexpr std::array<char, 128> UpperAscii = makeUpperAscii();

constexpr std::array<signed char, 256> makeHexDigits()
{
    std::array<signed char, 256> digits{};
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

constexpr std::array<signed char, 256> HexDigits = makeHexDigits();

// Value of a hex digit, or -1.
constexpr int hexDigit(char c)
{
    return HexDigits[static_cast<unsigned char>(c)];
}

// Stands for any character outside ASCII in NormalisedLine::chars: never a hex digit.
constexpr char NonAscii = '\x80';

// A beacon line after blanks are dropped and letters upper-cased.
struct NormalisedLine
{
    // The 22 characters; the rest is room for the block writes of normaliseBlocks.
    std::array<char, 32> chars;
    // UTF-8 of characters 1-6 when one of them is outside ASCII; else empty and chars holds them.
    std::array<char, 4 * IdentifierLength> identifier;
    std::size_t identifierSize;
};

constexpr bool startsWithOn0(const std::array<char, 32> &chars)
{
    return chars[0] == 'O' && chars[1] == 'N' && chars[2] == '0';
}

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

// The general case, for a line with a character outside ASCII: works on code points.
template <typename Char>
[[gnu::noinline]] bool normaliseAnyText(std::basic_string_view<Char> line, NormalisedLine &out)
{
    const auto *p = units(line);
    const auto *const end = p + line.size();
    std::array<char32_t, IdentifierLength> head{};
    int length = 0;
    while (p != end) {
        if (*p == u' ') {
            ++p;
            continue;
        }
        if (length == BeaconLength)
            return false;
        const char32_t cp = toUpper(nextCodePoint(p, end));
        if (length < IdentifierLength)
            head[static_cast<std::size_t>(length)] = cp;
        out.chars[static_cast<std::size_t>(length++)] =
            cp < 0x80 ? static_cast<char>(cp) : NonAscii;
        if (length == 3 && !startsWithOn0(out.chars))
            return false;
    }
    if (length != BeaconLength)
        return false;
    char *bytes = out.identifier.data();
    for (const char32_t cp : head)
        bytes = encodeUtf8(cp, bytes);
    out.identifierSize = static_cast<std::size_t>(bytes - out.identifier.data());
    return true;
}

// Drops blanks and upper-cases; true when the result is a beacon line: 22 characters
// starting with "ON0". Gives up as soon as the line cannot be one. Lines of ASCII, the usual
// case, take the quick way.
template <typename Char> bool normaliseUnits(std::basic_string_view<Char> line, NormalisedLine &out)
{
    const auto *p = units(line);
    const auto *const end = p + line.size();
    out.identifierSize = 0;
    std::size_t length = 0;
    for (; p != end; ++p) {
        const auto c = *p;
        if (c == u' ')
            continue;
        if (c >= 0x80)
            return normaliseAnyText(line, out);
        if (length == BeaconLength)
            return false;
        out.chars[length++] = UpperAscii[c];
        if (length == 3 && !startsWithOn0(out.chars))
            return false;
    }
    return length == BeaconLength;
}

#if defined(__x86_64__)
const bool HasSsse3 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}();

// Whether the block-wise paths run: they need SSSE3, and tests can switch them off.
bool UseBlocks = HasSsse3;

// Which characters of an 8-byte group are kept (a bit each): where to fetch them from, in order,
// and how many there are. Unused places hold 0x80, which the shuffle turns into a zero byte.
struct Compaction
{
    std::array<std::uint64_t, 256> order;
    std::array<std::uint8_t, 256> count;
};

constexpr Compaction makeCompaction()
{
    Compaction compaction{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        std::uint64_t order = 0;
        unsigned count = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((mask >> bit & 1U) != 0)
                order |= std::uint64_t{bit} << (8 * count++);
        }
        for (unsigned place = count; place < 8; ++place)
            order |= std::uint64_t{0x80} << (8 * place);
        compaction.order[mask] = order;
        compaction.count[mask] = static_cast<std::uint8_t>(count);
    }
    return compaction;
}

constexpr Compaction Compactions = makeCompaction();

// Upper-cases a block of ASCII and appends its non-blank bytes among `lanes` to the line, moved
// together by one byte shuffle. False, with the line left as it was, when that would make it
// longer than a beacon line.
[[gnu::target("ssse3"), gnu::always_inline]] inline bool
appendKept(__m128i bytes, unsigned lanes, NormalisedLine &line, std::size_t &length)
{
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('a' - 1)),
                                        _mm_cmplt_epi8(bytes, _mm_set1_epi8('z' + 1)));
    bytes = _mm_sub_epi8(bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
    const auto blanks =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '))));
    const unsigned kept = ~blanks & lanes & 0xFFFFu;
    const std::size_t lowCount = Compactions.count[kept & 0xFFu];
    const std::size_t highCount = Compactions.count[kept >> 8];
    if (length + lowCount + highCount > BeaconLength)
        return false;
    const auto order =
        _mm_set_epi64x(static_cast<long long>(Compactions.order[kept >> 8] + 0x0808080808080808u),
                       static_cast<long long>(Compactions.order[kept & 0xFFu]));
    const __m128i packed = _mm_shuffle_epi8(bytes, order);
    char *const to = line.chars.data() + length;
    _mm_storel_epi64(reinterpret_cast<__m128i *>(to), packed);
    _mm_storel_epi64(reinterpret_cast<__m128i *>(to + lowCount), _mm_srli_si128(packed, 8));
    length += lowCount + highCount;
    return true;
}

// The same for UTF-8, sixteen bytes at a time: blanks and bytes outside ASCII are found for a
// whole block at once.
[[gnu::target("ssse3")]] bool normaliseBlocks(std::string_view line, NormalisedLine &out)
{
    // Fewer bytes than characters needed: no beacon line, whatever the encoding.
    if (line.size() < BeaconLength)
        return false;
    out.identifierSize = 0;
    std::size_t length = 0;
    for (std::size_t at = 0; at < line.size(); at += 16) {
        // The last block is the line's last sixteen bytes, with those seen already masked off,
        // so no byte past the line is ever read.
        const std::size_t start = std::min(at, line.size() - 16);
        const __m128i bytes =
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(line.data() + start));
        if (_mm_movemask_epi8(bytes) != 0)
            return normaliseAnyText(line, out);
        if (!appendKept(bytes, 0xFFFFu << (at - start), out, length))
            return false;
        if (length >= 3 && !startsWithOn0(out.chars))
            return false;
    }
    return length == BeaconLength;
}

// The eight field bytes of a line of ASCII, all at once; the same values as fieldValue gives.
[[gnu::target("ssse3")]] std::array<std::uint8_t, ChannelCount>
fieldBytesBlocks(const NormalisedLine &line)
{
    const __m128i chars =
        _mm_loadu_si128(reinterpret_cast<const __m128i *>(line.chars.data() + IdentifierLength));
    const __m128i isDigit = _mm_and_si128(_mm_cmpgt_epi8(chars, _mm_set1_epi8('0' - 1)),
                                          _mm_cmplt_epi8(chars, _mm_set1_epi8('9' + 1)));
    const __m128i isLetter = _mm_and_si128(_mm_cmpgt_epi8(chars, _mm_set1_epi8('A' - 1)),
                                           _mm_cmplt_epi8(chars, _mm_set1_epi8('F' + 1)));
    const __m128i digits =
        _mm_or_si128(_mm_and_si128(isDigit, _mm_sub_epi8(chars, _mm_set1_epi8('0'))),
                     _mm_and_si128(isLetter, _mm_sub_epi8(chars, _mm_set1_epi8('A' - 10))));
    const __m128i valid = _mm_or_si128(isDigit, isLetter);
    // Each 16-bit lane holds one field: its first digit in the low byte, its second in the high.
    const __m128i first = _mm_and_si128(digits, _mm_set1_epi16(0x00FF));
    const __m128i second = _mm_srli_epi16(digits, 8);
    const __m128i firstValid =
        _mm_cmpeq_epi16(_mm_and_si128(valid, _mm_set1_epi16(0x00FF)), _mm_set1_epi16(0x00FF));
    const __m128i secondValid =
        _mm_cmpeq_epi16(_mm_and_si128(valid, _mm_set1_epi16(static_cast<short>(0xFF00))),
                        _mm_set1_epi16(static_cast<short>(0xFF00)));
    const __m128i both = _mm_or_si128(_mm_slli_epi16(first, 4), second);
    // No first digit: 0; no second digit: the first alone; else both.
    const __m128i value =
        _mm_and_si128(firstValid, _mm_or_si128(_mm_and_si128(secondValid, both),
                                               _mm_andnot_si128(secondValid, first)));
    std::array<std::uint8_t, ChannelCount> bytes;
    _mm_storel_epi64(reinterpret_cast<__m128i *>(bytes.data()), _mm_packus_epi16(value, value));
    return bytes;
}
#endif

template <typename Char> bool normalise(std::basic_string_view<Char> line, NormalisedLine &out)
{
#if defined(__x86_64__)
    if constexpr (sizeof(Char) == 1) {
        if (UseBlocks)
            return normaliseBlocks(line, out);
    }
#endif
    return normaliseUnits(line, out);
}

// Value of a two-character field, as parseHexByte gives it.
std::uint8_t fieldValue(char first, char second)
{
    const int high = hexDigit(first);
    if (high < 0)
        return 0;
    const int low = hexDigit(second);
    return static_cast<std::uint8_t>(low < 0 ? high : high * 16 + low);
}

std::array<std::uint8_t, ChannelCount> fieldBytes(const NormalisedLine &line)
{
#if defined(__x86_64__)
    if (UseBlocks)
        return fieldBytesBlocks(line);
#endif
    std::array<std::uint8_t, ChannelCount> bytes{};
    for (std::size_t field = 0; field < ChannelCount; ++field) {
        const std::size_t first = IdentifierLength + 2 * field;
        bytes[field] = fieldValue(line.chars[first], line.chars[first + 1]);
    }
    return bytes;
}

std::string_view identifierOf(const NormalisedLine &line)
{
    if (line.identifierSize == 0)
        return {line.chars.data(), IdentifierLength};
    return {line.identifier.data(), line.identifierSize};
}

void fillFrame(const NormalisedLine &line, TelemetryFrame &frame)
{
    const auto bytes = fieldBytes(line);
    for (std::size_t channel = 1; channel <= ChannelCount; ++channel)
        frame.values[channel] = Calibrated[channel][bytes[channel - 1]];
    frame.identifier.assign(identifierOf(line));
}

// Stores a beacon line as the next frame and remembers the satellite it names.
void acceptLine(const NormalisedLine &line, FrameStore &store,
                std::optional<std::string_view> &label)
{
    fillFrame(line, store.append());
    if (auto named = satelliteLabel(identifierOf(line)))
        label = named;
}

template <typename Char>
void decodePiece(std::basic_string_view<Char> piece, FrameStore &store,
                 std::optional<std::string_view> &label)
{
    // Normalise first: a line that is not a beacon line must not touch the stored frames.
    NormalisedLine normalised;
    if (normalise(piece, normalised))
        acceptLine(normalised, store, label);
}

#if defined(__x86_64__)
// Loads sixteen code units of a text as sixteen bytes, with the masks of its line ends and of its
// units outside ASCII (a unit outside ASCII gives some byte; it is never used as such).
struct Block
{
    __m128i bytes;
    unsigned ends;
    unsigned nonAscii;
};

// Lines end at CR LF.
[[gnu::target("ssse3")]] Block loadBlock(const char *base, const char *textEnd,
                                         char16_t /*separator*/)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(base));
    const auto crs =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
    const auto lfs =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
    unsigned ends = crs & (lfs >> 1);
    if ((crs & 0x8000u) != 0 && base + 16 < textEnd && base[16] == '\n')
        ends |= 0x8000u;
    return {bytes, ends, static_cast<unsigned>(_mm_movemask_epi8(bytes))};
}

// Lines end at the one separator character.
[[gnu::target("ssse3")]] Block loadBlock(const char16_t *base, const char16_t * /*textEnd*/,
                                         char16_t separator)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(base));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(base + 8));
    const __m128i ends = _mm_set1_epi16(static_cast<short>(separator));
    const __m128i outside = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ascii = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(low, outside), zero),
                                          _mm_cmpeq_epi16(_mm_and_si128(high, outside), zero));
    return {_mm_packus_epi16(low, high),
            static_cast<unsigned>(_mm_movemask_epi8(
                _mm_packs_epi16(_mm_cmpeq_epi16(low, ends), _mm_cmpeq_epi16(high, ends)))),
            ~static_cast<unsigned>(_mm_movemask_epi8(ascii)) & 0xFFFFu};
}

// Splits a text into lines and normalises them in one pass of sixteen code units at a time:
// the line ends, blanks and units outside ASCII of a block are all found at once. A line with a
// unit outside ASCII goes the general way once its end is known. The text has at least 16 units.
template <typename Char>
[[gnu::target("ssse3")]] void decodeTextBlocks(std::basic_string_view<Char> text,
                                               char16_t separator, FrameStore &store,
                                               std::optional<std::string_view> &label)
{
    // CR LF, or the one separator character.
    constexpr std::ptrdiff_t SeparatorLength = sizeof(Char) == 1 ? 2 : 1;
    const Char *const textEnd = text.data() + text.size();

    // A beacon line is stored only once the next line has been read: its characters were just
    // written piecewise, and reading them back at once right away would stall the processor.
    std::array<NormalisedLine, 2> lines;
    std::size_t current = 0;
    bool pending = false;
    const auto flush = [&] {
        if (pending)
            acceptLine(lines[current ^ 1], store, label);
        pending = false;
    };

    const Char *lineStart = text.data();
    NormalisedLine *line = &lines[current];
    line->identifierSize = 0;
    std::size_t length = 0;
    bool candidate = true; // still may be a beacon line of ASCII
    bool general = false;  // holds a unit outside ASCII

    for (const Char *at = lineStart; at < textEnd;) {
        // The last block is the text's last sixteen units, with those seen already masked off,
        // so nothing past the text is ever read.
        const Char *const base = std::min(at, textEnd - 16);
        unsigned lanes = (0xFFFFu << (at - base)) & 0xFFFFu;
        const Block block = loadBlock(base, textEnd, separator);
        const unsigned ends = block.ends & lanes;
        const unsigned end = ends != 0 ? static_cast<unsigned>(__builtin_ctz(ends)) : 16;
        lanes &= (1u << end) - 1;

        if (candidate && !general) {
            if ((block.nonAscii & lanes) != 0) {
                general = true;
            } else {
                const std::size_t before = length;
                if (!appendKept(block.bytes, lanes, *line, length))
                    candidate = false;
                else if (before < 3 && length >= 3)
                    candidate = startsWithOn0(line->chars);
            }
        }

        if (end == 16) {
            at = base + 16;
            if (at < textEnd)
                continue;
        } else {
            at = base + end;
        }
        // The line ends at `at` (a line end or the end of the text).
        if (general) {
            flush();
            decodePiece(
                std::basic_string_view<Char>(lineStart, static_cast<std::size_t>(at - lineStart)),
                store, label);
        } else if (candidate && length == BeaconLength) {
            flush();
            pending = true;
            current ^= 1;
            line = &lines[current];
            line->identifierSize = 0;
        }
        if (at >= textEnd)
            break;
        at += SeparatorLength;
        lineStart = at;
        length = 0;
        candidate = true;
        general = false;
    }
    flush();
}

#endif

// Splits a text at every separator (CR LF, or one character) and decodes its lines into the
// store, block-wise where the processor allows.
template <typename Char>
std::optional<std::string_view> decodeText(std::basic_string_view<Char> text,
                                           std::basic_string_view<Char> separator,
                                           FrameStore &store)
{
    store.resetCount();
    std::optional<std::string_view> label;
#if defined(__x86_64__)
    if (UseBlocks && text.size() >= 16) {
        decodeTextBlocks(text, static_cast<char16_t>(separator.front()), store, label);
        return label;
    }
#endif
    if (text.empty())
        return label;
    for (std::size_t start = 0;;) {
        const auto end = text.find(separator, start);
        decodePiece(text.substr(start, end - start), store, label);
        if (end == std::basic_string_view<Char>::npos)
            break;
        start = end + separator.size();
    }
    return label;
}

} // namespace

bool setBlockDecoding(bool enabled)
{
#if defined(__x86_64__)
    UseBlocks = enabled && HasSsse3;
    return UseBlocks;
#else
    return !enabled;
#endif
}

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
        const auto byte = static_cast<unsigned char>(text[1]);
        const char second = byte < 0x80 ? UpperAscii[byte] : text[1];
        if ((first == '0' && second == 'X') || (first == '&' && second == 'H'))
            text.remove_prefix(2);
    }
    std::uint32_t value = 0;
    int digits = 0;
    for (const char c : text) {
        const int digit = hexDigit(c);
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
    NormalisedLine normalised;
    if (!normalise(utf8Line, normalised))
        return false;
    fillFrame(normalised, frame);
    return true;
}

std::optional<std::string_view> decodeBeaconText(std::string_view text, FrameStore &store)
{
    return decodeText(text, std::string_view("\r\n"), store);
}

std::optional<std::string_view> decodeBeaconText(std::u16string_view text, char16_t separator,
                                                 FrameStore &store)
{
    return decodeText(text, std::u16string_view(&separator, 1), store);
}

} // namespace corvessa
