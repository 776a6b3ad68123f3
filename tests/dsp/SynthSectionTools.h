#pragma once

#include "dsp/synth/SynthSection.h"
#include "dsp/VoiceTestTools.h"

#include <cmath>
#include <memory>
#include <vector>

// Helpers for driving the synth section offline: a prepared section, block-wise
// rendering and the voices a note holds.
namespace tyvtest
{
constexpr double sectionRate = 44100.0;

// A section as the processor leaves it after prepare.
inline std::unique_ptr<SynthSection> makeSection (double sampleRate = sectionRate)
{
    auto section = std::make_unique<SynthSection>();
    section->prepare (sampleRate);
    section->clear();
    section->resetAll();
    return section;
}

struct Stereo
{
    std::vector<float> left, right;
};

// Renders like the audio block: the voices take their settings once per
// 512-sample block.
inline Stereo render (SynthSection& section, const SynthSettings& s, size_t n, float pitchFactor = 1.0f,
                      float semitones = 0.0f)
{
    Stereo out;
    out.left.resize (n);
    out.right.resize (n);
    for (size_t i = 0; i < n; ++i)
    {
        if (i % 512 == 0)
            section.updateVoices (s);
        section.renderSample (s, pitchFactor, semitones, &out.left[i], &out.right[i], 120.0, 0.0, false);
    }
    return out;
}

inline std::vector<float> mid (const Stereo& x, size_t from = 0)
{
    std::vector<float> m;
    for (size_t i = from; i < x.left.size(); ++i)
        m.push_back (0.5f * (x.left[i] + x.right[i]));
    return m;
}

// Voices that sound, hold their key and play the note.
inline uint32_t voicesHolding (const SynthSection& section, int note)
{
    uint32_t mask = 0;
    for (int i = 0; i < SynthSection::numVoices; ++i)
    {
        const SynthVoice& v = section.voices[i];
        if (v.isActive() && v.gate && v.note == note)
            mask |= 1u << i;
    }
    return mask;
}

// The mask of voices first .. first + count - 1.
inline uint32_t voiceRange (int first, int count)
{
    uint32_t mask = 0;
    for (int i = first; i < first + count; ++i)
        mask |= 1u << i;
    return mask;
}

inline double cents (double f, double reference)
{
    return cents (f / reference);
}

// A clean sine on VCO1 through the whole section, for measuring pitch.
inline SynthSettings sineSection()
{
    SynthSettings s = sineSettings (1);
    s.unisonDetune = 0.0f;
    s.unisonSpread = 0.0f;
    return s;
}

struct NoteEvent
{
    bool on;
    int note;
    int channel = 1;
};

inline void play (SynthSection& section, const SynthSettings& s, const std::vector<NoteEvent>& events)
{
    for (const auto& e : events)
    {
        if (e.on)
            section.noteOn (e.note, 0.8f, s, e.channel);
        else
            section.noteOff (e.note, s, e.channel);
    }
}
} // namespace tyvtest
