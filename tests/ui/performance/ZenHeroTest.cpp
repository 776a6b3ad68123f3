/*
 * Checks a dye-and-velocity fluid grid on its own, then the cover component that stirs and paints
 * it from the processor's output. The field tests push colour in with splat, move it with step,
 * and compare either the raw grids or the pixels that render and renderInto make from them. The
 * cover tests write a tone into the processor's scope buffers, call advance by hand once per tick,
 * and read the cover's state or a rendered image. Nothing here waits for a timer, so a test's own
 * count of step or advance calls sets how much time has passed.
 */
#include <gtest/gtest.h>

#include "engine/TyvAudioProcessor.h"
#include "support/TestNames.h"
#include "ui/UiTestSupport.h"
#include "ui/performance/FluidField.h"
#include "ui/performance/ZenHeroComponent.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <ostream>

using TyvUI::FluidField;
using TyvUI::ZenHeroComponent;

namespace
{
float largest (const FluidField::Grid& grid) { return *std::max_element (grid.begin(), grid.end()); }
// Grids are flat, so a cell is reached through FluidField::index, with the column first and the
// row second.
float at (const FluidField::Grid& grid, int column, int row) { return grid[(size_t) FluidField::index (column, row)]; }

TEST (FluidFieldSplat, DyeSaturatesAtItsLimitAndTheToneCurveKeepsItFinite)
{
    auto field = std::make_unique<FluidField>();
    // Ten white splats on one spot add far more dye than a cell may hold. The exact comparison
    // with maxDye holds only if the sum is clamped, not merely scaled down near the limit.
    for (int i = 0; i < 10; ++i)
        field->splat (0.5f, 0.5f, 0.0f, 0.0f, juce::Colours::white, 0.05f);
    EXPECT_EQ (largest (field->r), FluidField::maxDye);
    EXPECT_EQ (largest (field->b), FluidField::maxDye);

    const auto& image = field->render();
    const auto centre = image.getPixelAt (FluidField::imageWidth / 2, FluidField::imageHeight / 2);
    EXPECT_GT (centre.getBrightness(), 0.8f) << tyvtest::describe (centre);
    // Dye that was not touched must still give an opaque black pixel, not a transparent one.
    EXPECT_EQ (image.getPixelAt (2, 2), juce::Colour (0xFF000000u));
}

TEST (FluidFieldSplat, StaysOffTheBorderCellsAndIgnoresNonFiniteInput)
{
    auto field = std::make_unique<FluidField>();
    // Both splats sit exactly on a corner of the field. Their dye has to land in the nearest inner
    // cell, such as (1, 1), while row 0 and column 0 stay at zero, because the outermost cells
    // belong to setBoundary.
    field->splat (0.0f, 0.0f, -50.0f, -50.0f, juce::Colours::red, 0.05f);
    field->splat (1.0f, 1.0f, 50.0f, 50.0f, juce::Colours::red, 0.05f);
    EXPECT_GT (at (field->r, 1, 1), 0.5f);
    EXPECT_GT (at (field->r, FluidField::columns - 2, FluidField::rows - 2), 0.5f);
    for (int column = 0; column < FluidField::columns; ++column)
    {
        EXPECT_EQ (at (field->r, column, 0), 0.0f);
        EXPECT_EQ (at (field->u, column, FluidField::rows - 1), 0.0f);
    }
    for (int row = 0; row < FluidField::rows; ++row)
    {
        EXPECT_EQ (at (field->r, 0, row), 0.0f);
        EXPECT_EQ (at (field->v, FluidField::columns - 1, row), 0.0f);
    }

    // A copy, not a reference, so the later splats cannot change it. The comparison also catches a
    // stray NaN, since a NaN cell is unequal to any value.
    const auto before = field->r;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    field->splat (nan, 0.5f, 0.0f, 0.0f, juce::Colours::white, 0.05f);
    field->splat (0.5f, 0.5f, inf, 0.0f, juce::Colours::white, 0.05f);
    // This position is finite and so passes a plain NaN or infinity check, yet scaled to a cell
    // number it would not fit in an int. It has to be turned away as well.
    field->splat (1.0e9f, -1.0e9f, 0.0f, 0.0f, juce::Colours::white, 0.05f);
    EXPECT_EQ (field->r, before);
}

struct BoundaryCase
{
    bool negateX, negateY;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BoundaryCase. Without it a failing case is printed as raw bytes.
void PrintTo (const BoundaryCase& c, std::ostream* os) { *os << "x " << c.negateX << " y " << c.negateY; }

class FluidBoundary : public testing::TestWithParam<BoundaryCase>
{
};

TEST_P (FluidBoundary, EdgesMirrorTheirInnerNeighbours)
{
    const auto flags = GetParam();
    FluidField::Grid grid ((size_t) FluidField::cells);
    // Each cell gets its own non-zero value. A copy from the wrong neighbour then shows up, and so
    // does a missing sign change, which a zero would hide because -0 equals 0.
    std::iota (grid.begin(), grid.end(), 1.0f);
    FluidField::setBoundary (grid, flags.negateX, flags.negateY);

    // A negated axis flips the sign across the edges that it crosses: negateX acts on the left and
    // right columns, negateY on the top and bottom rows. With negateX alone, a 5 in column 1
    // becomes -5 in column 0, while the top row copies its neighbour unchanged.
    const float xSign = flags.negateX ? -1.0f : 1.0f, ySign = flags.negateY ? -1.0f : 1.0f;
    const int right = FluidField::columns - 1, bottom = FluidField::rows - 1;
    // The loops leave out the corners, which depend on both signs and are checked on their own
    // below.
    for (int row = 1; row < bottom; ++row)
    {
        EXPECT_EQ (at (grid, 0, row), xSign * at (grid, 1, row));
        EXPECT_EQ (at (grid, right, row), xSign * at (grid, right - 1, row));
    }
    for (int column = 1; column < right; ++column)
    {
        EXPECT_EQ (at (grid, column, 0), ySign * at (grid, column, 1));
        EXPECT_EQ (at (grid, column, bottom), ySign * at (grid, column, bottom - 1));
    }
    // Rows first, then columns: a corner takes the mirror of the diagonal cell.
    EXPECT_EQ (at (grid, 0, 0), xSign * ySign * at (grid, 1, 1));
    EXPECT_EQ (at (grid, right, bottom), xSign * ySign * at (grid, right - 1, bottom - 1));
}

INSTANTIATE_TEST_SUITE_P (Fluid, FluidBoundary,
                          testing::Values (BoundaryCase { false, false }, BoundaryCase { true, false }, BoundaryCase { false, true }),
                          [] (const testing::TestParamInfo<BoundaryCase>& row) {
                              // These become part of the test names, which must be unique within
                              // the suite and hold only letters, digits and underscores. A new
                              // case needs its own branch here if the present ones would give it a
                              // name already taken.
                              return std::string (row.param.negateX ? "NegatesX" : row.param.negateY ? "NegatesY" : "Copies");
                          });

TEST (FluidFieldStep, FlowAgainstAWallIsReflectedNotLetThrough)
{
    auto field = std::make_unique<FluidField>();
    // The splat starts close to the left wall and drives hard into it.
    field->splat (0.03f, 0.5f, -400.0f, 0.0f, juce::Colours::white, 0.03f);
    for (int i = 0; i < 30; ++i)
    {
        field->step (0.016f);
        // Opposite velocities in the wall cell and its neighbour average to zero at the face
        // between them, so nothing flows through. The check runs after each step because the
        // boundary has to hold at the end of every one, not just the last.
        for (int row = 1; row < FluidField::rows - 1; ++row)
            ASSERT_EQ (at (field->u, 0, row), -at (field->u, 1, row));
    }
    // Nothing wrapped round to the far wall.
    float farDye = 0.0f;
    // Column columns - 2 is the outermost one that holds dye of its own; the border beyond it is a
    // mirror.
    for (int row = 0; row < FluidField::rows; ++row)
        farDye = std::max (farDye, at (field->r, FluidField::columns - 2, row));
    EXPECT_EQ (farDye, 0.0f);
    EXPECT_TRUE (std::all_of (field->u.begin(), field->u.end(), [] (float x) { return std::isfinite (x); }));
}

TEST (FluidFieldStep, DyeFadesAndStaysFinite)
{
    auto field = std::make_unique<FluidField>();
    field->splat (0.5f, 0.5f, 30.0f, -20.0f, juce::Colours::orange, 0.05f);
    const float total = std::accumulate (field->r.begin(), field->r.end(), 0.0f);
    for (int i = 0; i < 120; ++i)
        field->step (0.016f);
    const float after = std::accumulate (field->r.begin(), field->r.end(), 0.0f);
    // Dye keeps 0.978 of itself per step, as the rest test below confirms. Over 120 steps that
    // leaves about 0.07 of the total, well under the 0.2 allowed, which gives room for what the
    // flow shifts about.
    EXPECT_LT (after, total * 0.2f);
    EXPECT_GT (after, 0.0f);
}

TEST (FluidUpsampling, EachPhaseWeighsItsFourTapsToOne)
{
    // Output pixel k has its centre at (k + 0.5) / 4 - 0.5 in source samples. For k = 0 that is
    // -0.375: the whole part is -1, the fraction 0.625, and the first of the four taps lies one
    // sample earlier, at -2. For k = 2 it is 0.125, which gives fraction 0.125 and offset -1. Both
    // tables have four entries and must grow with FluidField::upsampling.
    const float expectedS[] = { 0.625f, 0.875f, 0.125f, 0.375f };
    const int expectedOffset[] = { -2, -2, -1, -1 };
    for (int k = 0; k < FluidField::upsampling; ++k)
    {
        const auto phase = FluidField::upsamplingPhase (k);
        EXPECT_EQ (phase.offset, expectedOffset[k]) << k;
        const auto expected = FluidField::bsplineWeights (expectedS[k]);
        float sum = 0.0f;
        for (size_t t = 0; t < 4; ++t)
        {
            EXPECT_NEAR (phase.weights[t], expected[t], 1.0e-6f) << k;
            EXPECT_GE (phase.weights[t], 0.0f);
            sum += phase.weights[t];
        }
        EXPECT_NEAR (sum, 1.0f, 1.0e-6f) << k;

        // The phases lie symmetrically about the source sample.
        const auto mirror = FluidField::upsamplingPhase (FluidField::upsampling - 1 - k);
        // Replacing the fraction s by 1 - s reverses the four weights. Phase 0 at 0.625 therefore
        // pairs with phase 3 at 0.375, tap 0 against tap 3. A lopsided table would shift the
        // picture sideways.
        for (size_t t = 0; t < 4; ++t)
            EXPECT_NEAR (phase.weights[t], mirror.weights[3 - t], 1.0e-6f) << k;
    }
}

TEST (FluidUpsampling, TheCubicBSplineHasItsKnownValues)
{
    // At fraction 0 the sample lies on a knot: the weights are 1/6, 4/6 and 1/6, and the fourth
    // tap drops out. Even on a sample the curve blends in the neighbours, so it smooths and does
    // not pass through the source values.
    const auto atKnot = FluidField::bsplineWeights (0.0f);
    EXPECT_NEAR (atKnot[0], 1.0f / 6.0f, 1.0e-6f);
    EXPECT_NEAR (atKnot[1], 4.0f / 6.0f, 1.0e-6f);
    EXPECT_NEAR (atKnot[2], 1.0f / 6.0f, 1.0e-6f);
    EXPECT_NEAR (atKnot[3], 0.0f, 1.0e-6f);
    const auto half = FluidField::bsplineWeights (0.5f);
    EXPECT_NEAR (half[0], 1.0f / 48.0f, 1.0e-6f);
    EXPECT_NEAR (half[1], 23.0f / 48.0f, 1.0e-6f);
    EXPECT_NEAR (half[2], 23.0f / 48.0f, 1.0e-6f);
    EXPECT_NEAR (half[3], 1.0f / 48.0f, 1.0e-6f);
}

TEST (FluidRender, AnEvenFieldRendersEvenlyToTheEdges)
{
    auto field = std::make_unique<FluidField>();
    std::fill (field->r.begin(), field->r.end(), 0.5f);
    std::fill (field->g.begin(), field->g.end(), 0.5f);
    std::fill (field->b.begin(), field->b.end(), 0.5f);
    const auto& image = field->render();
    // Adding 0.5 before floor rounds to the nearest level. With equal channels the luma is the
    // channel value itself, so toneGain can be asked for 0.5 directly.
    const auto level = (int) std::floor (0.5f * FluidField::toneGain (0.5f) + 0.5f);
    // The corner pixels matter most. Phase 0 reaches two samples back and phase 3 two samples
    // forward, so at the edges some taps fall outside the grid. If those were dropped or read as
    // zero, the rim would come out darker than the middle.
    for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (639, 359), juce::Point<int> (320, 180), juce::Point<int> (3, 358) })
        EXPECT_TRUE (tyvtest::colourNear (image.getPixelAt (p.x, p.y), juce::Colour ((juce::uint8) level, (juce::uint8) level, (juce::uint8) level), 1))
            << p.x << "," << p.y;
}

