/*
 * Tests the oscilloscope page by writing known signals into the processor's output ring, stepping
 * the analysis with tick(), and looking at the results or at rendered pixels. The page places its
 * buttons, plot and band panel while painting, so a paint must come before any click on them. The
 * EQ tests work on the processor's own equaliser and use the same mapping between frequency, gain
 * and pixels as the page, so gestures can be given in Hz and dB. The final test walks through all
 * four views with one sine and checks chosen pixels in each.
 */
#include <gtest/gtest.h>

#include "effects/MasterEqualizerBands.h"
#include "engine/TyvAudioProcessor.h"
#include "ui/UiTestSupport.h"
#include "ui/performance/OscilloscopeComponent.h"

#include <algorithm>
#include <cmath>

using TyvUI::OscilloscopeComponent;

namespace
{
constexpr double pi = 3.14159265358979323846;

// A scope page of the size the editor gives it, over a processor whose
// output ring holds whatever the test writes.
class ScopeTest : public tyvtest::UiTest
{
protected:
    void SetUp() override
    {
        scope.setSize (1466, 444);
        // Painting sets the rectangles of the header and the plot, which the tests then click and
        // measure.
        paint();
    }

    juce::Image paint() { return tyvtest::render (scope); }

    // Fills the whole ring so that the newest sample lies just before writeIndex, as it does after
    // the engine has written. Both channels get the same signal.
    void writeSine (double hz, float amplitude, int writeIndex = 1000)
    {
        for (int t = 0; t < TyvAudioProcessor::scopeSize; ++t)
        {
            const auto v = (float) (amplitude * std::sin (2.0 * pi * hz * t / 44100.0));
            // The mask wraps negative positions too, which needs a ring size that is a power of
            // two. With writeIndex 1000 the oldest sample goes to 1000 and the newest to 999.
            const int position = (writeIndex - TyvAudioProcessor::scopeSize + t) & (TyvAudioProcessor::scopeSize - 1);
            processor.scopeBuffer[0][position] = v;
            processor.scopeBuffer[1][position] = v;
        }
        processor.scopeWriteIndex.store (writeIndex);
    }

    void click (juce::Rectangle<float> r)
    {
        scope.mouseDown (tyvtest::mouseAt (scope, r.getCentre()));
        scope.mouseUp (tyvtest::mouseAt (scope, r.getCentre()));
    }

    TyvAudioProcessor processor;
    OscilloscopeComponent scope { processor };
};

// The EQ view over an equaliser with no bands, laid out by one paint.
class EqViewTest : public ScopeTest
{
protected:
    void SetUp() override
    {
        // This replaces the base fixture's set-up: the bands are cleared and the EQ view chosen
        // first, so that the one paint already lays out an empty EQ page.
        scope.setSize (1466, 444);
        for (int b = 0; b < MasterEqualizer::numBands; ++b)
            MasterEqBands::removeBand (eq, b);
        scope.viewMode = OscilloscopeComponent::eqView;
        paint();
        // Copied only after the paint, when the plot area is known.
        map = { scope.plotArea };
    }

    juce::MouseEvent at (juce::Point<float> p, int clicks = 1,
                         juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier))
    {
        return tyvtest::mouseAt (scope, p, mods, clicks);
    }

    // A double click as JUCE delivers it: the second press, then the double-click call.
    void doubleClick (juce::Point<float> p)
    {
        // The page ignores a double click that follows another too closely. Clearing the time lets
        // two calls of this helper in a row both count, while the second delivery below is still
        // dropped.
        scope.lastDoubleClickMs = 0;
        scope.mouseDown (at (p, 2));
        scope.mouseDoubleClick (at (p, 2));
        scope.mouseUp (at (p, 2));
    }

    void drag (juce::Point<float> from, juce::Point<float> to)
    {
        scope.mouseDown (at (from));
        scope.mouseDrag (at (to));
        scope.mouseUp (at (to));
    }

