/*
 * Turns held or latched keys into timed note-on and note-off events, one sample per process call.
 * Key presses and releases edit the key lists, and rebuildNoteOrder expands those into noteOrder,
 * the playing order over all octaves. While switched on, process counts samples through sub-steps;
 * at the end of a step it runs updateTiming, playStep and advanceStep in that order, and between
 * them playRatchet repeats the last notes. Sounding notes are tracked so that each gate end, key
 * loss or switch-off can release them.
 */
#include "dsp/sequencing/Arpeggiator.h"

#include "dsp/settings/SettingsConversions.h"

#include <algorithm>
#include <cmath>

namespace
{
int clampOctaves (int octaves) noexcept
{
    return std::clamp (octaves, 1, Arpeggiator::maxOctaves);
}

int clampMode (int mode) noexcept
{
    // Relies on the enum running without gaps from modeUp to modeChord. Values below it act as
    // modeUp, values above it as modeChord.
    return std::clamp (mode, (int) Arpeggiator::modeUp, (int) Arpeggiator::modeChord);
}

// Knob values arrive as floats (0.6f is slightly above 0.6, 0.7f slightly
// below 0.7); snapping them to a fine grid keeps step and gate lengths from
// losing a sample to binary rounding.
double snapped (float value, double fallback) noexcept
{
    if (! std::isfinite (value))
        return fallback;
    // For example, 0.6f widens to 0.600000024 and comes back as 0.6 to double precision.
    return std::round ((double) value * 1.0e6) * 1.0e-6;
}

int truncatedSamples (double samples) noexcept
{
    // The small addition lets a product such as 5511.9999999 count as 5512 rather than 5511. The
    // cap keeps the cast within the range of int.
    return (int) std::min (samples + 1.0e-6, 1.0e9);
}
} // namespace

Arpeggiator::Arpeggiator()
{
    // These capacities also serve as hard limits: the code below compares size with capacity
    // before each push_back, so that no list grows on the audio path.
    heldNotes.reserve (maxSourceNotes);
    latchedNotes.reserve (maxSourceNotes);
    sortScratch.reserve (maxSourceNotes);
    noteOrder.reserve (maxOrderNotes);
    soundingNotes.reserve (maxOrderNotes);
    lastStepNotes.reserve (maxOrderNotes);
}

void Arpeggiator::prepare (double newSampleRate)
{
    sampleRate = SettingsConversions::usableRate (newSampleRate);
    reset();
}

void Arpeggiator::reset()
{
    heldNotes.clear();
    latchedNotes.clear();
    noteOrder.clear();
    soundingNotes.clear();
    lastStepNotes.clear();
    ratchetCount = 1;
    ratchetIndex = 0;
    stepIndex = 0;
    stepSamples = 0;
    gateSamples = 0;
    // With a sub-step length of 0, the next process call that finds keys starts a step at once
    // instead of waiting. stepCount, the insertion counter and the random generator are not reset.
    subStepSamples = 0;
    sampleCounter = 0;
    ascending = true;
    notesSounding = false;
    latchRestart = false;
}

const std::vector<ArpHeldNote>& Arpeggiator::sourceNotes() const noexcept
{
    // With latch on but nothing latched yet, the held keys are played.
    return (settings.latch && ! latchedNotes.empty()) ? latchedNotes : heldNotes;
}

void Arpeggiator::addNote (int note, float velocity)
{
    if (note < 0 || note > 127)
        return;

    velocity = std::isfinite (velocity) ? std::clamp (velocity, 0.0f, 1.0f) : 0.0f;

    // The first key pressed after all keys were let go starts a new latched set. Keys added while
    // others are still held join the existing one.
    if (settings.latch && latchRestart && heldNotes.empty())
    {
        latchedNotes.clear();
        latchRestart = false;
    }

    auto sameNote = [note] (const ArpHeldNote& h) { return h.note == note; };

    // Pressing a key that is already listed only updates its velocity; it keeps its place and its
    // insertion stamp.
    if (auto it = std::find_if (heldNotes.begin(), heldNotes.end(), sameNote); it != heldNotes.end())
        it->velocity = velocity;
    else if (heldNotes.size() < heldNotes.capacity())
        heldNotes.push_back ({ note, velocity, ++insertionCounter });

    if (settings.latch)
    {
        // Comes after the held list, so a key new to both lists gets the stamp just made there.
        if (auto it = std::find_if (latchedNotes.begin(), latchedNotes.end(), sameNote); it != latchedNotes.end())
            it->velocity = velocity;
        else if (latchedNotes.size() < latchedNotes.capacity())
            latchedNotes.push_back ({ note, velocity, insertionCounter });
    }

    keysChanged();
}

