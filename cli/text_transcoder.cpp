#include "cli/text_transcoder.h"

#include "decoder/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace corvessa {

namespace {

// The longest byte order mark, that of UTF-32.
constexpr std::size_t HeadSize = 4;
constexpr char32_t Replacement = 0xFFFD;

bool isContinuation(unsigned char byte)
{
    return (byte & 0xC0U) == 0x80U;
}

// Bytes that a lead byte's character takes, or 0 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead)
{
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// How many bytes at the end of text begin a character that the text ends too early for: a
// lead byte followed only by continuation bytes, fewer than it needs. The window drops those
// at the end of a file and takes any other byte as a character of its own.
std::size_t cutOffTail(std::string_view text)
{
    std::size_t continuations = 0;
    while (continuations < 3 && continuations < text.size() &&
           isContinuation(static_cast<unsigned char>(text[text.size() - 1 - continuations])))
        ++continuations;
    if (continuations == text.size())
        return 0;
    const auto lead = static_cast<unsigned char>(text[text.size() - 1 - continuations]);
    return sequenceLength(lead) > continuations + 1 ? continuations + 1 : 0;
}

std::uint32_t littleEndian(std::string_view bytes)
{
    std::uint32_t value = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes[i]);
    return value;
}

std::uint32_t bigEndian(std::string_view bytes)
{
    std::uint32_t value = 0;
    for (const char byte : bytes)
        value = value << 8 | static_cast<unsigned char>(byte);
    return value;
}

} // namespace

std::string_view TextTranscoder::feed(std::string_view bytes)
{
    m_text.clear();
    if (m_encoding == Encoding::Unknown) {
        const auto taken = std::min(bytes.size(), HeadSize - m_head.size());
        m_head.append(bytes.substr(0, taken));
        bytes.remove_prefix(taken);
        if (m_head.size() < HeadSize)
            return {};
        start();
    }
    // Once start() has put text into m_text, convert() appends to it.
    return convert(bytes);
}

std::string_view TextTranscoder::finish()
{
    m_text.clear();
    if (m_encoding == Encoding::Unknown)
        start();
    if (m_highSurrogate != 0)
        appendCodePoint(Replacement);
    // A cut-off character or incomplete code unit at the end is dropped, as the window does.
    m_held.clear();
    m_highSurrogate = 0;
    return m_text;
}

// Picks the encoding from the first bytes (all of them when the input is shorter than a
// UTF-32 mark) and converts what follows the mark into m_text.
void TextTranscoder::start()
{
    const std::string_view head = m_head;
    const struct
    {
        std::string_view mark;
        Encoding encoding;
    } marks[] = {
        {std::string_view("\x00\x00\xFE\xFF", 4), Encoding::Utf32Be},
        {std::string_view("\xFF\xFE\x00\x00", 4), Encoding::Utf32Le},
        {"\xEF\xBB\xBF", Encoding::Utf8},
        {"\xFE\xFF", Encoding::Utf16Be},
        {"\xFF\xFE", Encoding::Utf16Le},
    };
    m_encoding = Encoding::Utf8;
    std::size_t markSize = 0;
    for (const auto &[mark, encoding] : marks) {
        if (head.starts_with(mark)) {
            m_encoding = encoding;
            markSize = mark.size();
            break;
        }
    }
    const auto text = convert(head.substr(markSize));
    // convert() may have pointed into m_head rather than filling m_text.
    if (text.data() != m_text.data())
        m_text.assign(text);
    m_head.clear();
}

std::string_view TextTranscoder::convert(std::string_view bytes)
{
    if (m_encoding == Encoding::Utf8)
        return passUtf8(bytes);
    convertUnits(bytes);
    return m_text;
}

std::string_view TextTranscoder::passUtf8(std::string_view bytes)
{
    if (m_held.empty() && m_text.empty()) {
        // The usual case: the bytes go on as they are, but for a character cut off at the end.
        const auto tail = cutOffTail(bytes);
        m_held.assign(bytes.substr(bytes.size() - tail));
        return bytes.substr(0, bytes.size() - tail);
    }
    m_text += m_held;
    m_text += bytes;
    const auto tail = cutOffTail(m_text);
    m_held.assign(std::string_view(m_text).substr(m_text.size() - tail));
    m_text.resize(m_text.size() - tail);
    return m_text;
}

void TextTranscoder::convertUnits(std::string_view bytes)
{
    const bool wide = m_encoding == Encoding::Utf32Le || m_encoding == Encoding::Utf32Be;
    const bool little = m_encoding == Encoding::Utf16Le || m_encoding == Encoding::Utf32Le;
    const std::size_t unitSize = wide ? 4 : 2;
    std::array<char, 4> unit{};
    std::size_t filled = m_held.size();
    std::copy(m_held.begin(), m_held.end(), unit.begin());
    for (const char byte : bytes) {
        unit[filled++] = byte;
        if (filled < unitSize)
            continue;
        filled = 0;
        const std::string_view unitBytes(unit.data(), unitSize);
        const std::uint32_t value = little ? littleEndian(unitBytes) : bigEndian(unitBytes);
        if (value < 0x10000) {
            appendUtf16(static_cast<char16_t>(value));
        } else {
            // The window splits any value from U+10000 up into two units this way, even one
            // beyond U+10FFFF, and so must we to see the same characters.
            appendUtf16(static_cast<char16_t>((value >> 10) + 0xD7C0));
            appendUtf16(static_cast<char16_t>(value % 0x400 + 0xDC00));
        }
    }
    m_held.assign(unit.data(), filled);
}

void TextTranscoder::appendUtf16(char16_t unit)
{
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (m_highSurrogate != 0) {
        const char16_t first = m_highSurrogate;
        m_highSurrogate = 0;
        if (low) {
            appendCodePoint(0x10000 + ((char32_t{first} - 0xD800) << 10) + (unit - 0xDC00U));
            return;
        }
        appendCodePoint(Replacement);
    }
    if (high)
        m_highSurrogate = unit;
    else
        appendCodePoint(low ? Replacement : char32_t{unit});
}

void TextTranscoder::appendCodePoint(char32_t cp)
{
    encodeUtf8(cp, std::back_inserter(m_text));
}

} // namespace corvessa
