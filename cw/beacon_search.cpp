#include "cw/beacon_search.h"

#include "cw/morse_code.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

namespace cw {
namespace {

constexpr int StepsPerDit = 4;
constexpr int IntraGap = 1 * StepsPerDit;  // mark end to next mark start within a character
constexpr int LetterGap = 3 * StepsPerDit; // between characters
constexpr int WordGap = 7 * StepsPerDit;
constexpr int IntraSlack = 2;
// A dah's length wanders more than a dit's: more slack after it.
constexpr int slackAfter(int length)
{
    return length == 3 ? IntraSlack + 1 : IntraSlack;
}
constexpr int LetterSlack = 3;
constexpr int WordSlack = 4;
// A word gap's length wanders most (its own jitter and the last mark's): the line takes it from
// just above a letter gap to a little over its length.
constexpr int WordSlackShort = 6;
constexpr int WordSlackLong = 7;
// Lookahead of a dah: its windows start up to two dits after the mark.
constexpr int Lookahead = 2 * StepsPerDit;

// Margins in nats (log-likelihood ratio of the chosen character over an alternative).
// A clear line is judged as a whole: its confidence (the product over its characters of
// 1 / (1 + sum of e^-margin), about the chance that every character is right) must be 98.5 %, and
// no character may sit below 4.5 nats (1 % against its closest rival): a line whose weakest
// characters sit near 5 nats at the bottom of a fade is as sure as one with every character at 6.
constexpr double MinMargin = 4.5; // every character of a clear line
constexpr double MinConfidence = 0.985;
constexpr double SeparatorMargin = 6;    // BT or AR over any other character
constexpr double IdentifierMargin = 2;   // the identifier, for a line to be reported at all
constexpr double UnsureMargin = 1;       // below this a character is shown as '?'
constexpr std::ptrdiff_t MostUnsure = 8; // of a doubtful line's 16 hex digits
constexpr std::size_t FirstByteEnd = 8;  // "ON01TR 12": the identifier and the first byte
// How much better plain Morse of any characters may explain a line's stretch than the line itself
// before the line is taken for something else (another text cut into beacon characters).
constexpr double MaxFreeGain = 3;
constexpr double JitterShare = 0.003;
// Key up before a line and after it, in dits, and the key-down evidence allowed there. A pause
// after a line is longer than a word gap; a separator after it is checked once complete.
constexpr int QuietDits = 4;
constexpr int PauseDits = 9;
constexpr int SeparatorDits = 23; // word gap, BT (13 dits), two dits key up and slack
// Key up that confirms a separator's end: its gap and the first dit of a longer character (AR
// and the full stop share their first five elements).
constexpr int SeparatorAfter = 2 * StepsPerDit;
// A line followed by a separator has had its following word gap and the separator to beat
// rival endings already: it settles sooner.
constexpr int SeparatorSettle = 1;
// A line ends after its sixteenth hex digit, so a word gap after it (the windows wholly inside a
// gap of seven dits, less one for jitter) closes it whatever follows. A clear line is decided
// then, without waiting to read what follows, so that it is out within 3 s at 12 WPM even before
// BT or AR. A doubtful one waits for the pause or the separator: a shorter reading ending at a
// word gap inside a line is never clear, but can be the most certain doubtful reading so far.
constexpr int WordGapDits = WordGap / StepsPerDit - 1;
// A line is only decided then if it beats every shorter line ending there by this much (nats): a
// word gap inside a line closes a reading that split one of its characters in two (6 as D E E
// in a fade) just as well, the true line reading only up to that pair.
constexpr double PartialMargin = MinMargin;
constexpr double MaxKeyingAround = 3;
// Longer than any line, in steps: a doubtful line waits this long after its start.
constexpr std::int64_t PendingSteps = 2100;

} // namespace

BeaconSearch::BeaconSearch()
{
    // Built as new strings and moved in: assigning the literals trips GCC 12's -Wrestrict at -O3.
    for (std::size_t p = 0; p < m_characters.size(); ++p)
        m_characters[p] = std::string(corvessa::beaconCharactersAt(p));
    // Word gaps may come after the identifier and between byte pairs.
    for (std::size_t p = corvessa::BeaconIdentifierLength; p < m_wordGapBefore.size(); p += 2)
        m_wordGapBefore[p] = true;

    for (int p = 0; p < Positions; ++p) {
        const auto &chars = m_characters[static_cast<std::size_t>(p)];
        for (int c = 0; c < static_cast<int>(chars.size()); ++c) {
            const auto code = MorseCode::code(chars[static_cast<std::size_t>(c)]);
            for (int e = 0; e < static_cast<int>(code.size()); ++e) {
                const auto length = code[static_cast<std::size_t>(e)] == '-' ? 3 : 1;
                const auto previous =
                    e > 0 ? (code[static_cast<std::size_t>(e - 1)] == '-' ? 3 : 1) : 0;
                m_elements.push_back(
                    {p, c, e, length, previous, e + 1 == static_cast<int>(code.size())});
            }
        }
    }
    for (const auto &symbol : MorseCode::symbols()) {
        const int c = static_cast<int>(&symbol - MorseCode::symbols().data());
        for (int e = 0; e < static_cast<int>(symbol.code.size()); ++e) {
            const auto length = symbol.code[static_cast<std::size_t>(e)] == '-' ? 3 : 1;
            const auto previous =
                e > 0 ? (symbol.code[static_cast<std::size_t>(e - 1)] == '-' ? 3 : 1) : 0;
            m_freeElements.push_back(
                {0, c, e, length, previous, e + 1 == static_cast<int>(symbol.code.size())});
        }
    }
    m_symbolsByCode.resize(MorseCode::symbols().size());
    for (std::size_t i = 0; i < m_symbolsByCode.size(); ++i)
        m_symbolsByCode[i] = i;
    std::sort(m_symbolsByCode.begin(), m_symbolsByCode.end(), [](std::size_t a, std::size_t b) {
        return MorseCode::symbols()[a].code < MorseCode::symbols()[b].code;
    });
    m_freePaths.assign(m_freeElements.size() * (Recent + 1), Impossible);
    for (std::size_t s = 0; s < m_elements.size(); ++s)
        if (m_elements[s].lastMark)
            m_lastMarks.push_back(s);
    const auto group = [](const Element &element) {
        const std::size_t before = element.mark == 0 ? 0 : element.previousLength == 3 ? 2 : 1;
        return before * 2 + (element.length == 3 ? 1 : 0);
    };
    for (std::size_t s = 0; s < m_elements.size(); ++s)
        m_groups[group(m_elements[s])].push_back(s);
    for (std::size_t s = 0; s < m_freeElements.size(); ++s) {
        m_freeGroups[group(m_freeElements[s])].push_back(s);
        if (m_freeElements[s].lastMark)
            m_freeLastMarks.push_back(s);
    }
    m_scores.assign(m_elements.size() * (Recent + 1), Impossible);
    m_begun.assign(m_elements.size() * Recent, 0);
    m_origins.resize(Begun * Positions);
    for (auto &endings : m_endings)
        endings.resize(History);
    m_llr.assign(History, 0.0f);
    m_keyDown.assign(History, 0.0);
    m_background.assign(History, 0.0);
}

void BeaconSearch::restart(std::int64_t next)
{
    std::fill(m_scores.begin(), m_scores.end(), Impossible);
    std::fill(m_begun.begin(), m_begun.end(), std::uint8_t{0});
    std::fill(m_origins.begin(), m_origins.end(), Origin{});
    std::fill(m_freePaths.begin(), m_freePaths.end(), Impossible);
    std::fill(m_background.begin(), m_background.end(), 0.0);
    for (auto &endings : m_endings)
        std::fill(endings.begin(), endings.end(), Ending{});
    m_pushed = next;
    m_stepped = next;
    m_start = next;
    m_trackers = {};
}

void BeaconSearch::push(float llr)
{
    m_llr[static_cast<std::size_t>(m_pushed) % History] = llr;
    m_keyDown[static_cast<std::size_t>(m_pushed) % History] =
        keyDown(m_pushed - 1) + static_cast<double>(std::min(0.0f, -llr));
    ++m_pushed;
    while (m_stepped + Lookahead < m_pushed)
        step(m_stepped++);
}

void BeaconSearch::finish()
{
    // Key up from here on: run the search over silence long enough to settle the last line.
    for (int i = 0; i < SettleSteps + Lookahead + 2 * WordGap; ++i)
        push(0.0f);
    for (auto &tracker : m_trackers) {
        if (tracker.end >= 0)
            decide(tracker.end, &tracker == &m_trackers[WordGapTracker]);
        tracker = {};
    }
    if (m_pending) {
        m_decided.push_back(*m_pending);
        m_pending.reset();
    }
}

std::vector<BeaconCandidate> BeaconSearch::take()
{
    std::vector<BeaconCandidate> out;
    out.swap(m_decided);
    return out;
}

double BeaconSearch::gapPenalty(std::int64_t begin, int dits) const
{
    // Key-down evidence where the key should be up counts against a reading: a line cut out of
    // other keying (or a character split in two) leaves marks in its gaps. Every window wholly
    // inside the gap counts, a quarter each, so that no placement of the gap hides a mark.
    if (dits == 1)
        return static_cast<double>(std::min(0.0f, -llr(begin)));
    return (keyDown(begin + (dits - 1) * StepsPerDit) - keyDown(begin - 1)) / StepsPerDit;
}

double BeaconSearch::spacePenalty(std::int64_t begin, std::int64_t next) const
{
    // The windows wholly inside the actual space, whatever its nominal length: a space shortened
    // by jitter must not read into the mark after it.
    return (keyDown(next - StepsPerDit) - keyDown(begin - 1)) / StepsPerDit;
}

float BeaconSearch::markScore(std::int64_t begin, int length) const
{
    float sum = 0;
    for (int i = 0; i < length; ++i)
        sum += llr(begin + i * StepsPerDit);
    return sum;
}

void BeaconSearch::step(std::int64_t k)
{
    const auto slot = [](std::int64_t s) { return static_cast<std::size_t>(s) % Recent; };
    const auto historySlot = [](std::int64_t s) { return static_cast<std::size_t>(s) % History; };
    const std::size_t here = slot(k);

    // Characters ending at k: their last mark started a mark length earlier.
    std::array<Ending *, Positions> endings{};
    for (std::size_t p = 0; p < Positions; ++p) {
        endings[p] = &m_endings[p][historySlot(k)];
        *endings[p] = Ending{};
    }
    {
        // Rows of the states where a dit and a dah started (impossible before a restart).
        const std::size_t elements = m_elements.size();
        const std::int64_t startedDit = k - StepsPerDit;
        const std::int64_t startedDah = k - 3 * StepsPerDit;
        const double *ditScores = startedDit >= m_start ? &m_scores[slot(startedDit) * elements]
                                                        : &m_scores[Recent * elements];
        const double *dahScores = startedDah >= m_start ? &m_scores[slot(startedDah) * elements]
                                                        : &m_scores[Recent * elements];
        const std::uint8_t *ditBegun = &m_begun[slot(startedDit) * elements];
        const std::uint8_t *dahBegun = &m_begun[slot(startedDah) * elements];
        for (const std::size_t s : m_lastMarks) {
            const auto &element = m_elements[s];
            const bool dah = element.length == 3;
            const double score = (dah ? dahScores : ditScores)[s];
            Ending &ending = *endings[static_cast<std::size_t>(element.position)];
            if (score > ending.score) {
                const std::int64_t begin =
                    (dah ? startedDah : startedDit) - (dah ? dahBegun : ditBegun)[s];
                const Origin &origin = originOf(begin, element.position);
                ending = {score, element.character, begin, origin.previous, origin.line};
            }
        }
    }

    // The background: the best reading of everything so far as plain Morse of any characters,
    // ending key up at k. Key-down evidence it leaves unread counts against it.
    double freeEnd = Impossible;
    for (const std::size_t s : m_freeLastMarks) {
        const std::int64_t started = k - m_freeElements[s].length * StepsPerDit;
        if (started >= m_start)
            freeEnd = std::max(freeEnd, m_freePaths[slot(started) * m_freeElements.size() + s]);
    }
    const double idle =
        k > m_start ? background(k - 1) - static_cast<double>(std::max(0.0f, llr(k))) / StepsPerDit
                    : 0.0;
    m_background[historySlot(k)] = std::max(idle, freeEnd);

    // A character (of the background or a line's first) may start at k after a letter gap.
    double start = Impossible;
    for (int d = -LetterSlack; d <= LetterSlack; ++d) {
        const std::int64_t end = k - LetterGap - d;
        if (end >= m_start)
            start = std::max(start, background(end) + spacePenalty(end, k));
    }
    if (start < Impossible / 2)
        start = 0; // the first steps after a restart

    // Best way to start each position's character at k. The key-down evidence in the space
    // before it, per step the previous character may have ended at (k - end): the same for every
    // position.
    constexpr int LongestSpace = WordGap + WordSlackLong;
    std::array<double, LongestSpace + 1> spaces{};
    for (int back = LetterGap - LetterSlack; back <= LongestSpace; ++back)
        if (k - back >= m_start)
            spaces[static_cast<std::size_t>(back)] = spacePenalty(k - back, k);
    std::array<double, Positions> starts{};
    Origin *origins = &m_origins[static_cast<std::size_t>(k) % Begun * Positions];
    starts[0] = k > m_floor ? start : Impossible;
    origins[0] = {-1, k};
    for (int p = 1; p < Positions; ++p) {
        double best = Impossible;
        Origin bestOrigin;
        // A gap of `gap` steps, up to `shorter` steps shorter or `longer` steps longer.
        const auto consider = [&](int gap, int shorter, int longer) {
            for (int d = -longer; d <= shorter; ++d) {
                const std::int64_t end = k - gap - d;
                if (end < m_start || k - end >= static_cast<std::int64_t>(History))
                    continue;
                const auto &ending = m_endings[static_cast<std::size_t>(p - 1)][historySlot(end)];
                if (ending.score < best || ending.line <= m_floor)
                    continue;
                const double score = ending.score + spaces[static_cast<std::size_t>(k - end)];
                if (score > best) {
                    best = score;
                    bestOrigin = {end, ending.line};
                }
            }
        };
        consider(LetterGap, LetterSlack, LetterSlack);
        if (m_wordGapBefore[static_cast<std::size_t>(p)])
            consider(WordGap, WordSlackShort, WordSlackLong);
        starts[static_cast<std::size_t>(p)] = best;
        origins[p] = bestOrigin;
    }

    const float dit = llr(k);
    const float dah = dit + llr(k + StepsPerDit) + llr(k + 2 * StepsPerDit);
    // A mark after another starts an intra gap and its slack later; the gap's window starts at
    // k - IntraGap - d whatever the length of the mark before. Per step: the gap penalties and the
    // rows of states each offset reads (the impossible row before a restart).
    constexpr int MaxSlack = IntraSlack + 1;
    constexpr std::size_t Offsets = 2 * MaxSlack + 1;
    const std::size_t elements = m_elements.size();
    const double *impossibleRow = &m_scores[Recent * elements];
    const double *impossibleFreeRow = &m_freePaths[Recent * m_freeElements.size()];
    std::array<double, Offsets> gaps{};
    std::array<std::int64_t, Offsets> fromDit{};
    std::array<std::int64_t, Offsets> fromDah{};
    std::array<const double *, Offsets> afterDit{};
    std::array<const double *, Offsets> afterDah{};
    std::array<const double *, Offsets> freeAfterDit{};
    std::array<const double *, Offsets> freeAfterDah{};
    for (int d = -MaxSlack; d <= MaxSlack; ++d) {
        const auto i = static_cast<std::size_t>(d + MaxSlack);
        gaps[i] = gapPenalty(k - IntraGap - d, 1);
        fromDit[i] = k - (StepsPerDit + IntraGap) - d;
        fromDah[i] = k - (3 * StepsPerDit + IntraGap) - d;
        afterDit[i] =
            fromDit[i] >= m_start ? &m_scores[slot(fromDit[i]) * elements] : impossibleRow;
        afterDah[i] =
            fromDah[i] >= m_start ? &m_scores[slot(fromDah[i]) * elements] : impossibleRow;
        freeAfterDit[i] = fromDit[i] >= m_start
                              ? &m_freePaths[slot(fromDit[i]) * m_freeElements.size()]
                              : impossibleFreeRow;
        freeAfterDah[i] = fromDah[i] >= m_start
                              ? &m_freePaths[slot(fromDah[i]) * m_freeElements.size()]
                              : impossibleFreeRow;
    }
    double *scores = &m_scores[here * elements];
    std::uint8_t *begun = &m_begun[here * elements];
    const auto addMark = [](double score, float mark) {
        return score > Impossible / 2 ? score + static_cast<double>(mark) : score;
    };
    // Marks that start a character.
    for (const bool isDah : {false, true})
        for (const std::size_t s : m_groups[isDah ? 1 : 0]) {
            const auto position = static_cast<std::size_t>(m_elements[s].position);
            scores[s] = addMark(starts[position], isDah ? dah : dit);
            begun[s] = 0;
        }
    // Marks after a dit or a dah: the best of the states the previous mark reached within the
    // slack. Paths of lines before the floor are impossible already (raiseFloor).
    // Rows and gaps are taken by value: local copies stay in registers while the rows are written.
    const auto follow = [&]<int Slack>(const std::vector<std::size_t> &group,
                                       const std::array<const double *, Offsets> rows,
                                       const std::array<std::int64_t, Offsets> &from, float mark,
                                       const std::array<double, Offsets> penalties) {
        // Per offset: its row's steps since their characters began, and its age.
        std::array<const std::uint8_t *, Offsets> befores{};
        std::array<std::uint8_t, Offsets> ages{};
        for (std::size_t i = 0; i < Offsets; ++i) {
            befores[i] = &m_begun[slot(std::max(from[i], m_start)) * elements];
            ages[i] = static_cast<std::uint8_t>(k - from[i]);
        }
        for (const std::size_t s : group) {
            double best = Impossible;
            // Where an impossible state came from does not matter.
            std::size_t chosen = MaxSlack;
#pragma GCC unroll 8
            for (std::size_t i = MaxSlack - Slack; i <= MaxSlack + Slack; ++i) {
                const double score = rows[i][s - 1] + penalties[i];
                // The first best offset, without a branch (which of them wins is as good as
                // random).
                chosen = score > best ? i : chosen;
                best = std::max(best, score);
            }
            scores[s] = addMark(best, mark);
            // Within a character, so less than Begun steps.
            begun[s] = static_cast<std::uint8_t>(befores[chosen][s - 1] + ages[chosen]);
        }
    };
    follow.operator()<slackAfter(1)>(m_groups[2], afterDit, fromDit, dit, gaps);
    follow.operator()<slackAfter(1)>(m_groups[3], afterDit, fromDit, dah, gaps);
    follow.operator()<slackAfter(3)>(m_groups[4], afterDah, fromDah, dit, gaps);
    follow.operator()<slackAfter(3)>(m_groups[5], afterDah, fromDah, dah, gaps);

    // The background's marks the same way, by score alone.
    double *freeScores = &m_freePaths[here * m_freeElements.size()];
    for (const bool isDah : {false, true})
        for (const std::size_t s : m_freeGroups[isDah ? 1 : 0])
            freeScores[s] = addMark(start, isDah ? dah : dit);
    const auto freeFollow = [&]<int Slack>(const std::vector<std::size_t> &group,
                                           const std::array<const double *, Offsets> rows,
                                           float mark,
                                           const std::array<double, Offsets> penalties) {
        for (const std::size_t s : group) {
            double best = Impossible;
#pragma GCC unroll 8
            for (std::size_t i = MaxSlack - Slack; i <= MaxSlack + Slack; ++i)
                best = std::max(best, rows[i][s - 1] + penalties[i]);
            freeScores[s] = addMark(best, mark);
        }
    };
    freeFollow.operator()<slackAfter(1)>(m_freeGroups[2], freeAfterDit, dit, gaps);
    freeFollow.operator()<slackAfter(1)>(m_freeGroups[3], freeAfterDit, dah, gaps);
    freeFollow.operator()<slackAfter(3)>(m_freeGroups[4], freeAfterDah, dit, gaps);
    freeFollow.operator()<slackAfter(3)>(m_freeGroups[5], freeAfterDah, dah, gaps);

    // Lines that ended a while ago, once the key-up after them is in: followed by a long pause,
    // or (later, when it is complete) by a separator BT or AR between word gaps. A clear line goes
    // out already after the word gap.
    for (auto &tracker : m_trackers) {
        const bool pause = &tracker == &m_trackers[PauseTracker];
        const bool wordGap = &tracker == &m_trackers[WordGapTracker];
        const std::int64_t ended = k + Lookahead -
                                   (wordGap ? WordGapDits
                                    : pause ? PauseDits
                                            : SeparatorDits) *
                                       StepsPerDit;
        if (ended < m_start)
            continue;
        const auto &line = m_endings[Positions - 1][historySlot(ended)];
        // Candidates ending at different times compare by what they lose against the background.
        const double loss = line.score - background(ended);
        if (line.score > Impossible / 2 && line.line > m_floor && loss > tracker.loss &&
            quiet(line.line - QuietDits * StepsPerDit, QuietDits) &&
            (wordGap ? quiet(ended, WordGapDits)
             : pause ? quiet(ended, PauseDits)
                     : quiet(ended, WordGapDits) && !quiet(ended, PauseDits) &&
                           separatorAfter(ended) >= 0)) {
            tracker.loss = loss;
            tracker.end = ended;
        }
        if (tracker.end >= 0 &&
            ended - tracker.end >= (pause || wordGap ? SettleSteps : SeparatorSettle)) {
            const std::int64_t end = tracker.end;
            tracker = {};
            decide(end, wordGap);
        }
    }
    // No clear line can cover the doubtful one any more.
    if (m_pending && k - m_pending->first > PendingSteps) {
        m_decided.push_back(*m_pending);
        m_pending.reset();
    }
}

std::vector<double> BeaconSearch::localScores(std::int64_t begin, std::int64_t next,
                                              int after) const
{
    // The character's marks from `begin`, each start free by a quarter dit more than the last,
    // then key up until the next character starts at `next`: any key-down evidence there counts
    // against it. A character too long to leave a letter gap is impossible here. In code order
    // each character reads on from the marks it shares with the one before.
    const auto symbols = MorseCode::symbols();
    std::vector<double> scores(symbols.size());
    std::array<Reading, 8> readings{}; // [marks read]: longer than any code
    readings[0].score.fill(-1e30);
    for (int o = -IntraSlack; o <= IntraSlack; ++o)
        readings[0].score[static_cast<std::size_t>(o + Reading::Spread)] = 0;
    readings[0].nominal = begin;
    std::string_view last;
    for (const std::size_t index : m_symbolsByCode) {
        const std::string_view code = symbols[index].code;
        const auto shared = static_cast<std::size_t>(
            std::mismatch(code.begin(), code.end(), last.begin(), last.end()).first - code.begin());
        for (std::size_t e = shared; e < code.size(); ++e)
            readings[e + 1] = readOn(readings[e], code[e] == '-' ? 3 : 1);
        scores[index] = readEnd(readings[code.size()], next, after);
        last = code;
    }
    return scores;
}

BeaconSearch::Reading BeaconSearch::readOn(const Reading &reading, int length) const
{
    constexpr int Spread = Reading::Spread;
    const int previous = reading.previous;
    Reading following;
    following.score.fill(-1e30);
    following.nominal =
        previous > 0 ? reading.nominal + previous * StepsPerDit + IntraGap : reading.nominal;
    following.previous = length;
    for (int o = -Spread; o <= Spread; ++o) {
        double carried = -1e30;
        const int slack = previous > 0 ? slackAfter(previous) : 0;
        for (int d = -slack; d <= slack; ++d) {
            const int from = o - d;
            if (from < -Spread || from > Spread)
                continue;
            // Key-down evidence in the gap inside the character counts against it, as in the
            // search: else a dah reads as well as two dits (T as I) and every such pair of
            // characters keeps a small margin however strong the signal.
            const double gap =
                previous > 0 ? static_cast<double>(std::min(
                                   0.0f, -llr(reading.nominal + from + previous * StepsPerDit)))
                             : 0.0;
            carried =
                std::max(carried, reading.score[static_cast<std::size_t>(from + Spread)] + gap);
        }
        if (carried > -1e29)
            following.score[static_cast<std::size_t>(o + Spread)] =
                carried + static_cast<double>(markScore(following.nominal + o, length));
    }
    return following;
}

double BeaconSearch::readEnd(const Reading &reading, std::int64_t next, int after) const
{
    constexpr int Spread = Reading::Spread;
    const std::int64_t end = reading.nominal + reading.previous * StepsPerDit;
    double best = -1e30;
    for (int o = -Spread; o <= Spread; ++o) {
        const double score = reading.score[static_cast<std::size_t>(o + Spread)];
        // Impossible: too long to leave a letter gap before the next character, or reaching past
        // the evidence in so far.
        if (score < -1e29 || (next >= 0 && end + o + LetterGap - LetterSlack > next) ||
            end + o + after > m_pushed)
            continue;
        // Without a next character: `after` steps of key up follow.
        const std::int64_t until = next >= 0 ? next : end + o + after;
        double gap = 0;
        for (std::int64_t w = end + o; w + StepsPerDit <= until; w += StepsPerDit)
            gap += static_cast<double>(std::min(0.0f, -llr(w)));
        best = std::max(best, score + gap);
    }
    return best;
}

double BeaconSearch::silence(std::string_view code, std::int64_t begin, std::int64_t next) const
{
    // Key up from `begin` until the next character (or until a letter gap after `code`).
    std::int64_t until = next;
    if (until < 0) {
        until = begin + LetterGap - IntraGap;
        for (const char element : code)
            until += (element == '-' ? 3 : 1) * StepsPerDit + IntraGap;
    }
    double score = 0;
    for (std::int64_t w = begin; w + StepsPerDit <= until; w += StepsPerDit)
        score += static_cast<double>(std::min(0.0f, -llr(w)));
    return score;
}

bool BeaconSearch::quiet(std::int64_t from, int dits) const
{
    // Key up: little key-down evidence in the windows wholly inside the stretch, a quarter each.
    // Every window counts: windows four steps apart can straddle a dit and miss it.
    return -gapPenalty(from, dits) <= MaxKeyingAround;
}

std::int64_t BeaconSearch::separatorAfter(std::int64_t end) const
{
    // The next keying starts after about a word gap, and reads best as BT or AR by a margin.
    std::int64_t begin = end + WordGap - WordSlack;
    while (begin <= end + WordGap + WordSlack && llr(begin) <= 0)
        ++begin;
    if (begin > end + WordGap + WordSlack)
        return -1;
    const auto symbols = MorseCode::symbols();
    const std::vector<double> scores = localScores(begin, -1, SeparatorAfter);
    double separator = -1e30;
    double other = -1e30;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (symbols[i].text == '=' || symbols[i].text == '+')
            separator = std::max(separator, scores[i]);
        else
            other = std::max(other, scores[i]);
    }
    return separator > other + SeparatorMargin ? begin : -1;
}

