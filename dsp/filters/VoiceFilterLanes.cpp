/*
 * Builds the shared side-by-side kernel for this file's own instruction set and passes every
 * argument through unchanged.
 */
#include "dsp/filters/VoiceFilter.h"

#include "dsp/filters/VoiceFilterSideBySide.h"

void VoiceFilter::processSideBySide (VoiceFilter* const* filters, int count, const float* input, float* output,
                                     int samples, int mode, float thermal) noexcept
{
    filterlanes::sidebyside::process (filters, count, input, output, samples, mode, thermal);
}
