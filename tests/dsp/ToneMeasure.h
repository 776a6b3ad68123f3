#pragma once

// The measuring helpers live in support/SignalMeasure.h; this header stays
// for the tests that still include it by this name.
#include "support/SignalMeasure.h"

namespace tyvtest
{
// Amplitude of the sinusoid at `hz` in x[start .. start + count), with a
// periodic Hann window.
inline double amplitudeAt (const std::vector<float>& x, size_t start, size_t count, double hz, double rate)
{
    return toneAmplitude (x, start, start + count, hz, rate, Window::hann);
}
} // namespace tyvtest