TEST (FluidRender, TheToneCurveRisesAndStaysBelowFullScale)
{
    EXPECT_EQ (FluidField::toneGain (0.0f), 0.0f);
    // Very faint dye gets a gain of exactly zero, not just a small one, so that a faded field can
    // become truly black.
    EXPECT_EQ (FluidField::toneGain (0.00005f), 0.0f);
    float previousOutput = 0.0f;
    for (float luma = 0.05f; luma <= FluidField::maxDye; luma *= 1.3f)
    {
        const float output = luma * FluidField::toneGain (luma);
        // Output may dip by up to one level between two samples, and may run to 306, a little over
        // full scale, before the pixel is clamped.
        EXPECT_GE (output, previousOutput - 1.0f) << luma;
        EXPECT_LT (output, 255.0f * 1.2f) << luma;
        previousOutput = output;
    }
}

TEST (FluidRest, AFieldFadedBelowWhatShowsRestsAndRendersBlack)
{
    auto field = std::make_unique<FluidField>();
    EXPECT_TRUE (field->isResting()); // nothing in it yet
    field->splat (0.5f, 0.5f, 20.0f, 0.0f, juce::Colours::white, 0.03f);
    EXPECT_FALSE (field->isResting());

    int steps = 0;
    // The cap of 2000 steps ends the loop if the field fails to come to rest; the assertion after
    // it then reports that.
    while (! field->isResting() && steps < 2000)
    {
        field->step (0.016f);
        ++steps;
    }
    ASSERT_TRUE (field->isResting());
    EXPECT_GT (steps, 60); // a visible swirl first fades for a while

    const auto& image = field->render();
    for (auto p : { juce::Point<int> (320, 180), juce::Point<int> (300, 170), juce::Point<int> (0, 0) })
        EXPECT_EQ (image.getPixelAt (p.x, p.y), juce::Colour (0xFF000000u)) << p.x << "," << p.y;

    // At rest a step changes nothing.
    const auto version = field->getVersion();
    // The velocity left at rest is compared exactly: steps taken while resting must not fade it a
    // little each time. The fading they owe is made up when the field wakes, which the next test
    // measures.
    const auto u = field->u;
    for (int i = 0; i < 50; ++i)
        field->step (0.016f);
    EXPECT_EQ (field->getVersion(), version);
    EXPECT_EQ (field->u, u);
}

