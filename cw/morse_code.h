#pragma once

#include <span>
#include <string>
#include <string_view>

namespace cw {

/// One Morse character: its text and its elements as dots and dashes (".-" for A).
struct MorseSymbol
{
    char text;             ///< upper-case letter, digit or punctuation; '=' BT, '+' AR
    std::string_view code; ///< '.' a dit, '-' a dah
};

/// The Morse alphabet this decoder knows.
class MorseCode
{
public:
    /// Every known character, letters first.
    static std::span<const MorseSymbol> symbols();
    /// The code of a character (either case), empty when unknown.
    static std::string_view code(char text);
    /// The character for a code, '\0' when unknown.
    static char text(std::string_view code);
};

} // namespace cw
