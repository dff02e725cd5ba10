/*
 * Checks beacon line decoding in three ways that must agree: the whole text joined by CR LF, the
 * window's UTF-16 text with U+2029 between lines, and single lines as the batch tool reads them.
 * Each runs with block-wise decoding on and off, and the same DecodeCase table drives all three.
 * Further tests check which characters split lines, compare block-wise and plain decoding with a
 * reference on random texts, check every field of printable characters against parseHexByte, and
 * cover parseHexByte itself.
 */
#include "decoder/beacon_decoder.h"
#include "decoder/block_decoding.h"
#include "decoder/channel_table.h"
#include "decoder/frame_store.h"
#include "decoder/telemetry_frame.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace corvessa {
namespace {

// UTF-8 to UTF-16, enough for the test texts.
std::u16string toUtf16(std::string_view utf8)
{
    // Assumes valid UTF-8, which the test texts are.
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // Length from the lead byte: below 0x80 one byte, below 0xE0 two, below 0xF0 three, else
        // four.
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // The lead keeps its low 7 - length bits, from mask 0x3F >> (length - 1); é is C3 A9: 0xC3
        // & 0x1F = 3, and (3 << 6) | 0x29 = 0xE9.
        auto cp = static_cast<char32_t>(length == 1 ? lead : lead & (0x3F >> (length - 1)));
        for (int k = 1; k < length; ++k)
            cp = (cp << 6) |
                 (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3Fu);
        i += static_cast<std::size_t>(length);
        // Beyond the BMP a surrogate pair is written: U+1F600 minus 0x10000 is 0xF600, >> 10 is
        // 0x3D (D83D), & 0x3FF is 0x200 (DE00).
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

using Values = std::array<double, 8>;

// The calibrated values of the example line's fields, channel 1 first; expectDecoded reads them at
// channel - 1.
constexpr Values ExampleValues{0, 11.0, 0.0, 1000.0, 500.0, 12.5, 13.0, 15.0};

// One row of the case table; count is the number of frames accepted and label is the satellite
// label expected after the last line.
struct DecodeCase
{
    const char *name;
    std::vector<std::string> lines;
    std::int64_t count;
    std::optional<std::string_view> label;
    // Identifier and values of the last frame, when count > 0.
    std::string identifier = {};
    Values last = {};
};

class DecodeTest : public testing::TestWithParam<DecodeCase>
{
protected:
    // count is checked with ASSERT, so a wrong count stops here; with no frames, identifier and
    // values are not compared.
    void expectDecoded(std::int64_t count, const TelemetryFrame &last,
                       std::optional<std::string_view> label) const
    {
        const auto &param = GetParam();
        ASSERT_EQ(count, param.count);
        EXPECT_EQ(label, param.label);
        if (param.count == 0)
            return;
        EXPECT_EQ(last.identifier.view(), param.identifier);
        for (int channel = 1; channel <= 8; ++channel)
            EXPECT_EQ(last.value(channel), param.last[static_cast<std::size_t>(channel - 1)])
                << "channel " << channel;
    }
    void expectDecoded(const FrameStore &store, std::optional<std::string_view> label) const
    {
        // Frames are numbered from 1, so the last one is frame(count); the max keeps the index at
        // 1 for an empty store, where the other overload returns before reading it.
        expectDecoded(store.count(), store.frame(std::max<std::int64_t>(store.count(), 1)), label);
    }
};

// Runs a check with the block-wise decoding on (where the processor has it) and off.
template <typename Check> void inBothModes(Check check)
{
    // blockWise() reports the mode actually in use, so the trace shows which decoding ran.
    for (const bool blocks : {true, false}) {
        const BlockDecodingScope mode(blocks);
        SCOPED_TRACE(mode.blockWise() ? "block-wise" : "plain");
        check();
    }
}

TEST_P(DecodeTest, TextJoinedByCrLf)
{
    std::string text;
    for (const auto &line : GetParam().lines)
        text += (&line == GetParam().lines.data() ? "" : "\r\n") + line;
    inBothModes([&] {
        FrameStore store;
        const auto label = decodeBeaconText(text, store);
        expectDecoded(store, label);
    });
}

TEST_P(DecodeTest, Utf16LinesAsTheWindowHandsThem)
{
    std::u16string text;
    for (const auto &line : GetParam().lines)
        text += (&line == GetParam().lines.data() ? u"" : u"\u2029") + toUtf16(line);
    inBothModes([&] {
        FrameStore store;
        const auto label = decodeBeaconText(text, u'\u2029', store);
        expectDecoded(store, label);
    });
}

// As the batch tool decodes: line by line, each line's frame replacing the last.
TEST_P(DecodeTest, LinesOneByOneAsTheBatchToolDecodesThem)
{
    inBothModes([&] {
        TelemetryFrame last;
        std::int64_t count = 0;
        std::optional<std::string_view> label;
        for (const auto &line : GetParam().lines) {
            TelemetryFrame frame;
            // A marker: a rejected line must leave the frame exactly as it was.
            frame.identifier.assign("untouched");
            if (!decodeBeaconLine(line, frame)) {
                EXPECT_EQ(frame.identifier.view(), "untouched") << line;
                continue;
            }
            ++count;
            last = frame;
            // Only lines that name a satellite change the label, so the last identified one wins
            // and an unknown identifier keeps the previous label.
            if (const auto named = satelliteLabel(frame.identifier.view()))
                label = named;
        }
        expectDecoded(count, last, label);
    });
}

// Rules shown: blanks (not tabs) are removed and case is ignored; a line is exactly 22 characters,
// six for the identifier and eight two-character fields, counting a non-ASCII character as one; it
// starts with the letters O, N and a zero; bad fields give what parseHexByte gives; and the
// identifier is upper-cased.
INSTANTIATE_TEST_SUITE_P(
    Lines, DecodeTest,
    testing::Values(
        DecodeCase{"ExampleWithBlanks",
                   {"on01tr 00 a0 7f 28 14 6e 70 78"},
                   1,
                   BeEagleSatLabel,
                   "ON01TR",
                   ExampleValues},
        DecodeCase{"GroupingAndCaseDoNotMatter",
                   {"ON01TR00A07F2814 6E7078", "on01tr00a07f28146e7078"},
                   2,
                   BeEagleSatLabel,
                   "ON01TR",
                   ExampleValues},
        DecodeCase{"BlanksAtTheEnds",
                   {"   ON02TR00A07F28146E7078   "},
                   1,
                   DavuravaLabel,
                   "ON02TR",
                   ExampleValues},
        DecodeCase{"TwentyThreeCharactersTakeNoNumber",
                   {"ON01TR00A07F28146E70781", "ON02TR00A07F28146E7078"},
                   1,
                   DavuravaLabel,
                   "ON02TR",
                   ExampleValues},
        DecodeCase{"TwentyOneCharacters", {"ON01TR00A07F28146E707"}, 0, std::nullopt},
        DecodeCase{"OtherIdentifierDecodesButNamesNoSatellite",
                   {"ON01TR00A07F28146E7078", "ON03TR00A07F28146E7078"},
                   2,
                   BeEagleSatLabel,
                   "ON03TR",
                   ExampleValues},
        DecodeCase{"LastIdentifiedSatelliteWins",
                   {"ON02TR00A07F28146E7078", "ON01TR00A07F28146E7078", "ON02TRFFFFFFFFFFFFFFFF"},
                   3,
                   DavuravaLabel,
                   "ON02TR",
                   Values{255, 15.75, 128000.0 / 127.0, 6375, 6375, 48.75, 48.75, 48.75}},
        DecodeCase{
            "NotOnZero", {"OM01TR00A07F28146E7078", "0N01TR00A07F28146E7078"}, 0, std::nullopt},
        DecodeCase{"TabsAreNotBlanks", {"ON01TR\t00A07F28146E7078"}, 0, std::nullopt},
        DecodeCase{"NoLines", {}, 0, std::nullopt},
        DecodeCase{"ShortPieces", {"", "O", "ON", "ON0"}, 0, std::nullopt},
        DecodeCase{"BadHexFields",
                   {"ON01TRG1-5AZ0X&H0a0A0b"},
                   1,
                   BeEagleSatLabel,
                   "ON01TR",
                   Values{0, 3.0, -117000.0 / 127.0, 0, 0, -12.5, -12.5, -12.25}},
        // "É5" is 2 characters but 3 bytes: the line is 22 characters long.
        DecodeCase{"NonAsciiCountsAsOneCharacter",
                   {"ON01TRé5A07F28146E7078", "ON01TR5éA07F28146E7078"},
                   2,
                   BeEagleSatLabel,
                   "ON01TR",
                   Values{5, 11.0, 0.0, 1000.0, 500.0, 12.5, 13.0, 15.0}},
        DecodeCase{
            "TwentyTwoBytesButTwentyOneCharacters", {"ON01TRé5A07F28146E707"}, 0, std::nullopt},
        DecodeCase{"IdentifierIsUpperCased",
                   {"on0étr00A07F28146E7078", "ON0🛰TR00A07F28146E7078"},
                   2,
                   std::nullopt,
                   "ON0🛰TR",
                   ExampleValues}),
    [](const testing::TestParamInfo<DecodeCase> &row) { return std::string(row.param.name); });

// In UTF-8 text only CR LF separates lines; empty pieces and "\rX" are skipped without stopping
// the text.
TEST(DecodeTextTest, OnlyCrLfSeparatesLines)
{
    inBothModes([] {
        FrameStore store;
        // A lone LF or CR stays inside the piece, which then is no beacon line.
        for (const std::string_view text :
             {"ON01TR00A07F28146E7078\nON01TR00A07F28146E7078", "ON01TR00A07F28146E7078\n",
              "ON01TR00A07F28146E7078\r", "\rON01TR00A07F28146E7078"}) {
            EXPECT_EQ(decodeBeaconText(text, store), std::nullopt) << text;
            EXPECT_EQ(store.count(), 0) << text;
        }
        // The store was left empty by the loop above, so exactly these two frames are counted.
        EXPECT_EQ(decodeBeaconText(
                      "ON01TR00A07F28146E7078\r\n\r\n\rX\r\nON01TR00A07F28146E7078\r\n", store),
                  BeEagleSatLabel);
        EXPECT_EQ(store.count(), 2);
    });
}

// UTC times are compared too, since time comments in the text give frames their times.
void expectSameFrames(const FrameStore &a, const FrameStore &b, const std::string &text)
{
    ASSERT_EQ(a.count(), b.count()) << text;
    for (std::int64_t n = 1; n <= a.count(); ++n) {
        ASSERT_EQ(a.frame(n).identifier.view(), b.frame(n).identifier.view()) << text;
        for (int channel = 1; channel <= 8; ++channel)
            ASSERT_EQ(a.value(n, channel), b.value(n, channel)) << text;
        ASSERT_EQ(a.frame(n).utc, b.frame(n).utc) << text;
    }
}

// The window's text: a block ends at U+2029 and Shift+Return's U+2028 breaks a line inside one;
// either ends a beacon line, also where it stands within sixteen units of the next.
TEST(DecodeTextTest, BothLineBreaksOfTheWindowEndLines)
{
    // U+2028 also ends a line; splitting a beacon line anywhere yields no frame, and a break right
    // after one adds none.
    const struct
    {
        std::u16string_view text;
        std::int64_t count;
        std::optional<std::string_view> label;
    } cases[] = {
        {u"ON01TR00A07F28146E7078\u2028ON02TR00A07F28146E7078", 2, DavuravaLabel},
        {u"\u2028ON01TR00A07F28146E7078\u2028", 1, BeEagleSatLabel},
        {u"ON02TR00A07F28146E7078\u2029\u2028\u2029ON01TR00A07F28146E7078\u2029", 2,
         BeEagleSatLabel},
        {u"ON\u20280\u2028ON01TR0\u2028ON02TR00A07F28146E7078", 1, DavuravaLabel},
        {u"ON01TR00A07F2814\u20286E7078", 0, std::nullopt},
        {u"ON01TR00A07F28146E7078\u2028\u2028", 1, BeEagleSatLabel},
        {u"\u2028", 0, std::nullopt},
    };
    inBothModes([&] {
        for (const auto &[text, count, label] : cases) {
            const std::u16string shown(text);
            SCOPED_TRACE(std::string(shown.begin(), shown.end()));
            FrameStore store;
            EXPECT_EQ(decodeBeaconText(text, u'\u2029', store), label);
            EXPECT_EQ(store.count(), count);
        }
    });
}

// Texts built from the characters that matter, cut at every place: in the window's UTF-16 text
// the block-wise decoding, which works sixteen units at a time, and the plain one both give
// exactly what the UTF-8 text gives with CR LF for each U+2029 and U+2028.
TEST(DecodeTextTest, BlockDecodingAgreesWithThePlainOne)
{
    // Time comments, which give the line right after them its time.
    constexpr std::string_view heard = "# 2026-12-13 04:41:07 UTC tone 801 Hz\r\n";
    // A time comment with milliseconds, closed by U+2028 instead of CR LF.
    constexpr std::string_view atMs = "# 2017-06-03 09:12:23.400 UTC\u2028";
    // Among the pieces are a fullwidth Ｏ, which is not the letter O, and a lone CR, LF and tab,
    // which split no line in either text.
    const std::string_view pieces[] = {"ON01TR", "ON02TR", "on0", "7F",     "a0",  "G", " ",
                                       "   ",    "\r\n",   "\r",  "\n",     "\t",  "é", "🛰",
                                       "0",      "ff",     "Ｏ",  "\u2028", heard, atMs};
    // A fixed seed gives the same texts on every run; next returns the upper 24 bits of each
    // state.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525U + 1013904223U;
        return seed >> 8;
    };
    // Both stores persist across rounds and receive the same calls, so they must match whether
    // each call adds frames or replaces them.
    FrameStore textStore;
    FrameStore referenceStore;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Zero to 39 pieces per text, so empty texts occur too.
        const auto count = next() % 40;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Mostly whole beacon lines in varied spacing, so that many are accepted.
            if (next() % 3 == 0)
                text += std::string(next() % 5, ' ') + "ON0" + std::to_string(next() % 3) +
                        "TR 00 A0 7F 28 14 6E 70 78" + std::string(next() % 3, ' ') + "\r\n";
            else if (next() % 4 == 0) // any character in the identifier
                text += "ON0" + std::string(pieces[next() % std::size(pieces)]) +
                        "TR 00 A0 7F 28 14 6E 70 78\r\n";
            else
                text += pieces[next() % std::size(pieces)];
        }
        // CR LF becomes U+2029, as the window breaks blocks; the search resumes at the replaced
        // position, so "\r\r\n" gives CR and U+2029.
        std::u16string paragraphs = toUtf16(text);
        for (auto at = paragraphs.find(u"\r\n"); at != std::u16string::npos;
             at = paragraphs.find(u"\r\n", at))
            paragraphs.replace(at, 2, u"\u2029");

