/*
 * Wraps one single-precision FFTW real-to-complex plan with its buffers; planning and destruction
 * take a shared static mutex, while execute() and the readers of the bins run without it.
 */
#include "cw/real_fft.h"

#include <fftw3.h>
#include <mutex>

namespace cw {
namespace {

std::mutex &plannerMutex()
{
    static std::mutex mutex;
    return mutex;
}

const fftwf_complex *bins(const void *out)
{
    return static_cast<const fftwf_complex *>(out);
}

} // namespace

RealFft::RealFft(int size) : m_size(size)
{
    const std::lock_guard lock(plannerMutex());
    m_in = fftwf_alloc_real(static_cast<std::size_t>(size));
    // A real transform of n samples has n / 2 + 1 distinct bins: 256 samples give 129.
    auto *out = fftwf_alloc_complex(static_cast<std::size_t>(size / 2 + 1));
    m_out = out;
    m_plan = fftwf_plan_dft_r2c_1d(size, m_in, out, FFTW_ESTIMATE);
    // fftwf_alloc_real leaves the buffer uninitialised, and zeroing it makes an early execute()
    // transform silence.
    for (int i = 0; i < size; ++i)
        m_in[i] = 0;
}

RealFft::~RealFft()
{
    const std::lock_guard lock(plannerMutex());
    fftwf_destroy_plan(m_plan);
    fftwf_free(m_in);
    fftwf_free(m_out);
}

void RealFft::execute()
{
    fftwf_execute(m_plan);
}

float RealFft::power(int k) const
{
    const auto &b = bins(m_out)[k];
    return b[0] * b[0] + b[1] * b[1];
}

std::complex<float> RealFft::bin(int k) const
{
    const auto &b = bins(m_out)[k];
    return {b[0], b[1]};
}

} // namespace cw