bool BeaconSearch::beatsPartial(std::int64_t end) const
{
    // Lines cut short after a byte pair, ending about where the line ends.
    double partial = Impossible;
    for (int p = 7; p < Positions - 1; p += 2)
        for (std::int64_t at = end - LetterSlack; at <= end + LetterSlack; ++at)
            if (at >= m_start)
                partial = std::max(
                    partial,
                    m_endings[static_cast<std::size_t>(p)][static_cast<std::size_t>(at) % History]
                        .score);
    const double score = m_endings[Positions - 1][static_cast<std::size_t>(end) % History].score;
    return score > partial + PartialMargin;
}

void BeaconSearch::decide(std::int64_t end, bool clearOnly)
{
    // A line decided already by another tracker.
    if (m_endings[Positions - 1][static_cast<std::size_t>(end) % History].line <= m_floor)
        return;
    // Trace the line back.
    std::array<char, Positions> chars{};
    std::array<std::int64_t, Positions> begins{};
    std::int64_t at = end;
    for (int p = Positions - 1; p >= 0; --p) {
        if (at < m_start || end - at >= static_cast<std::int64_t>(History) - 64) {
            return;
        }
        const auto &ending =
            m_endings[static_cast<std::size_t>(p)][static_cast<std::size_t>(at) % History];
        if (ending.score < Impossible / 2)
            return;
        chars[static_cast<std::size_t>(p)] =
            m_characters[static_cast<std::size_t>(p)][static_cast<std::size_t>(ending.character)];
        begins[static_cast<std::size_t>(p)] = ending.begin;
        at = ending.previous;
    }

    // Each character against every Morse character at the same place.
    double confidence = 1;
    bool clear = true;
    std::string text;
    for (int p = 0; p < Positions; ++p) {
        const char chosen = chars[static_cast<std::size_t>(p)];
        const std::int64_t begin = begins[static_cast<std::size_t>(p)];
        // The last character is compared with longer ones too (a lost final dit), but none may
        // reach into a separator that follows the line.
        const std::int64_t next =
            p + 1 < Positions ? begins[static_cast<std::size_t>(p + 1)] : separatorAfter(end);
        const std::vector<double> scores = localScores(begin, next);
        const auto symbols = MorseCode::symbols();
        const auto chosenAt = static_cast<std::size_t>(
            std::find_if(symbols.begin(), symbols.end(),
                         [chosen](const MorseSymbol &symbol) { return symbol.text == chosen; }) -
            symbols.begin());
        const double own = scores[chosenAt];
        // No character at all: a mark read into a word gap (say an E where the key was up)
        // beats every other character but must also beat the key staying up.
        const double silent = own - silence(MorseCode::code(chosen), begin, next);
        // Below this margin the candidate is dropped whatever the rest reads, and need not be
        // compared further: the identifier comes first (most candidates in noise end at its first
        // unsure character), and a line only taken clear is dropped at its first unclear one.
        const double enough = clearOnly ? MinMargin
                              : p < 6   ? IdentifierMargin
                                        : -std::numeric_limits<double>::infinity();
        if (silent < enough)
            return;
        double others = 0;
        double closest = 1e30;
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            if (i == chosenAt)
                continue;
            const double margin = own - scores[i];
            if (margin < enough)
                return;
            closest = std::min(closest, margin);
            others += std::exp(-std::min(margin, 50.0));
        }
        closest = std::min(closest, silent);
        others += std::exp(-std::min(silent, 50.0));
        confidence *= 1.0 / (1.0 + others);
        if (clearOnly && confidence < MinConfidence)
            return;
        if (closest < MinMargin)
            clear = false;
        if (p == 6 || (p > 6 && p % 2 == 0))
            text += ' ';
        text += closest < UnsureMargin ? '?' : chosen;
    }
    // A line that reads clearly must also be about the best reading of its stretch as plain
    // Morse (else it is another text cut into beacon characters).
    // Timing jitter costs the line a little against the freer background, in proportion to its
    // evidence; another text cut into beacon characters costs it whole marks.
    const double score = m_endings[Positions - 1][static_cast<std::size_t>(end) % History].score;
    const double loss = score - background(end);
    const double own = score - background(begins[0] - 1);
    if (clear && confidence >= MinConfidence && loss < -(MaxFreeGain + JitterShare * own))
        return;
    if (clearOnly && !(clear && confidence >= MinConfidence && beatsPartial(end)))
        return;
    // A doubtful line tells what was probably sent: most of its bytes, or its start before a fade
    // took the rest. One with neither tells nothing, and traffic cut into beacon characters makes
    // such lines by chance.
    const bool startHeard = text.find('?') > FirstByteEnd;
    if (std::count(text.begin(), text.end(), '?') > MostUnsure && !startHeard)
        return;

    BeaconCandidate candidate;
    candidate.text = text;
    candidate.confidence = confidence;
    candidate.clear = clear && confidence >= MinConfidence;
    candidate.first = begins[0];
    candidate.last = end;
    release(std::move(candidate));
}

