/*
 * Turns key-down decisions, one per quarter-dit step, into characters. push() measures a run when
 * the key changes. A character ends after a gap of more than eight steps or once its code exceeds
 * seven elements. endCharacter() then queues the character with its span, and take() hands the
 * queue over.
 */
#include "cw/morse_reader.h"

#include "cw/morse_code.h"

namespace cw {
namespace {

// In steps of a quarter dit: a dah is longer than two dits, a letter gap longer than two dits,
// a word gap longer than five.
constexpr std::int64_t DahAbove = 8;
constexpr std::int64_t LetterGapAbove = 8;
constexpr std::int64_t WordGapAbove = 20;
constexpr std::int64_t ShortestRun = 2;
constexpr std::size_t LongestCode = 7;

} // namespace

void MorseReader::push(bool down)
{
    if (down != m_down) {
        // This is the length of the run that just ended: a mark from step 10 to step 19 lasts 9
        // steps, which is above DahAbove, so it becomes a dash.
        const std::int64_t length = m_step - m_runStart;
        if (m_down) {
            // A mark ended.
            if (length >= ShortestRun) {
                if (m_code.empty())
                    m_first = m_runStart;
                m_code += length > DahAbove ? '-' : '.';
                m_lastEnd = m_step;
                if (m_code.size() > LongestCode)
                    endCharacter();
            }
        }
        m_down = down;
        m_runStart = m_step;
    } else if (!m_down && !m_code.empty() && m_step - m_lastEnd > LetterGapAbove) {
        endCharacter();
    }
    // The test is for equality, so it fires once per gap, at 20 steps past the last mark's end,
    // since the steps only count up by one.
    if (!m_down && m_step - m_lastEnd == WordGapAbove)
        m_wordStart = true;
    ++m_step;
}

void MorseReader::endCharacter()
{
    if (m_code.empty())
        return;
    const char text = MorseCode::text(m_code);
    m_done.push_back({text ? text : '*', m_wordStart, m_first, m_lastEnd});
    m_code.clear();
    m_wordStart = false;
}

void MorseReader::finish()
{
    if (m_down)
        push(false);
    endCharacter();
    m_wordStart = true;
}

void MorseReader::restart(std::int64_t next)
{
    m_code.clear();
    m_down = false;
    m_step = next;
    m_runStart = next;
    m_lastEnd = -1000;
    m_wordStart = true;
}

std::vector<TextCharacter> MorseReader::take()
{
    std::vector<TextCharacter> out;
    out.swap(m_done);
    return out;
}

} // namespace cw
