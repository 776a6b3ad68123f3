#pragma once

#include <JuceHeader.h>

#include "dsp/core/RelaxedAtomic.h"

#include <atomic>
#include <cstdint>
#include <memory>

// One band of the master equaliser.
struct MasterEqBand
{
    bool active = false;  // the band exists (a node in the curve editor); only active bands are saved
    bool enabled = true;  // an active band that is not enabled passes the signal
    int type = 0;         // MasterEqualizer::CurveType
    float freq = 1000.0f; // Hz
    float gain = 0.0f;    // dB
    float q = 1.0f;
    juce::Colour colour { 0xfff59e0b };
};

// Biquad coefficients already divided by a0, for the transposed direct form II
// y = b0 x + z1, z1 = b1 x - a1 y + z2, z2 = b2 x - a2 y.
struct BiquadCoefficients
{
    float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;

    bool isIdentity() const noexcept { return b0 == 1.0f && b1 == 0.0f && a1 == 0.0f; }
    bool operator== (const BiquadCoefficients& o) const noexcept
    {
        return b0 == o.b0 && b1 == o.b1 && b2 == o.b2 && a1 == o.a1 && a2 == o.a2;
    }
    bool operator!= (const BiquadCoefficients& o) const noexcept { return ! operator== (o); }
};

// Coefficients of one curve type (cookbook designs, computed in double). A rate
// of 1000 Hz or less is taken as 44100; the frequency is kept within
// 10 Hz .. 0.495 x rate and q within 0.1 .. 20. Unknown types and degenerate
// designs give the identity.
void designBiquad (BiquadCoefficients& out, int type, float freq, float gainDb, float q, double sampleRate) noexcept;

// Up to ten biquad bands in series over the output, after the master stage.
// Coefficient changes glide over at most 32 samples; while no band can change
// the sound the audio is not touched at all.
//
// Threads: process() runs on the audio thread. The editor and the state
// restore change bands on the message thread: they write `bands`, then
// publish the band's new target with updateBandCoefficients() (or
// updateCoefficients() for all). The audio thread never reads `bands`: a
// target carries the band's coefficients together with whether it exists and
// whether it can change the sound, and is read only as a whole, so nothing
// of it is ever torn; an edit that races with a chunk is picked up by the
// next chunk. jumpToTarget() asks the audio thread to adopt a band's target
// without gliding.
class MasterEqualizer
{
public:
    static constexpr int numBands = 10;
    static constexpr int chunkSize = 32;

    enum CurveType
    {
        bell = 0,
        lowShelf,
        lowCut,
        highShelf,
        highCut,
        notch,
        bandPass,
        tiltShelf,
        flatTilt
    };

    // Ranges the editor offers; restored states are held to them too.
    static constexpr float minFreq = 20.0f, maxFreq = 20000.0f;
    static constexpr float minGain = -24.0f, maxGain = 24.0f;
    static constexpr float minQ = 0.1f, maxQ = 18.0f;

    MasterEqualizer();

    // Rate (44100 when not above 1000), reset, fresh targets, no glide.
    void prepare (double rate) noexcept;

    // Identity coefficients everywhere and all filter states 0.
    void reset() noexcept;

    // Designs every band's target: its curve when active and enabled,
    // otherwise the identity. Current coefficients glide towards them.
    void updateCoefficients() noexcept;
    void updateBandCoefficients (int band) noexcept;

    // The audio thread adopts the band's published target at its next chunk
    // without gliding, optionally clearing the band's filter states.
    void jumpToTarget (int band, bool clearState) noexcept;

    // A band's settings can change the sound: active, enabled, and a type
    // audible at 0 dB or a gain beyond +-0.05 dB. Reads `bands`, so it is for
    // the thread that edits them; the audio thread uses the published flag.
    bool isAudible (int band) const noexcept;

    // Filters the block in place; right may be null (then only left is
    // filtered). False when no band ran, so the samples are as they came.
    bool process (float* left, float* right, int numSamples) noexcept;

    // The saved form: a `MasterEqualizer` element with one `Band` per active band.
    std::unique_ptr<juce::XmlElement> toXml() const;

    // Restores the bands of a `MasterEqualizer` element. Values are held to
    // the editor's ranges; a band whose values are not numbers is skipped.
    void fromXml (const juce::XmlElement& element);

    double sampleRate = 44100.0;
    MasterEqBand bands[numBands];
    BiquadCoefficients targetCoeffs[numBands];  // the editing thread's copy of what it published
    BiquadCoefficients currentCoeffs[numBands]; // in use, audio thread
    float z1Left[numBands] {}, z2Left[numBands] {}, z1Right[numBands] {}, z2Right[numBands] {};

private:
    // What the message thread publishes per band, and the audio thread reads
    // as a whole.
    struct BandFlags
    {
        bool active = false;  // the band exists: its filter state may still ring out
        bool audible = false; // isAudible() when published
    };

    void publishTarget (int band, const BiquadCoefficients& c, BandFlags flags) noexcept;
    bool readTarget (int band, BiquadCoefficients& out, BandFlags& flags) const noexcept;
    void takeTargets() noexcept;
    void clearState (int band) noexcept;

    // A band's target as the audio thread reads it: each field a single
    // relaxed atomic word, read between two loads of the band's sequence
    // counter, so a read that overlaps a write is noticed and retried at the
    // next chunk rather than being a data race.
    struct PublishedTarget
    {
        RelaxedAtomic<float> b0 { 1.0f }, b1, b2, a1, a2;
        RelaxedAtomic<bool> active, audible;
    };

    // Per band: odd while a target is being written.
    std::atomic<uint32_t> targetSequence[numBands] {};
    PublishedTarget published[numBands];
    // Per band: 0 none, 1 jump, 2 jump and clear the filter states.
    std::atomic<int> pendingJump[numBands] {};
    // The audio thread's last whole copy of each published target.
    BiquadCoefficients liveTargets[numBands];
    BandFlags liveFlags[numBands];

    JUCE_DECLARE_NON_COPYABLE (MasterEqualizer)
};