void BeaconSearch::raiseFloor(std::int64_t floor)
{
    m_floor = floor;
    // The rows hold the steps up to the last one run.
    for (std::int64_t k = std::max(m_start, m_stepped - static_cast<std::int64_t>(Recent));
         k < m_stepped; ++k) {
        const std::size_t row = static_cast<std::size_t>(k) % Recent * m_elements.size();
        for (std::size_t s = 0; s < m_elements.size(); ++s)
            if (m_scores[row + s] > Impossible &&
                originOf(k - m_begun[row + s], m_elements[s].position).line <= m_floor)
                m_scores[row + s] = Impossible;
    }
}

void BeaconSearch::release(BeaconCandidate candidate)
{
    const auto sure = [](const BeaconCandidate &c) {
        return std::count_if(c.text.begin(), c.text.end(), [](char ch) { return ch != '?'; });
    };
    const bool overlaps =
        m_pending && candidate.first <= m_pending->last && m_pending->first <= candidate.last;
    if (candidate.clear) {
        if (m_pending && !overlaps)
            m_decided.push_back(*m_pending);
        m_pending.reset();
        raiseFloor(candidate.last);
        m_decided.push_back(std::move(candidate));
        return;
    }
    if (overlaps) {
        if (sure(candidate) > sure(*m_pending) ||
            (sure(candidate) == sure(*m_pending) && candidate.confidence > m_pending->confidence))
            m_pending = std::move(candidate);
        return;
    }
    if (m_pending)
        m_decided.push_back(*m_pending);
    m_pending = std::move(candidate);
}

} // namespace cw