        // The reference turns each U+2028 into CR LF, so both of the window's breaks correspond to
        // one UTF-8 line end.
        std::string reference = text;
        for (auto at = reference.find("\u2028"); at != std::string::npos;
             at = reference.find("\u2028", at))
            reference.replace(at, std::string_view("\u2028").size(), "\r\n");
        // Decoded once per round, outside the mode loop, and used as the reference for both modes.
        const auto referenceLabel = decodeBeaconText(reference, referenceStore);

        for (const bool blocks : {true, false}) {
            const BlockDecodingScope mode(blocks);
            // ASSERT stops the test at the first text that differs, showing it and the mode.
            ASSERT_EQ(decodeBeaconText(paragraphs, u'\u2029', textStore), referenceLabel)
                << text << (blocks ? " (block-wise)" : " (plain)");
            expectSameFrames(textStore, referenceStore, text);
        }
    }
}

// Every pair of printable characters in every field gives the value parseHexByte gives the pair,
// line by line and in the window's text. (A blank would be dropped before the fields are read.)
TEST(DecodeTextTest, EveryPairOfPrintableCharactersIsAFieldAsParseHexByteSays)
{
    std::vector<std::string> lines;
    std::u16string windowText;
    // 94 printable characters from ! to ~ make 8836 lines, each repeating its pair in every field;
    // a blank is left out because it would be removed.
    for (char first = '!'; first <= '~'; ++first) {
        for (char second = '!'; second <= '~'; ++second) {
            std::string line = "ON01TR";
            for (int field = 0; field < ChannelCount; ++field)
                line += {first, second};
            // Every line, the last included, ends with U+2029.
            windowText += toUtf16(line) + u'\u2029';
            lines.push_back(std::move(line));
        }
    }
    inBothModes([&] {
        FrameStore store;
        decodeBeaconText(windowText, u'\u2029', store);
        ASSERT_EQ(store.count(), static_cast<std::int64_t>(lines.size()));
        for (std::size_t i = 0; i < lines.size(); ++i) {
            // The first field follows the six-character identifier.
            const std::string pair = lines[i].substr(6, 2);
            TelemetryFrame line;
            ASSERT_TRUE(decodeBeaconLine(lines[i], line)) << pair;
            const auto &text = store.frame(static_cast<std::int64_t>(i) + 1);
            for (int channel = 1; channel <= ChannelCount; ++channel) {
                // The expected value is parseHexByte of the pair, calibrated per channel; the
                // single line and the window text must both match it exactly.
                const double expected = ChannelTable::calibrate(channel, parseHexByte(pair));
                ASSERT_EQ(line.value(channel), expected) << pair << " channel " << channel;
                ASSERT_EQ(text.value(channel), expected) << pair << " channel " << channel;
            }
        }
    });
}

