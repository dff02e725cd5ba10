#include "cw/morse_code.h"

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
