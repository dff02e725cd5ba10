#pragma once

#include <string>
#include <string_view>

namespace corvessa {

/// Turns the bytes of one input, fed in chunks of any size, into the UTF-8 text the window
/// shows for the same file, so that both decode the same frames.
///
/// As in the window, a byte order mark at the start picks UTF-32, UTF-16 or UTF-8 (UTF-8 when
/// there is none) and is dropped. In UTF-8, bytes that form no character are passed on for the
/// beacon decoder, which counts each of them as one character just as the window does; a
/// character cut off by the end of the input is dropped. In UTF-16 and UTF-32 the code units
/// are taken as the window takes them, and every lone surrogate becomes U+FFFD.
class TextTranscoder
{
public:
    /// The text of the next bytes: valid until the next call; it may point into bytes.
    std::string_view feed(std::string_view bytes);
    /// Ends the input and returns the text still held back.
    std::string_view finish();

private:
    enum class Encoding
    {
        Unknown,
        Utf8,
        Utf16Le,
        Utf16Be,
        Utf32Le,
        Utf32Be
    };

    void start();
    std::string_view convert(std::string_view bytes);
    std::string_view passUtf8(std::string_view bytes);
    void convertUnits(std::string_view bytes);
    void appendUtf16(char16_t unit);
    void appendCodePoint(char32_t cp);

    Encoding m_encoding = Encoding::Unknown;
    // The first bytes, kept until there are enough to look for a byte order mark.
    std::string m_head;
    // UTF-8: a character that may be cut off; UTF-16/32: the bytes of an incomplete code unit.
    std::string m_held;
    char16_t m_highSurrogate = 0;
    std::string m_text;
};

} // namespace corvessa