    // Worked out afresh from the band's present values, so a test must ask again after a gesture
    // that moves the node.
    juce::Point<float> node (int band) const
    {
        const auto& b = eq.bands[band];
        return map.nodePosition (b.type, b.freq, b.gain);
    }

    // A reference to the processor's equaliser, so changes made by the test and by the page are
    // seen by both.
    MasterEqualizer& eq = processor.masterEq;
    TyvUI::EqPlotMapping map;
};
} // namespace

TEST_F (ScopeTest, HeaderStepsTabsAndToggles)
{
    click (scope.viewTabs[OscilloscopeComponent::spectrumView]);
    EXPECT_EQ (scope.viewMode, OscilloscopeComponent::spectrumView);
    click (scope.swatches[3]);
    EXPECT_EQ (scope.colourIndex, 3);

    // The steps stop at the end of their list instead of wrapping: a further click at 50 ms stays
    // at 50 ms, and gain behaves the same way at 4x.
    for (float expected : { 20.0f, 50.0f, 50.0f })
    {
        click (scope.timePlus);
        EXPECT_EQ (scope.windowMs, expected);
    }
    // Six clicks are more than enough to reach the shortest window, so this checks the lower end
    // as well.
    for (int i = 0; i < 6; ++i)
        click (scope.timeMinus);
    EXPECT_EQ (scope.windowMs, 2.0f);

    for (float expected : { 2.0f, 4.0f, 4.0f })
    {
        click (scope.gainPlus);
        EXPECT_EQ (scope.displayGain, expected);
    }
    scope.displayGain = 3.0f; // not in the list: steps from 1x
    click (scope.gainMinus);
    // 3x is treated as 1x, and one step down from there is 0.5x.
    EXPECT_EQ (scope.displayGain, 0.5f);

    click (scope.stereoToggle);
    EXPECT_FALSE (scope.stereoMode);
}

TEST_F (ScopeTest, FreezeHoldsPictureAndReadoutsButNotTheHeader)
{
    writeSine (440.0, 0.5f);
    // Frozen before the first tick, so the analysis still has its starting values: no trace and a
    // peak at the -96 dB floor.
    click (scope.freezeButton);
    ASSERT_TRUE (scope.frozen);
    scope.tick();
    EXPECT_TRUE (scope.analysis.scopeLeft.empty());
    EXPECT_EQ (scope.analysis.peakDb, -96.0f);

    click (scope.timePlus);
    EXPECT_EQ (scope.windowMs, 20.0f);

    click (scope.freezeButton);
    scope.tick();
    // The window chosen during the freeze takes effect now: 20 ms at 44100 Hz is 882 samples.
    EXPECT_EQ (scope.analysis.scopeLeft.size(), 882u);
    // An amplitude of 0.5 is 20 log10 (0.5) = -6.02 dB.
    EXPECT_NEAR (scope.analysis.peakDb, -6.02f, 0.1f);
    const auto held = scope.analysis.scopeLeft;

    click (scope.freezeButton);
    // A quieter sine at another ring position would change both trace and peak (to -20 dB) if the
    // freeze let anything through.
    writeSine (440.0, 0.1f, 3000);
    scope.tick();
    EXPECT_EQ (scope.analysis.scopeLeft, held);
    EXPECT_NEAR (scope.analysis.peakDb, -6.02f, 0.1f);
}

