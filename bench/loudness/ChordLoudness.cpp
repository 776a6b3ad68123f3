/*
 * Plays a chord through a freshly built processor and turns the rendered audio into four level
 * figures. measureChord prepares the processor, applies the preset, and has Player render a
 * settling stretch, the hold and the release in that order on one continuous timeline. The hold
 * feeds the loudness and loudest-second measures, while the peak meter takes the hold and the
 * release. Nothing is shared between calls, since processor, player and meters belong to one call.
 */
#include "bench/loudness/ChordLoudness.h"

#include "engine/TyvAudioProcessor.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tyvloudness
{
namespace
{
// The cut at 1e-6 is exactly -120 dB, so the result meets silenceDb without a jump and log10 never
// sees zero. An input of 0.5 gives about -6.02.
double toDb (double linear) { return linear > 1.0e-6 ? 20.0 * std::log10 (linear) : silenceDb; }

struct MeterDeleter
{
    // ebur128_destroy wants the address of the pointer and nulls it; here that is the deleter's
    // own copy.
    void operator() (ebur128_state* state) const { ebur128_destroy (&state); }
};
using Meter = std::unique_ptr<ebur128_state, MeterDeleter>;

Meter makeMeter (double rate, int mode)
{
    // ebur128_init returns null on failure, which leaves the Meter empty for the caller to test.
    return Meter (ebur128_init (2, (unsigned long) rate, mode));
}

// Drives the processor as a host does, with the engine timer's 15 Hz ticks
// (they prepare the FX modules a preset chooses) placed in the audio time.
class Player
{
public:
    // Keeps references to both arguments, so they must outlive the player. At 48 kHz the tick
    // interval is 3200 samples.
    Player (TyvAudioProcessor& p, const ChordTake& t)
        : processor (p), take (t), buffer (2, t.blockSize), tickInterval ((int) (t.sampleRate / 15.0))
    {
    }

    // Renders n samples, interleaved into `out` when given.
    void render (int n, juce::MidiBuffer& events, std::vector<float>* out)
    {
        for (int done = 0; done < n;)
        {
            // The last block may be short: 12000 samples in blocks of 512 end with one of 224.
            const int count = std::min (take.blockSize, n - done);
            juce::MidiBuffer blockEvents;
            // Event positions count from the start of this render call and are rebased to the
            // block, so an event at 600 lands at 88 in the second block of 512.
            for (const auto event : events)
                if (event.samplePosition >= done && event.samplePosition < done + count)
                    blockEvents.addEvent (event.getMessage(), event.samplePosition - done);

            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, count);
            view.clear();
            processor.processBlock (view, blockEvents);
            if (out != nullptr)
                for (int i = 0; i < count; ++i)
                {
                    out->push_back (view.getSample (0, i));
                    out->push_back (view.getSample (1, i));
                }

            done += count;
            sinceTick += count;
            if (sinceTick >= tickInterval)
            {
                // The remainder is kept so that ticks do not drift: seven blocks of 512 make 3584,
                // which fires one tick and carries 384 over. The count also persists between
                // render calls.
                sinceTick -= tickInterval;
                processor.timerCallback();
            }
        }
    }

private:
    TyvAudioProcessor& processor;
    const ChordTake& take;
    juce::AudioBuffer<float> buffer;
    const int tickInterval;
    int sinceTick = 0;
};

// The loudest one-second stretch, in steps of a tenth of a second.
double loudestSecond (const std::vector<float>& interleaved, double rate)
{
    const size_t frames = interleaved.size() / 2;
    // A take shorter than a second is measured as a whole.
    const auto window = std::min (frames, (size_t) rate);
    const auto hop = std::max<size_t> (1, (size_t) (rate / 10.0));
    if (window == 0)
        return silenceDb;

    double best = 0.0;
    for (size_t start = 0; start + window <= frames; start += hop)
    {
        double sum = 0.0;
        for (size_t i = 2 * start; i < 2 * (start + window); ++i)
            sum += (double) interleaved[i] * (double) interleaved[i];
        // The mean runs over both channels, so a signal in only one of them reads about 3 dB lower
        // than the same signal in both.
        best = std::max (best, sum / (double) (2 * window));
    }
    return toDb (std::sqrt (best));
}
} // namespace

ChordLevels measureChord (const Preset& preset, const ChordTake& take)
{
    auto processor = std::make_unique<TyvAudioProcessor>();
    processor->setRateAndBufferSizeDetails (take.sampleRate, take.blockSize);
    processor->prepareToPlay (take.sampleRate, take.blockSize);
    processor->applyPreset (preset);
    // One tick by hand lets the engine prepare the preset's FX modules before the first block is
    // rendered.
    processor->timerCallback();

    Player player (*processor, take);
    juce::MidiBuffer none;
    player.render ((int) (take.settleSeconds * take.sampleRate), none, nullptr);

    const int hold = (int) (take.holdSeconds * take.sampleRate);
    const int release = (int) (take.releaseSeconds * take.sampleRate);
    juce::MidiBuffer chord, lift;
    for (const int note : take.notes)
    {
        chord.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) take.velocity), 0);
        lift.addEvent (juce::MidiMessage::noteOff (1, note), 0);
    }

    std::vector<float> held, after;
    held.reserve ((size_t) hold * 2);
    after.reserve ((size_t) release * 2);
    player.render (hold, chord, &held);
    player.render (release, lift, &after);

    ChordLevels levels;
    levels.loudestSecondDb = loudestSecond (held, take.sampleRate);

    // Two meters are needed because the release counts towards the peaks but must stay out of the
    // integrated loudness.
    auto loudness = makeMeter (take.sampleRate, EBUR128_MODE_I);
    auto peaks = makeMeter (take.sampleRate, EBUR128_MODE_SAMPLE_PEAK | EBUR128_MODE_TRUE_PEAK);
    // If either meter is missing, the whole result reads as silence, including the loudest second
    // already computed.
    if (loudness == nullptr || peaks == nullptr)
        return { silenceDb, silenceDb, silenceDb, silenceDb };

    ebur128_add_frames_float (loudness.get(), held.data(), held.size() / 2);
    ebur128_add_frames_float (peaks.get(), held.data(), held.size() / 2);
    ebur128_add_frames_float (peaks.get(), after.data(), after.size() / 2);

    // A failed call leaves this start value, and a hold with nothing above the gate yields minus
    // infinity; both end up as silenceDb.
    double lufs = -HUGE_VAL;
    ebur128_loudness_global (loudness.get(), &lufs);
    levels.loudnessLufs = std::isfinite (lufs) ? std::max (lufs, silenceDb) : silenceDb;

    double samplePeak = 0.0, truePeak = 0.0;
    for (unsigned int channel = 0; channel < 2; ++channel)
    {
        double s = 0.0, t = 0.0;
        ebur128_sample_peak (peaks.get(), channel, &s);
        ebur128_true_peak (peaks.get(), channel, &t);
        samplePeak = std::max (samplePeak, s);
        truePeak = std::max (truePeak, t);
    }
    levels.samplePeakDb = toDb (samplePeak);
    // Guarantees that the true peak is never reported below the sample peak.
    levels.truePeakDb = toDb (std::max (truePeak, samplePeak));
    return levels;
}
} // namespace tyvloudness
