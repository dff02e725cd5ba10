#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cw {

/// One character of plain Morse, in grid steps of a quarter dit.
struct TextCharacter
{
    char text = '\0';       ///< '*' for a pattern that is no known character
    bool wordStart = false; ///< a word gap came before it
    std::int64_t first = 0; ///< step where its first mark starts
    std::int64_t last = 0;  ///< step where its last mark ends
};

/// Plain Morse from hard key-down decisions, one per grid step of a quarter dit.
class MorseReader
{
public:
    /// Adds the decision for the next step; `down` is key down.
    void push(bool down);
    /// Ends the current character, as if a long gap followed.
    void finish();
    /// Forgets the character in progress; step numbering continues from `next`.
    void restart(std::int64_t next);
    /// Characters completed since the last call.
    std::vector<TextCharacter> take();

private:
    void endCharacter();

    std::int64_t m_step = 0;
    bool m_down = false;
    std::int64_t m_runStart = 0;
    std::string m_code;
    std::int64_t m_first = 0;
    std::int64_t m_lastEnd = -1000;
    bool m_wordStart = true;
    std::vector<TextCharacter> m_done;
};

} // namespace cw
