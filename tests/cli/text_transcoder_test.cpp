/*
 * Checks TextTranscoder, which turns file bytes in any supported encoding into UTF-8, chunk by
 * chunk, with finish closing the text. The first test feeds the shared mixed log in every encoding
 * with its byte order mark and expects the plain UTF-8 text. The second pins down edge cases:
 * marks, cut-off characters at the end, lone surrogates, and UTF-32 values. Each is run at every
 * chunk size, so a split code unit or mark must not change the result.
 */
#include "cli/line_splitter.h"
#include "cli/text_transcoder.h"
#include "tests/common/encoded_texts.h"

#include <gtest/gtest.h>
#include <string>

namespace corvessa {
namespace {

// Transcodes the bytes fed in chunks of the given size; the text must not depend on the cut.
std::string transcode(std::string_view bytes, std::size_t chunk)
{
    // feed returns the text it can complete so far; finish returns the rest, and per the cases a
    // cut-off last character is dropped there.
    TextTranscoder transcoder;
    std::string text;
    // Chunks of every size from one byte to a single feed of the whole input.
    for (std::size_t at = 0; at < bytes.size(); at += chunk)
        text += transcoder.feed(bytes.substr(at, chunk));
    text += transcoder.finish();
    return text;
}

void expectAtEveryCut(std::string_view bytes, std::string_view text, std::string_view name)
{
    for (std::size_t chunk = 1; chunk <= bytes.size() + 1; ++chunk)
        EXPECT_EQ(transcode(bytes, chunk), text) << name << ", chunks of " << chunk;
}

TEST(TextTranscoderTest, EveryEncodingGivesTheSameText)
{
    using fixtures::Encoding;
    // The reference is UTF-8 without a mark; every marked encoding must give exactly this.
    const std::string utf8 = fixtures::encode(fixtures::MixedLog, Encoding::Utf8);
    for (const auto encoding : {Encoding::Utf8, Encoding::Utf16Le, Encoding::Utf16Be,
                                Encoding::Utf32Le, Encoding::Utf32Be}) {
        // The mark goes in front; the transcoder must find the encoding from it and remove it.
        const auto bytes =
            fixtures::byteOrderMark(encoding) + fixtures::encode(fixtures::MixedLog, encoding);
        expectAtEveryCut(bytes, utf8, "encoding " + std::to_string(static_cast<int>(encoding)));
    }
}

// What the window's input box holds for each of these files, measured on the window itself.
TEST(TextTranscoderTest, ReadsAsTheWindowDoes)
{
    using namespace std::string_literals;
    // Only a leading mark is removed and a second one stays a character; a cut-off character at
    // the end is dropped, but a byte that can start no character is kept; lone UTF-16 surrogates
    // become U+FFFD; FF FE 00 00 means UTF-32 LE, not UTF-16 LE; and an incomplete last unit is
    // dropped.
    const struct
    {
        const char *name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"empty", "", ""},
        {"no mark", "ab", "ab"},
        {"UTF-8 mark only", "\xEF\xBB\xBF", ""},
        {"UTF-8 mark cut off", "\xEF\xBB", ""},
        {"a second mark is a character",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "a",
         "\xEF\xBB\xBF"
         "a"},
        {"cut-off character at the end", "a\xC3", "a"},
        {"cut-off character, even an overlong one", "a\xE0\x80", "a"},
        {"cut-off four-byte character", "a\xF0\x9F\x98", "a"},
        {"byte that starts no character, at the end", "a\xC0", "a\xC0"},
        {"continuation byte at the end", "a\x80", "a\x80"},
        {"bad lead, then a cut-off one", "a\xE2\xC3", "a\xE2"},
        {"bad bytes inside are left to the decoder",
         "a\xE2\x82"
         "Ab",
         "a\xE2\x82"
         "Ab"},
        {"UTF-16 LE mark only", "\xFF\xFE", ""},
        {"UTF-16 LE, odd last byte", "\xFF\xFE\0"s, ""},
        {"UTF-16 BE pair", "\xFE\xFF\xD8\x3D\xDE\x00"s, "\U0001F600"},
        {"UTF-16 BE lone high surrogate, then a pair", "\xFE\xFF\xD8\x3D\xD8\x3D\xDE\x00"s,
         "\uFFFD\U0001F600"},
        {"UTF-16 LE lone high surrogate at the end",
         "\xFF\xFE"
         "a\0\x00\xD8"s,
         "a\uFFFD"},
        {"UTF-16 LE lone low surrogate",
         "\xFF\xFE"
         "a\0\x00\xDC"
         "b\0"s,
         "a\uFFFD"
         "b"},
        {"UTF-32 LE mark wins over UTF-16 LE", "\xFF\xFE\0\0a\0\0\0"s, "a"},
        {"UTF-32 BE", "\0\0\xFE\xFF\0\0\0a"s, "a"},
        {"UTF-32 LE, incomplete last unit", "\xFF\xFE\0\0a\0\0\0b"s, "a"},
        {"UTF-32 BE surrogates make a pair", "\0\0\xFE\xFF\0\0\xD8\0\0\0\xDC\0"s, "\U00010000"},
        {"UTF-32 LE beyond Unicode: a letter and a lone surrogate", "\xFF\xFE\0\0\xFF\xFF\xFF\xFF"s,
         "\uD7BF\uFFFD"},
    };
    // Each case at every chunk size, named in failures by its description.
    for (const auto &[name, bytes, text] : cases)
        expectAtEveryCut(bytes, text, name);
}

} // namespace
} // namespace corvessa
