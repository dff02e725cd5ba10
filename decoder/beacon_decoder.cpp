#include "decoder/beacon_decoder.h"

#include "decoder/beacon_line.h"
#include "decoder/block_decoding.h"
#include "decoder/calibration_table.h"
#include "decoder/channel_table.h"
#include "decoder/frame_store.h"
#include "decoder/telemetry_frame.h"
#include "decoder/utc_time.h"
#include "decoder/utf8.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

namespace corvessa {

namespace {

constexpr int BeaconLength = static_cast<int>(BeaconLineLength);
constexpr int IdentifierLength = static_cast<int>(BeaconIdentifierLength);
static_assert(static_cast<int>(BeaconPairCount) == ChannelCount, "one byte pair per channel");
constexpr char32_t Replacement = 0xFFFD;
// U+2028, the line break Shift+Return puts inside a paragraph: a line end wherever it stands.
constexpr char16_t LineSeparator = 0x2028;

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
    return std::string_view(chars.data(), BeaconLinePrefix.size()) == BeaconLinePrefix;
}

// Reads one code point and advances p; an invalid byte counts as one character.
char32_t nextCodePoint(const unsigned char *&p, const unsigned char *end)
{
    char32_t cp = 0;
    const std::size_t length =
        decodeUtf8({reinterpret_cast<const char *>(p), static_cast<std::size_t>(end - p)}, cp);
    if (length == 0) {
        ++p;
        return Replacement;
    }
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
    frame.utc.reset();
}

// Stores a beacon line as the next frame, at the time the line before it gave, and remembers
// the satellite it names.
void acceptLine(const NormalisedLine &line, std::optional<UtcTime> time, FrameStore &store,
                std::optional<std::string_view> &label)
{
    TelemetryFrame &frame = store.append();
    fillFrame(line, frame);
    frame.utc = time;
    if (auto named = satelliteLabel(identifierOf(line)))
        label = named;
}

// What the lines read so far mean for the next one: the time a comment line right before it
// gives, and whether the text's first line was a beacon line.
struct LineContext
{
    std::optional<UtcTime> time;
    bool firstLine = true;
    bool firstIsBeacon = false;
};

// The time a line that is no beacon line gives the line after it.
template <typename Char> std::optional<UtcTime> timeGiven(std::basic_string_view<Char> line)
{
    if (line.empty() || line.front() != Char('#'))
        return std::nullopt;
    return commentTime(line);
}

// Decodes one line; `context` carries the time of a comment line to the line after it.
template <typename Char>
void decodePiece(std::basic_string_view<Char> piece, FrameStore &store,
                 std::optional<std::string_view> &label, LineContext &context)
{
    // Normalise first: a line that is not a beacon line must not touch the stored frames.
    NormalisedLine normalised;
    const bool beacon = normaliseUnits(piece, normalised);
    if (beacon)
        acceptLine(normalised, context.time, store, label);
    if (context.firstLine)
        context.firstIsBeacon = beacon;
    context.firstLine = false;
    context.time = beacon ? std::nullopt : timeGiven(piece);
}

#if defined(__x86_64__)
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

// Sixteen code units of a text as sixteen bytes, with the masks of its line ends and of its
// units outside ASCII (a unit outside ASCII gives some byte; it is never used as such).
struct Block
{
    __m128i bytes;
    unsigned ends;
    unsigned nonAscii;
};

// Lines end at the separator and at U+2028.
[[gnu::target("ssse3")]] Block loadBlock(const char16_t *base, char16_t separator)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(base));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(base + 8));
    const __m128i separators = _mm_set1_epi16(static_cast<short>(separator));
    const __m128i lineSeparators = _mm_set1_epi16(static_cast<short>(LineSeparator));
    const auto isEnd = [&](__m128i units) {
        return _mm_or_si128(_mm_cmpeq_epi16(units, separators),
                            _mm_cmpeq_epi16(units, lineSeparators));
    };
    const __m128i outside = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    const __m128i ascii = _mm_packs_epi16(_mm_cmpeq_epi16(_mm_and_si128(low, outside), zero),
                                          _mm_cmpeq_epi16(_mm_and_si128(high, outside), zero));
    return {_mm_packus_epi16(low, high),
            static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(isEnd(low), isEnd(high)))),
            ~static_cast<unsigned>(_mm_movemask_epi8(ascii)) & 0xFFFFu};
}