TEST_F (ScopeTest, OtherViewsIgnoreEqGestures)
{
    // Compared with the count beforehand rather than with 0, because this fixture does not clear
    // the equaliser's bands.
    const int before = MasterEqBands::countActiveBands (processor.masterEq);
    scope.mouseDoubleClick (tyvtest::mouseAt (scope, scope.plotArea.getCentre()));
    scope.mouseWheelMove (tyvtest::mouseAt (scope, scope.plotArea.getCentre()), tyvtest::wheel (0, 1));
    EXPECT_EQ (MasterEqBands::countActiveBands (processor.masterEq), before);
    // False hands the key on to the parent, so the page does not swallow Delete outside the EQ
    // view.
    EXPECT_FALSE (scope.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
}

TEST_F (EqViewTest, DoubleClickAddsABellThatTheSameGestureDrags)
{
    const juce::Point<float> p (map.freqToX (1000.0f), map.dbToY (6.0f));
    scope.lastDoubleClickMs = 0;
    scope.mouseDown (at (p, 2));
    // Without the time check, this second delivery would land on the node just made and act on it
    // as well.
    scope.mouseDoubleClick (at (p, 2)); // the same double click, delivered twice: no second action
    ASSERT_EQ (MasterEqBands::countActiveBands (eq), 1);
    EXPECT_EQ (scope.selectedBand, 0);
    EXPECT_EQ (eq.bands[0].type, MasterEqualizer::bell);
    EXPECT_NEAR (eq.bands[0].freq, 1000.0f, 10.0f);
    EXPECT_NEAR (eq.bands[0].gain, 6.0f, 0.1f);
    EXPECT_EQ (eq.bands[0].q, 1.0f);
    // With a single band, the summed response at its centre equals its own gain.
    EXPECT_NEAR (MasterEqBands::responseDb (eq, 1000.0f), 6.0f, 0.1f);

    // The button is still down from the double click, so the drag has to take hold of the new band
    // without another press.
    scope.mouseDrag (at ({ map.freqToX (200.0f), map.dbToY (-3.0f) }, 2));
    scope.mouseUp (at ({ map.freqToX (200.0f), map.dbToY (-3.0f) }, 2));
    EXPECT_NEAR (eq.bands[0].freq, 200.0f, 2.0f);
    EXPECT_NEAR (eq.bands[0].gain, -3.0f, 0.1f);
}

TEST_F (EqViewTest, TenBandsLeaveNoRoom)
{
    // Fills each band at 30, 1030 and so on up to 9030 Hz with no gain. The double click at 15 kHz
    // and 9 dB is then clear of the nodes and can only mean adding a band.
    for (int b = 0; b < MasterEqualizer::numBands; ++b)
        MasterEqBands::addBand (eq, MasterEqualizer::bell, 30.0f + 1000.0f * (float) b, 0.0f, 1.0f);
    doubleClick ({ map.freqToX (15000.0f), map.dbToY (9.0f) });
    EXPECT_EQ (MasterEqBands::countActiveBands (eq), 10);
    EXPECT_EQ (scope.selectedBand, -1);
}

TEST_F (EqViewTest, DoubleClickOnANodeResetsItsGainThenRemovesIt)
{
    const int b = MasterEqBands::addBand (eq, MasterEqualizer::bell, 500.0f, 3.0f, 1.0f);
    doubleClick (node (b));
    EXPECT_TRUE (eq.bands[b].active);
    EXPECT_EQ (eq.bands[b].gain, 0.0f);
    // The first double click moved the node to the 0 dB line, so its position is asked for again;
    // a node whose gain is already 0 is removed.
    doubleClick (node (b));
    EXPECT_FALSE (eq.bands[b].active);
}

TEST_F (EqViewTest, CutNodesMoveOnlyInFrequency)
{
    const int b = MasterEqBands::addBand (eq, MasterEqualizer::lowCut, 100.0f, 0.0f, 0.7f);
    // The drag goes upwards as well as sideways, to show that the height is ignored for a cut.
    drag (node (b), { map.freqToX (300.0f), map.dbToY (12.0f) });
    EXPECT_NEAR (eq.bands[b].freq, 300.0f, 3.0f);
    EXPECT_EQ (eq.bands[b].gain, 0.0f);
}

TEST_F (EqViewTest, AGainBeyondTheViewShowsAtItsEdge)
{
    const int b = MasterEqBands::addBand (eq, MasterEqualizer::bell, 1000.0f, 0.0f, 1.0f);
    // The target lies 200 px above the plot. The stored gain stops at its limit of 24 dB, but the
    // node is drawn no higher than 18.75 dB, so that it can still be seen and grabbed.
    drag (node (b), { node (b).x, scope.plotArea.getY() - 200.0f });
    EXPECT_EQ (eq.bands[b].gain, 24.0f);
    EXPECT_FLOAT_EQ (node (b).y, map.dbToY (18.75f));
}

TEST_F (EqViewTest, ChoosingACutTypeZeroesTheGain)
{
    const int b = MasterEqBands::addBand (eq, MasterEqualizer::bell, 1000.0f, 6.0f, 2.0f);
    // Menu entries are numbered from 1, one above the type, because JUCE's popup menu returns 0
    // when it is dismissed.
    scope.handleCurveTypeChoice (b, MasterEqualizer::lowCut + 1);
    EXPECT_EQ (eq.bands[b].type, MasterEqualizer::lowCut);
    EXPECT_EQ (eq.bands[b].gain, 0.0f);
    EXPECT_EQ (eq.bands[b].q, 2.0f);

    scope.handleCurveTypeChoice (b, 0); // dismissed
    // The nine types use the numbers 1 to 9, so 10 is out of range and must leave the band as it
    // is.
    scope.handleCurveTypeChoice (b, 10);
    EXPECT_EQ (eq.bands[b].type, MasterEqualizer::lowCut);

    const auto menu = scope.createCurveTypeMenu (b);
    EXPECT_EQ (menu.getNumItems(), 9);
}

TEST_F (EqViewTest, WheelChangesQOfTheNodeUnderTheMouse)
{
    const int b = MasterEqBands::addBand (eq, MasterEqualizer::bell, 1000.0f, 6.0f, 1.0f);
    // The pointer is 10 px beside the node, which still counts as being on it.
    scope.mouseWheelMove (at (node (b) + juce::Point<float> (10.0f, 0.0f)), tyvtest::wheel (0.0f, 0.25f));
    EXPECT_FLOAT_EQ (eq.bands[b].q, 1.4f);
    // The node's position does not depend on Q, so the pointer stays on it for all forty turns;
    // they go far past the lower limit, where Q must stop at 0.1.
    for (int i = 0; i < 40; ++i)
        scope.mouseWheelMove (at (node (b)), tyvtest::wheel (0.0f, -0.5f));
    EXPECT_EQ (eq.bands[b].q, 0.1f);
}

TEST_F (EqViewTest, PanelKnobsButtonsAndKeys)
{
    const int b = MasterEqBands::addBand (eq, MasterEqualizer::bell, 1000.0f, 2.0f, 1.0f);
    scope.mouseDown (at (node (b)));
    scope.mouseUp (at (node (b)));
    ASSERT_EQ (scope.selectedBand, b);
    // The panel is laid out only while a band is selected, so its bounds are valid after this
    // paint and not before.
    paint();
    ASSERT_FALSE (scope.bandPanelBounds.isEmpty());

    const auto gainKnob = scope.gainKnobBounds.getCentre();
    drag (gainKnob, gainKnob - juce::Point<float> (0.0f, 50.0f));
    // Moving up by 50 px adds 10 dB to the starting 2 dB, or 0.2 dB per pixel.
    EXPECT_NEAR (eq.bands[b].gain, 12.0f, 0.01f);
    const auto freqKnob = scope.freqKnobBounds.getCentre();
    drag (freqKnob, freqKnob - juce::Point<float> (0.0f, 100.0f));
    // The frequency knob works by ratio: 100 px is a factor of ten, from 1 kHz to 10 kHz.
    EXPECT_NEAR (eq.bands[b].freq, 10000.0f, 1.0f);

    click (scope.enableButtonBounds);
    EXPECT_FALSE (eq.bands[b].enabled);
    // A disabled band keeps its settings but adds nothing to the response, even at its own centre
    // frequency.
    EXPECT_EQ (MasterEqBands::responseDb (eq, 10000.0f), 0.0f);
    click (scope.enableButtonBounds);
    EXPECT_TRUE (eq.bands[b].enabled);

    EXPECT_FALSE (scope.keyPressed (juce::KeyPress ('a')));
    EXPECT_TRUE (scope.keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)));
    EXPECT_FALSE (eq.bands[b].active);
    EXPECT_EQ (scope.selectedBand, -1);

    const int again = MasterEqBands::addBand (eq, MasterEqualizer::bell, 1000.0f, 2.0f, 1.0f);
    // Selected directly instead of by a click; the paint below then lays out the panel and its
    // delete button again.
    scope.selectedBand = again;
    paint();
    click (scope.deleteButtonBounds);
    EXPECT_FALSE (eq.bands[again].active);
}

