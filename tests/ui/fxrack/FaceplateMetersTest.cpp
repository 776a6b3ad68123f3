/*
 * Feeds levels, reductions and knob values to the functions behind the displays and compares the
 * angle, LED bits, bar fill, name or height that comes back. Most tests walk a table with one call
 * or more per row and stream the input into the message, so a failing row can be told from its
 * neighbours. The tables pair ordinary values with the edges: a threshold and the value just below
 * it, inputs beyond the range, and NaN. No state is shared, so the order of the tests does not
 * matter.
 */
#include <gtest/gtest.h>

#include "ui/fxrack/FaceplateMeters.h"

#include <cmath>
#include <limits>
#include <string>

// The numbers behind the faceplates' live displays: where the needles point,
// which LEDs light and what the two readouts say at their thresholds.

namespace Meters = TyvUI::FaceplateMeters;

namespace
{
// NaN compares false with everything, so it can slip through an ordinary clamp or threshold. The
// rows that use it expect the resting or first result.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
} // namespace

TEST (FaceplateMeters, TapeNeedle)
{
    struct Row
    {
        float level;
        bool on;
        float angle;
    };
    // The needle follows 1.45 * sqrt (0.9 * level) - 0.75 and the level is held to 0..1.5. At the
    // upper end sqrt (1.35) is about 1.162, which gives 1.685 - 0.75 = 0.935.
    const float full = 1.45f * std::sqrt (0.9f * 1.5f) - 0.75f; // about 0.935 rad
    const Row rows[] = {
        { 0.0f, true, -0.75f },
        { 0.5f, true, 1.45f * std::sqrt (0.45f) - 0.75f },
        { 1.0f, true, 1.45f * std::sqrt (0.9f) - 0.75f },
        { 1.5f, true, full },
        { 9.0f, true, full },  // held at the face's end
        { inf, true, full },
        { -2.0f, true, -0.75f },
        { notANumber, true, -0.75f },
        { 1.0f, false, -0.75f }, // a switched-off slot rests
    };
    for (const auto& r : rows)
        EXPECT_NEAR (Meters::tapeNeedleAngle (r.level, r.on), r.angle, 1.0e-5f) << r.level << (r.on ? " on" : " off");
    // Checks the expectation itself: the rows take full from the formula, so a slip in its
    // constants would otherwise only show as a puzzling mismatch.
    EXPECT_NEAR (full, 0.935f, 0.001f);
}

TEST (FaceplateMeters, OpticalNeedleSwingsLeftWithReduction)
{
    struct Row
    {
        float db;
        bool on;
        float angle;
    };
    // The swing is 0.58 - 0.065 * dB, so 10 dB gives -0.07 and 20 dB gives -0.72, where the needle
    // stops. Negative reduction, NaN and a switched-off slot all rest at 0.58.
    const Row rows[] = {
        { 0.0f, true, 0.58f },   { 10.0f, true, -0.07f }, { 20.0f, true, -0.72f }, { 45.0f, true, -0.72f },
        { -6.0f, true, 0.58f },  { notANumber, true, 0.58f },    { 12.0f, false, 0.58f },
    };
    for (const auto& r : rows)
        EXPECT_NEAR (Meters::opticalNeedleAngle (r.db, r.on), r.angle, 1.0e-5f) << r.db << (r.on ? " on" : " off");
}

TEST (FaceplateMeters, LadderLightsItsLedsByThreshold)
{
    struct Row
    {
        float db;
        bool on;
        std::uint8_t lit; // bit i: LED labelled 0, 2, 4, 8, 12, 16, 20
    };
    // The 0 LED goes out once reduction sets in: it is lit at 0.3 dB and dark at 0.5, so nothing
    // lights from there until 2 dB. Above that the LEDs add up: 7.9 reaches the labels 2 and 4,
    // and 8.0 adds bit 3. NaN reads as no reduction, while a switched-off slot is wholly dark.
    const Row rows[] = {
        { 0.0f, true, 0b0000001 },  { 0.3f, true, 0b0000001 },  { 0.5f, true, 0b0000000 }, { 1.0f, true, 0b0000000 },
        { 2.0f, true, 0b0000010 },  { 7.9f, true, 0b0000110 },  { 8.0f, true, 0b0001110 }, { 19.9f, true, 0b0111110 },
        { 25.0f, true, 0b1111110 }, { 25.0f, false, 0 },        { 0.3f, false, 0 },        { notANumber, true, 0b0000001 },
    };
    for (const auto& r : rows)
        EXPECT_EQ (Meters::ladderLitSet (r.db, r.on), r.lit) << r.db << (r.on ? " on" : " off");
}

TEST (FaceplateMeters, LevelerFillsFifteenDecibels)
{
    struct Row
    {
        float db;
        bool on;
        float fill;
        bool shown;
    };
    // The fill is dB / 15 held to 0..1, but whether the bar is drawn is a separate decision: 0.1
    // dB has a fill of about 0.007 and stays hidden, 0.3 dB with 0.02 is shown.
    const Row rows[] = {
        { 0.0f, true, 0.0f, false },   { 0.1f, true, 0.1f / 15.0f, false }, { 0.3f, true, 0.02f, true },
        { 7.5f, true, 0.5f, true },    { 15.0f, true, 1.0f, true },   { 46.0f, true, 1.0f, true },
        { 7.5f, false, 0.0f, false },  { notANumber, true, 0.0f, false },    { -3.0f, true, 0.0f, false },
    };
    for (const auto& r : rows)
    {
        EXPECT_NEAR (Meters::levelerFill (r.db, r.on), r.fill, 1.0e-6f) << r.db;
        EXPECT_EQ (Meters::levelerBarShown (r.db, r.on), r.shown) << r.db;
    }
}