void Arpeggiator::removeNote (int note)
{
    auto it = std::find_if (heldNotes.begin(), heldNotes.end(), [note] (const ArpHeldNote& h) { return h.note == note; });

    if (it != heldNotes.end())
    {
        heldNotes.erase (it);

        // The latched keys go on playing after the last release. This only marks them for
        // replacement by the next key press.
        if (settings.latch && heldNotes.empty() && ! latchedNotes.empty())
            latchRestart = true;
    }

    keysChanged();
}

void Arpeggiator::latchHeldNotes()
{
    if (heldNotes.empty())
        return;

    latchedNotes.assign (heldNotes.begin(), heldNotes.end());
    latchRestart = false;
    keysChanged();
}

int Arpeggiator::orderSize() const noexcept
{
    // What rebuildNoteOrder would list, counted without sorting.
    const int octaves = clampOctaves (settings.octaves);
    int size = 0;
    for (const auto& h : sourceNotes())
        for (int o = 0; o < octaves; ++o)
            size += h.note + 12 * o <= 127 ? 1 : 0;
    // Capped as noteOrder is, so that the result matches the size a rebuild would give. With four
    // octaves, key 100 counts three times (100, 112, 124) and key 120 once.
    return std::min (size, (int) noteOrder.capacity());
}

void Arpeggiator::keysChanged()
{
    if (settings.on)
    {
        rebuildNoteOrder();
        return;
    }

    // The step position still follows the list's size as each key comes
    // and goes, as it would with the list rebuilt every time.
    orderStale = true;
    // With no keys left the position stays as it is, just as rebuildNoteOrder returns before its
    // own check.
    if (! sourceNotes().empty() && stepIndex >= orderSize())
        stepIndex = 0;
}

void Arpeggiator::rebuildNoteOrder()
{
    orderStale = false;
    noteOrder.clear();

    const auto& source = sourceNotes();
    if (source.empty())
        return;

    // Sorts a copy, because playStep takes the step velocity from the front of the key lists and
    // sorting those in place would change which key that is.
    sortScratch.assign (source.begin(), source.end());
    const int mode = clampMode (settings.mode);

    switch (mode)
    {
        case modeUp:
        case modeUpDown:
            std::sort (sortScratch.begin(), sortScratch.end(),
                       [] (const ArpHeldNote& a, const ArpHeldNote& b) { return a.note < b.note; });
            break;
        case modeDown:
            std::sort (sortScratch.begin(), sortScratch.end(),
                       [] (const ArpHeldNote& a, const ArpHeldNote& b) { return a.note > b.note; });
            break;
        case modeOrder:
            std::sort (sortScratch.begin(), sortScratch.end(), [] (const ArpHeldNote& a, const ArpHeldNote& b) {
                // Keys that share a stamp fall back to pitch, so the result does not depend on how
                // std::sort arranges equals.
                return a.order != b.order ? a.order < b.order : a.note < b.note;
            });
            break;
        // Random and chord keep the keys in list order.
        default:
            break;
    }

    auto appendOctave = [this] (int octave) {
        for (const auto& h : sortScratch)
        {
            const int note = h.note + 12 * octave;
            if (note <= 127 && noteOrder.size() < noteOrder.capacity())
                noteOrder.push_back (note);
        }
    };

    const int octaves = clampOctaves (settings.octaves);

    // Down starts from the top octave: keys 60 and 64 over two octaves give 76, 72, 64, 60, while
    // up gives 60, 64, 72, 76. Octaves are appended as blocks, so keys more than an octave apart
    // overlap: 60 and 79 going down give 91, 72, 79, 60.
    if (mode == modeDown)
        for (int o = octaves - 1; o >= 0; --o)
            appendOctave (o);
    else
        for (int o = 0; o < octaves; ++o)
            appendOctave (o);

    if (stepIndex >= (int) noteOrder.size())
        stepIndex = 0;
}

bool Arpeggiator::takeSettingsIfIdle (const ArpSettings& next) noexcept
{
    // Each condition is one of process()'s ways to act: a latch change, a
    // reorder, playing while on, or releasing what sounds.
    const bool idle = ! next.on && ! notesSounding && next.latch == settings.latch
                      && clampMode (next.mode) == clampMode (settings.mode)
                      && clampOctaves (next.octaves) == clampOctaves (settings.octaves);
    if (idle)
        settings = next;
    return idle;
}

