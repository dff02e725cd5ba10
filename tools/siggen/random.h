#pragma once

namespace siggen {

/// Small deterministic random source (xoshiro256**), the same on every platform and library.
class Random
{
public:
    explicit Random(unsigned long long seed);
    unsigned long long next();
    /// Uniform in [0, 1).
    double uniform();
    /// Uniform integer in [0, n).
    unsigned below(unsigned n);
    /// Standard normal (mean 0, variance 1).
    double gaussian();

private:
    unsigned long long m_state[4];
    double m_spare = 0;
    bool m_hasSpare = false;
};

} // namespace siggen