TEST (FluidRest, ColourArrivingWakesItWithTheMissedFadingApplied)
{
    auto field = std::make_unique<FluidField>();
    field->splat (0.5f, 0.5f, 20.0f, 0.0f, juce::Colours::white, 0.03f);
    while (! field->isResting())
        field->step (0.016f);

    const int cell = FluidField::index (80, 45);
    const float velocity = field->u[(size_t) cell], dye = field->r[(size_t) cell];
    // With a velocity of zero the comparison below would hold whatever fading was applied.
    ASSERT_NE (velocity, 0.0f);
    constexpr int rested = 100;
    for (int i = 0; i < rested; ++i)
        field->step (0.016f);

    // Colour far from the cell: the cell fades as a running field's would.
    field->splat (0.1f, 0.1f, 0.0f, 0.0f, juce::Colours::red, 0.02f);
    EXPECT_FALSE (field->isResting());
    // After 100 missed steps the velocity should be down to 0.995^100, about 0.61 of its value,
    // and the dye to 0.978^100, about 0.11. The velocity tolerance is relative because the value
    // left at rest may be tiny.
    EXPECT_NEAR (field->u[(size_t) cell], velocity * std::pow (0.995f, (float) rested), std::abs (velocity) * 1.0e-4f);
    EXPECT_NEAR (field->r[(size_t) cell], dye * std::pow (0.978f, (float) rested), 1.0e-6f);
}

