#pragma once

#include <JuceHeader.h>

#include "ui/widgets/OverlayPage.h"
#include "ui/performance/EqCurveMath.h"
#include "ui/performance/ScopeAnalysis.h"
#include "ui/widgets/DeviceImage.h"
#include "ui/widgets/FramePacer.h"

#include <array>

class TyvAudioProcessor;
class MasterEqualizer;

namespace TyvUI
{
// Trace colours 0..3: the trace, or the secondary colour of the right
// channel and the spectrum's peak marks.
juce::Colour scopeTraceColour (int index, bool secondary) noexcept;

// The scope page: the final stereo output as a triggered waveform, a
// Lissajous figure or a 64-band spectrum with pitch, level and correlation
// readouts, and the master equaliser's curve editor as the "EQ" view. It
// reads the engine's output ring and edits the equaliser's bands, nothing
// else. Every rectangle is laid out in paint and kept for the mouse.
class OscilloscopeComponent : public OverlayPage, private juce::Timer
{
public:
    enum View
    {
        waveformView = 0,
        eqView,
        lissajousView,
        spectrumView
    };

    explicit OscilloscopeComponent (TyvAudioProcessor&);
    ~OscilloscopeComponent() override;

    void paint (juce::Graphics&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void visibilityChanged() override;

    // One 40 Hz tick: reads the ring (unless frozen) and repaints the plot
    // and the readouts when what they show has changed.
    void tick();

    // The band-type menu, built apart from showing it; a result 1..9 sets
    // that band's type.
    juce::PopupMenu createCurveTypeMenu (int band);
    void handleCurveTypeChoice (int band, int result);
    void showCurveTypeMenu (int band, juce::Point<float> position);
    void showCurveTypeMenuForBadge (int band, const juce::Rectangle<float>& badge);

    int viewMode = waveformView;
    int colourIndex = 0;
    float windowMs = 10.0f;
    float displayGain = 1.0f;
    bool stereoMode = true;
    bool frozen = false;
    ScopeAnalysis analysis;

    int selectedBand = -1, hoveredBand = -1;
    bool nodeDragging = false;
    int knobDragMode = 0; // 0 none, 1 frequency, 2 gain, 3 Q
    float knobDragStart = 0.0f;
    juce::Point<float> mouseDownPos;
    juce::uint32 lastDoubleClickMs = 0;

    juce::Rectangle<float> plotArea;
    juce::Rectangle<float> viewTabs[4], swatches[4], timeMinus, timePlus, gainMinus, gainPlus, stereoToggle, freezeButton;
    juce::Rectangle<float> bandPanelBounds, enableButtonBounds, typeBadgeBounds, freqKnobBounds, gainKnobBounds, qKnobBounds,
        deleteButtonBounds;

    juce::Colour traceColour() const noexcept;
    juce::Colour secondaryColour() const noexcept;

private:
    // What the plot and the readouts showed when a repaint was last asked
    // for: the traces, the spectrum in steps finer than a pixel, the
    // readouts as displayed and, in the EQ view, the bands.
    struct Shown
    {
        int view = -1;
        std::vector<float> left, right;
        std::array<int, ScopeAnalysis::numBands> bars {}, peaks {};
        std::array<int, 8> readouts {};
        std::array<float, 70> bands {};
    };

    // Takes in what the plot and readouts now show; true when it changed.
    bool followShown();
    juce::Rectangle<int> movingArea() const;

    Shown shown;
    bool movedSinceFrame = false;
    FramePacer pacer { 0.4 };
    // The frame, the plot's ground and grid under the moving part (opaque);
    // the scan lines and vignette over the plot.
    DeviceImage::StillLayer ground { true }, veil;

    void timerCallback() override { tick(); }

    // Painting (OscilloscopePaint.cpp, EqCurveView.cpp).
    void paintHeader (juce::Graphics&, float w);
    void paintGround (juce::Graphics&);
    void paintGrid (juce::Graphics&);
    void paintPlot (juce::Graphics&);
    void paintWaveform (juce::Graphics&);
    void paintLissajous (juce::Graphics&);
    void paintSpectrum (juce::Graphics&);
    void paintReadouts (juce::Graphics&, juce::Rectangle<float> strip);
    void paintEqView (juce::Graphics&);
    void paintEqGrid (juce::Graphics&, const EqPlotMapping&);
    void paintEqBands (juce::Graphics&, const EqPlotMapping&);
    void paintBandPanel (juce::Graphics&, const EqPlotMapping&);

    // EQ gestures (EqCurveView.cpp).
    MasterEqualizer& eq() const noexcept;
    bool bandIsLive (int band) const noexcept;
    juce::Point<float> nodeOf (int band) const noexcept;
    int firstNodeWithin (juce::Point<float> p, float radius) const noexcept;
    int nearestNodeWithin (juce::Point<float> p, float radius) const noexcept;
    void handleEqDoubleClick (juce::Point<float> p);
    void eqMouseDown (const juce::MouseEvent&);
    void eqMouseDrag (const juce::MouseEvent&);
    void endEqDrag() noexcept;
    bool handleHeaderClick (juce::Point<float> p);

    TyvAudioProcessor& processor;
};
} // namespace TyvUI
