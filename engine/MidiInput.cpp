/*
 * Turns MIDI bytes and key-hold changes into calls on the three voice sections, the arpeggiator
 * and the step sequencer. A message is checked for form first, then dispatched by its status;
 * notes and controllers go on to their own handlers. The key maps say which notes are down,
 * latched by key hold or waiting for the pedal, and they decide whether a note-off is passed on or
 * put off. The note routing remembers which sections a note was started in, so that its release
 * reaches the same ones after the arpeggiator's settings change. The on-screen keyboard doesn't
 * call the handlers here: it pushes its notes into a queue.
 */
#include "engine/ParameterReader.h"
#include "engine/TyvAudioProcessor.h"

namespace
{
// Bytes a channel message needs, status included.
int channelMessageLength (int status) noexcept
{
    // The low four bits hold the channel, so 0xd3 is masked to 0xd0 and needs 2 bytes, while 0x93
    // becomes 0x90 and needs 3.
    const int kind = status & 0xf0;
    return (kind == 0xc0 || kind == 0xd0) ? 2 : 3;
}

float unitFromDataByte (int value) noexcept
{
    return juce::jlimit (0.0f, 1.0f, (float) value / 127.0f);
}

// Every voice that still makes a sound, in all three sections: the synth's
// active voices and the brass and strings voices still sounding.
template <typename Function>
void forEachSoundingVoice (SynthSection& synth, BrassSection& brass, StringsSection& strings, Function&& fn)
{
    for (auto& v : synth.voices)
        if (v.isActive())
            fn (v);
    for (auto& v : brass.voices)
        if (v.isSounding())
            fn (v);
    for (auto& v : strings.voices)
        if (v.isSounding())
            fn (v);
}
} // namespace

//==============================================================================
void TyvAudioProcessor::handleMidiMessage (const juce::MidiMessage& message, const MidiBlockContext& context) noexcept
{
    const auto* data = message.getRawData();
    const int size = message.getRawDataSize();
    if (data == nullptr || size < 1)
        return;

    // Only complete channel messages get through: a data byte without its
    // status (running status a driver did not expand), a message cut short,
    // a data byte with its top bit set and every system message are ignored.
    const int status = data[0];
    if (status < 0x80 || status >= 0xf0)
        return;

    const int length = channelMessageLength (status);
    // This has to come before the data bytes are read, or a short message would be read past its
    // end.
    if (size < length)
        return;

    const int data1 = data[1];
    // A two-byte message gets 0 here, which passes the range check below.
    const int data2 = length > 2 ? data[2] : 0;
    if (data1 > 127 || data2 > 127)
        return;

    // The status carries channels 0 to 15 and the code counts from 1, so 0x90 is channel 1. Even
    // with MPE enabled, channel 1 isn't handled per channel: its bend and pressure act on the
    // whole instrument.
    const int channel = (status & 0x0f) + 1;
    const bool perChannel = context.mpeEnabled && channel > 1;
    // A release carries -1, no particular channel, unless the message is handled per channel.
    const int releaseChannel = perChannel ? channel : -1;

    switch (status & 0xf0)
    {
        case 0x90:
            // In MIDI a note-on with velocity 0 is a note-off.
            if (data2 > 0)
                handleNoteOn (data1, unitFromDataByte (data2), channel, context);
            else
                handleNoteOff (data1, releaseChannel, context);
            break;

        case 0x80:
            handleNoteOff (data1, releaseChannel, context);
            break;

        case 0xa0:
        {
            // Poly aftertouch follows the note whatever its channel.
            const float a = unitFromDataByte (data2);
            forEachSoundingVoice (synthSection, brassSection, stringsSection, [&] (auto& v) {
                if (v.note == data1)
                    v.pressure = a;
            });
            // The display value only rises here: a softer pressure leaves the earlier peak
            // standing.
            aftertouchDisplay = juce::jmax (aftertouchDisplay.load(), a);
            break;
        }

        case 0xd0:
        {
            const float a = unitFromDataByte (data1);
            const auto matches = [perChannel, channel] (int voiceChannel) { return ! perChannel || voiceChannel == channel; };
            forEachSoundingVoice (synthSection, brassSection, stringsSection, [&] (auto& v) {
                if (matches (v.channel))
                    v.pressure = a;
            });
            aftertouchDisplay = juce::jmax (aftertouchDisplay.load(), a);
            break;
        }

        case 0xe0:
        {
            // The two 7-bit halves make 0 to 16383 with the centre at 8192, and the factor is
            // 1/8192. Bytes 0 and 64 give 8192 and so a bend of 0; the extremes are -1 and just
            // under +1.
            const float bend = (float) ((data1 | (data2 << 7)) - 8192) * 0.0001220703125f;
            if (! perChannel)
            {
                pitchBend = bend;
                break;
            }

            // Per-channel bend is stored in semitones, unlike the global one, which stays within
            // -1 to 1: half a bend with a range of 48 gives 24 semitones.
            const float semitones = bend * mpeBendRange[channel];
            forEachSoundingVoice (synthSection, brassSection, stringsSection, [&] (auto& v) {
                if (v.channel == channel)
                    v.pitchOffset = semitones;
            });
            break;
        }

        case 0xb0:
            handleController (data1, data2, channel, context);
            break;

        default:
            break; // program change: presets are chosen by the host's program calls
    }
}