TEST (FaceplateMeters, WarpsAlgorithmFollowsItsSecondKnob)
{
    struct Row
    {
        float knob2;
        const char* name;
    };
    // The knob's 0..10 is cut into four bands of 2.5 and a boundary belongs to the band above it.
    // Values outside are held to the nearest end.
    const Row rows[] = {
        { 0.0f, "RING MOD" },   { 2.49f, "RING MOD" },  { 2.5f, "WAVEFOLD" }, { 4.99f, "WAVEFOLD" },
        { 5.0f, "FREQ SHIFT" }, { 7.49f, "FREQ SHIFT" }, { 7.5f, "CHEBYSHEV" }, { 10.0f, "CHEBYSHEV" },
        { -1.0f, "RING MOD" },  { 40.0f, "CHEBYSHEV" }, { notANumber, "RING MOD" },
    };
    // STREQ compares the characters; plain equality on two const char* would compare addresses.
    for (const auto& r : rows)
        EXPECT_STREQ (Meters::warpsAlgorithmName (Meters::warpsAlgorithm (r.knob2)), r.name) << r.knob2;
}

TEST (FaceplateMeters, ChordReadoutNamesChordInversionAndEngine)
{
    struct Row
    {
        float knob1, knob2, knob4;
        std::string text;
        const char* engine;
        std::array<int, 4> offsets;
    };
    // Knob 1 picks one of eight chords in steps of 1.25 and knob 2 one of four voicings in steps
    // of 2.5. Knob 4 changes engine at 4.0 and again just above 6.0. Offsets keep their place when
    // a voicing moves them: the first inversion of 0, 4, 7, 10 is 12, 4, 7, 10 and is not sorted.
    const Row rows[] = {
        { 0.0f, 0.0f, 0.0f, "MAJ TRIAD (Root)", "[HARMONIZER]", { 0, 4, 7, 12 } },
        { 1.24f, 0.0f, 3.99f, "MAJ TRIAD (Root)", "[HARMONIZER]", { 0, 4, 7, 12 } },
        { 1.25f, 2.49f, 4.0f, "MIN TRIAD (Root)", "[HYBRID RESONATOR]", { 0, 3, 7, 12 } },
        { 2.5f, 2.5f, 6.0f, "DOM 7th (1st Inv)", "[HYBRID RESONATOR]", { 12, 4, 7, 10 } },
        { 5.0f, 5.0f, 6.01f, "MAJ 9th (2nd Inv)", "[MODAL RESONATOR]", { 12, 16, 11, 14 } },
        { 6.5f, 7.49f, 10.0f, "MIN 11th (2nd Inv)", "[MODAL RESONATOR]", { 12, 15, 10, 17 } },
        { 7.5f, 0.0f, 10.0f, "QUARTAL (Root)", "[MODAL RESONATOR]", { 0, 5, 10, 15 } },
        { 8.75f, 7.5f, 5.0f, "AMBIENT 5th (Drop-2)", "[HYBRID RESONATOR]", { 0, 7, 2, 21 } },
        { 10.0f, 10.0f, 0.0f, "AMBIENT 5th (Drop-2)", "[HARMONIZER]", { 0, 7, 2, 21 } },
        { -4.0f, -1.0f, -1.0f, "MAJ TRIAD (Root)", "[HARMONIZER]", { 0, 4, 7, 12 } },
        { notANumber, notANumber, 2.0f, "MAJ TRIAD (Root)", "[HARMONIZER]", { 0, 4, 7, 12 } },
    };
    for (const auto& r : rows)
    {
        const auto c = Meters::chordReadout (r.knob1, r.knob2, r.knob4);
        // The two parts are joined without a separator, so the blank before the bracket has to
        // come from one of them.
        EXPECT_EQ (std::string (c.name) + c.inversion, r.text) << r.knob1 << " " << r.knob2;
        EXPECT_STREQ (c.engine, r.engine) << r.knob4;
        EXPECT_EQ (c.offsets, r.offsets) << r.text;
    }
}

TEST (FaceplateMeters, ChordGraphStaysInsideItsWindow)
{
    const float top = 100.0f;
    // Higher notes have smaller y. Note 7 lies 12 px below top, so at 0.7 px a semitone note 21
    // would come to 2.2 and is held at 3.5.
    EXPECT_FLOAT_EQ (Meters::chordGraphY (top, 7), top + 12.0f);
    EXPECT_FLOAT_EQ (Meters::chordGraphY (top, 21), top + 3.5f) << "a high note is held at the window's upper bound";
    EXPECT_FLOAT_EQ (Meters::chordGraphY (top, -40), top + 20.5f);
    // Drop-2 lowers the third note by an octave: 0.7 px a semitone.
    const auto root = Meters::chordReadout (0.0f, 0.0f, 0.0f), drop = Meters::chordReadout (0.0f, 7.5f, 0.0f);
    // The third note goes from 7 to -5, and 12 * 0.7 = 8.4. Note -5 lands at 20.4, just inside the
    // lower bound of 20.5, so clamping does not shorten the distance.
    EXPECT_NEAR (Meters::chordGraphY (top, drop.offsets[2]) - Meters::chordGraphY (top, root.offsets[2]), 8.4f, 1.0e-4f);
}
