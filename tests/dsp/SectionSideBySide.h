#pragma once

#include "dsp/KernelSets.h"
#include "support/AllocationCounter.h"
#include "support/TestNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

// A brass or strings section renders its voices side by side a span at a
// time; every sample must be, to the bit, the one its voices give rendered
// one by one and summed in voice order, on every kernel build the processor
// has. The cases and the driver both sections' tests share.
namespace sidebyside
{
constexpr double rate = 44100.0;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

struct Event
{
    enum Kind
    {
        on,
        off,
        pressure, // aftertouch of every voice playing the note
        bend,     // per-note pitch offset in semitones
        knobs     // a section's own settings change (value)
    };
    int at;
    Kind kind;
    int note;
    float value = 0.8f;
};

template <typename Settings>
struct Case
{
    const char* name;
    void (*adjust) (Settings&);
    std::vector<Event> events;
    int length;
    // renderBlock calls of these lengths in turn (the engine cuts its
    // blocks at events and every 16 samples).
    std::vector<int> chunks;
    float (*pitchFactor) (int i);
    float (*semitones) (int i);
};

template <typename Settings>
void PrintTo (const Case<Settings>& c, std::ostream* os)
{
    *os << c.name;
}

inline float unity (int) { return 1.0f; }
inline float none (int) { return 0.0f; }

inline std::vector<Event> chord (int first, int count, int step, int at = 0)
{
    std::vector<Event> events;
    for (int k = 0; k < count; ++k)
        events.push_back ({ at, Event::on, first + step * k, 0.5f + 0.05f * (float) k });
    return events;
}

inline std::vector<Event> operator+ (std::vector<Event> a, const std::vector<Event>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

inline const std::vector<int> engineSpans { 16 };
inline const std::vector<int> ragged { 7, 16, 1, 33, 16, 5, 128, 3, 16 };

// Aftertouch or a per-note bend for every voice of a section playing the note.
template <typename Section>
void pressOrBend (Section& section, const Event& e)
{
    for (auto& v : section.voices)
        if (v.note == e.note && v.isSounding())
            (e.kind == Event::pressure ? v.pressure : v.pitchOffset) = e.value;
}

template <typename Settings>
using Param = std::tuple<tyvtest::KernelSet, Case<Settings>>;

template <typename Settings>
std::string paramName (const testing::TestParamInfo<Param<Settings>>& info)
{
    return std::string (std::get<0> (info.param).name) + "_"
           + tyvtest::identifierWords (std::get<1> (info.param).name, false);
}

// Plays a case into two sections prepared alike: `together` through
// renderBlock, `alone` through renderAlone (section, settings, pitch,
// semitones, volume, left, right, n), which renders its voices one by one.
// apply (section, event, settings) plays an event; beforeChunk (settings,
// sample) moves the settings as the engine's smoothing would. Every sample
// must match to the bit and be finite, and renderBlock must not allocate.
template <typename Section, typename Settings, typename Apply, typename RenderAlone, typename BeforeChunk>
void playBoth (const Case<Settings>& c, const Settings& settings, Section& together, Section& alone, Apply&& apply,
               RenderAlone&& renderAlone, BeforeChunk&& beforeChunk)
{
    Settings s = settings, sAlone = settings;
    std::vector<float> pitch ((size_t) c.length), semis ((size_t) c.length), volume ((size_t) c.length);
    for (int i = 0; i < c.length; ++i)
    {
        pitch[(size_t) i] = c.pitchFactor (i);
        semis[(size_t) i] = c.semitones (i);
        volume[(size_t) i] = 7.0f + 2.0f * std::sin (0.001f * (float) i);
    }

    size_t nextEvent = 0, nextChunk = 0;
    int i = 0, sinceRefresh = 128;
    while (i < c.length)
    {
        for (; nextEvent < c.events.size() && c.events[nextEvent].at <= i; ++nextEvent)
        {
            apply (together, c.events[nextEvent], s);
            apply (alone, c.events[nextEvent], sAlone);
        }
        if (sinceRefresh >= 128)
        {
            together.updateVoices (s);
            alone.updateVoices (sAlone);
            sinceRefresh = 0;
        }
        beforeChunk (s, i);
        beforeChunk (sAlone, i);

        int n = std::min (c.chunks[nextChunk++ % c.chunks.size()], c.length - i);
        if (nextEvent < c.events.size())
            n = std::min (n, c.events[nextEvent].at - i);
        n = std::max (n, 1);

        float l[128], r[128], lAlone[128], rAlone[128];
        for (int done = 0; done < n; done += 128)
        {
            const int m = std::min (128, n - done);
            const size_t at = (size_t) (i + done);
            {
                const tyvtest::AllocationCounter allocations;
                together.renderBlock (s, &pitch[at], &semis[at], &volume[at], l, r, m);
                ASSERT_EQ (allocations.count(), 0u) << "renderBlock allocated at sample " << at;
            }
            renderAlone (alone, sAlone, &pitch[at], &semis[at], &volume[at], lAlone, rAlone, m);
            for (int j = 0; j < m; ++j)
            {
                using tyvtest::bitsOf;
                ASSERT_EQ (bitsOf (l[j]), bitsOf (lAlone[j])) << "left, sample " << at + (size_t) j << ": " << l[j]
                                                              << " against " << lAlone[j];
                ASSERT_EQ (bitsOf (r[j]), bitsOf (rAlone[j])) << "right, sample " << at + (size_t) j;
                ASSERT_TRUE (std::isfinite (l[j]) && std::isfinite (r[j])) << "sample " << at + (size_t) j;
            }
        }
        i += n;
        sinceRefresh += n;
    }
}
} // namespace sidebyside