void TyvAudioProcessor::handleNoteOn (int note, float velocity, int channel, const MidiBlockContext& context) noexcept
{
    // This runs before the new key is counted below, so a count of 0 means that no other key is
    // down. With C and E latched and released, a new G lets both go and is latched alone; pressed
    // while E is still down, it joins them.
    if (context.keyHold)
    {
        // The first key of a new chord lets the latched chord go.
        if (heldKeyCount == 0)
        {
            for (int m = 0; m < 128; ++m)
            {
                if (! keyLatched[m])
                    continue;
                keyLatched[m] = false;
                releaseNoteEverywhere (m);
            }
        }
        keyLatched[note] = true;
    }

    // A repeated note-on for a key already down isn't counted again, as one note-off would then
    // leave the count above 0.
    if (! keyDown[note])
    {
        keyDown[note] = true;
        ++heldKeyCount;
    }
    // A key struck again no longer waits for the pedal; its next note-off decides afresh.
    keySustained[note] = false;

    arpeggiator.addNote (note, velocity);
    stepSequencer.keyPressed();

    const bool arpOn = arpSettings.on;
    // Collects the sections that play this key directly. With the arpeggiator on and routed to the
    // synth alone, that is brass and strings; the synth gets its notes from routeArpEvents
    // instead.
    uint8_t sections = 0;
    if (! (arpOn && arpSettings.routeSynth))
    {
        synthSection.noteOn (note, velocity, synthSettings, channel);
        sections |= NoteRouting::synth;
    }
    if (! (arpOn && arpSettings.routeBrass))
    {
        brassSection.noteOn (note, velocity, brassSettings, channel);
        sections |= NoteRouting::brass;
    }
    if (! (arpOn && arpSettings.routeStrings))
    {
        stringsSection.noteOn (note, velocity, stringsSettings, channel);
        sections |= NoteRouting::strings;
    }
    noteRouting.keyStarted (channel, note, sections);

    vibratoDelayTime = 0.0;
}

void TyvAudioProcessor::handleNoteOff (int note, int releaseChannel, const MidiBlockContext& context) noexcept
{
    // A note-off for a key that isn't down leaves the count alone.
    if (keyDown[note])
    {
        keyDown[note] = false;
        heldKeyCount = juce::jmax (0, heldKeyCount - 1);
    }

    arpeggiator.removeNote (note);
    stepSequencer.keyReleased();

    // With key hold on the note stays latched.
    if (context.keyHold)
        return;

    // With the pedal down the release is only marked; handleController sends it when the pedal
    // comes up.
    if (sustainDown)
        keySustained[note] = true;
    else
        routeNoteOff (note, releaseChannel);
}

