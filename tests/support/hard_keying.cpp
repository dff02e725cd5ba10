/*
 * Builds key-down sequences for tests from texts, at StepsPerDit steps per dit. Each text starts
 * after the lead-in or after the previous text's pause. firsts records the step where each text
 * starts, and lasts records the step just after its final key-down element. Spacing follows the
 * usual ratios: 1 dit within a letter, 3 between letters, 7 between words.
 */
#include "tests/support/hard_keying.h"

#include <map>

namespace testkeying {
namespace {

const std::map<char, std::string> Morse{
    {'O', "---"},   {'N', "-."},    {'T', "-"},     {'R', ".-."},   {'=', "-...-"}, {'0', "-----"},
    {'1', ".----"}, {'2', "..---"}, {'3', "...--"}, {'4', "....-"}, {'5', "....."}, {'6', "-...."},
    {'7', "--..."}, {'8', "---.."}, {'9', "----."}, {'A', ".-"},    {'B', "-..."},  {'C', "-.-."},
    {'D', "-.."},   {'E', "."},     {'F', "..-."},  {'K', "-.-"},   {'Q', "--.-"}};

} // namespace

Keyed keyTexts(const std::vector<std::string> &texts, double leadDits, double pauseDits,
               double stretch)
{
    Keyed keyed;
    const auto put = [&](bool down, double dits) {
        // Every length is scaled by stretch and rounded to the nearest step. For example, 3 dits
        // at a stretch of 1.1 become 3.3 × StepsPerDit steps, rounded.
        const int steps = static_cast<int>(dits * StepsPerDit * stretch + 0.5);
        keyed.down.insert(keyed.down.end(), static_cast<std::size_t>(steps), down);
    };
    put(false, leadDits);
    for (const auto &text : texts) {
        keyed.firsts.push_back(static_cast<std::int64_t>(keyed.down.size()));
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ') {
                put(false, 4); // a letter gap of 3 came before: 7 in all
                continue;
            }
            // Morse.at throws for any character missing from the table.
            const std::string &code = Morse.at(text[i]);
            for (std::size_t e = 0; e < code.size(); ++e) {
                put(true, code[e] == '-' ? 3 : 1);
                if (i + 1 == text.size() && e + 1 == code.size())
                    keyed.lasts.push_back(static_cast<std::int64_t>(keyed.down.size()));
                put(false, e + 1 < code.size() ? 1 : 3);
            }
        }
        // The pause comes on top of the 3-dit gap already put after the final letter.
        put(false, pauseDits);
    }
    return keyed;
}

} // namespace testkeying