TEST_F (EqViewTest, TheOldLowCutFirstBandBecomesABellWhenShown)
{
    const int b = MasterEqBands::addBand (eq, MasterEqualizer::lowCut, 30.0f, 0.0f, 0.7f);
    ASSERT_EQ (b, 0);
    // Band 0 is given the values that the page recognises: a low cut at 30 Hz with Q 0.7, switched
    // off.
    MasterEqBands::setBand (eq, 0, MasterEqualizer::lowCut, 30.0f, 0.0f, 0.7f, false);
    // Painting the page is what changes the band. It becomes a 50 Hz bell with Q 1 and stays
    // switched off, so the sound does not change.
    paint();
    EXPECT_EQ (eq.bands[0].type, MasterEqualizer::bell);
    EXPECT_EQ (eq.bands[0].freq, 50.0f);
    EXPECT_EQ (eq.bands[0].q, 1.0f);
    EXPECT_FALSE (eq.bands[0].enabled);
}

// The axis labels at the plot's two ends ("20" and "20k") are drawn whole:
// no label ink on the plot's outermost columns, where its edge would cut
// them, and each label drawn just inside. The selected band's frequency,
// written on the same row, keeps inside the plot in the same way.
TEST_F (EqViewTest, TheEndLabelsOfTheFrequencyAxisAreNotCut)
{
    const auto p = scope.plotArea;
    // The rows that hold the axis text, just above the plot's bottom edge.
    const int top = juce::roundToInt (p.getBottom() - 15.0f), bottom = juce::roundToInt (p.getBottom() - 4.0f);
    // Returns the brightest pixel in the text rows between two x positions, so even a thin stroke
    // of a letter is found.
    const auto brightest = [&] (const juce::Image& image, float from, float to) {
        float most = 0.0f;
        for (int y = top; y < bottom; ++y)
            for (int x = juce::roundToInt (from); x < juce::roundToInt (to); ++x)
                most = std::max (most, image.getPixelAt (x, y).getPerceivedBrightness());
        return most;
    };

    for (const bool withBand : { false, true })
    {
        SCOPED_TRACE (withBand ? "a band at 20 Hz selected" : "no band");
        if (withBand)
        {
            // 20 Hz is the left end of the axis, so a frequency text centred on this band would
            // run over the edge.
            scope.selectedBand = MasterEqBands::addBand (eq, MasterEqualizer::bell, 20.0f, 3.0f, 1.0f);
            ASSERT_EQ (scope.selectedBand, 0);
        }
        const auto image = paint();
        tyvtest::saveArtefact (image, withBand ? "eq-axis-ends-selected" : "eq-axis-ends");

        // The plot's frame runs along its edges, dimmer than any text.
        const float bare = brightest (image, p.getX() + 40.0f, p.getX() + 44.0f);
        EXPECT_LT (brightest (image, p.getX(), p.getX() + 2.0f), bare + 0.1f) << "left edge";
        EXPECT_LT (brightest (image, p.getRight() - 2.0f, p.getRight()), bare + 0.1f) << "right edge";
        EXPECT_GT (brightest (image, p.getX() + 2.0f, p.getX() + 30.0f), bare + 0.15f) << "the 20 Hz label";
        EXPECT_GT (brightest (image, p.getRight() - 30.0f, p.getRight() - 2.0f), bare + 0.15f) << "the 20 kHz label";
    }
}

