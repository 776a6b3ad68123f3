#pragma once

#include <cstdint>

// What every MIDI message of one block is handled with, read once per block
// from KEY_HOLD, ARP_LATCH and MPE_ENABLED.
struct MidiBlockContext
{
    bool keyHold = false;
    bool arpLatch = false; // the handler itself does not use it
    bool mpeEnabled = false;
};

// The power-supply sag of the analog sections: a second-order follower of
// the section load plus a slow wow.
struct SupplySag
{
    double rate = 44100.0;
    float level = 0.0f; // 0..0.065
    float position = 0.0f;
    float velocity = 0.0f;
    float rateCoefficient = 0.0031f;
    float damping = 0.0044f;
    double wowPhase = 0.0;
    double wowIncrement = 0.0022;
    float wowValue = 0.0f;

    void prepare (double sampleRate) noexcept
    {
        rate = sampleRate > 0.0 ? sampleRate : 44100.0;
        rateCoefficient = (float) (138.23009 / rate);
        damping = rateCoefficient * 1.44f;
        wowIncrement = 100.0 / rate;
        clear();
    }

    void clear() noexcept
    {
        level = position = velocity = wowValue = 0.0f;
        wowPhase = 0.0;
    }
};
