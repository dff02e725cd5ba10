#include "bench/real_air/window_score.h"

#include "cw/band_limits.h"
#include "cw/morse_code.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <vector>

namespace realair {

std::string compact(std::string_view text)
{
    std::string out;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::size_t editDistance(std::string_view heard, std::string_view truth)
{
    // One row of the table at a time: row[j] is the distance from heard's first i characters to
    // truth's first j.
    std::vector<std::size_t> row(truth.size() + 1);
    std::iota(row.begin(), row.end(), std::size_t{0});
    for (std::size_t i = 1; i <= heard.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= truth.size(); ++j) {
            const bool same = heard[i - 1] == truth[j - 1] || truth[j - 1] == '?';
            const std::size_t substituted = diagonal + (same ? 0 : 1);
            diagonal = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, substituted});
        }
    }
    return row[truth.size()];
}

namespace {

// A character the Morse table lacks is taken to be as long as an average one, in dits.
constexpr double UnknownCharacterDits = 10;

// How long a character lasts with the gap after it, in dits: a dit 1, a dah 3, 1 between
// elements, 3 after the character; a blank makes that gap a word gap (7).
double ditsOf(char text)
{
    if (text == ' ')
        return 4;
    const std::string_view code = cw::MorseCode::code(text);
    if (code.empty())
        return UnknownCharacterDits;
    double dits = 3 + static_cast<double>(code.size() - 1);
    for (const char element : code)
        dits += element == '-' ? 3 : 1;
    return dits;
}

// The characters of a piece keyed from `fromS` to `toS`, each timed from the piece's start at
// its speed; a piece of unknown speed is in whole or not at all, by its start.
std::string partIn(const HeardPiece &piece, double fromS, double toS)
{
    if (piece.wpm <= 0)
        return piece.timeS >= fromS && piece.timeS <= toS ? piece.text : std::string();
    const double dit = cw::ditSeconds(piece.wpm);
    double at = piece.timeS;
    std::string part;
    for (const char c : piece.text) {
        if (at >= fromS && at <= toS)
            part += c;
        at += ditsOf(c) * dit;
    }
    return part;
}

} // namespace

std::string windowText(const Transcript &transcript, const TruthWindow &window)
{
    std::vector<const HeardPiece *> pieces;
    for (const auto *list : {&transcript.texts, &transcript.beacons})
        for (const auto &piece : *list)
            if (piece.timeS <= window.endS)
                pieces.push_back(&piece);
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const HeardPiece *a, const HeardPiece *b) { return a->timeS < b->timeS; });
    std::string text;
    for (const auto *piece : pieces)
        text += compact(partIn(*piece, window.startS - EarlyStartS, window.endS));
    return text;
}

WindowErrors windowErrors(std::string_view heard, const TruthWindow &window)
{
    const std::string truth = compact(window.text);
    return {editDistance(compact(heard), truth), truth.size()};
}

} // namespace realair
