/*
 * Switches FFTW's planner to thread-safe mode once per process.
 */
#include "ui/fft_planning.h"

#include <fftw3.h>
#include <mutex>

namespace corvessa {

void allowFftPlanningOnThreads()
{
    static std::once_flag once;
    std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
}

} // namespace corvessa
