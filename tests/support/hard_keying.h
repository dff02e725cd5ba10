#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testkeying {

/// Hard keying, a quarter dit a step (true: key down), from a literal Morse table of its own,
/// apart from the decoder's.
struct Keyed
{
    std::vector<bool> down;
    std::vector<std::int64_t> firsts; ///< step where each text's first mark starts
    std::vector<std::int64_t> lasts;  ///< step where each text's last mark ends
};

inline constexpr int StepsPerDit = 4;

/// Texts keyed with standard spacing (a blank is a word gap), after `leadDits` of key up and each
/// followed by `pauseDits`; `stretch` scales every length (timing off by that much).
Keyed keyTexts(const std::vector<std::string> &texts, double leadDits, double pauseDits,
               double stretch = 1);

} // namespace testkeying