TEST (EqCurveMath, MappingsRoundTripAndShapes)
{
    const TyvUI::EqPlotMapping map { { 12.0f, 40.0f, 1442.0f, 372.0f } };
    // The allowed error grows with the frequency because the axis is logarithmic: a fixed error in
    // pixels is a fixed ratio in Hz.
    for (float f : { 20.0f, 100.0f, 1000.0f, 20000.0f })
        EXPECT_NEAR (map.xToFreq (map.freqToX (f)), f, f * 1.0e-4f);
    for (float db : { -15.0f, 0.0f, 12.0f })
        EXPECT_NEAR (map.yToGain (map.dbToY (db)), db, 1.0e-3f);
    // The axis runs from 20 Hz on the left edge to 20 kHz on the right edge of the plot, with no
    // margin.
    EXPECT_FLOAT_EQ (map.freqToX (20.0f), 12.0f);
    EXPECT_FLOAT_EQ (map.freqToX (20000.0f), 12.0f + 1442.0f);
    // Each of the nine filter types has a shape; the first number past them gives an empty path
    // instead of failing.
    for (int type = 0; type < 9; ++type)
        EXPECT_FALSE (TyvUI::getFilterShapePath (type, 0, 0, 40, 22).isEmpty()) << type;
    EXPECT_TRUE (TyvUI::getFilterShapePath (9, 0, 0, 40, 22).isEmpty());
    EXPECT_EQ (TyvUI::freqKnobText (1500.0f), "1.50k");
    EXPECT_EQ (TyvUI::freqAxisText (250.0f), "250 Hz");
    // Zero carries a plus sign too, and -3.26 is rounded to one decimal, not cut off.
    EXPECT_EQ (TyvUI::gainKnobText (0.0f), "+0.0 dB");
    EXPECT_EQ (TyvUI::gainKnobText (-3.26f), "-3.3 dB");
}

