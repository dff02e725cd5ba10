/*
 * Seeds the four state words with successive splitmix steps from the seed, so one seed always
 * yields the same sequence. next() mixes the words by xor, shift and rotate, and returns a value
 * scrambled from the second word as it was before that mixing. uniform() and below() scale its top
 * bits, and gaussian() draws values in pairs and keeps the second for the next call.
 */
#include "tools/siggen/random.h"

#include <cmath>
#include <numbers>

namespace siggen {
namespace {

unsigned long long splitmix(unsigned long long &x)
{
    unsigned long long z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

unsigned long long rotl(unsigned long long x, int k)
{
    return (x << k) | (x >> (64 - k));
}

} // namespace

Random::Random(unsigned long long seed)
{
    for (auto &word : m_state)
        word = splitmix(seed);
}

unsigned long long Random::next()
{
    const unsigned long long result = rotl(m_state[1] * 5, 7) * 9;
    const unsigned long long t = m_state[1] << 17;
    m_state[2] ^= m_state[0];
    m_state[3] ^= m_state[1];
    m_state[1] ^= m_state[2];
    m_state[0] ^= m_state[3];
    m_state[2] ^= t;
    m_state[3] = rotl(m_state[3], 45);
    return result;
}

double Random::uniform()
{
    // The top 53 bits are at most 2^53 - 1, so times 2^-53 the result stays below 1.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

unsigned Random::below(unsigned n)
{
    return static_cast<unsigned>(uniform() * n);
}

double Random::gaussian()
{
    if (m_hasSpare) {
        m_hasSpare = false;
        return m_spare;
    }
    // Box-Muller; 1 - uniform() is in (0, 1], so the logarithm is finite.
    const double radius = std::sqrt(-2.0 * std::log(1.0 - uniform()));
    const double angle = 2.0 * std::numbers::pi * uniform();
    m_spare = radius * std::sin(angle);
    m_hasSpare = true;
    return radius * std::cos(angle);
}

} // namespace siggen
