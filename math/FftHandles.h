#pragma once

// FFT handles: small positive ids into a table of real-to-complex plans. Ids rather than addresses, because
// the handle crosses the table as a 32-bit value and an address does not fit one on a 64-bit build.

#include "math/MathFunctionTable.h"

#include <fftw3.h>

#include <cstdint>

namespace math {

// One plan of a fixed length with its own buffers, both from the FFT library's aligned allocator so that
// its vectorised kernels apply. The plan always runs on these buffers, never on caller memory.
struct FftPlan {
    std::uint32_t n = 0;
    double* in = nullptr;        // n entries
    fftw_complex* out = nullptr; // n/2 + 1 entries
    fftw_plan plan = nullptr;

    FftPlan() = default;
    FftPlan(const FftPlan&) = delete;
    FftPlan& operator=(const FftPlan&) = delete;
    ~FftPlan(); // the planner must not be in use by another thread
};

// Creates a plan of length n (FFTW_ESTIMATE: no measuring runs). -1 when n is 0 or too large for the
// planner, when memory or the plan cannot be had, or when the table is full; nothing stays allocated then.
MathFftHandle CreateFftPlan(std::uint32_t n);

// Destroys a live handle; 0, -1 and unknown ids are ignored.
void DestroyFftPlan(MathFftHandle handle);

// Releases the planner's accumulated data. The FFT library invalidates every existing plan when it does
// so, so the release is skipped while any handle is alive.
void CleanupFftPlanner();

// The plan of a live handle, or null. Takes no lock: executing handles runs concurrently with creating
// and destroying other handles. Destroying a handle while another thread still uses it is the caller's
// fault, as it would be with any handle.
FftPlan* FindFftPlan(MathFftHandle handle);

} // namespace math
