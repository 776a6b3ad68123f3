#include "ui/performance/OscilloscopeComponent.h"

#include "engine/TyvAudioProcessor.h"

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
    repaint();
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
