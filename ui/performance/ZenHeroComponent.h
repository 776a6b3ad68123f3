#pragma once

#include <JuceHeader.h>

#include "ui/widgets/OverlayPage.h"
#include "ui/performance/FluidField.h"
#include "ui/widgets/FramePacer.h"

#include <vector>

class TyvAudioProcessor;

namespace TyvUI
{
// The animated cover page: a coloured fluid that the instrument's output
// stirs (onsets, bass and mids swirl in colour) and the mouse stirs too,
// in one of four palettes chosen with the swatches in the bottom-right
// corner. It reads only the output ring, and only while it is showing: when
// hidden its timer is stopped.
//
// A frame is painted only when it would differ from the last one: a field
// at rest (faded to black) under a steady glow shows nothing new. The
// field's picture, its glow and its vignette are composed into one image at
// the page's size in device pixels, copied to the screen as it is, and the
// frames are spaced so that painting never takes more than a fixed share of
// the message thread, whatever the zoom or the machine's load: input always
// finds the thread free.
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
    void resized() override;

    // One animation step: the clock, the output's level and spectrum, the
    // reaction to them and one step of the fluid. The timer calls it only
    // while the page is showing.
    void advance();
    // One timer tick: advance, then repaint when the picture changed and the
    // frame budget allows; true when it asked for a repaint.
    bool tick();
    bool isAnimating() const noexcept { return isTimerRunning(); }

    // The most of the message thread's time that painting frames may take.
    static constexpr double frameBudgetShare = 0.4;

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
    // What a frame shows: the field's picture, the glow's strength in steps
    // too fine to see and its palette.
    struct Look
    {
        juce::uint32 fieldVersion = 0;
        int glowStep = -1;
        int palette = -1;

        bool operator== (const Look& o) const noexcept
        {
            return fieldVersion == o.fieldVersion && glowStep == o.glowStep && palette == o.palette;
        }
        bool operator!= (const Look& o) const noexcept { return ! operator== (o); }
    };

    void timerCallback() override;
    Look currentLook() const noexcept;
    float glowAlpha() const noexcept;
    void composeFrame (juce::Rectangle<int> size);
    void readOutput (float& rms);
    void react (float rms, float oldLevel);
    void seedSwirl (float distance, float speed);
    void paintSwatches (juce::Graphics&, float width, float height);

    TyvAudioProcessor& processor;
    juce::dsp::FFT fft { fftOrder };
    juce::dsp::WindowingFunction<float> window { (size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true };
    std::vector<float> fftBuffer;

    // The frame as drawn: field, glow and vignette at the page's size in
    // device pixels, and what composing it needs per column and row.
    juce::Image frame;
    std::vector<float> vignette; // per frame pixel, the vignette's share
    std::vector<float> glow;     // per frame column, three planes of glow colour times its alpha
    bool frameValid = false;
    Look composedLook, requestedLook;
    FramePacer pacer { frameBudgetShare };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZenHeroComponent)
};
} // namespace TyvUI
