/*
 * Maps characters to Morse codes and back through one fixed table of 52 entries, searched linearly
 * both ways. code() folds its argument to upper case first, so lower-case letters find their
 * entries. text() compares the code exactly and returns the first entry that matches.
 */
#include "cw/morse_code.h"

#include <array>
#include <cctype>

namespace cw {
namespace {

// Letters come first, then digits, then punctuation; symbols() hands the entries out in this
// order.
constexpr std::array<MorseSymbol, 52> Symbols{{
    {'A', ".-"},     {'B', "-..."},    {'C', "-.-."},   {'D', "-.."},    {'E', "."},
    {'F', "..-."},   {'G', "--."},     {'H', "...."},   {'I', ".."},     {'J', ".---"},
    {'K', "-.-"},    {'L', ".-.."},    {'M', "--"},     {'N', "-."},     {'O', "---"},
    {'P', ".--."},   {'Q', "--.-"},    {'R', ".-."},    {'S', "..."},    {'T', "-"},
    {'U', "..-"},    {'V', "...-"},    {'W', ".--"},    {'X', "-..-"},   {'Y', "-.--"},
    {'Z', "--.."},   {'0', "-----"},   {'1', ".----"},  {'2', "..---"},  {'3', "...--"},
    {'4', "....-"},  {'5', "....."},   {'6', "-...."},  {'7', "--..."},  {'8', "---.."},
    {'9', "----."},  {'.', ".-.-.-"},  {',', "--..--"}, {'?', "..--.."}, {'/', "-..-."},
    {'=', "-...-"},  {'+', ".-.-."},   {'-', "-....-"}, {'(', "-.--."},  {')', "-.--.-"},
    {':', "---..."}, {'\'', ".----."}, {'"', ".-..-."}, {'@', ".--.-."}, {'!', "-.-.--"},
    {';', "-.-.-."}, {'&', ".-..."},
}};

} // namespace

std::span<const MorseSymbol> MorseCode::symbols()
{
    return Symbols;
}

std::string_view MorseCode::code(char text)
{
    // Casting to unsigned char first keeps toupper defined for negative char values, such as bytes
    // above 127.
    const auto upper = static_cast<char>(std::toupper(static_cast<unsigned char>(text)));
    for (const auto &symbol : Symbols)
        if (symbol.text == upper)
            return symbol.code;
    return {};
}

char MorseCode::text(std::string_view code)
{
    for (const auto &symbol : Symbols)
        if (symbol.code == code)
            return symbol.text;
    return '\0';
}

} // namespace cw