TEST_F (ScopeTest, SnapshotsOfEachViewWithASine)
{
    writeSine (440.0, 0.5f);
    const auto p = scope.plotArea;
    const auto bright = [] (juce::Colour c) { return c.getPerceivedBrightness() > 0.6f; };

    // Waveform: the trace's white core at the first peak, darkness above it.
    scope.tick();
    auto image = paint();
    tyvtest::saveArtefact (image, "oscilloscope-waveform");
    {
        const auto& left = scope.analysis.scopeLeft;
        const int n = (int) left.size();
        int top = 0;
        // Searches the first half only. The strict comparison keeps the earliest of equal peaks.
        for (int i = 0; i < n / 2; ++i)
            if (left[(size_t) i] > left[(size_t) top])
                top = i;
        const float x = p.getX() + p.getWidth() * (float) top / (float) (n - 1);
        // Full scale is drawn 0.45 of the plot's height from the middle, so a peak of 0.5 stands
        // 0.225 of the height above it.
        const float y = p.getCentreY() - left[(size_t) top] * 0.45f * p.getHeight();
        EXPECT_NEAR (left[(size_t) top], 0.5f, 0.01f);
        EXPECT_TRUE (bright (tyvtest::pixel (image, x, y))) << tyvtest::describe (tyvtest::pixel (image, x, y));
        EXPECT_LT (tyvtest::pixel (image, x, p.getY() + 20.0f).getPerceivedBrightness(), 0.25f);
    }

    // Lissajous: the white centre dot inside an open figure.
    scope.viewMode = OscilloscopeComponent::lissajousView;
    scope.tick();
    image = paint();
    tyvtest::saveArtefact (image, "oscilloscope-lissajous");
    EXPECT_TRUE (bright (tyvtest::pixel (image, p.getCentreX(), p.getCentreY())));
    EXPECT_GT (tyvtest::inkIn (image, p.toNearestInt().withSizeKeepingCentre (120, 120), juce::Colour (0xFF08090D), 60), 100);

    // Spectrum: the 440 Hz bar stands in the trace colour, the top bands stay dark.
    scope.viewMode = OscilloscopeComponent::spectrumView;
    for (int i = 0; i < 10; ++i)
        scope.tick();
    image = paint();
    tyvtest::saveArtefact (image, "oscilloscope-spectrum");
    {
        const auto& bars = scope.analysis.spectrumBars;
        const int loudest = (int) (std::max_element (bars.begin(), bars.end()) - bars.begin());
        // Mirrors the page's layout: 64 bars with 10 px margins and 2 px gaps. In a plot 1442 px
        // wide, each bar would be about 20.2 px wide.
        const float bw = (p.getWidth() - 20.0f) / 64.0f - 2.0f;
        const float x = p.getX() + 10.0f + (float) loudest * (bw + 2.0f) + bw / 2.0f;
        const float full = p.getHeight() - 40.0f, base = p.getBottom() - 12.0f;
        // Read at three quarters of the bar's own height, so the point is inside the bar whatever
        // level it reaches.
        const auto inBar = tyvtest::pixel (image, x, base - bars[(size_t) loudest] * full * 0.75f);
        EXPECT_GT (bars[(size_t) loudest], 0.5f);
        EXPECT_GT (inBar.getGreen(), 90) << tyvtest::describe (inBar);
        EXPECT_GT (inBar.getGreen(), inBar.getRed() + 40) << tyvtest::describe (inBar);
        // Bar 62 is the last but one, far above 440 Hz; half the full height there must be empty.
        const float topBandX = p.getX() + 10.0f + 62.0f * (bw + 2.0f) + bw / 2.0f;
        EXPECT_LT (tyvtest::pixel (image, topBandX, base - full * 0.5f).getPerceivedBrightness(), 0.2f);
    }

    // EQ: the flat summed curve in gold on the 0 dB line.
    scope.viewMode = OscilloscopeComponent::eqView;
    scope.tick();
    image = paint();
    tyvtest::saveArtefact (image, "oscilloscope-eq");
    {
        const TyvUI::EqPlotMapping map { scope.plotArea };
        const float x = map.freqToX (300.0f);
        // Asking the equaliser for the response puts the pixel on the curve even if the processor
        // starts with bands of its own.
        const float y = map.dbToY (MasterEqBands::responseDb (processor.masterEq, map.xToFreq (x)));
        const auto onCurve = tyvtest::pixel (image, x, y);
        EXPECT_GT (onCurve.getRed(), 200) << tyvtest::describe (onCurve);
        EXPECT_GT (onCurve.getGreen(), 170) << tyvtest::describe (onCurve);
        EXPECT_LT (tyvtest::pixel (image, x, map.dbToY (15.0f) + 3.0f).getPerceivedBrightness(), 0.3f);

        // The spectrum behind the curves stands at 440 Hz on the axis, not elsewhere.
        const float backdropY = scope.plotArea.getBottom() - 18.0f - 150.0f;
        const auto atSine = tyvtest::pixel (image, map.freqToX (440.0f), backdropY);
        const auto below = tyvtest::pixel (image, map.freqToX (75.0f), backdropY);
        const auto above = tyvtest::pixel (image, map.freqToX (3500.0f), backdropY);
        // Compared with its neighbours at 75 Hz and 3.5 kHz instead of a fixed colour, since the
        // backdrop is faint and only the difference matters.
        EXPECT_GT (atSine.getRed(), below.getRed() + 10) << tyvtest::describe (atSine) << " " << tyvtest::describe (below);
        EXPECT_GT (atSine.getRed(), above.getRed() + 10) << tyvtest::describe (atSine) << " " << tyvtest::describe (above);
    }
}