void TyvAudioProcessor::handleController (int controller, int value, int channel,
                                          const MidiBlockContext& context) noexcept
{
    // These controllers are dealt with before MIDI learn is asked, so a learned assignment can't
    // take them over.
    switch (controller)
    {
        case 120: // all sound off
        case 123: // all notes off
            // Comes before the routing is cleared, because the arpeggiator's note-offs look up
            // their sections there.
            resetArpeggiator();
            synthSection.reset();
            brassSection.reset();
            stringsSection.reset();
            noteRouting.clear();
            clearKeyMaps();
            // No key is down any more, so none may keep the sequencer running.
            stepSequencer.closeKeyGate();
            return;

        case 121: // reset all controllers
            midiExpression = 1.0f;
            pitchBend = 0.0f;
            modWheel = 0.0f;
            return;

        default:
            break;
    }

    // A learned controller drives its parameter instead of its own meaning.
    if (midiLearn.handleController (controller, value))
        return;

    switch (controller)
    {
        case 1:
            modWheel = (float) value / 127.0f;
            break;

        case 74:
        {
            const float timbre = (float) value / 127.0f;
            for (auto& v : synthSection.voices)
                if (v.isActive() && v.channel == channel)
                    v.timbre = timbre;
            break;
        }

        case 7:
            midiVolume = (float) value / 127.0f;
            break;

        case 11:
            midiExpression = (float) value / 127.0f;
            break;

        // Controllers 101 and 100 select a parameter for their channel and controller 6 then sets
        // it. The values 0, 0 and 48 in that order give the channel a bend range of 48 semitones;
        // a 0 in controller 6 is raised to 1 and 127 is cut to 96.
        case 101:
            rpnMsb[channel] = value;
            break;

        case 100:
            rpnLsb[channel] = value;
            break;

        case 6:
            // Only RPN 0, the pitch-bend sensitivity, is understood.
            if (rpnMsb[channel] == 0 && rpnLsb[channel] == 0)
                mpeBendRange[channel] = (float) juce::jlimit (1, 96, value);
            break;

        case 64:
            // 63 counts as pedal up, 64 as pedal down.
            sustainDown = value >= 64;
            if (! sustainDown && ! context.keyHold)
            {
                for (int m = 0; m < 128; ++m)
                {
                    if (! keySustained[m])
                        continue;
                    keySustained[m] = false;
                    // The map keeps no channel for a waiting note, so the release goes out with
                    // -1.
                    if (! keyDown[m])
                        routeNoteOff (m, -1);
                }
            }
            break;

        default:
            break;
    }
}

void TyvAudioProcessor::routeNoteOff (int note, int channel) noexcept
{
    // The release goes where the key went, even when the arpeggiator has
    // been switched on or routed there since.
    releaseNoteIn (noteRouting.keyReleased (channel, note), note, channel);
}

void TyvAudioProcessor::releaseNoteEverywhere (int note) noexcept
{
    // Called to drop the routing's record of the key; the sections it returns are ignored, since
    // all three get the note-off.
    noteRouting.keyReleased (-1, note);
    releaseNoteIn (NoteRouting::allSections, note, -1);
}

void TyvAudioProcessor::releaseNoteIn (uint8_t sections, int note, int channel) noexcept
{
    if ((sections & NoteRouting::synth) != 0)
        synthSection.noteOff (note, synthSettings, channel);
    if ((sections & NoteRouting::brass) != 0)
        brassSection.noteOff (note, brassSettings, channel);
    if ((sections & NoteRouting::strings) != 0)
        stringsSection.releaseNote (note, channel);
}

// Plays the events in arpEvents and returns the sections in which at least one note was started.
// The list isn't emptied here; that is left to the caller.
uint8_t TyvAudioProcessor::routeArpEvents() noexcept
{
    uint8_t started = 0;
    for (const auto& e : arpEvents)
    {
        if (e.type != 0)
        {
            // A note-off follows its note-on, not the routes of the moment.
            releaseNoteIn (noteRouting.arpReleased (e.note), e.note, -1);
            continue;
        }

        uint8_t sections = 0;
        if (arpSettings.routeSynth)
        {
            // Arpeggiator notes start on channel 1, the one that is never handled per channel.
            synthSection.noteOn (e.note, e.velocity, synthSettings, 1);
            sections |= NoteRouting::synth;
        }
        if (arpSettings.routeBrass)
        {
            brassSection.noteOn (e.note, e.velocity, brassSettings, 1);
            sections |= NoteRouting::brass;
        }
        if (arpSettings.routeStrings)
        {
            stringsSection.noteOn (e.note, e.velocity, stringsSettings, 1);
            sections |= NoteRouting::strings;
        }
        noteRouting.arpStarted (e.note, sections);
        started |= sections;
    }
    return started;
}

