#pragma once

#include <cstdint>

// Which sections took each note, so that its release reaches exactly them,
// whatever the arpeggiator's switch and routes say by the time the key comes
// up or the arpeggiator ends its note. Audio thread only.
struct NoteRouting
{
    enum Sections : uint8_t
    {
        synth = 1,
        brass = 2,
        strings = 4,
        allSections = synth | brass | strings
    };

    // A key played straight to the sections, on MIDI channel 1..16.
    void keyStarted (int channel, int note, uint8_t sections) noexcept
    {
        if (validChannel (channel) && validNote (note))
            keys[channel - 1][note] |= sections;
    }

    // The sections that took the key and still wait for its release; a
    // channel outside 1..16 means the key on every channel.
    uint8_t keyReleased (int channel, int note) noexcept
    {
        if (! validNote (note))
            return 0;

        if (validChannel (channel))
            return take (keys[channel - 1][note]);

        uint8_t sections = 0;
        for (auto& perChannel : keys)
            sections |= take (perChannel[note]);
        return sections;
    }

    // The arpeggiator may sound one note more than once at a time (the same
    // pitch reached from two keys an octave apart); each note-on gets its own
    // note-off, so the sections are kept until the last of them.
    void arpStarted (int note, uint8_t sections) noexcept
    {
        if (! validNote (note))
            return;
        arpSections[note] |= sections;
        if (arpPending[note] < 255)
            ++arpPending[note];
    }

    uint8_t arpReleased (int note) noexcept
    {
        if (! validNote (note))
            return 0;
        const uint8_t sections = arpSections[note];
        if (arpPending[note] > 0)
            --arpPending[note];
        if (arpPending[note] == 0)
            arpSections[note] = 0;
        return sections;
    }

    // Every section was silenced: nothing waits for a release any more.
    void clear() noexcept { *this = NoteRouting {}; }

private:
    static bool validChannel (int channel) noexcept { return channel >= 1 && channel <= 16; }
    static bool validNote (int note) noexcept { return note >= 0 && note < 128; }

    static uint8_t take (uint8_t& cell) noexcept
    {
        const uint8_t value = cell;
        cell = 0;
        return value;
    }

    uint8_t keys[16][128] {};
    uint8_t arpSections[128] {};
    uint8_t arpPending[128] {};
};
