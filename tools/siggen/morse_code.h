#pragma once

#include "tools/siggen/random.h"

#include <string>
#include <string_view>
#include <vector>

// International Morse code: letters, digits, common punctuation and prosigns, and the text of
// random beacon lines and traffic for test signals.
namespace siggen {

/// Dots and dashes (".-") of one character, upper or lower case; empty when it has no code. The
/// table is the generator's own, written out apart from the decoder's: tests judge the decoder by
/// it. Prosigns have their own characters: '=' BT, '+' AR, '(' KN; SK and AS are written "<SK>" and
/// "<AS>" in texts.
std::string_view morseCode(char c);

/// The characters of a text as Morse symbols: each entry is one character's dots and dashes, an
/// empty entry is a word gap. Prosigns in angle brackets ("<SK>") are one character. Characters
/// without a code are skipped.
std::vector<std::string> morseSymbols(std::string_view text);

/// A random beacon line in canonical form: "ON01TR 00 A0 7F 28 14 6E 70 78".
std::string randomBeaconLine(Random &random);

/// Plausible amateur traffic (calls, reports, names, numbers, prosigns), lines of words, about
/// `characters` characters in all. It never contains a beacon identifier.
std::vector<std::string> randomTraffic(Random &random, std::size_t characters);

} // namespace siggen
