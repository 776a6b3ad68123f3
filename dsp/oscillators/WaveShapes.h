#pragma once

// The oscillator shape list: one row per wavetable shape, in shape order.
// The waveform choices of the parameters are the display names of this list.
struct WaveShapeInfo
{
    const char* key;
    const char* name;
    const char* shortName;
    const char* groupName;
    int groupIndex; // 0 Analog, 1 Digital, 2 Spectral, 3 Vowel
};

constexpr int numWaveShapes = 48;

// Row of the list; a shape outside 0..47 gives row 0.
const WaveShapeInfo& waveShapeInfo (int shape) noexcept;