TEST (FluidRender, RenderingIntoAnImageFourTimesTheGridIsTheFieldsOwnImage)
{
    auto field = std::make_unique<FluidField>();
    field->splat (0.3f, 0.4f, 10.0f, 5.0f, juce::Colours::orange, 0.05f);
    field->splat (0.7f, 0.6f, -10.0f, 5.0f, juce::Colours::cyan, 0.04f);
    for (int i = 0; i < 10; ++i)
        field->step (0.016f);

    juce::Image copy (juce::Image::ARGB, FluidField::imageWidth, FluidField::imageHeight, true, juce::SoftwareImageType());
    field->renderInto (copy, {});
    const auto& own = field->render();
    // A stride of 7 shares no factor with the upsampling of 4, so the sampled pixels run through
    // all four phases in both directions.
    for (int y = 0; y < FluidField::imageHeight; y += 7)
        for (int x = 0; x < FluidField::imageWidth; x += 7)
            ASSERT_EQ (copy.getPixelAt (x, y), own.getPixelAt (x, y)) << x << "," << y;
}

TEST (FluidRender, AnEvenFieldStretchedToAnySizeStaysEven)
{
    auto field = std::make_unique<FluidField>();
    for (auto* dye : { &field->r, &field->g, &field->b })
        std::fill (dye->begin(), dye->end(), 0.5f);
    // Neither side is a whole multiple of the grid, so the fixed four-phase table cannot serve
    // here and the weights must suit any ratio. Each pixel's weights still have to add up to one,
    // or bands would show in an even field.
    juce::Image page (juce::Image::RGB, 1466, 444, true, juce::SoftwareImageType());
    field->renderInto (page, {});
    const auto level = (juce::uint8) std::floor (0.5f * FluidField::toneGain (0.5f) + 0.5f);
    for (auto p : { juce::Point<int> (0, 0), juce::Point<int> (1465, 443), juce::Point<int> (733, 222), juce::Point<int> (5, 440) })
        EXPECT_TRUE (tyvtest::colourNear (page.getPixelAt (p.x, p.y), juce::Colour (level, level, level), 1)) << p.x << "," << p.y;
}