TEST(DecodeTextTest, IdentifierOfANonAsciiLineKeepsItsCharacters)
{
    FrameStore store;
    // The UTF-8 text overload: é becomes É in the identifier.
    decodeBeaconText("on0étr00A07F28146E7078", store);
    ASSERT_EQ(store.count(), 1);
    EXPECT_EQ(store.frame(1).identifier.view(), "ON0ÉTR");
}

struct HexCase
{
    std::string_view text;
    std::int32_t value;
};

class ParseHexByteTest : public testing::TestWithParam<HexCase>
{
};

TEST_P(ParseHexByteTest, Value)
{
    EXPECT_EQ(parseHexByte(GetParam().text), GetParam().value) << GetParam().text;
}

// Cases shown: an optional 0x or &h prefix; reading stops at the first non-hex character (AZ gives
// 10, 12g4 gives 0x12); no digits, a leading blank or more than eight digits give 0; FFFFFFFF
// wraps to -1.
INSTANTIATE_TEST_SUITE_P(Fields, ParseHexByteTest,
                         testing::Values(HexCase{"00", 0}, HexCase{"FF", 255}, HexCase{"ff", 255},
                                         HexCase{"7f", 127}, HexCase{"G1", 0}, HexCase{"-5", 0},
                                         HexCase{"AZ", 10}, HexCase{"0X", 0}, HexCase{"&H", 0},
                                         HexCase{"", 0}, HexCase{"5", 5}, HexCase{" 5", 0},
                                         HexCase{"0x1F", 31}, HexCase{"&hff", 255},
                                         HexCase{"0X0X", 0}, HexCase{"7FFFFFFF", 2147483647},
                                         HexCase{"FFFFFFFF", -1}, HexCase{"123456789", 0},
                                         HexCase{"12g4", 0x12}));

} // namespace
} // namespace corvessa