void TyvAudioProcessor::resetArpeggiator() noexcept
{
    // Forgetting its notes must not leave the sections holding them.
    arpEvents.clear();
    // Events still waiting were dropped above, so none of them can start a note now. The note-offs
    // must be gathered and routed before the arpeggiator is reset.
    arpeggiator.releaseSoundingNotes (arpEvents);
    routeArpEvents();
    arpEvents.clear();
    arpeggiator.reset();
}

void TyvAudioProcessor::clearKeyMaps() noexcept
{
    std::fill (std::begin (keyDown), std::end (keyDown), false);
    std::fill (std::begin (keyLatched), std::end (keyLatched), false);
    std::fill (std::begin (keySustained), std::end (keySustained), false);
    // The count must be cleared along with keyDown, as it is the number of keys marked there.
    heldKeyCount = 0;
}

// Latching and unlatching happen only when hold changes, found by comparing with the previous
// call; the lines after that run on each call.
void TyvAudioProcessor::applyKeyHold (bool hold, bool latch) noexcept
{
    if (keyHoldPrevious && ! hold)
    {
        // Only what hold kept sounding is let go: a key still down keeps its
        // note, and the sections' own count of held keys stays true.
        for (int note = 0; note < 128; ++note)
        {
            if (! keyLatched[note])
                continue;
            keyLatched[note] = false;
            if (! keyDown[note])
                releaseNoteEverywhere (note);
        }

        // The sequencer keeps running for keys that are still down.
        if (heldKeyCount == 0)
            stepSequencer.closeKeyGate();

        // The arpeggiator is kept while its own latch, the pedal or a key that is still down may
        // need its notes.
        if (heldKeyCount == 0 && ! latch && ! sustainDown)
            resetArpeggiator();
    }
    else if (! keyHoldPrevious && hold)
    {
        // Keys already down when hold comes on are latched too, so turning hold off later lets go
        // those released in the meantime.
        for (int note = 0; note < 128; ++note)
            if (keyDown[note])
                keyLatched[note] = true;
        arpeggiator.latchHeldNotes();
    }

    keyHoldPrevious = hold;
    keyHoldActive.exchange (hold);
    stepSequencer.holdActive = hold;

    // With no hold and no keys counted by the sequencer, it is stopped and set back to its first
    // step, unless it runs freely.
    if (! hold && stepSequencer.heldKeyCount == 0 && stepSequencer.triggerMode != TyvDSP::TriggerMode::freeRun)
    {
        stepSequencer.keysActive = false;
        stepSequencer.phase = 0.0;
        stepSequencer.activeStep = 0;
    }
}

//==============================================================================
void TyvAudioProcessor::keyboardNoteOn (int note, float velocity) noexcept
{
    // NaN has to be turned away here, because limiting wouldn't remove it and rounding it gives no
    // defined result.
    if (note < 0 || note > 127 || std::isnan (velocity))
        return;

    const long byte = std::lround (juce::jlimit (0.0f, 1.0f, velocity) * 127.0f);
    // The byte is kept at 1 or more, since a velocity of 0 would make this a note-off: 0.5 becomes
    // 64, and 0.001 rounds to 0 and is sent as 1.
    uiNoteFifo.push (0x90, (uint8_t) note, (uint8_t) juce::jlimit (1L, 127L, byte));
}

void TyvAudioProcessor::keyboardNoteOff (int note) noexcept
{
    if (note < 0 || note > 127)
        return;

    uiNoteFifo.push (0x80, (uint8_t) note, 0);
}

bool TyvAudioProcessor::isKeyHoldOn() const noexcept
{
    return conv::flag (parameterCache.read ("KEY_HOLD", 0.0f));
}

bool TyvAudioProcessor::isNoteDown (int note) const noexcept
{
    if (note < 0 || note > 127)
        return false;
    // A latched note counts as down after its key is released; one held only by the pedal doesn't.
    return keyDown[note] || keyLatched[note];
}
