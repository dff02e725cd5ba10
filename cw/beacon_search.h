#pragma once

#include "decoder/beacon_line.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cw {

/// A beacon line found by the search, in grid steps of a quarter dit.
struct BeaconCandidate
{
    std::string text;       ///< canonical "ON01TR 00 A0 ...", '?' where a character is unsure
    bool clear = false;     ///< every character clearly beats every alternative
    double confidence = 0;  ///< 0 to 1: chance that the whole line is right
    std::int64_t first = 0; ///< grid step where its first element starts
    std::int64_t last = 0;  ///< grid step where its last element ends
};

/// Soft-decision search for beacon lines over a stream of per-step log-likelihood ratios.
///
/// A Viterbi search runs over the line's grammar (ON0, a digit, TR, then sixteen hex digits; word
/// gaps allowed after the identifier and between byte pairs), each character a fixed pattern of
/// marks with a quarter dit of slack at every element for timing jitter. A mark of L dits starting
/// at step k scores the sum of llr[k], llr[k+4], ... (one per dit-long window). Each character of
/// the best line is then compared with every Morse character at the same place, which gives its
/// margin and the line's confidence.
class BeaconSearch
{
public:
    BeaconSearch();

    /// Adds the log-likelihood ratio (key down against key up) of the dit-long window starting at
    /// the next grid step.
    void push(float llr);
    /// Decides whatever is pending, as if the signal stopped.
    void finish();
    /// Forgets everything, e.g. when the timing changed; step numbering continues from `next`.
    void restart(std::int64_t next);
    /// Lines decided since the last call.
    std::vector<BeaconCandidate> take();

    /// Grid steps a line must stay the best before it is decided.
    static constexpr int SettleSteps = 16;

private:
    static constexpr int Positions = static_cast<int>(corvessa::BeaconLineLength);
    static constexpr std::size_t History = 4096; ///< steps kept: longer than any line
    /// Steps kept per element state: a mark reads states up to five dits and a quarter back.
    static constexpr std::size_t Recent = 32;
    static constexpr double Impossible = -1e300;

    struct Element
    {
        int position;
        int character; ///< index into the position's characters
        int mark;      ///< index of the mark within the character
        int length;    ///< dits
        int previousLength;
        bool lastMark;
    };
    /// Where a character starting at a step comes from.
    struct Origin
    {
        std::int64_t previous = 0; ///< step where the previous character ended
        std::int64_t line = 0;     ///< step where the line started
    };
    /// Steps the origins of character starts are kept: longer than any character (five dahs).
    static constexpr std::size_t Begun = 128;
    struct Ending
    {
        double score = Impossible;
        int character = 0;
        std::int64_t begin = 0;
        std::int64_t previous = 0;
        std::int64_t line = 0;
    };

