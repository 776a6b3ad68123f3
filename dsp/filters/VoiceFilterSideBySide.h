/*
 * Runs several voice filters in step, one to a lane, over interleaved frames. The count picks the
 * pack width and the mode picks the path; that path loads the group's state, steps through the
 * samples, then stores the state back once at the end.
 */
#pragma once

#include "dsp/filters/VoiceFilterLaneKernels.h"

// VoiceFilter::processSideBySide's body, built once per instruction set: the
// file that includes this header decides which (see FloatLanes.h), and every
// build gives the same bits.
namespace filterlanes
{
inline namespace TYVESSA_LANES_ISA
{
namespace sidebyside
{
    constexpr int frameWidth = VoiceFilter::sideBySideLanes;

    template <typename V>
    V readFrame (const float* frame, int count) noexcept
    {
        float raw[(size_t) Pack<V>::width];
        // Lanes past count get silence, so their slots are never read: three filters in four lanes
        // give frame[0], frame[1], frame[2], 0.
        for (int i = 0; i < Pack<V>::width; ++i)
            raw[i] = i < count ? frame[i] : 0.0f;
        return Pack<V>::make (raw);
    }

    template <typename V>
    void writeFrame (V y, float* frame, int count) noexcept
    {
        float v[(size_t) Pack<V>::width];
        Pack<V>::store (softLimit (y), v);
        // Slots past count keep what the output already held.
        for (int i = 0; i < count; ++i)
            frame[i] = v[i];
    }

    template <typename V, typename Path>
    void runPath (Path& path, const Group<V>& group, const float* input, float* output, int samples,
                  int mode) noexcept
    {
        // Frames lie frameWidth floats apart whatever the pack's width, so sample 2 starts at 2 *
        // frameWidth even for three filters. Each is read before its output is written.
        for (int k = 0; k < samples; ++k)
            writeFrame (path.step (inputStage (readFrame<V> (input + frameWidth * k, group.count)), mode),
                        output + frameWidth * k, group.count);
        path.store (group);
    }

    template <typename V>
    void run (VoiceFilter* const* filters, int count, const float* input, float* output, int samples, int mode,
              float thermal) noexcept
    {
        const Group<V> group { filters, count };
        if (usesStateVariable (mode))
        {
            StateVariable<V> path;
            path.load (group);
            runPath (path, group, input, output, samples, mode);
        }
        else
        {
            Ladder<V> path;
            path.load (group, thermal);
            runPath (path, group, input, output, samples, mode);
        }
    }

    inline void process (VoiceFilter* const* filters, int count, const float* input, float* output, int samples,
                         int mode, float thermal) noexcept
    {
        if (count <= 0)
            return;
        // Five or more take the wide pack; filters beyond frameWidth are left out, neither run nor
        // written.
        if (count > 4)
            run<F8> (filters, count < frameWidth ? count : frameWidth, input, output, samples, mode, thermal);
        else
            run<F4> (filters, count, input, output, samples, mode, thermal);
    }
} // namespace sidebyside
} // namespace TYVESSA_LANES_ISA
} // namespace filterlanes