//==============================================================================
// The cover over a processor whose output ring holds what the test writes.
class ZenTest : public tyvtest::UiTest
{
protected:
    // The swatch, mouse and pixel positions in the tests below are written for this size and must
    // change with it.
    void SetUp() override { zen.setSize (1466, 444); }

    void writeSine (double hz, float amplitude)
    {
        // Both channels get the same wave, with its phase starting at index 0 of the ring. Where
        // the ring wraps, the phase jumps unless a whole number of cycles fits.
        for (int t = 0; t < TyvAudioProcessor::scopeSize; ++t)
        {
            const auto v = (float) (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * hz * t / 44100.0));
            processor.scopeBuffer[0][t] = v;
            processor.scopeBuffer[1][t] = v;
        }
        processor.scopeWriteIndex.store (1000);
    }

    // The processor must be declared before the cover, which is built from it. Members are
    // destroyed in reverse order, so the cover also goes first.
    TyvAudioProcessor processor;
    ZenHeroComponent zen { processor };
};

TEST_F (ZenTest, ASteadyToneFiresOnsetsOnItsFirstTwoTicksOnly)
{
    writeSine (220.0, 0.3f);
    std::vector<int> onsetTicks;
    for (int tick = 1; tick <= 20; ++tick)
    {
        const float before = zen.angle;
        zen.advance();
        // The angle serves as the onset detector: a tick that changes it has fired one. A held
        // tone has to stop firing once the level has settled.
        if (zen.angle != before)
            onsetTicks.push_back (tick);
    }
    EXPECT_EQ (onsetTicks, (std::vector<int> { 1, 2 }));
    // The level follows the RMS value, not the peak: a sine of amplitude 0.3 gives 0.3 / sqrt (2),
    // about 0.212. The colour moves on by one step per onset, hence 2.
    EXPECT_NEAR (zen.level, 0.3f / std::sqrt (2.0f), 0.01f);
    EXPECT_EQ (zen.colourStep, 2);
}

TEST_F (ZenTest, SilenceLeavesTheLevelAtZeroAndStirsNothing)
{
    // The cover already holds some dye before any sound arrives. In silence it may only fade, so
    // the sum has to drop.
    const float dyeBefore = std::accumulate (zen.field.r.begin(), zen.field.r.end(), 0.0f);
    for (int tick = 0; tick < 30; ++tick)
        zen.advance();
    EXPECT_EQ (zen.level, 0.0f);
    EXPECT_EQ (zen.angle, 0.0f);
    EXPECT_FALSE (zen.bassSide);
    EXPECT_FALSE (zen.midSide);
    EXPECT_LT (std::accumulate (zen.field.r.begin(), zen.field.r.end(), 0.0f), dyeBefore);
}

