#pragma once

// Beacon logs in every encoding a file may come in, each with the frames that the window and the
// batch tool must both decode from it. Shared by the tests of both.

#include "decoder/utf8.h"

#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace corvessa::fixtures {

struct EncodedText
{
    std::string name;
    std::string bytes;
    /// The frames as CSV rows, each ended by LF, without the header line.
    std::string csvRows;
};

/// A log with every line end the input box knows (CR LF, LF, CR, U+2029, U+FDD0, U+FDD1), a
/// U+2028 that ends no line, letters outside ASCII and outside the BMP, and a last line without
/// a line end.
inline constexpr std::u32string_view MixedLog =
    U"ON01TR 00 A0 7F 28 14 6E 70 78\r\n"
    U"note: pass \u00FCber Gent\n"
    U"on02tr0201ff000000003d\r"
    U"ON0\u00E4\u20AC\U0001F600 02A2802C166F7178\u2029"
    U"ON01TR00A07F28146E7078\u2028ON01TR00A07F28146E7078\n"
    U"ON02TR00A07F28146E7078\uFDD0ON01TR02A2802C166F7178\uFDD1\r\n"
    U"ON02TR 02 A2 80 2C 16 6F 71 78";

inline constexpr std::string_view MixedLogRows =
    "1,ON01TR,0,11,0,1000,500,12.5,13,15\n"
    "2,ON02TR,2,3.05,1007.8740157480315,0,0,-15,-15,0.25\n"
    "3,ON0\u00C4\u20AC\U0001F600,2,11.1,7.874015748031496,1100,550,12.75,13.25,15\n"
    "4,ON02TR,0,11,0,1000,500,12.5,13,15\n"
    "5,ON01TR,2,11.1,7.874015748031496,1100,550,12.75,13.25,15\n"
    "6,ON02TR,2,11.1,7.874015748031496,1100,550,12.75,13.25,15\n";

/// Test output names a case by its name rather than its bytes.
inline void PrintTo(const EncodedText &text, std::ostream *out)
{
    *out << text.name;
}

enum class Encoding
{
    Utf8,
    Utf16Le,
    Utf16Be,
    Utf32Le,
    Utf32Be
};

inline void appendUnit(std::string &bytes, std::uint32_t unit, int size, bool littleEndian)
{
    for (int i = 0; i < size; ++i) {
        const int shift = 8 * (littleEndian ? i : size - 1 - i);
        bytes += static_cast<char>((unit >> shift) & 0xFFU);
    }
}

/// The code units of text in the encoding, as bytes; each code point is taken as it is, so a
/// lone surrogate or a value beyond U+10FFFF can be written on purpose.
inline std::string encode(std::u32string_view text, Encoding encoding)
{
    std::string bytes;
    for (const char32_t cp : text) {
        switch (encoding) {
        case Encoding::Utf8:
            encodeUtf8(cp, std::back_inserter(bytes));
            break;
        case Encoding::Utf16Le:
        case Encoding::Utf16Be: {
            const bool little = encoding == Encoding::Utf16Le;
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                appendUnit(bytes, 0xD800 + ((cp - 0x10000) >> 10), 2, little);
                appendUnit(bytes, 0xDC00 + ((cp - 0x10000) & 0x3FF), 2, little);
            } else {
                appendUnit(bytes, cp, 2, little);
            }
            break;
        }
        case Encoding::Utf32Le:
        case Encoding::Utf32Be:
            appendUnit(bytes, cp, 4, encoding == Encoding::Utf32Le);
            break;
        }
    }
    return bytes;
}

/// The byte order mark of the encoding.
inline std::string byteOrderMark(Encoding encoding)
{
    return encode(U"\uFEFF", encoding);
}

/// The cases: the mixed log in every encoding, and damaged texts whose frames the window's
/// reading decides (a cut-off last character or code unit is dropped, a lone surrogate is one
/// character).
inline std::vector<EncodedText> encodedTexts()
{
    std::vector<EncodedText> texts{
        {"UTF-8", encode(MixedLog, Encoding::Utf8), std::string(MixedLogRows)},
    };
    const struct
    {
        const char *name;
        Encoding encoding;
    } marked[] = {
        {"UTF-8 with byte order mark", Encoding::Utf8},
        {"UTF-16 LE with byte order mark", Encoding::Utf16Le},
        {"UTF-16 BE with byte order mark", Encoding::Utf16Be},
        {"UTF-32 LE with byte order mark", Encoding::Utf32Le},
        {"UTF-32 BE with byte order mark", Encoding::Utf32Be},
    };
    for (const auto &[name, encoding] : marked)
        texts.push_back({name, byteOrderMark(encoding) + encode(MixedLog, encoding),
                         std::string(MixedLogRows)});

    const std::string one = "1,ON02TR,0,11,0,1000,500,12.5,13,15\n";
    // 21 characters and a cut-off one: a beacon line only if that one counted.
    texts.push_back(
        {"UTF-8 ending in a cut-off character",
         encode(U"ON02TR00A07F28146E7078\nON01TR00A07F28146E707", Encoding::Utf8) + "\xC3", one});
    texts.push_back(
        {"UTF-16 LE ending in an odd byte",
         byteOrderMark(Encoding::Utf16Le) +
             encode(U"ON02TR00A07F28146E7078\rON01TR00A07F28146E707", Encoding::Utf16Le) + "7",
         one});
    texts.push_back({"UTF-16 BE with a lone surrogate in the identifier",
                     byteOrderMark(Encoding::Utf16Be) +
                         encode(U"ON0\xD800XY00A07F28146E7078", Encoding::Utf16Be),
                     "1,ON0\uFFFDXY,0,11,0,1000,500,12.5,13,15\n"});
    // A value beyond U+10FFFF reads as two code units: a letter and a lone surrogate.
    texts.push_back({"UTF-32 LE with a value beyond Unicode",
                     byteOrderMark(Encoding::Utf32Le) +
                         encode(U"ON0\x12345678X00A07F28146E7078", Encoding::Utf32Le),
                     "1,ON0\u64D5\uFFFDX,0,11,0,1000,500,12.5,13,15\n"});
    return texts;
}

} // namespace corvessa::fixtures
