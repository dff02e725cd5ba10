#pragma once

#include <istream>
#include <limits>
#include <string>
#include <vector>

// The truth of real recordings: one row per window of a recording whose text is known.
namespace realair {

/// One window of a recording and the text sent in it.
struct TruthWindow
{
    std::string file; ///< the recording's name in its folder
    double startS = 0;
    double endS = std::numeric_limits<double>::infinity(); ///< infinity: to the end
    double lowHz = 0;                                      ///< the band the tone stays in
    double highHz = 0;
    double ditMs = 0;
    std::string text; ///< '?' stands for one character not known; blanks do not count

    double toneHz() const { return (lowHz + highHz) / 2; }
    /// The speed of the dit length, PARIS.
    double wpm() const { return 1200 / ditMs; }
};

/// Reads tab-separated rows: file, start s, end s or '-', tone low Hz, tone high Hz, dit ms,
/// text. Lines starting with '#' and blank lines are skipped. False with `error` naming the
/// first bad line.
bool readTruth(std::istream &in, std::vector<TruthWindow> &windows, std::string &error);

} // namespace realair