void Arpeggiator::process (const ArpSettings& newSettings, double bpm, double /*ppqPosition*/, bool /*hostPlaying*/,
                           std::vector<ArpNoteEvent>& events)
{
    // Kept so that changes of latch, mode and octave range can be detected after the new settings
    // are in place.
    const ArpSettings previous = settings;
    settings = newSettings;

    bool rebuild = false;

    if (settings.latch != previous.latch)
    {
        if (settings.latch)
        {
            // With no key held, keys that latchHeldNotes stored earlier stay latched.
            if (! heldNotes.empty())
            {
                latchedNotes.assign (heldNotes.begin(), heldNotes.end());
                latchRestart = false;
            }
        }
        else
        {
            latchedNotes.clear();
            latchRestart = false;

            // Nothing is left to play once the latched keys are gone, so the order is emptied and
            // the notes end now.
            if (heldNotes.empty())
            {
                noteOrder.clear();
                releaseSoundingNotes (events);
                return;
            }
        }

        rebuild = true;
    }

    // A new mode or octave range reorders the held keys at once rather than
    // waiting for the next key press.
    if (clampMode (settings.mode) != clampMode (previous.mode)
        || clampOctaves (settings.octaves) != clampOctaves (previous.octaves))
        rebuild = true;

    // A stale order is rebuilt only when switched on, but a change of mode, octaves or latch
    // rebuilds it even while off.
    if (rebuild || (orderStale && settings.on))
        rebuildNoteOrder();

    if (! settings.on)
    {
        releaseSoundingNotes (events);
        return;
    }

    if (sourceNotes().empty() || noteOrder.empty())
    {
        // The counters keep running from where they were, so the next step
        // lands where the interrupted one would have ended.
        releaseSoundingNotes (events);
        stepIndex = 0;
        return;
    }

    // Must run before a new note can start, so that note-offs precede note-ons in the events. With
    // a 16-sample sub-step and gate 0.95, gateSamples is 15 and the release falls on the very call
    // that starts the next sub-step.
    if (notesSounding && sampleCounter >= gateSamples)
        releaseSoundingNotes (events);

    ++sampleCounter;
    if (sampleCounter < subStepSamples && subStepSamples > 0)
        return;

    ++ratchetIndex;
    sampleCounter = 0;

    if (ratchetIndex < ratchetCount)
    {
        playRatchet (events);
        return;
    }

    // The order matters: updateTiming reads stepCount before playStep increments it, and playStep
    // uses stepIndex before advanceStep moves it.
    updateTiming (bpm);
    playStep (events);
    advanceStep();
}

void Arpeggiator::updateTiming (double bpm)
{
    // Step lengths in beats: a whole beat, half, third, quarter, sixth and eighth of one.
    static constexpr double beatsPerStep[] = { 1.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125 };

    double stepSeconds;
    if (settings.sync)
    {
        const double tempo = std::isfinite (bpm) ? std::clamp (bpm, 20.0, 300.0) : 120.0;
        // At 120 bpm, index 3 gives 0.5 * 0.25 = 0.125 seconds, which is 5512 samples at 44100 Hz
        // without swing.
        stepSeconds = 60.0 / tempo * beatsPerStep[std::clamp (settings.syncRateIndex, 0, 5)];
    }
    else
    {
        stepSeconds = 1.0 / std::clamp (snapped (settings.freeRate, 8.0), 1.0, 25.0);
    }

    const double swing = std::clamp (snapped (settings.swing, 0.5), 0.0, 1.0);
    // Swing moves time between the two steps of a pair while their sum stays at two steps: 0.6
    // gives factors of 1.2 and 0.8, and 0.5 is even. At 0 or 1 one factor is zero, which the
    // 16-sample minimum below catches.
    const double factor = (stepCount % 2 == 0) ? 2.0 * swing : 2.0 * (1.0 - swing);
    stepSamples = std::max (truncatedSamples (factor * stepSeconds * sampleRate), 16);

    const float r = settings.ratchet;
    const int phase = (int) (stepCount % 4);
    ratchetCount = 1;
    // Ratchets fall only on the second and fourth step of each group of four. A setting of 2
    // splits the fourth step in two, and 6 splits the second in two and the fourth in three.
    if (r >= 0.2f)
    {
        if (phase == 3)
            ratchetCount = r <= 5.0f ? 2 : (r <= 7.5f ? 3 : 4);
        else if (phase == 1)
            ratchetCount = r <= 2.5f ? 1 : 2;
    }

    ratchetIndex = 0;
    // The clock counts sub-steps, not stepSamples, so the division remainder is lost: 5512 / 3 =
    // 1837, and the three together last 5511 samples.
    subStepSamples = std::max (stepSamples / ratchetCount, 16);
    sampleCounter = 0;
    const double gate = std::clamp (snapped (settings.gate, 0.75), 0.05, 0.95);
    // The gate is a share of the sub-step, so ratchets get shorter notes. At most 0.95 of 16
    // samples or more, it ends before the sub-step does.
    gateSamples = std::max (truncatedSamples (subStepSamples * gate), 8);
}

