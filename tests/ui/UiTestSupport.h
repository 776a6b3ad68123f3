#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "support/MessageQueue.h"
#include "ui/widgets/TridentLookAndFeel.h"

#include <cstdlib>
#include <memory>
#include <string>

// Headless drawing tests: components paint into images, the images are kept
// as test artefacts to be looked at, and checks compare colours at points
// with a tolerance (never whole images).
namespace tyvtest
{
// The editor's look-and-feel installed as JUCE's default for one test, as
// the editor does while it is open.
class LookAndFeelScope
{
public:
    LookAndFeelScope() { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
    ~LookAndFeelScope() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    TyvUI::TridentLookAndFeel lookAndFeel;
};

// A test with JUCE's message manager and the look-and-feel installed.
class UiTest : public testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    LookAndFeelScope scope;
    TyvUI::TridentLookAndFeel& lookAndFeel = scope.lookAndFeel;
};

// The component painted over an opaque background, at `scale` device pixels
// per component pixel.
inline juce::Image render (juce::Component& component, float scale = 1.0f, juce::Colour background = juce::Colour (0xFF000000u))
{
    const int w = juce::jmax (1, juce::roundToInt ((float) component.getWidth() * scale));
    const int h = juce::jmax (1, juce::roundToInt ((float) component.getHeight() * scale));
    juce::Image image (juce::Image::ARGB, w, h, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (background);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, false);
    return image;
}

// Where rendered images are kept: $TYVESSA_TEST_ARTEFACTS, else the build
// folder's test-artefacts.
inline juce::File artefactFolder()
{
    const char* env = std::getenv ("TYVESSA_TEST_ARTEFACTS");
    const juce::File folder (env != nullptr && *env != 0 ? juce::String (env) : juce::String (TYVESSA_TEST_ARTEFACTS_DIR));
    folder.createDirectory();
    return folder;
}

inline void saveArtefact (const juce::Image& image, const juce::String& name)
{
    const auto file = artefactFolder().getChildFile (name + ".png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    if (out.openedOk())
        juce::PNGImageFormat().writeImageToStream (image, out);
}

inline std::string describe (juce::Colour c)
{
    return c.toDisplayString (true).toStdString();
}

// Every channel within `tolerance` (0..255).
inline testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 12)
{
    const auto diff = [] (juce::uint8 a, juce::uint8 b) { return std::abs ((int) a - (int) b); };
    if (diff (actual.getRed(), expected.getRed()) <= tolerance && diff (actual.getGreen(), expected.getGreen()) <= tolerance
        && diff (actual.getBlue(), expected.getBlue()) <= tolerance && diff (actual.getAlpha(), expected.getAlpha()) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << describe (actual) << " is not near " << describe (expected);
}

inline juce::Colour pixel (const juce::Image& image, float x, float y)
{
    return image.getPixelAt (juce::roundToInt (x - 0.5f), juce::roundToInt (y - 0.5f));
}

// Pixels in the area that differ from the background by more than tolerance.
inline int inkIn (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background, int tolerance = 40)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            const int d = std::abs (c.getRed() - background.getRed()) + std::abs (c.getGreen() - background.getGreen())
                        + std::abs (c.getBlue() - background.getBlue());
            count += d > tolerance ? 1 : 0;
        }
    return count;
}

inline float brightness (juce::Colour c) { return c.getPerceivedBrightness(); }

// A mouse event on `component` at a local position, as JUCE would deliver
// it: the press it follows was at `pressedAt`, the `clicks`-th in a row, and
// `dragged` once the mouse has moved since.
inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::Point<float> position, juce::ModifierKeys mods,
                                      int clicks, juce::Point<float> pressedAt, bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods,
                             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now, pressedAt, now, clicks, dragged);
}

// A press (or the release of one) where the mouse has not moved.
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                                 int clicks = 1)
{
    return mouseEventOn (component, position, mods, clicks, position, false);
}

inline juce::MouseEvent rightClickAt (juce::Component& component, juce::Point<float> position)
{
    return mouseAt (component, position, juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier));
}

inline juce::MouseWheelDetails wheel (float deltaX, float deltaY)
{
    juce::MouseWheelDetails details {};
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    return details;
}
} // namespace tyvtest
