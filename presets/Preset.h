#pragma once

#include <array>
#include <string>

// One FX-rack slot as presets and FX chains store it.
struct FxSlot
{
    int typeId = 16; // 0..44, 16 = empty
    bool enabled = false;
    bool parallel = false;
    std::array<float, 5> params { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f }; // knobs on 0..10
};

// One complete sound, a plain value type. The section records join as their
// engine settings blocks land.
struct Preset
{
    std::string name;
    std::string category = "Keys";
    std::string tags = "Vintage";
    bool favorite = false;

    float gainTrimDb = 0.0f; // becomes the processor's preset gain when applied

    bool seqOn = false;
    int seqPattern = -1; // factory step pattern to load; -1 none

    bool fxRackOn = false;
    float fxRackVolume = 7.0f;
    bool fxRackSoftClip = true;
    std::array<FxSlot, 6> fxSlots {};
};

// Fills one slot of the preset and switches the rack on; an index outside
// 0..5 changes nothing.
void setPresetFxSlot (Preset& preset, int slot, int type, float p1, float p2, float p3, float p4, float p5,
                      bool parallel);