void Arpeggiator::playStep (std::vector<ArpNoteEvent>& events)
{
    float velocity = 0.85f;
    if (settings.latch && heldNotes.empty())
    {
        if (! latchedNotes.empty())
            velocity = latchedNotes.front().velocity;
    }
    else if (! heldNotes.empty())
    {
        // One velocity serves the whole step, taken from the first key in the list whichever note
        // is played.
        velocity = heldNotes.front().velocity;
    }

    const int size = (int) noteOrder.size();
    const int mode = clampMode (settings.mode);

    if (mode == modeChord)
    {
        for (const int note : noteOrder)
            sound (note, velocity, events);
    }
    else if (size > 0)
    {
        const int index = mode == modeRandom ? randomIndex (size) : std::clamp (stepIndex, 0, size - 1);
        sound (noteOrder[(size_t) index], velocity, events);
    }

    notesSounding = true;
    // Kept separately for playRatchet, because the gate end clears soundingNotes before the repeat
    // is due.
    lastStepNotes.assign (soundingNotes.begin(), soundingNotes.end());
    ++stepCount;
    lastVelocity = velocity;
}

void Arpeggiator::playRatchet (std::vector<ArpNoteEvent>& events)
{
    if (lastStepNotes.empty())
        return;

    const float k = (float) ratchetIndex;
    // Repeats fade: a step velocity of 0.5 gives 0.44, 0.38 and 0.32 for ratchets 1 to 3.
    const float velocity = std::clamp (std::max (1.0f - 0.12f * k, 0.45f) * lastVelocity, 0.1f, 1.0f);

    for (const int note : lastStepNotes)
        sound (note, velocity, events);

    notesSounding = true;
}

void Arpeggiator::advanceStep() noexcept
{
    const int size = (int) noteOrder.size();

    switch (clampMode (settings.mode))
    {
        case modeRandom:
        case modeChord:
            stepIndex = 0;
            break;

        case modeUpDown:
            if (size <= 1)
            {
                stepIndex = 0;
            }
            else if (ascending)
            {
                // The turning points play once: four notes give positions 0, 1, 2, 3, 2, 1, 0.
                // Setting size - 1 on the turn also brings back a position that a shorter list
                // left too high.
                if (++stepIndex >= size - 1)
                {
                    stepIndex = size - 1;
                    ascending = false;
                }
            }
            else
            {
                if (--stepIndex <= 0)
                {
                    stepIndex = 0;
                    ascending = true;
                }
            }
            break;

        default:
            stepIndex = size > 0 ? (stepIndex + 1) % size : 0;
            break;
    }
}

void Arpeggiator::releaseSoundingNotes (std::vector<ArpNoteEvent>& events)
{
    if (! notesSounding)
        return;

    for (const int note : soundingNotes)
        if (events.size() < events.capacity())
            events.push_back ({ 1, note, 0.0f });

    // Forgotten together with the flag, so a second call adds no further note-offs.
    soundingNotes.clear();
    notesSounding = false;
}

void Arpeggiator::sound (int note, float velocity, std::vector<ArpNoteEvent>& events)
{
    if (events.size() < events.capacity())
        events.push_back ({ 0, note, velocity });

    // Recorded so that releaseSoundingNotes can send the matching note-off.
    if (soundingNotes.size() < soundingNotes.capacity())
        soundingNotes.push_back (note);
}

int Arpeggiator::randomIndex (int size)
{
    // Draws past the largest multiple of size are rejected, so every index
    // is equally likely.
    constexpr uint32_t range = std::minstd_rand::max() - std::minstd_rand::min() + 1;
    // The size must be at least 1, which playStep ensures. For size 4 the range 2147483646 leaves
    // a remainder of 2, so the limit is 2147483644 and only the top two draws are repeated.
    const uint32_t limit = range - range % (uint32_t) size;

    for (;;)
    {
        const uint32_t draw = (uint32_t) (random() - std::minstd_rand::min());
        if (draw < limit)
            return (int) (draw % (uint32_t) size);
    }
}

namespace
{
constexpr int orderCapacity (int octaves) noexcept
{
    int count = 0;
    // Octave o can only take keys up to 127 - 12 * o, which is 128 - 12 * o of them.
    for (int o = 0; o < octaves; ++o)
        count += 128 - 12 * o;
    return count;
}

// Ties the sum written out in the header to maxOctaves, so changing one without the other fails to
// compile.
static_assert (Arpeggiator::maxOrderNotes == orderCapacity (Arpeggiator::maxOctaves));
} // namespace
