#pragma once

#include "analysis/SampleAnalysisResult.h"
#include "dsp/settings/SettingsBlocks.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TyvDSP
{
// What a candidate's brass or strings voice plays, before its volume: the
// samples up to where it was rendered, and the first sample at which the
// voice no longer sounds (its samples from there on are 0).
struct SectionTrack
{
    std::vector<float> samples;
    int silentFrom = 0;

    float at (int i) const noexcept { return i < (int) samples.size() ? samples[(size_t) i] : 0.0f; }
};

// Brass and strings renders kept for the candidates that follow. A section's
// voice plays the same whatever the synth beside it does, and a search
// changes these sections far less often than the synth, so most candidates
// find their brass and strings already played. A track is the very samples
// the voice gives in a candidate render, so a render sounds the same with or
// without the keeping. One thread's: not for sharing between threads.
class SectionTracks
{
public:
    SectionTracks();
    ~SectionTracks();

    // Starts a group of candidates rendered together: the tracks handed out
    // from here on stay valid until the next call.
    void beginGroup() noexcept { ++group; }

    // The candidate's brass or strings track covering samples 0 ..
    // numSamples - 1, with the note released at releaseAt (as
    // renderCandidate releases it), played now if no kept one serves.
    const SectionTrack& brass (const SampleAnalysisResult& candidate, int numSamples, int releaseAt, double rate);
    const SectionTrack& strings (const SampleAnalysisResult& candidate, int numSamples, int releaseAt, double rate);

    // How many tracks were played rather than found; for tests.
    int played() const noexcept { return plays; }

private:
    struct Kept;
    template <typename Settings, typename Play>
    const SectionTrack& find (std::vector<std::unique_ptr<Kept>>& kept, const Settings& settings, int note,
                              int numSamples, int releaseAt, double rate, Play&& play);

    std::vector<std::unique_ptr<Kept>> brassTracks, stringsTracks;
    uint64_t group = 0;
    int plays = 0;
};
} // namespace TyvDSP
