#pragma once

#include "support/OfflineRender.h"
#include "support/ProcessorFixture.h"

#include <memory>

namespace tyvtest
{
enum class Section
{
    synth,
    brass,
    strings
};

// A prepared processor driven block by block through processBlock, with
// questions about its voices.
class EngineFixture : public ProcessorFixture
{
protected:
    static constexpr int block = 64;

    void SetUp() override
    {
        ProcessorFixture::SetUp();
        startFromDefaultPreset (*processor);
    }

    // A new processor in place of the current one, for a loop of cases that
    // each need a fresh engine; start() again before rendering.
    void freshProcessor()
    {
        host.reset();
        EngineFixture::SetUp();
    }

    void start (double rate = 44100.0, int blockSize = block, int channels = 2)
    {
        prepare (rate, blockSize);
        host = std::make_unique<OfflineRender> (*processor, blockSize, channels);
    }

    // Handles the messages in one block at its first sample.
    void send (std::initializer_list<juce::MidiMessage> messages)
    {
        for (const auto& m : messages)
            host->add (host->position, m);
        host->render (host->blockSize());
    }

    void noteOn (int note, int channel = 1, int velocity = 100) { send ({ juce::MidiMessage::noteOn (channel, note, (juce::uint8) velocity) }); }
    void noteOff (int note, int channel = 1) { send ({ juce::MidiMessage::noteOff (channel, note) }); }
    void cc (int controller, int value, int channel = 1) { send ({ juce::MidiMessage::controllerEvent (channel, controller, value) }); }

    Rendered renderSeconds (double seconds)
    {
        return host->render ((int) (seconds * processor->getSampleRate()));
    }

    void sectionsOn (bool synth, bool brass, bool strings)
    {
        setParameter ("SYNTH_OUTPUT", synth ? 1.0f : 0.0f);
        setParameter ("BRASS_OUTPUT", brass ? 1.0f : 0.0f);
        setParameter ("STRINGS_OUTPUT", strings ? 1.0f : 0.0f);
    }

    // Voices of a section with this note whose key is still held (gate on);
    // a channel below 0 matches any.
    int gated (Section section, int note, int channel = -1) const
    {
        int n = 0;
        const auto count = [&] (const auto& voices) {
            for (const auto& v : voices)
                if (v.gate && v.note == note && (channel < 0 || v.channel == channel))
                    ++n;
        };
        switch (section)
        {
            case Section::synth: count (processor->synthSection.voices); break;
            case Section::brass: count (processor->brassSection.voices); break;
            case Section::strings: count (processor->stringsSection.voices); break;
        }
        return n;
    }

    // Voices of a section started on this channel that are gated, whatever their note.
    int gatedOnChannel (Section section, int channel) const
    {
        int n = 0;
        const auto count = [&] (const auto& voices) {
            for (const auto& v : voices)
                if (v.gate && v.channel == channel)
                    ++n;
        };
        switch (section)
        {
            case Section::synth: count (processor->synthSection.voices); break;
            case Section::brass: count (processor->brassSection.voices); break;
            case Section::strings: count (processor->stringsSection.voices); break;
        }
        return n;
    }

    std::unique_ptr<OfflineRender> host;
};

inline const char* sectionName (Section s)
{
    return s == Section::synth ? "synth" : (s == Section::brass ? "brass" : "strings");
}
} // namespace tyvtest
