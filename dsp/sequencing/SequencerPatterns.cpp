/*
 * Builds the list of factory step patterns from a compact constant table. buildFactoryPatterns
 * walks the rows, expands each row's level cycle and gate string into vectors, and passes them
 * with the scalar settings to addFactoryPattern. That function fills every step of a
 * SequencerPattern, including the steps for which the row gives no data, and appends it. The rows
 * therefore spell out only what differs from the defaults: level 1, the last shape repeated, gate
 * on.
 */
#include "dsp/sequencing/SequencerPatterns.h"

#include <algorithm>

namespace SequencerPatterns
{
// The position in this array is the category number used by the table rows, so reordering or
// inserting names here moves patterns to other categories unless the rows change too.
const char* const categoryNames[numCategories] = {
    "Sidechain & Ducking",
    "Trance & Rhythmic Gates",
    "Filter Sweeps & Acid",
    "Pitch & Arp Sequences",
    "Complex & Polyrhythms",
};

// Appends one pattern to the list without touching those already there. The three vectors may have
// any length, even zero: missing steps are filled with defaults and entries beyond maxSteps are
// ignored.
void addFactoryPattern (std::vector<SequencerPattern>& patterns, const char* name, const char* category, int length,
                        int rateIndex, float swing, float smooth, float volDepth, float filterDepth,
                        float filterCutoff, float filterReso, float pitchDepth, float panDepth, float mix,
                        const std::vector<float>& levels, const std::vector<int>& shapes,
                        const std::vector<bool>& gates)
{
    // Value-initialised, so a member that is not assigned below starts from its default or zero
    // rather than an undefined value.
    SequencerPattern p {};
    p.name = name;
    p.category = category;
    p.length = length;
    p.rateIndex = rateIndex;
    p.swing = swing;
    p.smooth = smooth;
    p.volDepth = volDepth;
    p.filterDepth = filterDepth;
    p.filterCutoff = filterCutoff;
    p.filterReso = filterReso;
    p.pitchDepth = pitchDepth;
    p.panDepth = panDepth;
    p.mix = mix;

    // Runs over all maxSteps steps rather than the pattern's length, so steps past the end hold
    // defined values if a pattern is lengthened later.
    for (size_t i = 0; i < (size_t) SequencerPattern::maxSteps; ++i)
    {
        // A missing level means 1, the full value. This is how rows that use allOne get their
        // levels.
        p.levels[i] = i < levels.size() ? levels[i] : 1.0f;
        // The last shape given carries on to the end, so a single entry sets the shape of the
        // whole pattern. Four entries F, D, T, C put F, D and T on the first three steps and C on
        // all that follow; they do not cycle. An empty list makes each step flat.
        p.shapes[i] = i < shapes.size() ? shapes[i] : (shapes.empty() ? TyvDSP::stepFlat : shapes.back());
        // Steps past the end of the gate list are on, so a 12-character string leaves step 13 and
        // later open.
        p.gates[i] = i < gates.size() ? gates[i] : true;
    }

    patterns.push_back (p);
}

namespace
{
// Levels written as a cycle of values repeated a number of times, each value
// divided by a divisor (the pitch depth for patterns that spell intervals in
// semitones). No values means every level is 1.
struct LevelCycle
{
    // Number of entries of values in use, at most 16.
    int count;
    // How often the cycle is written out. For the rows to describe their whole length, count *
    // repeats should reach it: 3 values repeated 4 times fill the 12 steps of pattern 41.
    int repeats;
    // Must not be zero when there are values, since expandLevels divides by it. With a divisor of
    // 12, an interval of 3 semitones becomes level 0.25, which is 3 again when scaled by a pitch
    // depth of 12. Rows that spell intervals must therefore change divisor and pitchDepth
    // together.
    float divisor;
    float values[16];
};

// One line of the factory table, in the order the columns are written. The table is declared with
// numFactoryPatterns elements: an extra row does not compile, but a missing one would silently
// leave a zeroed row at the end, with a null name and length 0. Change the constant and the rows
// together. There is no column for the mix, which is 1 for all factory patterns.
struct FactoryRow
{
    const char* name;
    // Index into categoryNames, 0 to 4; it is used there without a range check.
    int category;
    int length;
    // One of the named rate constants below. These are index values, not note lengths, and the
    // numbers are not contiguous: 3, 6, 8 and 9 have no name here.
    int rateIndex;
    // Plain values copied into the pattern unchanged. In the table, rows with a filterDepth of 0
    // use the open cutoff hi, and those with a filter movement give their own cutoff.
    float swing, smooth, volDepth, filterDepth, filterCutoff, filterReso, pitchDepth, panDepth;
    LevelCycle levels;
    // How many entries of shapes are meant, from 1 to 4. It is needed because unused entries are
    // zero and could not be told apart from a real shape number by value alone.
    int shapeCount;
    int shapes[4];
    // One character per step from the first. The string "x..x..x...x..x.." of pattern 44 opens
    // steps 1, 4, 7, 11 and 14 of 16.
    const char* gates; // 'x' on, '.' off; nullptr: all on
};

// Rate indices.
constexpr int bar = 0, half = 1, quarter = 2, eighth = 4, eighthT = 5, sixteenth = 7, thirtySecond = 10;

// Shapes.
constexpr int F = TyvDSP::stepFlat, D = TyvDSP::stepDecay, R = TyvDSP::stepRise, T = TyvDSP::stepTriangle,
              C = TyvDSP::stepCosineBell;

// Zero repeats make expandLevels return an empty vector, and addFactoryPattern then sets each
// level to 1. The divisor is never used in this case.
constexpr LevelCycle allOne { 0, 0, 1.0f, {} };

constexpr float hi = 19500.0f; // cutoff that leaves the filter open

// clang-format off
constexpr FactoryRow factoryRows[numFactoryPatterns] = {
    // name                              cat len rate       swing smooth vol   filt  cutoff reso  pitch pan   levels                                                          shapes        gates
    { "01: Classic 4/4 Duck",             0, 16, quarter,   0.0f, 0.06f, 1.0f, 0.0f, hi,    0.0f, 0.0f, 0.0f, allOne,                                                          1, { D },     nullptr },
    { "02: Heavy Club Pumper",            0, 16, quarter,   0.0f, 0.04f, 1.0f, 0.35f, 450,  0.3f, 0.0f, 0.0f, allOne,                                                          1, { D },     nullptr },
    { "03: Offbeat Bounce",               0, 16, eighth,    0.0f, 0.05f, 0.95f, 0.0f, hi,   0.0f, 0.0f, 0.0f, { 2, 8, 1, { 0, 1 } },                                           1, { D },     nullptr },
    { "04: French Touch Pump",            0, 16, quarter,   0.0f, 0.12f, 0.85f, 0.45f, 850, 0.25f, 0.0f, 0.0f, allOne,                                                         1, { C },     nullptr },
    { "05: Slow Breath Pump",             0, 16, half,      0.0f, 0.1f, 0.8f, 0.0f, hi,     0.0f, 0.0f, 0.0f, allOne,                                                          1, { C },     nullptr },
    { "06: Double Kick Duck",             0, 16, eighth,    0.0f, 0.05f, 1.0f, 0.0f, hi,    0.0f, 0.0f, 0.0f, { 4, 4, 1, { 0, 0.2f, 1, 0.85f } },                              1, { D },     nullptr },
    { "07: Ghost Accent Sidechain",       0, 16, sixteenth, 0.2f, 0.05f, 0.9f, 0.0f, hi,    0.0f, 0.0f, 0.0f, { 8, 2, 1, { 0, 0.4f, 0.8f, 0.2f, 0, 0.5f, 1, 0.3f } },          1, { D },     nullptr },
    { "08: Reverse Swell Pump",           0, 16, quarter,   0.0f, 0.06f, 1.0f, 0.0f, hi,    0.0f, 0.0f, 0.0f, allOne,                                                          1, { R },     nullptr },
    { "09: Downtempo 1-Bar Swell",        0, 16, bar,       0.0f, 0.15f, 0.75f, 0.5f, 600,  0.2f, 0.0f, 0.0f, allOne,                                                          1, { C },     nullptr },
    { "10: Eurodance Snappy Pump",        0, 16, eighth,    0.0f, 0.02f, 1.0f, 0.0f, hi,    0.0f, 0.0f, 0.0f, allOne,                                                          1, { D },     nullptr },

    { "11: Classic Trance Gate",          1, 16, sixteenth, 0.0f, 0.03f, 1.0f, 0.0f, hi,    0.0f, 0.0f, 0.0f, allOne,                                                          1, { F },     "x.x.xx.x.xx.x.xx" },
    { "12: Uplifting Staccato",           1, 16, sixteenth, 0.0f, 0.02f, 1.0f, 0.0f, hi,    0.0f, 0.0f, 0.0f, allOne,                                                          1, { F },     "x.x.x.x.x.x.x.x." },
    { "13: Progressive 16th Chop",        1, 16, sixteenth, 0.0f, 0.04f, 1.0f, 0.0f, hi,    0.0f, 0.0f, 0.0f, allOne,                                                          1, { F },     "xx.x.xx.x..xx.x." },
    { "14: Dotted 3/16 Pulse",            1, 16, sixteenth, 0.0f, 0.04f, 1.0f, 0.0f, hi,    0.0f, 0.0f, 0.0f, allOne,                                                          1, { F },     "x..x..x..x..x..x" },
    { "15: Psytrance 16th Roll",          1, 16, sixteenth, 0.0f, 0.04f, 0.85f, 0.35f, 1200, 0.3f, 0.0f, 0.0f, { 4, 4, 1, { 1, 0.6f, 0.85f, 0.65f } },                        1, { F },     nullptr },
    { "16: 32nd Stutter Gate",            1, 16, thirtySecond, 0.0f, 0.02f, 1.0f, 0.0f, hi, 0.0f, 0.0f, 0.0f, allOne,                                                          1, { F },     "x.xx.x.xx.xx.x.x" },
    { "17: Triplet Euphoria Gate",        1, 12, eighthT,   0.0f, 0.05f, 1.0f, 0.0f, hi,    0.0f, 0.0f, 0.0f, allOne,                                                          1, { D },     "x.xx.xx.xx.x" },
    { "18: Ambient Pointillism",          1, 16, eighth,    0.0f, 0.08f, 1.0f, 0.4f, 900,   0.3f, 0.0f, 0.4f, allOne,                                                          1, { C },     "x....x..x.....x." },
    { "19: UK Garage Syncopate",          1, 16, sixteenth, 0.35f, 0.04f, 1.0f, 0.0f, hi,   0.0f, 0.0f, 0.0f, allOne,                                                          1, { F },     "x..x.x..x.x..x.x" },
    { "20: Cinematic Flutter",            1, 16, sixteenth, 0.1f, 0.08f, 0.65f, 0.25f, 2400, 0.2f, 0.0f, 0.65f, { 8, 2, 1, { 1, 0.5f, 0.9f, 0.4f, 1, 0.6f, 0.8f, 0.3f } },  1, { C },     nullptr },

    { "21: Acid 303 Saw Reso",            2, 16, sixteenth, 0.08f, 0.04f, 0.0f, 0.85f, 350, 0.72f, 0.0f, 0.0f, { 16, 1, 1, { 1, 0.4f, 0.8f, 0.3f, 1, 0.5f, 0.9f, 0.6f, 0.3f, 0.8f, 1, 0.4f, 0.7f, 0.9f, 0.5f, 0.2f } }, 1, { D }, nullptr },
    { "22: Deep House 16-Step Sweep",     2, 16, sixteenth, 0.0f, 0.1f, 0.0f, 0.8f, 220,    0.45f, 0.0f, 0.0f, { 16, 1, 1, { 0.1f, 0.15f, 0.22f, 0.3f, 0.38f, 0.45f, 0.53f, 0.6f, 0.68f, 0.75f, 0.82f, 0.9f, 0.95f, 1, 0.7f, 0.4f } }, 1, { C }, nullptr },
    { "23: 1/8 Bass Wobble",              2, 16, eighth,    0.0f, 0.06f, 0.0f, 0.75f, 320,  0.55f, 0.0f, 0.0f, allOne,                                                         1, { T },     nullptr },
    { "24: Cyberpunk Acid Spike",         2, 16, sixteenth, 0.0f, 0.03f, 0.0f, 0.9f, 280,   0.78f, 0.0f, 0.0f, { 16, 1, 1, { 1, 0.2f, 0.9f, 0.1f, 0.8f, 0.3f, 1, 0.4f, 0.2f, 0.7f, 1, 0.3f, 0.9f, 0.5f, 0.8f, 0.2f } }, 1, { D }, nullptr },
    { "25: Talking Filter Mod",           2, 16, eighth,    0.0f, 0.08f, 0.0f, 0.65f, 480,  0.68f, 0.0f, 0.0f, { 8, 2, 1, { 0.2f, 0.8f, 0.4f, 0.9f, 0.3f, 0.7f, 0.5f, 1 } },  1, { F },     nullptr },
    { "26: Sub Bass Pluck Filter",        2, 16, sixteenth, 0.0f, 0.03f, 0.0f, 0.7f, 160,   0.35f, 0.0f, 0.0f, { 2, 8, 1, { 1, 0 } },                                          1, { D },     nullptr },
    { "27: Liquid DnB Roll",              2, 16, eighth,    0.15f, 0.12f, 0.0f, 0.6f, 380,  0.5f, 0.0f, 0.0f, { 8, 2, 1, { 0.4f, 0.7f, 1, 0.6f, 0.3f, 0.8f, 0.5f, 0.9f } },   1, { C },     nullptr },
    { "28: Techno Dark Rumble",           2, 16, quarter,   0.0f, 0.08f, 0.0f, 0.7f, 95,    0.45f, 0.0f, 0.0f, allOne,                                                         1, { D },     nullptr },
    { "29: Resonant Bandpass Climb",      2, 16, sixteenth, 0.0f, 0.05f, 0.0f, 0.85f, 180,  0.75f, 0.0f, 0.0f, { 16, 1, 1, { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1, 0.8f, 0.6f, 0.4f, 0.3f, 0.2f, 0.1f } }, 1, { T }, nullptr },
    { "30: Modular S&H Filter",           2, 16, sixteenth, 0.0f, 0.02f, 0.0f, 0.75f, 400,  0.65f, 0.0f, 0.0f, { 16, 1, 1, { 0.7f, 0.2f, 0.9f, 0.4f, 0.1f, 0.8f, 0.5f, 0.3f, 1, 0.6f, 0.2f, 0.7f, 0.4f, 0.9f, 0.1f, 0.8f } }, 1, { F }, nullptr },

    { "31: Octave Jumper Bass",           3, 16, sixteenth, 0.0f, 0.02f, 0.0f, 0.0f, hi,    0.0f, 12.0f, 0.0f, { 2, 8, 1, { 0, 1 } },                                          1, { F },     nullptr },
    { "32: Minor 7th Arpeggio",           3, 16, sixteenth, 0.0f, 0.02f, 0.0f, 0.0f, hi,    0.0f, 12.0f, 0.0f, { 8, 2, 12, { 0, 3, 7, 10, 12, 10, 7, 3 } },                    1, { F },     nullptr },
    { "33: Pentatonic Energy",            3, 16, sixteenth, 0.0f, 0.02f, 0.0f, 0.0f, hi,    0.0f, 12.0f, 0.0f, { 8, 2, 12, { 0, 2, 4, 7, 9, 12, 9, 7 } },                      1, { F },     nullptr },
    { "34: Fifth & Octave Driver",        3, 16, sixteenth, 0.0f, 0.02f, 0.0f, 0.0f, hi,    0.0f, 12.0f, 0.0f, { 4, 4, 12, { 0, 7, 12, 7 } },                                  1, { F },     nullptr },
    { "35: Acid Pitch Chirp",             3, 16, sixteenth, 0.0f, 0.03f, 0.0f, 0.45f, 900,  0.5f, 24.0f, 0.0f, allOne,                                                         1, { D },     nullptr },
    { "36: Retro Synthwave Arp",          3, 16, sixteenth, 0.05f, 0.02f, 0.0f, 0.0f, hi,   0.0f, 12.0f, 0.0f, { 16, 1, 12, { 0, 0, 7, 7, 10, 10, 12, 12, 10, 10, 7, 7, 3, 3, 0, 0 } }, 1, { F }, nullptr },
    { "37: Pitch Drop Down",              3, 16, quarter,   0.0f, 0.04f, 0.0f, 0.0f, hi,    0.0f, 12.0f, 0.0f, allOne,                                                         1, { D },     nullptr },
    { "38: Analog Drift Detune",          3, 16, quarter,   0.0f, 0.25f, 0.0f, 0.0f, hi,    0.0f, 2.0f, 0.0f, { 8, 2, 1, { 0.2f, 0.8f, 0.3f, 0.9f, 0.1f, 0.7f, 0.4f, 1 } },    1, { C },     nullptr },
    { "39: 8-Bit Chiptune Arp",           3, 16, thirtySecond, 0.0f, 0.0f, 0.0f, 0.0f, hi,  0.0f, 12.0f, 0.0f, { 4, 4, 12, { 0, 4, 7, 12 } },                                  1, { F },     nullptr },
    { "40: Cyber Transpose 24",           3, 16, eighth,    0.0f, 0.03f, 0.0f, 0.0f, hi,    0.0f, 24.0f, 0.0f, { 8, 2, 24, { 0, 7, 12, 19, 24, 19, 12, 7 } },                  1, { F },     nullptr },

    { "41: Polyrhythm 3 over 4",          4, 12, sixteenth, 0.0f, 0.04f, 0.9f, 0.4f, 1200,  0.3f, 0.0f, 0.0f, { 3, 4, 1, { 1, 0.3f, 0.3f } },                               1, { F },     nullptr },
    { "42: Polyrhythm 5 over 4",          4, 16, sixteenth, 0.0f, 0.04f, 0.9f, 0.4f, 1000,  0.3f, 0.0f, 0.0f, { 16, 1, 1, { 1, 0.2f, 0.2f, 0.2f, 0.2f, 1, 0.2f, 0.2f, 0.2f, 0.2f, 1, 0.2f, 0.2f, 0.2f, 0.2f, 1 } }, 1, { F }, nullptr },
    { "43: 7/8 Odd Time Groove",          4, 14, sixteenth, 0.0f, 0.04f, 0.9f, 0.0f, hi,    0.0f, 0.0f, 0.0f, { 14, 1, 1, { 1, 0.3f, 1, 0.3f, 1, 0.4f, 0.3f, 1, 0.3f, 1, 0.3f, 1, 0.4f, 0.3f } }, 1, { F }, nullptr },
    { "44: Euclidean 5 of 16",            4, 16, sixteenth, 0.0f, 0.03f, 1.0f, 0.0f, hi,    0.0f, 0.0f, 0.0f, allOne,                                                          1, { F },     "x..x..x...x..x.." },
    { "45: Euclidean 7 of 16",            4, 16, sixteenth, 0.0f, 0.03f, 1.0f, 0.0f, hi,    0.0f, 0.0f, 0.0f, allOne,                                                          1, { F },     "x.x..x.x.x..x.x." },
    { "46: Ping-Pong Stereo Chaos",       4, 16, sixteenth, 0.0f, 0.05f, 0.0f, 0.0f, hi,    0.0f, 0.0f, 1.0f, { 2, 8, 1, { 0, 1 } },                                           1, { F },     nullptr },
    { "47: Granular Stutter Cloud",       4, 16, thirtySecond, 0.0f, 0.01f, 1.0f, 0.5f, 1500, 0.4f, 0.0f, 0.5f, { 16, 1, 1, { 1, 0.2f, 0.8f, 0, 1, 0.4f, 0, 0.9f, 0.3f, 1, 0, 0.7f, 1, 0, 0.5f, 0.9f } }, 1, { F }, nullptr },
    { "48: Shape Morph Glitch",           4, 16, sixteenth, 0.1f, 0.04f, 0.8f, 0.6f, 700,   0.4f, 7.0f, 0.5f, { 16, 1, 1, { 1, 0.6f, 0.9f, 0.3f, 0.8f, 0.2f, 1, 0.5f, 0.7f, 0.4f, 0.9f, 0.2f, 1, 0.7f, 0.5f, 0.3f } }, 4, { F, D, T, C }, nullptr },
    { "49: Ghost Velocity Groove",        4, 16, sixteenth, 0.25f, 0.05f, 0.7f, 0.0f, hi,   0.0f, 0.0f, 0.0f, { 8, 2, 1, { 1, 0.3f, 0.6f, 0.4f, 0.9f, 0.35f, 0.7f, 0.45f } }, 1, { D },     nullptr },
    { "50: Genesis Evolving Matrix",      4, 16, sixteenth, 0.05f, 0.08f, 0.85f, 0.75f, 500, 0.5f, 12.0f, 0.4f, { 16, 1, 1, { 1, 0.4f, 0.8f, 0.6f, 1, 0.3f, 0.9f, 0.5f, 0.7f, 0.4f, 1, 0.3f, 0.8f, 0.6f, 0.9f, 0.2f } }, 1, { C }, nullptr },
};
// clang-format on

std::vector<float> expandLevels (const LevelCycle& cycle)
{
    // Writes the whole cycle out before starting it again. Pattern 34, with the values 0, 7, 12,
    // 7, a divisor of 12 and 4 repeats, gives 0, 0.583, 1, 0.583 four times over, 16 levels in
    // all.
    std::vector<float> levels;
    for (int r = 0; r < cycle.repeats; ++r)
        for (int i = 0; i < cycle.count; ++i)
            levels.push_back (cycle.values[i] / cycle.divisor);
    return levels;
}

std::vector<bool> expandGates (const char* text)
{
    std::vector<bool> gates;
    // A null pointer yields an empty vector, which addFactoryPattern reads as all gates on. Only a
    // lower-case x opens a step; any other character closes it, so "x.x" becomes on, off, on.
    for (; text != nullptr && *text != 0; ++text)
        gates.push_back (*text == 'x');
    return gates;
}
} // namespace

void buildFactoryPatterns (std::vector<SequencerPattern>& patterns)
{
    // Replaces whatever the vector held, so calling this again gives the same list rather than a
    // doubled one. References and iterators into the old contents become invalid.
    patterns.clear();
    // Room for the full table up front, so the push_back calls below do not reallocate.
    patterns.reserve (numFactoryPatterns);

    // Patterns keep the order of the rows, so the index of a pattern in the result is its row
    // position: "01: Classic 4/4 Duck" is at index 0 and "50: Genesis Evolving Matrix" at index
    // 49. Inserting a row in the middle shifts the index of each later pattern.
    for (const auto& row : factoryRows)
    {
        // The constant 1.0f is the mix. Only the first shapeCount shapes are copied, so that the
        // last one copied is the one addFactoryPattern repeats; passing all four would end on a
        // zero entry for rows with fewer.
        addFactoryPattern (patterns, row.name, categoryNames[row.category], row.length, row.rateIndex, row.swing,
                           row.smooth, row.volDepth, row.filterDepth, row.filterCutoff, row.filterReso, row.pitchDepth,
                           row.panDepth, 1.0f, expandLevels (row.levels),
                           std::vector<int> (row.shapes, row.shapes + row.shapeCount), expandGates (row.gates));
    }
}
} // namespace SequencerPatterns
