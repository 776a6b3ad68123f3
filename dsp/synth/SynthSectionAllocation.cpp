/*
 * Turns key presses and releases into starts, moves and stops of voices. A press within range is
 * counted and stamped, then goes to the mono path, where voices 0 to n-1 move as one group over
 * the held-key stack, or to the poly path, where each copy takes a voice of its own. A release
 * first updates the count and the stack, because the choice between falling back to a held key and
 * letting voices go is read from them.
 */
#include "dsp/synth/SynthSection.h"

#include "dsp/synth/KeyEngine.h"
#include "dsp/core/SectionHelpers.h"
#include "dsp/core/VoiceSteal.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float quarterPi = 0.78539816f;
} // namespace

int SynthSection::unisonVoiceCount (int mode) noexcept
{
    switch (mode)
    {
        case 1: return 2;  // "POLY 2"
        case 2: return 4;  // "POLY 4"
        case 3: return 4;  // "MONO 4"
        case 4: return 8;  // "MONO 8"
        default: return 1; // "OFF"
    }
}

bool SynthSection::isMonoMode (int mode) noexcept
{
    return mode == 3 || mode == 4;
}

SynthSection::UnisonCopy SynthSection::unisonCopy (int k, int n, const SynthSettings& settings) noexcept
{
    const float detune = settings.unisonDetune / 10.0f * 45.0f;
    const float spread = settings.unisonSpread / 10.0f;
    // Copies spread evenly over -1..1, and a single voice sits at 0. For k = 1 of 4, x is -1/3:
    // full detune gives -15 cents, and full spread an angle of 30 degrees, so gains of about 0.87
    // left and 0.5 right. The squares of the gains add up to 1 at any angle.
    const float x = n > 1 ? 2.0f * (float) k / (float) (n - 1) - 1.0f : 0.0f;
    const float angle = (x * spread + 1.0f) * quarterPi;
    return { x * detune, std::cos (angle), std::sin (angle) };
}

void SynthSection::noteOn (int note, float velocity, const SynthSettings& settings, int channel) noexcept
{
    // Only MIDI's key range reaches the voices' pitch and key tables.
    if (note < 0 || note > 127 || ! keySplitAccepts (settings.split, note))
        return;

    ++noteCounter;
    ++heldCount;

    const int n = unisonVoiceCount (settings.unisonMode);
    if (isMonoMode (settings.unisonMode))
        playMono (note, velocity, settings, channel, n);
    else
        playPoly (note, velocity, settings, channel, n);
}

void SynthSection::playMono (int note, float velocity, const SynthSettings& settings, int channel, int n) noexcept
{
    // Taking the key out first keeps it unique and moves a repeated key to the top: 60, 64 and
    // then 60 again leaves 64, 60. With the stack full the note still plays but cannot be returned
    // to.
    removeFromStack (note);
    if (stackCount < stackCapacity)
        heldStack[stackCount++] = note;

    // Keeps the summed power of n unrelated voices near that of one: 0.5 each for 4 voices.
    const float gain = 1.0f / std::sqrt ((float) n);
    // noteOn has already counted this key, so more than 1 means another is down.
    const bool legato = heldCount > 1 && settings.legato;

    for (int k = 0; k < n; ++k)
    {
        SynthVoice& v = voices[k];

        // A group voice that has gone quiet (a decayed piano key, a mode
        // switched mid-phrase) has nothing to glide from: it starts the note.
        if (legato && v.isActive())
        {
            // Keeps the voice's stamp, detune and pan from its last full start.
            v.retrigger (note, settings, velocity);
        }
        else
        {
            const UnisonCopy c = unisonCopy (k, n, settings);
            v.startNote (note, velocity, settings, noteCounter, c.detuneCents, c.gainL, c.gainR, gain, channel);
        }
    }

    // Whatever the rest of the voices still play gives way to the mono group.
    for (int i = n; i < numVoices; ++i)
        if (voices[i].isActive())
            voices[i].stopNote (true);
}

