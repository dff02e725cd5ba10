/*
 * Maps text to Morse element strings and builds random beacon lines and random traffic for the
 * generator. morseSymbols turns a text into one dot-dash string per character or prosign, using a
 * table kept here, apart from the decoder's; an empty string marks a word gap. The random builders
 * draw only from the Random they are given, so the same seed and call order give the same text.
 */
#include "tools/siggen/morse_code.h"

#include <array>
#include <initializer_list>
#include <string>
#include <utility>

namespace siggen {
namespace {

// Written out here rather than taken from the decoder, so that a wrong entry in the decoder's
// table makes the generated signals and the decoder disagree.
constexpr std::array<std::pair<char, std::string_view>, 52> MorseTable{{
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

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> Prosigns{{
    {"SK", "...-.-"},
    {"AS", ".-..."},
    {"AR", ".-.-."},
    {"BT", "-...-"},
    {"KN", "-.--."},
    {"KA", "-.-.-"},
    {"SOS", "...---..."},
}};

// ASCII-only upper-casing, as in morseCode, used for prosign names.
char upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

template <std::size_t N>
std::string_view pick(Random &random, const std::array<std::string_view, N> &words)
{
    // One draw per pick, used as an index into `words`.
    return words[random.below(static_cast<unsigned>(N))];
}

std::string randomCallsign(Random &random)
{
    // Belgian, German, British, US and Turkish style calls, never "ON0?TR".
    static constexpr std::array<std::string_view, 8> Prefixes{"ON4", "ON7", "DL1", "DK5",
                                                              "G3",  "M0",  "K2",  "TA1"};
    std::string call(pick(random, Prefixes));
    // The call is one of the prefixes followed by 2 + random.below(2) random letters, e.g. "ON4"
    // then "AB".
    const unsigned letters = 2 + random.below(2);
    for (unsigned i = 0; i < letters; ++i)
        call += static_cast<char>('A' + random.below(26));
    return call;
}

std::string randomNumber(Random &random, unsigned digits)
{
    std::string number;
    for (unsigned i = 0; i < digits; ++i)
        number += static_cast<char>('0' + random.below(10));
    return number;
}

} // namespace

std::string_view morseCode(char c)
{
    // Lower-case letters fold to upper case; any other character, space and '<' included, is
    // looked up as it is.
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    for (const auto &[text, code] : MorseTable)
        if (text == upper)
            return code;
    // An empty view means there is no code, and morseSymbols drops such characters.
    return {};
}
std::vector<std::string> morseSymbols(std::string_view text)
{
    std::vector<std::string> symbols;
    // Adds an empty entry as a word gap only after a non-empty symbol. Leading or repeated
    // whitespace therefore gives no gap, and two gaps never follow each other.
    const auto wordGap = [&symbols] {
        if (!symbols.empty() && !symbols.back().empty())
            symbols.emplace_back();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            wordGap();
            continue;
        }
        // "<SK>" or "<sk>" sends a prosign as one symbol with no letter gaps inside. With no '>'
        // or an unknown name, the code falls through: '<' has no code and is dropped, and the
        // name's letters are sent as separate characters.
        if (c == '<') {
            const auto close = text.find('>', i);
            if (close != std::string_view::npos) {
                std::string name;
                for (char n : text.substr(i + 1, close - i - 1))
                    name += upper(n);
                bool found = false;
                for (const auto &[prosign, code] : Prosigns)
                    if (prosign == name) {
                        symbols.emplace_back(code);
                        found = true;
                    }
                if (found) {
                    // Jumps to the '>'; the loop's ++i then moves past it.
                    i = close;
                    continue;
                }
            }
        }
        const auto code = morseCode(c);
        if (!code.empty())
            symbols.emplace_back(code);
    }
    // Drops a word gap left by trailing whitespace, so the result ends on a symbol or is empty.
    while (!symbols.empty() && symbols.back().empty())
        symbols.pop_back();
    return symbols;
}

std::string randomBeaconLine(Random &random)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    // Picks one of two identifiers, then adds eight bytes as two upper-case hex digits each: byte
    // 160 gives Hex[10] 'A' and Hex[0] '0', i.e. " A0".
    std::string line = random.below(2) == 0 ? "ON01TR" : "ON02TR";
    for (int i = 0; i < 8; ++i) {
        const unsigned byte = random.below(256);
        line += ' ';
        line += Hex[byte >> 4];
        line += Hex[byte & 15];
    }
    return line;
}

std::vector<std::string> randomTraffic(Random &random, std::size_t characters)
{
    static constexpr std::array<std::string_view, 12> Names{
        "JOE", "ANN", "PIET", "HANS", "TOM", "EVA", "JAN", "MARC", "LUC", "BOB", "KIM", "ALI"};
    static constexpr std::array<std::string_view, 10> Places{
        "BRUSSELS", "GENT",   "ANKARA", "LEUVEN", "HAMBURG",
        "LEEDS",    "BOSTON", "LIEGE",  "BONN",   "IZMIR"};
    static constexpr std::array<std::string_view, 10> Phrases{
        "TNX FER CALL",     "GM ES TNX FER QSO", "WX HR SUNNY",  "RIG HR IC7300 ES DIPOLE",
        "PSE QSL VIA BURO", "HPE CUAGN",         "73 ES GUD DX", "QRM HR SRI",
        "PWR 100W",         "FB OM ES MNI TNX"};
    std::vector<std::string> lines;
    std::size_t total = 0;
    // Lines are added until the running count reaches `characters`, so the last line may pass it;
    // 0 gives no lines.
    while (total < characters) {
        // Both calls are drawn before the form is chosen, even for forms that use one or none. The
        // order of draws for a given seed depends on that.
        const std::string me = randomCallsign(random);
        const std::string you = randomCallsign(random);
        std::string line;
        // Built piece by piece: one append per word, no temporaries.
        const auto words = [&line](std::initializer_list<std::string_view> parts) {
            for (const std::string_view part : parts)
                line.append(part);
        };
        // One of six forms; the default branch takes the draw of 5.
        switch (random.below(6)) {
        case 0:
            words({"CQ CQ CQ DE ", me, " ", me, " K"});
            break;
        case 1: {
            const std::string r = randomNumber(random, 1);
            const std::string t = randomNumber(random, 1);
            const std::string n = randomNumber(random, 1);
            words({you, " DE ", me, " = UR RST ", r, "9", t, " ", n, "NN = NAME ",
                   pick(random, Names), " QTH ", pick(random, Places), " + ", you, " DE ", me,
                   " KN"});
            break;
        }
        case 2: {
            const std::string_view first = pick(random, Phrases);
            const std::string_view second = pick(random, Phrases);
            // The line ends in a prosign, which morseSymbols sends as a single symbol.
            words({first, " = ", second, " <SK>"});
            break;
        }
        case 3: {
            // Number groups, as in contest exchanges and serials: the closest thing to hex.
            const std::string a = randomNumber(random, 3);
            const std::string b = randomNumber(random, 2);
            const std::string c = randomNumber(random, 4);
            const std::string d = randomNumber(random, 2);
            words({"NR ", a, " ", b, " ", c, " ", d, " BK"});
            break;
        }
        case 4:
            words({"QRZ? DE ", me, " K"});
            break;
        default: {
            const std::string serial = randomNumber(random, 2);
            words({"R R ", you, " DE ", me, " TU 5NN ", serial, " <AS>"});
            break;
        }
        }
        // The +1 counts the gap that separates this line from the next.
        total += line.size() + 1;
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace siggen
