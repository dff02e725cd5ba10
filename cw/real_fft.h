#pragma once

#include <complex>
#include <span>

/// FFTW's plan type, without its header here.
struct fftwf_plan_s;

namespace cw {

/// A real-to-complex transform of a fixed size on FFTW's aligned buffers. Plans are made and
/// destroyed under one lock: FFTW's planner is not thread-safe, and decoders, the waterfall and
/// recordings make theirs on different threads.
class RealFft
{
public:
    explicit RealFft(int size);
    ~RealFft();
    RealFft(const RealFft &) = delete;
    RealFft &operator=(const RealFft &) = delete;

    int size() const { return m_size; }
    /// The input samples: write size() of them, then call execute().
    std::span<float> input() { return {m_in, static_cast<std::size_t>(m_size)}; }
    void execute();
    /// Bin k's power (|X[k]|²) after execute(), 0 <= k <= size() / 2.
    float power(int k) const;
    std::complex<float> bin(int k) const;

private:
    int m_size;
    float *m_in = nullptr;
    void *m_out = nullptr; ///< fftwf_complex[size / 2 + 1]
    fftwf_plan_s *m_plan = nullptr;
};

} // namespace cw