// Splits a UTF-16 text into lines and normalises them in one pass of sixteen code units at a
// time: the line ends, blanks and units outside ASCII of a block are all found at once. A line
// with a unit outside ASCII goes the general way once its end is known. The text has at least
// 16 units.
[[gnu::target("ssse3")]] void decodeTextBlocks(std::u16string_view text, char16_t separator,
                                               FrameStore &store,
                                               std::optional<std::string_view> &label,
                                               LineContext &context)
{
    const char16_t *const textEnd = text.data() + text.size();

    // A beacon line is stored only once the next line has been read: its characters were just
    // written piecewise, and reading them back at once right away would stall the processor.
    std::array<NormalisedLine, 2> lines;
    std::array<std::optional<UtcTime>, 2> times;
    std::size_t current = 0;
    bool pending = false;
    const auto flush = [&] {
        if (pending)
            acceptLine(lines[current ^ 1], times[current ^ 1], store, label);
        pending = false;
    };

    const char16_t *lineStart = text.data();
    NormalisedLine *line = &lines[current];
    line->identifierSize = 0;
    std::size_t length = 0;
    bool candidate = true; // still may be a beacon line of ASCII
    bool general = false;  // holds a unit outside ASCII

    for (const char16_t *at = lineStart; at < textEnd;) {
        // The last block is the text's last sixteen units, with those seen already masked off,
        // so nothing past the text is ever read.
        const char16_t *const base = std::min(at, textEnd - 16);
        unsigned lanes = (0xFFFFu << (at - base)) & 0xFFFFu;
        const Block block = loadBlock(base, separator);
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
        const std::u16string_view piece(lineStart, static_cast<std::size_t>(at - lineStart));
        if (general) {
            flush();
            decodePiece(piece, store, label, context);
        } else if (candidate && length == BeaconLength) {
            flush();
            pending = true;
            times[current] = context.time;
            current ^= 1;
            line = &lines[current];
            line->identifierSize = 0;
            context.firstIsBeacon = context.firstIsBeacon || context.firstLine;
            context.firstLine = false;
            context.time.reset();
        } else {
            context.firstLine = false;
            context.time = timeGiven(piece);
        }
        if (at >= textEnd)
            break;
        ++at;
        lineStart = at;
        length = 0;
        candidate = true;
        general = false;
    }
    // A line end at the very end leaves an empty last line, which gives no time.
    if (text.back() == separator || text.back() == LineSeparator)
        context.time.reset();
    flush();
}
#endif

// Decodes the pieces of a text between its line ends into the store; nextEnd(start) gives where
// the line from start ends (npos at the end of the text) and endLength how long a line end is.
template <typename Char, typename NextEnd>
std::optional<std::string_view> decodePieces(std::basic_string_view<Char> text, NextEnd nextEnd,
                                             std::size_t endLength, FrameStore &store,
                                             LineContext &context)
{
    store.resetCount();
    std::optional<std::string_view> label;
    for (std::size_t start = 0;;) {
        const auto end = nextEnd(start);
        decodePiece(text.substr(start, end - start), store, label, context);
        if (end == std::basic_string_view<Char>::npos)
            break;
        start = end + endLength;
    }
    return label;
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
    if (!normaliseUnits(utf8Line, normalised))
        return false;
    fillFrame(normalised, frame);
    return true;
}

std::optional<std::string_view> decodeBeaconText(std::string_view text, FrameStore &store)
{
    LineContext context;
    return decodePieces(
        text, [text](std::size_t start) { return text.find("\r\n", start); }, 2, store, context);
}

std::optional<std::string_view> decodeBeaconText(std::u16string_view text, char16_t separator,
                                                 FrameStore &store)
{
    TextEdges edges;
    return decodeBeaconText(text, separator, store, edges);
}

std::optional<std::string_view> decodeBeaconText(std::u16string_view text, char16_t separator,
                                                 FrameStore &store, TextEdges &edges)
{
    LineContext context{edges.timeBefore};
    std::optional<std::string_view> label;
#if defined(__x86_64__)
    if (blockDecodingOn() && text.size() >= 16) {
        store.resetCount();
        decodeTextBlocks(text, separator, store, label, context);
    } else
#endif
    {
        label = decodePieces(
            text,
            [text, separator](std::size_t start) {
                for (std::size_t at = start; at < text.size(); ++at) {
                    if (text[at] == separator || text[at] == LineSeparator)
                        return at;
                }
                return std::u16string_view::npos;
            },
            1, store, context);
    }
    edges.timeAfter = context.time;
    edges.firstIsBeacon = context.firstIsBeacon;
    return label;
}

} // namespace corvessa
