#pragma once

#include "dsp/filters/VoiceFilter.h"

#include <cstddef>

// One filter's work for one base-rate sample of a section, or for a few
// base-rate samples in a row of a filter that no refresh moves meanwhile:
// `samples` (1..maxSamples) from input into output.
struct FilterJob
{
    static constexpr int maxSamples = 8;

    VoiceFilter* filter;
    const float* input;
    float* output;
    int samples;
    int mode;
    float thermal;
};

namespace filterjobs
{
// VoiceFilter::processSideBySide built for AVX2, with the same bits; only
// where lanes::wideKernelsAvailable().
void processSideBySideWithAvx2 (VoiceFilter* const* filters, int count, const float* input, float* output,
                                int samples, int mode, float thermal) noexcept;
} // namespace filterjobs

// Runs every job, bit for bit as if each ran alone. Filters that share a
// mode, a sub-sample count and a thermal amount run side by side, as many at
// a time as VoiceFilter::processSideBySide takes; that shares the
// instructions and overlaps their long dependency chains. With avx2 (only
// where the processor has it) they take the AVX2 build of the same kernels.
template <std::size_t capacity>
void runFilterJobs (const FilterJob (&jobs)[capacity], int count, bool avx2 = false) noexcept
{
    constexpr int lanes = VoiceFilter::sideBySideLanes;
    bool done[capacity] {};

    for (int first = 0; first < count; ++first)
    {
        if (done[first])
            continue;

        const FilterJob& key = jobs[first];
        const FilterJob* group[lanes] = { &key };
        VoiceFilter* filters[lanes] = { key.filter };
        int used = 1;
        for (int j = first + 1; j < count && used < lanes; ++j)
        {
            const FilterJob& job = jobs[j];
            if (done[j] || job.mode != key.mode || job.samples != key.samples || ! (job.thermal == key.thermal))
                continue;
            done[j] = true;
            group[used] = &job;
            filters[used] = job.filter;
            ++used;
        }

        if (used == 1)
        {
            for (int k = 0; k < key.samples; ++k)
                key.output[k] = key.filter->process (key.input[k], key.mode, key.thermal);
            continue;
        }

        float input[FilterJob::maxSamples * lanes], output[FilterJob::maxSamples * lanes];
        for (int k = 0; k < key.samples; ++k)
            for (int g = 0; g < used; ++g)
                input[k * lanes + g] = group[g]->input[k];

        if (avx2)
            filterjobs::processSideBySideWithAvx2 (filters, used, input, output, key.samples, key.mode, key.thermal);
        else
            VoiceFilter::processSideBySide (filters, used, input, output, key.samples, key.mode, key.thermal);

        for (int k = 0; k < key.samples; ++k)
            for (int g = 0; g < used; ++g)
                group[g]->output[k] = output[k * lanes + g];
    }
}