TEST_F (ZenTest, ABassToneStirsFromBelowOnEveryTick)
{
    writeSine (60.0, 0.4f);
    // The side flips on each tick that stirs, starting from false. An odd number of ticks is
    // needed, since an even number would bring it back to false and look like no stir at all.
    for (int tick = 0; tick < 3; ++tick)
        zen.advance();
    EXPECT_GT (*std::max_element (zen.spectrumBands.begin(), zen.spectrumBands.begin() + 6), 0.15f);
    EXPECT_TRUE (zen.bassSide); // flipped three times
}

TEST_F (ZenTest, AMidToneStirsOnEveryTick)
{
    writeSine (2000.0, 0.4f);
    for (int tick = 0; tick < 3; ++tick)
        zen.advance();
    // The end iterator is exclusive, so this looks at bands 12 to 27; the bass test looks at bands
    // 0 to 5.
    EXPECT_GT (*std::max_element (zen.spectrumBands.begin() + 12, zen.spectrumBands.begin() + 28), 0.18f);
    EXPECT_TRUE (zen.midSide);
}

TEST_F (ZenTest, AnimatesOnlyWhileVisible)
{
    EXPECT_FALSE (zen.isAnimating());
    zen.setVisible (true);
    EXPECT_TRUE (zen.isAnimating());
    zen.setVisible (false);
    EXPECT_FALSE (zen.isAnimating());
}

TEST_F (ZenTest, SwatchesChooseThePaletteAndTheChosenOneChangesNothing)
{
    const auto swatch = [this] (int i) { return juce::Point<float> (1466.0f - 127.0f + 29.0f * (float) i, 444.0f - 32.0f); };
    ASSERT_EQ (zen.swatchAt (swatch (0)), 0);
    ASSERT_EQ (zen.swatchAt (swatch (3)), 3);
    EXPECT_EQ (zen.swatchAt ({ 700.0f, 200.0f }), -1);

    // A value that a palette change would reset to 0, so an unwanted change can be seen.
    zen.colourStep = 3;
    const auto dye = zen.field.r;
    zen.mouseDown (tyvtest::mouseAt (zen, swatch (0)));
    // The press began on a swatch, so the drag that leaves it must not stir the field, even at a
    // point where a fresh press would.
    zen.mouseDrag (tyvtest::mouseAt (zen, { 700.0f, 200.0f }));
    zen.mouseUp (tyvtest::mouseAt (zen, { 700.0f, 200.0f }));
    EXPECT_EQ (zen.field.r, dye);
    EXPECT_EQ (zen.colourStep, 3);

    zen.mouseDown (tyvtest::mouseAt (zen, swatch (2)));
    zen.mouseUp (tyvtest::mouseAt (zen, swatch (2)));
    EXPECT_EQ (zen.paletteIndex, 2);
    EXPECT_EQ (zen.colourStep, 0);
    // Steps below zero are allowed and must still wrap to a colour of the palette.
    EXPECT_EQ (zen.paletteColour (-6), juce::Colour (0xFFF578D0u));
    EXPECT_NE (zen.field.b, dye);
}

TEST_F (ZenTest, TheMouseStirsInColour)
{
    const auto before = zen.field.u;
    zen.mouseDown (tyvtest::mouseAt (zen, { 300.0f, 100.0f }));
    EXPECT_EQ (zen.colourStep, 1);
    for (int i = 1; i <= 10; ++i)
        zen.mouseDrag (tyvtest::mouseAt (zen, { 300.0f + 10.0f * (float) i, 100.0f }));
    // 100 px of travel: three colour changes.
    EXPECT_EQ (zen.colourStep, 4);
    // The cell under x = 350, halfway along the drag from 300 to 400, found by scaling the mouse
    // position from the component's size to the grid's.
    const int column = (int) (350.0f / 1466.0f * FluidField::columns), row = (int) (100.0f / 444.0f * FluidField::rows);
    EXPECT_GT (at (zen.field.u, column, row), at (before, column, row) + 10.0f);
}

