#pragma once

#include <JuceHeader.h>

#include "dsp/core/RelaxedAtomic.h"
#include "dsp/sequencing/SequencerPatterns.h"

#include <atomic>
#include <set>
#include <string>
#include <vector>

namespace TyvDSP
{
// What starts and runs the sequencer's clock.
enum class TriggerMode : int32_t
{
    noteRetrig = 0, // "Note Retrig"
    hostSync = 1,   // "Host Sync"
    freeRun = 2     // "Free Run"
};
} // namespace TyvDSP

// A 32-step modulation sequencer. Each sample tick() advances its clock and
// yields a value 0..1 and a pitch offset; process() then shapes the stereo
// mix of the sections with that value as volume, filter and pan modulation.
//
// The editor's step panel edits the steps (and may load a pattern) on the
// message thread while the audio thread plays them: every field it can
// touch is a relaxed atomic word, so a step may briefly mix old and new
// values but never reads a torn one.
class StepSequencer
{
public:
    static constexpr int maxSteps = SequencerPattern::maxSteps;

    StepSequencer();

    // Sample rate (44100 unless above 1000 Hz), filters, glide and
    // smoothing coefficients; then reset().
    void prepare (double newSampleRate);

    // Stopped at step 0 with a neutral value, filters cleared. Keeps holdActive.
    void reset();

    // One sample of the clock: updates activeStep, currentValue and pitchOffset.
    void tick (double bpm, double ppqPosition, bool hostPlaying);

    // Switched off and faded out, with the neutral values that leaves: tick()
    // would change nothing, so an owner may skip it. The fade comes to rest
    // at the smallest gain its step can still lower, not at 0.
    bool resting() const noexcept
    {
        return ! on && gain < 0.0001f && gain + (0.0f - gain) * fadeCoeff == gain && currentValue == 1.0f
               && pitchOffset == 0.0f && pitchSmoothed == 0.0f;
    }

    // Whether process() with this fade gain would touch the samples at all.
    bool shapesSamples (float fadeGain) const noexcept { return ! (fadeGain < 0.0001f && ! on); }

    // One sample of modulation applied to the section mix.
    void process (float& left, float& right);

    // The same with the value and fade gain a tick() left (an owner that runs
    // the clock ahead of the audio keeps them per sample).
    void process (float& left, float& right, float value, float fadeGain);

    // Step length in beats for rateIndex.
    double rateBeats() const noexcept;

    // Copies a factory pattern into the live fields; an invalid index is ignored.
    void loadPattern (int index);

    // Fills patterns with the 50 factory patterns.
    void buildFactoryPatterns();

    // Reads the favourites file; see SequencerFavorites.h.
    void loadFavorites();

    // Mirrors the first `length` steps (level, shape and gate together); the
    // steps beyond the length keep their places.
    void reverseSteps() noexcept;

    // Favourites are kept by pattern name. An index outside the pattern list
    // is never a favourite and toggling it does nothing; a toggle rewrites
    // the favourites file at once (a failed write keeps the change in memory).
    bool isFavorite (int index) const;
    void toggleFavorite (int index);
    void saveFavorites() const;

    // Key gate, driven by the MIDI handler and the audio block.
    void keyPressed() noexcept;
    void keyReleased() noexcept;
    void closeKeyGate() noexcept; // no key counted, clock back to step 0

    //==========================================================================
    std::atomic<int32_t> pendingPattern { -1 };
    std::set<std::string> favourites;
    double sampleRate = 44100.0;
    RelaxedAtomic<bool> on { false };
    RelaxedAtomic<int32_t> rateIndex { 7 };
    RelaxedAtomic<int32_t> length { 16 };
    RelaxedAtomic<float> swing { 0.0f };
    RelaxedAtomic<float> smooth { 0.05f };
    RelaxedAtomic<TyvDSP::TriggerMode> triggerMode { TyvDSP::TriggerMode::noteRetrig };
    RelaxedAtomic<float> volDepth { 1.0f };
    RelaxedAtomic<float> filterDepth { 0.0f };
    RelaxedAtomic<float> filterCutoff { 19500.0f };
    RelaxedAtomic<float> filterReso { 0.2f };
    RelaxedAtomic<float> pitchDepth { 0.0f };
    RelaxedAtomic<float> panDepth { 0.0f };
    RelaxedAtomic<float> mix { 1.0f };
    RelaxedAtomic<float> levels[maxSteps] {};
    RelaxedAtomic<int32_t> shapes[maxSteps] {};
    RelaxedAtomic<bool> gates[maxSteps] {};
    double phase = 0.0;
    float smoothedValue = 1.0f;
    int32_t heldKeyCount = 0;
    bool keysActive = false;
    bool holdActive = false;
    juce::dsp::StateVariableTPTFilter<float> filter1, filter2;
    float gain = 0.0f;
    float pitchSmoothed = 0.0f;
    float pitchCoeff = 0.01f;
    float lastSmooth = -1.0f;
    float smoothCoeff = 0.5f;
    RelaxedAtomic<int32_t> activeStep { 0 };
    float currentValue = 1.0f;
    float pitchOffset = 0.0f;
    RelaxedAtomic<int32_t> currentPattern { 0 };
    std::vector<SequencerPattern> patterns;

private:
    void prepareFilters();
    void setFilter (float cutoff, float resonance);

    float fadeCoeff = 0.0f;
    float filterCutoffSet = -1.0f;
    float filterResoSet = -1.0f;
};
