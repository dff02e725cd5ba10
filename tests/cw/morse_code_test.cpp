#include "cw/morse_code.h"
#include "tools/siggen/morse_code.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace cw {
namespace {

TEST(MorseCodeTest, CodesAndCharactersAreOneToOne)
{
    std::set<std::string_view> codes;
    std::set<char> texts;
    for (const auto &symbol : MorseCode::symbols()) {
        EXPECT_TRUE(codes.insert(symbol.code).second) << symbol.text;
        EXPECT_TRUE(texts.insert(symbol.text).second) << symbol.text;
        EXPECT_EQ(MorseCode::text(symbol.code), symbol.text);
        EXPECT_EQ(MorseCode::code(symbol.text), symbol.code);
    }
    // Everything a beacon line uses is there.
    for (const char c : std::string("ON0123456789TRABCDEF=+"))
        EXPECT_FALSE(MorseCode::code(c).empty()) << c;
}

// The generator's table is written out apart from the decoder's: every character the decoder
// knows must key as the generator keys it, both ways.
TEST(MorseCodeTest, AgreesWithTheGeneratorsTable)
{
    for (const auto &symbol : MorseCode::symbols()) {
        EXPECT_EQ(symbol.code, siggen::morseCode(symbol.text)) << symbol.text;
        EXPECT_EQ(MorseCode::text(siggen::morseCode(symbol.text)), symbol.text) << symbol.text;
    }
    for (const char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789=+"))
        EXPECT_EQ(MorseCode::code(c), siggen::morseCode(c)) << c;
}

TEST(MorseCodeTest, LowerCaseAndUnknowns)
{
    EXPECT_EQ(MorseCode::code('a'), ".-");
    EXPECT_EQ(MorseCode::code('#'), "");
    EXPECT_EQ(MorseCode::text("........"), '\0');
    EXPECT_EQ(MorseCode::code('='), "-...-");
    EXPECT_EQ(MorseCode::code('+'), ".-.-.");
}

} // namespace
} // namespace cw
