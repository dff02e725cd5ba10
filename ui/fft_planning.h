#pragma once

namespace corvessa {

/// Makes FFTW's planner safe to call from several threads at once: recordings are decoded on a
/// worker while the live decoder and the spectrum make their plans on the window's thread.
/// Call before the first plan; later calls do nothing.
void allowFftPlanningOnThreads();

} // namespace corvessa
