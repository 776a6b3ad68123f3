#pragma once

#include <JuceHeader.h>

#include "support/MessageQueue.h"

// A window without a window system: what it holds is on screen as far as its
// components can tell (they are showing, their timers animate them), and
// every area they ask to repaint is collected, in the window's coordinates,
// where a test can read it.
namespace tyvtest
{
class HeadlessPeer : public juce::ComponentPeer
{
public:
    HeadlessPeer (juce::Component& c, int windowStyle) : juce::ComponentPeer (c, windowStyle) {}

    using juce::ComponentPeer::globalToLocal;
    using juce::ComponentPeer::localToGlobal;

    void* getNativeHandle() const override { return nullptr; }
    void setVisible (bool) override {}
    void setTitle (const juce::String&) override {}
    void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
    juce::Rectangle<int> getBounds() const override { return bounds; }
    juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
    juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
    void setMinimised (bool) override {}
    bool isMinimised() const override { return false; }
    void setFullScreen (bool) override {}
    bool isFullScreen() const override { return false; }
    void setIcon (const juce::Image&) override {}
    bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
    OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
    juce::BorderSize<int> getFrameSize() const override { return {}; }
    bool setAlwaysOnTop (bool) override { return false; }
    void toFront (bool) override {}
    void toBehind (juce::ComponentPeer*) override {}
    bool isFocused() const override { return false; }
    void grabFocus() override {}
    void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
    void repaint (const juce::Rectangle<int>& area) override
    {
        asked.add (area.getIntersection (bounds.withZeroOrigin()));
        ++requests;
    }
    void performAnyPendingRepaintsNow() override {}
    void setAlpha (float) override {}
    juce::StringArray getAvailableRenderingEngines() override { return { "Software Renderer" }; }

    // Paints the areas asked for into `image`, as a window does at a frame,
    // and forgets them; false when none was asked for.
    bool paintInto (juce::Image& image)
    {
        if (asked.isEmpty())
            return false;
        juce::LowLevelGraphicsSoftwareRenderer context (image, {}, asked);
        asked.clear();
        handlePaint (context);
        return true;
    }

    juce::Rectangle<int> bounds;
    juce::RectangleList<int> asked;
    int requests = 0;
};

class HeadlessWindow : public juce::Component
{
public:
    // Holds `content` filling a window of the content's size.
    explicit HeadlessWindow (juce::Component& content)
    {
        setSize (content.getWidth(), content.getHeight());
        addAndMakeVisible (content);
        addToDesktop (0);
        setVisible (true);
    }

    ~HeadlessWindow() override
    {
        removeFromDesktop();
        removeAllChildren(); // the content belongs to the test
    }

    juce::ComponentPeer* createNewPeer (int styleFlags, void*) override { return new HeadlessPeer (*this, styleFlags); }

    HeadlessPeer& peer() { return *static_cast<HeadlessPeer*> (getPeer()); }

    // The areas asked to be repainted since the last call, which forgets them.
    juce::RectangleList<int> takeRepaints()
    {
        auto asked = peer().asked;
        peer().asked.clear();
        peer().requests = 0;
        return asked;
    }

    // Runs the message loop (timers, posted messages) for `ms` milliseconds.
    static void run (int ms) { runMessageLoop (ms); }
};
} // namespace tyvtest