TEST_F (ZenTest, ThePageShowsTheFieldAtItsOwnPixelSizeWithTheVignetteOverIt)
{
    for (auto* dye : { &zen.field.r, &zen.field.g, &zen.field.b })
        std::fill (dye->begin(), dye->end(), 0.5f);
    const auto& own = zen.field.render();
    const auto lit = own.getPixelAt (FluidField::imageWidth / 2, FluidField::imageHeight / 2);

    // At scale 2 the image is 2932 pixels wide, yet the same points of the cover must show the
    // same colours, so the sampling positions are scaled too.
    for (const float scale : { 1.0f, 2.0f })
    {
        const auto image = tyvtest::render (zen, scale);
        ASSERT_EQ (image.getWidth(), juce::roundToInt (1466.0f * scale));
        // Nothing darkens the centre; the vignette takes 0xC0 of 255 at the
        // corners, towards 0xFF040508.
        EXPECT_TRUE (tyvtest::colourNear (tyvtest::pixel (image, 733.0f * scale, 222.0f * scale), lit, 2)) << scale;
        // 192 / 255 is about 0.753, so a corner keeps roughly a quarter of the field's colour. The
        // wider tolerance of 4 allows for sampling at (2, 2), slightly inside the corner.
        const float share = (float) 0xC0 / 255.0f;
        const juce::Colour corner ((juce::uint8) juce::roundToInt (lit.getRed() * (1.0f - share) + 4.0f * share),
                                   (juce::uint8) juce::roundToInt (lit.getGreen() * (1.0f - share) + 5.0f * share),
                                   (juce::uint8) juce::roundToInt (lit.getBlue() * (1.0f - share) + 8.0f * share));
        EXPECT_TRUE (tyvtest::colourNear (image.getPixelAt (2, 2), corner, 4)) << scale << " " << tyvtest::describe (image.getPixelAt (2, 2));
    }
}

TEST_F (ZenTest, ALoudOutputLaysItsGlowAcrossTheMiddle)
{
    for (auto* dye : { &zen.field.r, &zen.field.g, &zen.field.b })
        std::fill (dye->begin(), dye->end(), 0.0f);
    zen.level = 0.5f; // glow at min (0.32 x 0.5, 0.22) x 0.85 of full strength
    // 0.32 x 0.5 is 0.16, below the cap of 0.22, so the strength is 0.16 x 0.85 = 0.136. The field
    // under it is black, so the glow's colour times this share is the whole pixel: about (35, 20,
    // 0).
    const float alpha = 0.16f * 0.85f;
    const auto image = tyvtest::render (zen);
    const auto middle = juce::Colour (0xFFFF8400u).interpolatedWith (juce::Colour (0xFFFFA600u), 0.5f);
    const juce::Colour expected ((juce::uint8) juce::roundToInt (middle.getRed() * alpha),
                                 (juce::uint8) juce::roundToInt (middle.getGreen() * alpha), (juce::uint8) juce::roundToInt (middle.getBlue() * alpha));
    EXPECT_TRUE (tyvtest::colourNear (tyvtest::pixel (image, 733.0f, 222.0f), expected, 3));
    // Beyond the middle third the gradient holds its end colours.
    EXPECT_GT (tyvtest::pixel (image, 300.0f, 222.0f).getRed(), 20);
}

TEST_F (ZenTest, PaintsTheFluidUnderItsVignetteAndSwatches)
{
    writeSine (110.0, 0.3f);
    for (int tick = 0; tick < 20; ++tick)
        zen.advance();
    const auto image = tyvtest::render (zen);
    tyvtest::saveArtefact (image, "zen-cover");
    // The rectangle is centred on the cover, since 433 + 300 = 733 and 122 + 100 = 222, which
    // keeps it clear of the darkened corners and the swatches.
    EXPECT_GT (tyvtest::inkIn (image, { 433, 122, 600, 200 }, juce::Colour (0xFF06070Au), 60), 1000);
    // The selected swatch's white dot.
    const auto dot = tyvtest::pixel (image, 1466.0f - 127.0f + 0.5f, 444.0f - 32.0f + 0.5f);
    EXPECT_GT (dot.getBrightness(), 0.85f) << tyvtest::describe (dot);

    // A cover far smaller than its swatch row must still paint without trouble and stay within 10
    // levels of black.
    ZenHeroComponent tiny (processor);
    tiny.setSize (8, 8);
    EXPECT_EQ (tyvtest::inkIn (tyvtest::render (tiny), { 0, 0, 8, 8 }, juce::Colour (0xFF000000u), 10), 0);
}
} // namespace
