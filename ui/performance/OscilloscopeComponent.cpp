#include "ui/performance/OscilloscopeComponent.h"

#include "effects/MasterEqualizerBands.h"
#include "engine/TyvAudioProcessor.h"

#include <algorithm>
#include <cmath>

namespace TyvUI
{
namespace
{
constexpr juce::uint32 traceColours[4][2] = {
    { 0xFF10B981, 0xFFFBBF24 },
    { 0xFFF59E0B, 0xFF38BDF8 },
    { 0xFF00E5FF, 0xFFF59E0B },
    { 0xFFEC4899, 0xFF00E5FF },
};

constexpr float windowSteps[] = { 2.0f, 5.0f, 10.0f, 20.0f, 50.0f };
constexpr float gainSteps[] = { 0.5f, 1.0f, 2.0f, 4.0f };
} // namespace

OscilloscopeComponent::OscilloscopeComponent (TyvAudioProcessor& p) : processor (p)
{
    setOpaque (false);
    setWantsKeyboardFocus (true);
    setMouseCursor (juce::MouseCursor::NormalCursor);
    if (isVisible())
        startTimerHz (40);
}

OscilloscopeComponent::~OscilloscopeComponent()
{
    juce::PopupMenu::dismissAllActiveMenus();
    stopTimer();
}

juce::Colour scopeTraceColour (int index, bool secondary) noexcept
{
    return juce::Colour (traceColours[juce::jlimit (0, 3, index)][secondary ? 1 : 0]);
}

juce::Colour OscilloscopeComponent::traceColour() const noexcept
{
    return scopeTraceColour (colourIndex, false);
}

juce::Colour OscilloscopeComponent::secondaryColour() const noexcept
{
    return scopeTraceColour (colourIndex, true);
}

void OscilloscopeComponent::visibilityChanged()
{
    if (isVisible())
    {
        startTimerHz (40);
        return;
    }
    juce::PopupMenu::dismissAllActiveMenus();
    stopTimer();
}

void OscilloscopeComponent::tick()
{
    if (frozen)
        return;

    // The fence pairs with the audio thread's release before it stores the
    // index: every sample before the index is in the ring when it is read.
    const int writeIndex = processor.scopeWriteIndex.load();
    std::atomic_thread_fence (std::memory_order_acquire);
    const ScopeRing ring { processor.scopeBuffer[0], processor.scopeBuffer[1], TyvAudioProcessor::scopeSize };
    analysis.displayGain = displayGain;
    analysis.analyse (ring, writeIndex, processor.getSampleRate(), windowMs, viewMode == eqView || viewMode == spectrumView);

    // A still or silent output shows the same picture tick after tick: only
    // a change is painted, and only the plot and the readouts below it, no
    // more often than the frame budget allows.
    movedSinceFrame = followShown() || movedSinceFrame;
    if (movedSinceFrame && pacer.request())
    {
        movedSinceFrame = false;
        repaint (movingArea());
    }
}

juce::Rectangle<int> OscilloscopeComponent::movingArea() const
{
    // The plot with its outline, and the readout strip under it.
    return { 11, 39, getWidth() - 22, getHeight() - 42 };
}

bool OscilloscopeComponent::followShown()
{
    bool changed = shown.view != viewMode;
    shown.view = viewMode;

    const auto follow = [&changed] (auto& kept, const auto& now) {
        if (kept == now)
            return;
        kept = now;
        changed = true;
    };

    if (viewMode == waveformView || viewMode == lissajousView)
    {
        follow (shown.left, analysis.scopeLeft);
        follow (shown.right, analysis.scopeRight);
    }

    if (viewMode == spectrumView || viewMode == eqView)
    {
        // Steps far finer than a pixel of the tallest bar.
        std::array<int, ScopeAnalysis::numBands> bars {}, peaks {};
        for (size_t i = 0; i < bars.size(); ++i)
        {
            bars[i] = (int) std::lround (analysis.spectrumBars[i] * 2048.0f);
            peaks[i] = (int) std::lround (analysis.spectrumPeaks[i] * 2048.0f);
        }
        follow (shown.bars, bars);
        follow (shown.peaks, peaks);
    }

    // The readouts as their texts and colours show them.
    const float c = analysis.correlation;
    const bool pitched = analysis.pitchHz > 20.0f && analysis.peakDb > -45.0f;
    const std::array<int, 8> readouts { pitched ? (int) std::lround (analysis.pitchHz * 10.0f) : -1,
                                        (int) std::lround (analysis.peakDb * 10.0f),
                                        analysis.peakDb > -0.2f ? 1 : 0,
                                        (int) std::lround (analysis.rmsDb * 10.0f),
                                        (int) std::lround (c * 100.0f),
                                        c > 0.85f ? 0 : c > 0.3f ? 1 : c > -0.2f ? 2 : 3,
                                        c < 0.0f ? 1 : 0,
                                        viewMode == eqView ? MasterEqBands::countActiveBands (processor.masterEq) : -1 };
    follow (shown.readouts, readouts);

    if (viewMode == eqView)
    {
        // The curve and its nodes follow the bands, which a restored state
        // may change as well as the mouse.
        static_assert (MasterEqualizer::numBands * 7 == std::tuple_size<decltype (shown.bands)>::value, "seven values a band");
        std::array<float, MasterEqualizer::numBands * 7> bands {};
        for (int b = 0; b < MasterEqualizer::numBands; ++b)
        {
            const auto& band = processor.masterEq.bands[b];
            const float values[7] = { band.active ? 1.0f : 0.0f, band.enabled ? 1.0f : 0.0f, (float) band.type, band.freq, band.gain,
                                      band.q, (float) band.colour.getARGB() };
            std::copy (values, values + 7, bands.begin() + b * 7);
        }
        follow (shown.bands, bands);
    }
    return changed;
}

void OscilloscopeComponent::mouseUp (const juce::MouseEvent& e)
{
    endEqDrag();
    handleHeaderClick (e.position);
}

bool OscilloscopeComponent::handleHeaderClick (juce::Point<float> p)
{
    // The view tabs and the colour swatches each choose one of four.
    const auto choose = [this, p] (const juce::Rectangle<float> (&areas)[4], int& chosen) {
        for (int i = 0; i < 4; ++i)
        {
            if (! areas[i].contains (p))
                continue;
            if (chosen != i)
            {
                chosen = i;
                repaint();
            }
            return true;
        }
        return false;
    };
    if (choose (viewTabs, viewMode) || choose (swatches, colourIndex))
        return true;

    const auto step = [this] (float& value, const float* list, int count, float tolerance, int fallback, int direction) {
        value = stepValue (list, count, value, tolerance, fallback, direction);
        repaint();
        return true;
    };
    if (timeMinus.contains (p))
        return step (windowMs, windowSteps, 5, 0.5f, 2, -1);
    if (timePlus.contains (p))
        return step (windowMs, windowSteps, 5, 0.5f, 2, 1);
    if (gainMinus.contains (p))
        return step (displayGain, gainSteps, 4, 0.1f, 1, -1);
    if (gainPlus.contains (p))
        return step (displayGain, gainSteps, 4, 0.1f, 1, 1);

    if (stereoToggle.contains (p))
        stereoMode = ! stereoMode;
    else if (freezeButton.contains (p))
        frozen = ! frozen;
    else
        return false;
    repaint();
    return true;
}
} // namespace TyvUI
