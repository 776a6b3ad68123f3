/*
 * Times software repaints of a canvas full of rotary sliders, at two scales, to show what the
 * look-and-feel's knob image cache saves. One canvas and one image serve four phases: cache off,
 * cache just emptied, cache in use with moving modulation, and every knob turning. Knob state is
 * changed outside the timed part. Slider values, offsets and cache contents carry over from phase
 * to phase, so reordering the phases changes what the figures mean.
 */
#include "Bench.h"

#include "ui/widgets/KnobImageCache.h"
#include "ui/widgets/TridentLookAndFeel.h"

#include <JuceHeader.h>

#include <memory>
#include <vector>

namespace
{
// The design canvas with a hundred 44 px knobs on it, seven of them
// modulated, as the editor's faceplate has.
class KnobCanvas : public juce::Component
{
public:
    KnobCanvas()
    {
        setSize (1560, 720);
        // The fixed seed gives the same knob positions on every run, which keeps timings
        // comparable.
        juce::Random random (7);
        for (int i = 0; i < 100; ++i)
        {
            auto knob = std::make_unique<juce::Slider> (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
            knob->setRange (0.0, 10.0);
            knob->setValue (random.nextDouble() * 10.0, juce::dontSendNotification);
            // Ten columns by ten rows: knob 37 sits in column 7, row 3, at x 1090, y 230.
            knob->setBounds (40 + (i % 10) * 150, 20 + (i / 10) * 70, 44, 44);
            // moveModulation() steps through the knobs with the same stride of 14, so the two must
            // change together.
            if (i % 14 == 0)
                knob->getProperties().set ("modOffset", 0.1f);
            addAndMakeVisible (*knob);
            knobs.push_back (std::move (knob));
        }
    }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF15171Cu)); }

    // What the editor's timer does between frames: the modulated knobs move.
    void moveModulation (int frame)
    {
        // Offsets run from 0.1 to 0.4 and repeat every seven frames, so frame 7 shows the same
        // picture as frame 0.
        for (size_t i = 0; i < knobs.size(); i += 14)
            knobs[i]->getProperties().set ("modOffset", 0.1f + 0.05f * (float) (frame % 7));
    }

    // A user sweeping every knob, which turns every knob's flutes.
    void turnEveryKnob (int frame)
    {
        // Neighbouring knobs differ by 0.37 and wrap below 10: knob 30 at frame 3 gets 33 * 0.37 =
        // 12.21, hence 2.21.
        for (size_t i = 0; i < knobs.size(); ++i)
            knobs[i]->setValue (std::fmod ((double) (i + (size_t) frame) * 0.37, 10.0), juce::dontSendNotification);
    }

    std::vector<std::unique_ptr<juce::Slider>> knobs;
};

// Paints the canvas and its child sliders straight into the image, so no window is needed. The
// scale is a transform on the graphics context; the image must already have the scaled size.
double repaintMs (KnobCanvas& canvas, juce::Image& image, float scale)
{
    const auto start = std::chrono::steady_clock::now();
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    canvas.paintEntireComponent (g, false);
    return tyvbench::secondsSince (start) * 1000.0;
}

void timeKnobCanvas (const std::string& name, float scale)
{
    TyvUI::TridentLookAndFeel lookAndFeel;
    // Set before the canvas exists, since the sliders find their look through the default. The
    // inner block destroys them before the default is put back and lookAndFeel goes away.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    {
        KnobCanvas canvas;
        juce::Image image (juce::Image::ARGB, juce::roundToInt (1560 * scale), juce::roundToInt (720 * scale), true,
                           juce::SoftwareImageType());
        constexpr int frames = 20;

        lookAndFeel.setKnobImageCacheEnabled (false);
        double fresh = 0.0;
        for (int f = 0; f < frames; ++f)
        {
            canvas.moveModulation (f);
            fresh += repaintMs (canvas, image, scale);
        }

        lookAndFeel.setKnobImageCacheEnabled (true);
        // Emptied so that the next repaint has to build its images; the canvas still stands as the
        // last uncached frame left it.
        lookAndFeel.knobImageCache().clear();
        const double cold = repaintMs (canvas, image, scale);
        double warm = 0.0, worst = 0.0;
        for (int f = 0; f < frames; ++f)
        {
            // Frame 0 sets the offset to 0.1 while the cold repaint drew 0.35, so early frames
            // here can still show modulated knobs in states not yet painted since the clear.
            canvas.moveModulation (f);
            const double ms = repaintMs (canvas, image, scale);
            warm += ms;
            worst = std::max (worst, ms);
        }

        double turning = 0.0;
        for (int f = 0; f < frames; ++f)
        {
            canvas.turnEveryKnob (f);
            turning += repaintMs (canvas, image, scale);
        }

        tyvbench::report (name, "drawn afresh, per repaint", fresh / frames, "ms");
        tyvbench::report (name, "cached, first repaint", cold, "ms");
        tyvbench::report (name, "cached, per repaint", warm / frames, "ms");
        tyvbench::report (name, "cached, worst repaint", worst, "ms");
        tyvbench::report (name, "cached, every knob turning", turning / frames, "ms");
        // Read last, so count and memory describe the cache as the turning phase left it.
        tyvbench::report (name, "cache images", (double) lookAndFeel.knobImageCache().imageCount(), "");
        tyvbench::report (name, "cache memory", (double) lookAndFeel.knobImageCache().byteCount() / (1024.0 * 1024.0), "MiB");
    }
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}
} // namespace

// A full repaint of the faceplate's knobs must stay well inside one frame of
// the editor's 30 Hz timer (33 ms).
TYV_BENCH ("ui/knob canvas 100 knobs at 100%")
{
    timeKnobCanvas ("ui/knob canvas 100 knobs at 100%", 1.0f);
}

TYV_BENCH ("ui/knob canvas 100 knobs at 200%")
{
    timeKnobCanvas ("ui/knob canvas 100 knobs at 200%", 2.0f);
}
