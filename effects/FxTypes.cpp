/*
 * Turns a module type number into its display name by a bounds check and a table lookup.
 */
#include "effects/FxTypes.h"

namespace
{
// Index = module type number; these are also the FX slot type choices.
constexpr const char* kTypeNames[numFxTypes] = {
    "CHOW TAPE",
    "OPTICAL COMP",
    "VCF LADDER",
    "ANALOG PHASER",
    "STEREO FLANGER",
    "DIMENSION BBD",
    "TAPE DELAY",
    "CLOUDS GRAIN",
    "PLATEAU REVERB",
    "STUDIO EQ",
    "MI RINGS",
    "BEFACO SPRING",
    "MI WARPS",
    "CRUSH DELAY",
    "BODE SHIFTER",
    "12-BIT DECIMATOR",
    "EMPTY SLOT",
    "MI RIPPLES",
    "BEFACO BF-22",
    "VULT FLAME",
    "CHOW CENTAUR",
    "VULT DEBRIATUS",
    "INSTRUO LUBADH",
    "MI BEADS",
    "MINDMELD SPAT",
    "BOGAUDIO M/S",
    "INSTRUO OCHD",
    "MI MARBLES",
    "AH GALAXY",
    "INSTRUO ATHRU",
    "VULT RESCOMB",
    "ROTARY SPEAKER",
    "CHOW CASSETTE",
    "VULT SPANK",
    "VOCODER BANK",
    "CHORD ENGINE",
    "CRYSTAL GRAINS",
    "REVERSE WARP",
    "GRAIN STUTTER",
    "SPECTRAL FREEZE",
    "TAPE SCRUB",
    "FORMANT GRAINS",
    "MI ELEMENTS",
    "BOGAUDIO PRESSOR",
    "BUTTERCOMP",
};
} // namespace

const char* fxTypeName (int type) noexcept
{
    // Both ends are checked because the number indexes the table directly. Type -1 gives "EMPTY",
    // while type 16 is inside the range and gives its own entry, "EMPTY SLOT". The table order
    // must therefore follow the type numbers, and a new type needs its name at the matching
    // position.
    if (type < 0 || type >= numFxTypes)
        return "EMPTY";
    return kTypeNames[type];
}
