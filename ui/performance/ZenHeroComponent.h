#pragma once

#include <JuceHeader.h>

#include "ui/widgets/OverlayPage.h"
#include "ui/performance/FluidField.h"

#include <vector>

class TyvAudioProcessor;

namespace TyvUI
{
// The animated cover page: a coloured fluid that the instrument's output
// stirs (onsets, bass and mids swirl in colour) and the mouse stirs too,
// in one of four palettes chosen with the swatches in the bottom-right
// corner. It reads only the output ring, and only while it is showing: when
// hidden its timer is stopped.
class ZenHeroComponent : public OverlayPage, private juce::Timer
{
public:
    static constexpr int numPalettes = 4, fftOrder = 9, fftSize = 1 << fftOrder, numBands = 64;

    explicit ZenHeroComponent (TyvAudioProcessor&);
    ~ZenHeroComponent() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;
    void paint (juce::Graphics&) override;

    // One animation step: the clock, the output's level and spectrum, the
    // reaction to them and one step of the fluid. The timer calls it only
    // while the page is showing.
    void advance();
    bool isAnimating() const noexcept { return isTimerRunning(); }

    // Entry |i| modulo 5 of the current palette.
    juce::Colour paletteColour (int i) const noexcept;
    // The swatch under a local point, or -1.
    int swatchAt (juce::Point<float> position) const noexcept;

    FluidField field;
    std::vector<float> spectrumBands;
    float level = 0.0f;
    int paletteIndex = 0;
    int hoveredSwatch = -1;
    bool swatchPressed = false;
    int colourStep = 0;
    float dragTravel = 0.0f;
    juce::Point<float> lastMouse;
    float angle = 0.0f;
    float time = 0.0f;
    bool bassSide = false, midSide = false;

private:
    void timerCallback() override;
    void readOutput (float& rms);
    void react (float rms, float oldLevel);
    void seedSwirl (float distance, float speed);
    void paintSwatches (juce::Graphics&, float width, float height);

    TyvAudioProcessor& processor;
    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true };
    std::vector<float> fftBuffer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZenHeroComponent)
};
} // namespace TyvUI