    float llr(std::int64_t step) const { return m_llr[static_cast<std::size_t>(step) % History]; }
    /// Running sum of -max(0, llr): the key-down evidence, for gaps.
    double keyDown(std::int64_t step) const
    {
        return m_keyDown[static_cast<std::size_t>(step) % History];
    }
    double background(std::int64_t step) const
    {
        return m_background[static_cast<std::size_t>(step) % History];
    }
    const Origin &originOf(std::int64_t begin, int position) const
    {
        return m_origins[static_cast<std::size_t>(begin) % Begun * Positions +
                         static_cast<std::size_t>(position)];
    }
    float markScore(std::int64_t begin, int length) const;
    double gapPenalty(std::int64_t begin, int dits) const;
    /// Key-down evidence in a space between characters from `begin` to the next mark at `next`.
    double spacePenalty(std::int64_t begin, std::int64_t next) const;
    void step(std::int64_t k);
    /// Drops the paths of lines that start before the floor, so that the search need not check.
    void raiseFloor(std::int64_t floor);
    /// Judges the best line ending at `end`; with `clearOnly` a doubtful one is dropped.
    void decide(std::int64_t end, bool clearOnly);
    void release(BeaconCandidate candidate);
    /// Whether the line ending at `end` reads clearly better than any line cut short after a byte
    /// pair ending there.
    bool beatsPartial(std::int64_t end) const;
    /// Every Morse character (in MorseCode::symbols() order) read from `begin`, the next one
    /// starting at `next` (-1: `after` steps of key up follow, a letter gap unless told).
    std::vector<double> localScores(std::int64_t begin, std::int64_t next, int after = 3 * 4) const;
    /// A character's first marks read from a start free by a quarter dit each side: the best score
    /// per start of its last mark, from -Spread to +Spread steps off the nominal start.
    struct Reading
    {
        static constexpr int Spread = 8;
        std::array<double, 2 * Spread + 1> score{};
        std::int64_t nominal = 0; ///< nominal start of the last mark
        int previous = 0;         ///< length of the last mark in dits, 0 before the first
    };
    /// `reading` and one more mark of `length` dits.
    Reading readOn(const Reading &reading, int length) const;
    /// The character read in `reading` followed by key up until `next` (or for `after` steps).
    double readEnd(const Reading &reading, std::int64_t next, int after) const;
    /// The same stretch read as key up throughout.
    double silence(std::string_view code, std::int64_t begin, std::int64_t next) const;
    bool quiet(std::int64_t from, int dits) const;
    /// Where a separator (BT or AR after a word gap) starts after a line ending at `end`, or -1.
    std::int64_t separatorAfter(std::int64_t end) const;

    std::array<std::string, Positions> m_characters; ///< allowed characters per position
    std::array<bool, Positions> m_wordGapBefore{};
    std::vector<Element> m_elements;
    std::vector<std::size_t> m_lastMarks; ///< elements that end a character
    /// Elements by what comes before them (a character's start, a dit or a dah) and their own
    /// length, so that each group runs without a branch per element.
    std::array<std::vector<std::size_t>, 6> m_groups;
    std::vector<Element> m_freeElements; ///< every Morse character, for the free explanation
    /// Morse characters by code, so that characters sharing their first marks read them once.
    std::vector<std::size_t> m_symbolsByCode;
    std::array<std::vector<std::size_t>, 6> m_freeGroups; ///< as m_groups
    std::vector<std::size_t> m_freeLastMarks;
    std::vector<double> m_freePaths; ///< as m_scores, for m_freeElements
    /// Scores of the line's states, [step % Recent * elements + element]: a step's states
    /// together; a last row of impossible ones stands for the steps before a restart.
    std::vector<double> m_scores;
    /// Beside m_scores (without its last row): steps since the state's character started. Where
    /// its line and the previous character lie is kept once per start, in m_origins.
    std::vector<std::uint8_t> m_begun;
    std::vector<Origin> m_origins;                        ///< [step % Begun * Positions + position]
    std::array<std::vector<Ending>, Positions> m_endings; ///< [position][step % History]
    std::vector<float> m_llr;
    std::vector<double> m_keyDown;
    /// Best reading of everything so far as plain Morse, per step. Lines start from it, so that
    /// lines starting at different times compare fairly, and a line must read about as well as it.
    std::vector<double> m_background;
    std::int64_t m_pushed = 0;  ///< next step to receive an llr
    std::int64_t m_stepped = 0; ///< next step the search runs for
    std::int64_t m_start = 0;   ///< first step after a restart
    std::int64_t m_floor = -1;  ///< lines must start after this step
    /// The best line ending lately, one followed by a pause, one by a separator and one by a word
    /// gap (whatever comes after it).
    struct Tracker
    {
        std::int64_t end = -1;
        double loss = Impossible;
    };
    static constexpr std::size_t PauseTracker = 0;
    static constexpr std::size_t SeparatorTracker = 1;
    static constexpr std::size_t WordGapTracker = 2;
    std::array<Tracker, 3> m_trackers{};
    std::vector<BeaconCandidate> m_decided;
    /// A doubtful line waits, for a clear line over the same stretch would replace it (a callsign
    /// before the line can pass for the start of one).
    std::optional<BeaconCandidate> m_pending;
};

} // namespace cw
