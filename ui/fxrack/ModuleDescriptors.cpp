/*
 * Holds the fixed display data of the rack's modules and a bounds-checked lookup into it. The
 * canvas takes slot widths, knob styles and tooltip texts from a row, and the plain faceplate
 * takes its title and subtitle. Rows are found by their place in the array, so the number that
 * opens a row has to equal that place; the lookup does not search for it. The table is constant
 * and callers get references into it, so they share one copy and have nothing to free.
 */
#include "ui/fxrack/ModuleDescriptors.h"

namespace TyvUI
{
// One row per module type, in type order; the fifth knob is the mix of every effect.
const std::array<ModuleDescriptor, numModuleTypes> moduleDescriptors { {
    ModuleDescriptor { 0, "chow", "chow", "CHOW TAPE", "ANALOG HYSTERESIS", 220.0f, { "DRIVE", "SAT", "TONE", "FLUTTER", "MIX" } },
    ModuleDescriptor { 1, "comp", "comp", "OPTICAL COMP", "VCA DYNAMICS", 200.0f, { "THRESH", "RATIO", "ATT/REL", "MAKEUP", "MIX" } },
    ModuleDescriptor { 2, "moog", "moog", "VCF 904A", "LADDER FILTER", 215.0f, { "CUTOFF", "RESO", "MODE", "DRIVE", "MIX" } },
    ModuleDescriptor { 3, "phaser", "phaser", "PHASER", "8-STAGE ANALOG", 185.0f, { "SPEED", "DEPTH", "CENTER", "F.BACK", "MIX" } },
    ModuleDescriptor { 4, "flanger", "flanger", "BBD FLANGER", "THROUGH-ZERO", 190.0f, { "RATE", "DEPTH", "MANUAL", "F.BACK", "MIX" } },
    ModuleDescriptor { 5, "dimension", "dimension", "DIMENSION D", "STUDIO CHORUS", 230.0f, { "RATE", "DEPTH", "COLOR", "SPREAD", "MIX" } },
    ModuleDescriptor { 6, "space_echo", "space_echo", "SPACE ECHO", "RE-201 TAPE DELAY", 245.0f, { "TIME", "F.BACK", "BASS", "P-PONG", "MIX" } },
    ModuleDescriptor { 7, "clouds", "clouds", "CLOUDS", "GRANULAR TEXTURE", 250.0f, { "SIZE", "DENSITY", "PITCH", "SCATTER", "MIX" } },
    ModuleDescriptor { 8, "plateau", "plateau", "PLATEAU", "VALLEY REVERB", 265.0f, { "DECAY", "SIZE", "DAMP", "SHIMMER", "MIX" } },
    ModuleDescriptor { 9, "eq", "eq", "CONSOLE EQ", "3-BAND PARAMETRIC", 210.0f, { "LOW", "MID G", "MID F", "HIGH", "MIX" } },
    ModuleDescriptor { 10, "rings", "rings", "MI RINGS", "MODAL RESONATOR", 240.0f, { "STRUCT", "BRIGHT", "DAMP", "POS", "MIX" } },
    ModuleDescriptor { 11, "befaco_spring", "befaco_spring", "SPRING REVERB", "PHYSICAL TANK", 225.0f, { "DRIVE", "TIME", "TONE", "FEEDBK", "MIX" } },
    ModuleDescriptor { 12, "warps", "warps", "MI WARPS", "META-MODULATOR", 235.0f, { "DRIVE", "ALGO", "FREQ", "TIMBRE", "MIX" } },
    ModuleDescriptor { 13, "befaco_crush", "befaco_crush", "CRUSH DELAY", "CIRCUIT-BENT LO-FI", 220.0f, { "TIME", "FEEDBK", "CRUSH", "RATE", "MIX" } },
    ModuleDescriptor { 14, "bode", "bode", "BODE SHIFTER", "FREQUENCY SHIFTER", 215.0f, { "SHIFT", "SCALE", "FEEDBK", "DRY/WET", "MIX" } },
    ModuleDescriptor { 15, "decimator", "decimator", "12-BIT DECIMATOR", "VINTAGE SAMPLER", 210.0f, { "BITS", "SRATE", "JITTER", "FILTER", "MIX" } },
    ModuleDescriptor { 16, "empty", "empty", "EMPTY SLOT", "", 175.0f, { "", "", "", "", "" } },
    ModuleDescriptor { 17, "ripples", "ripples", "MI RIPPLES", "LIQUID OTA FILTER", 220.0f, { "CUTOFF", "RESO", "SLOPE", "DRIVE", "MIX" } },
    ModuleDescriptor { 18, "bf22", "bf22", "BEFACO BF-22", "DUAL SALLEN-KEY", 230.0f, { "LP CUT", "HP CUT", "RESO", "DRIVE", "MIX" } },
    ModuleDescriptor { 19, "flame", "flame", "VULT FLAME", "12AX7 DUAL TRIODE", 235.0f, { "DRIVE", "HEAT", "BIAS", "TONE", "MIX" } },
    ModuleDescriptor { 20, "centaur", "centaur", "CHOW CENTAUR", "GERMANIUM OVERDRIVE", 230.0f, { "GAIN", "TREBLE", "OUTPUT", "BASS", "MIX" } },
    ModuleDescriptor { 21, "debriatus", "debriatus", "VULT DEBRIATUS", "WAVEFOLDER DISTORT", 225.0f, { "FOLD", "DRIVE", "SATUR", "CRUSH", "MIX" } },
    ModuleDescriptor { 22, "lubadh", "lubadh", "INSTRUO LUBADH", "DUAL TAPE LOOPER", 260.0f, { "SPEED", "DECAY", "WARBLE", "SAT", "MIX" } },
    ModuleDescriptor { 23, "beads", "beads", "MI BEADS", "GRANULAR TEXTURE", 255.0f, { "TIME", "SIZE", "DENSITY", "PITCH", "MIX" } },
    ModuleDescriptor { 24, "spat", "spat", "MINDMELD SPAT", "3D BINAURAL RADAR", 245.0f, { "AZIMUTH", "ELEV", "DIST", "ROOM", "MIX" } },
    ModuleDescriptor { 25, "msmatrix", "msmatrix", "BOGAUDIO M/S", "STEREO EXPANDER", 220.0f, { "WIDTH", "MID GAIN", "SIDE GAIN", "EQ TILT", "MIX" } },
    ModuleDescriptor { 26, "ochd", "ochd", "INSTRUO OCHD", "8-LFO ENSEMBLE", 230.0f, { "RATE", "SPREAD", "DEPTH", "FEEDBK", "MIX" } },
    ModuleDescriptor { 27, "marbles", "marbles", "MI MARBLES", "RANDOM & FLUTTER", 235.0f, { "RATE", "DEJA VU", "JITTER", "MOD AMT", "MIX" } },
    ModuleDescriptor { 28, "ah_galaxy", "ah_galaxy", "AH GALAXY", "COSMIC HARMONICS", 245.0f, { "CLUSTER", "EXPAND", "GRAVITY", "MUTATE", "MIX" } },
    ModuleDescriptor { 29, "athru", "athru", "INSTRUO ATHRU", "ANALOG WAVEFOLDER", 230.0f, { "DRIVE", "FOLD", "SYMMETRY", "FEEDBK", "MIX" } },
    ModuleDescriptor { 30, "rescomb", "rescomb", "VULT RESCOMB", "RESONANT COMB", 235.0f, { "PITCH", "RESO", "DAMPING", "SPREAD", "MIX" } },
    ModuleDescriptor { 31, "rotary", "rotary", "ROTARY SPEAKER", "LESLIE CABINET", 245.0f, { "SPEED", "ROTOR", "DRIVE", "DEPTH", "MIX" } },
    ModuleDescriptor { 32, "cassette", "cassette", "CHOW CASSETTE", "LO-FI TAPE WEAR", 235.0f, { "WOW", "FLUTTER", "DROPOUT", "TONE", "MIX" } },
    ModuleDescriptor { 33, "spank", "spank", "VULT SPANK", "TRANSIENT SHAPER", 220.0f, { "ATTACK", "SUSTAIN", "PUNCH", "CLIP", "MIX" } },
    ModuleDescriptor { 34, "vocoder", "vocoder", "VOCODER BANK", "16-BAND SPECTRAL", 255.0f, { "FORMANT", "RESO Q", "DECAY", "SPREAD", "MIX" } },
    ModuleDescriptor { 35, "chord", "chord", "CHORD ENGINE", "HARMONIZER & RESON", 255.0f, { "CHORD", "INVERT", "STRUM", "ENGINE", "MIX" } },
    ModuleDescriptor { 36, "crystal", "crystal", "CRYSTAL GRAINS", "SHIMMER & HARMONIZER", 255.0f, { "PITCH", "SIZE", "FEEDBK", "DETUNE", "MIX" } },
    ModuleDescriptor { 37, "reverse_warp", "reverse_warp", "REVERSE WARP", "REVERSE TIME-STRETCH", 250.0f, { "REV RATIO", "SLICE", "SPEED", "BLUR", "MIX" } },
    ModuleDescriptor { 38, "stutter", "stutter", "GRAIN STUTTER", "CHOPPER & GLITCH", 245.0f, { "RATE", "BURST", "JITTER", "PITCH DROP", "MIX" } },
    ModuleDescriptor { 39, "freeze", "freeze", "SPECTRAL FREEZE", "DRONE & INFINITE CLOUD", 255.0f, { "FREEZE", "DENSITY", "DRIFT", "TILT EQ", "MIX" } },
    ModuleDescriptor { 40, "scrub", "scrub", "TAPE SCRUB", "SPLICE REEL SCRUB", 240.0f, { "SCRUB", "SPLICE", "FLUTTER", "DRIVE", "MIX" } },
    ModuleDescriptor { 41, "formant", "formant", "FORMANT GRAINS", "VOWEL FILTER CLOUD", 255.0f, { "VOWEL", "FORMANT", "RESO Q", "SPREAD", "MIX" } },
    ModuleDescriptor { 42, "elements", "elements", "MI ELEMENTS", "MODAL SYNTHESIZER", 260.0f, { "TUNE", "EXCITE", "GEOMETRY", "SPACE", "MIX" } },
    ModuleDescriptor { 43, "bogaudio_pressor", "bogaudio_pressor", "BOGAUDIO PRESSOR", "VCA / RMS DYNAMICS", 225.0f, { "THRESH", "RATIO", "ATTACK", "RELEASE", "MIX" } },
    ModuleDescriptor { 44, "buttercomp", "buttercomp", "BUTTERCOMP", "CASCADE BI-QUAD GLUE", 220.0f, { "COMP", "SPEED", "SC HPF", "OUTPUT", "MIX" } },
} };

// Returns a reference to a row with static storage duration, so a caller can keep it for as long
// as it needs, as refreshSlots does while labelling a slot's knobs. There is no null or error
// result to test for: a type without a row gets the empty module's row. Type 5, for instance,
// yields "DIMENSION D", width 230 and "RATE" as its first knob name. The canvas draws its layout,
// painting and drag hit tests from these widths, so changing one in the table affects all three
// together.
const ModuleDescriptor& moduleDescriptorFor (int moduleType) noexcept
{
    // Both ends are tested before the cast, because a negative int converted to std::size_t
    // becomes a huge index. With 45 rows, -1 and 45 both fall back to the empty row, 175 wide with
    // blank knob names, while 44 still reaches BUTTERCOMP. The fallback relies on emptyModuleType
    // being the position of the EMPTY SLOT row, so the constant and the row must move together.
    if (moduleType < 0 || moduleType >= numModuleTypes)
        return moduleDescriptors[(std::size_t) emptyModuleType];
    // The type is the index itself: 8 gives the ninth row, PLATEAU, 265 wide. A row inserted in
    // the middle would shift the later ones, and stored TYPE values as well as constants such as
    // plateauType and dimensionType would then point at different modules. A new module therefore
    // belongs at the end, with numModuleTypes raised to match.
    return moduleDescriptors[(std::size_t) moduleType];
}
} // namespace TyvUI
