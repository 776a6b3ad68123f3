#include "analysis/SectionTracks.h"

#include "analysis/CandidateRenderer.h"
#include "dsp/brass/BrassVoice.h"
#include "dsp/strings/StringsSection.h"
#include "dsp/settings/SettingsConversions.h"

#include <algorithm>

namespace TyvDSP
{
namespace
{
    // Tracks kept per section beyond those the current group uses.
    constexpr size_t keptTracks = 8;

    // Everything a voice's sound depends on: every field of its block but the
    // volume (applied outside the voice), the note, the rate and the release.
    using Key = std::vector<double>;

    Key keyOf (const BrassSettings& b, int note, double rate, int releaseAt)
    {
        return { (double) b.scale16,        (double) b.scale8,       b.vcfCutoff,   b.vcfResonance,
                 b.vcfEgIntensity,          b.egAttack,              b.egDecay,     b.egSustain,
                 b.egRelease,               (double) b.multiTrigger, (double) b.triggerSelect,
                 (double) b.silenceNoteCount, (double) b.split,      (double) b.output,
                 (double) b.circuitAge,     b.atVcfCutoff,           (double) b.temperament,
                 b.sagCutoffFactor,         b.crossMod,              b.filterFm,    (double) b.chorusMode,
                 (double) note,             rate,                    (double) releaseAt };
    }

    Key keyOf (const StringsSettings& s, int note, double rate, int releaseAt)
    {
        return { (double) s.scale16,      (double) s.scale8,      (double) s.scale4,     s.attack,
                 s.decay,                 s.sustain,              s.release,             s.eqHigh,
                 s.eqLow,                 (double) s.reservedFlag, s.reservedA,          s.reservedB,
                 (double) s.vibratoOff,   s.vibratoDelay,         s.vibratoSpeed,        s.vibratoIntensity,
                 (double) s.ensembleOff,  s.kbdBalance,           (double) s.split,      (double) s.output,
                 (double) s.circuitAge,   s.atBowing,             s.atVibrato,           (double) s.temperament,
                 (double) note,           rate,                   (double) releaseAt };
    }

    // The voice's samples as a candidate render takes them: released at
    // releaseAt, and no further once it has gone quiet.
    template <typename Voice, typename Release, typename Sample>
    void playInto (SectionTrack& track, Voice& voice, int numSamples, int releaseAt, Release&& release,
                   Sample&& sample)
    {
        track.samples.assign ((size_t) numSamples, 0.0f);
        track.silentFrom = numSamples;
        for (int i = 0; i < numSamples; ++i)
        {
            if (i == releaseAt)
                release (voice);
            if (! voice.isSounding())
            {
                track.silentFrom = i;
                break;
            }
            track.samples[(size_t) i] = sample (voice);
        }
    }
} // namespace

struct SectionTracks::Kept
{
    Key key;
    SectionTrack track;
    uint64_t lastGroup = 0;

    // Covers samples 0 .. numSamples - 1: rendered that far, or quiet before its end.
    bool covers (int numSamples) const noexcept
    {
        return (int) track.samples.size() >= numSamples || track.silentFrom < (int) track.samples.size();
    }
};

SectionTracks::SectionTracks() = default;
SectionTracks::~SectionTracks() = default;

template <typename Settings, typename Play>
const SectionTrack& SectionTracks::find (std::vector<std::unique_ptr<Kept>>& kept, const Settings& settings,
                                         int note, int numSamples, int releaseAt, double rate, Play&& play)
{
    Key key = keyOf (settings, note, rate, releaseAt);
    Kept* slot = nullptr;
    for (auto& k : kept)
    {
        if (k->key == key)
        {
            slot = k.get();
            break;
        }
    }

    if (slot == nullptr)
    {
        // The least recently used track that no candidate of this group holds.
        for (auto& k : kept)
            if (k->lastGroup != group && (slot == nullptr || k->lastGroup < slot->lastGroup))
                slot = k.get();
        if (slot == nullptr || kept.size() < keptTracks)
        {
            kept.push_back (std::make_unique<Kept>());
            slot = kept.back().get();
        }
        slot->key = std::move (key);
        slot->track = SectionTrack {};
    }

    // A longer render than the kept one is played again whole; so is one a
    // candidate of this group already holds only if it is too short, which a
    // group (all of one length) never asks.
    if (! slot->covers (numSamples))
    {
        play (slot->track);
        ++plays;
    }
    slot->lastGroup = group;
    return slot->track;
}

const SectionTrack& SectionTracks::brass (const SampleAnalysisResult& c, int numSamples, int releaseAt, double rate)
{
    const BrassSettings settings = candidateBrassSettings (c);
    return find (brassTracks, settings, c.midiNote, numSamples, releaseAt, rate, [&] (SectionTrack& track) {
        BrassVoice voice;
        voice.prepare (rate);
        voice.startNote (c.midiNote, candidateVelocity, settings, true, 1, 1);
        voice.updateParameters (settings);
        playInto (
            track, voice, numSamples, releaseAt, [] (BrassVoice& v) { v.release(); },
            [&settings] (BrassVoice& v) { return v.renderSample (settings, 1.0f, 0.0f); });
    });
}

const SectionTrack& SectionTracks::strings (const SampleAnalysisResult& c, int numSamples, int releaseAt,
                                            double rate)
{
    const StringsSettings settings = candidateStringsSettings (c);
    return find (stringsTracks, settings, c.midiNote, numSamples, releaseAt, rate, [&] (SectionTrack& track) {
        StringsVoice voice;
        voice.prepare (rate, 0);
        voice.startNote (c.midiNote, candidateVelocity, settings, 1);
        playInto (
            track, voice, numSamples, releaseAt, [] (StringsVoice& v) { v.release(); },
            [&settings] (StringsVoice& v) { return v.renderSample (settings, 1.0f, 0.0f, 0.0); });
    });
}
} // namespace TyvDSP