void SynthSection::playPoly (int note, float velocity, const SynthSettings& settings, int channel, int n) noexcept
{
    // Keys held from an earlier mono phrase must not be returned to after poly play.
    stackCount = 0;
    const float gain = 1.0f / std::sqrt ((float) n);
    uint32_t taken = 0;

    for (int k = 0; k < n; ++k)
    {
        int index = -1;

        // A repeated key reuses its voice and leaves nextVoiceIndex alone. With several copies
        // this search would find the same voice for each.
        if (settings.assignMode == 1 && n == 1)
        {
            for (int i = 0; i < numVoices && index < 0; ++i)
                if (voices[i].isActive() && voices[i].note == note)
                    index = i;
        }

        if (index < 0)
        {
            index = allocateVoice (note, taken);
            nextVoiceIndex = (index + 1) % numVoices;
        }

        // Marks the voice so that a later copy of this note cannot steal it.
        taken |= 1u << index;
        const UnisonCopy c = unisonCopy (k, n, settings);
        voices[index].startNote (note, velocity, settings, noteCounter, c.detuneCents, c.gainL, c.gainR, gain,
                                 channel);
    }
}

int SynthSection::allocateVoice (int note) const noexcept
{
    return allocateVoice (note, 0u);
}

int SynthSection::allocateVoice (int note, uint32_t excludeMask) const noexcept
{
    auto excluded = [excludeMask] (int i) { return (excludeMask & (1u << i)) != 0; };

    for (int i = 0; i < numVoices; ++i)
    {
        const int candidate = (nextVoiceIndex + i) % numVoices;
        if (! excluded (candidate) && ! voices[candidate].isActive())
            return candidate;
    }

    auto viewOf = [this] (int i) {
        const SynthVoice& v = voices[i];
        // A struck key is ranked by its engine's level, capped at 1, an analog voice by the
        // highest of its three filter envelopes.
        const float level = v.keyEngineModel != KeyModel::analog
                                ? std::min (v.keyEngine.level, 1.0f)
                                : std::max ({ v.filterEnv1.level, v.filterEnv2.level, v.filterEnv3.level });
        return StealView<float> { v.isActive(), v.gate, (int) v.note, level, v.noteStamp };
    };
    const int best = pickVoice<float> (numVoices, note, noteCounter, viewOf, excluded);

    // Only reachable with every voice excluded, which a note of at most
    // eight copies cannot do.
    return best >= 0 ? best : nextVoiceIndex % numVoices;
}

void SynthSection::removeFromStack (int note) noexcept
{
    int kept = 0;
    // Compacts in place, keeping the order; kept never overtakes i.
    for (int i = 0; i < stackCount; ++i)
        if (heldStack[i] != note)
            heldStack[kept++] = heldStack[i];
    stackCount = kept;
}

void SynthSection::noteOff (int note, const SynthSettings& settings, int channel) noexcept
{
    // Stays at 0 on a stray release. It drops before the solo release test below, where 0 means
    // the last key was let go.
    if (heldCount > 0)
        --heldCount;

    removeFromStack (note);

    if (isMonoMode (settings.unisonMode) && stackCount > 0)
    {
        const int n = unisonVoiceCount (settings.unisonMode);
        bool releasedKeySounds = false;
        for (int k = 0; k < n; ++k)
            releasedKeySounds = releasedKeySounds || (voices[k].isActive() && voices[k].note == note);

        // The group falls back to the last key still held, without a new
        // attack. A key released while another sounds changes nothing.
        if (releasedKeySounds)
        {
            // The released key has already left the stack, so the top is the newest key still
            // down: with 60 and 64 held, releasing 64 returns the group to 60.
            const int previous = heldStack[stackCount - 1];
            for (int k = 0; k < n; ++k)
                voices[k].returnToNote (previous, settings);
        }
        return;
    }

    // Solo release cuts every key but the last one let go.
    const bool allowTailOff = ! (settings.soloRelease && heldCount != 0);

    releaseKey (
        voices, note, channel, [] (const SynthVoice& v) { return v.isActive(); },
        [allowTailOff] (SynthVoice& v) { v.stopNote (allowTailOff); });
}
