#pragma once

#include <JuceHeader.h>

namespace TyvUI
{
// The look of one page button of the top bar when it is on.
struct PageButtonStyle
{
    const char* caption;
    float fontHeight;
    juce::uint32 faceTop, faceBottom; // on
    juce::uint32 accent;
    float outlineAlpha, washAlpha, haloAlpha;
    juce::uint32 lamp, onText;
    bool ringsUnlitLamp;
};

// A page button of the top bar: a lamp and a caption on a bezelled face that
// lights in the page's colour while its page is open (toggle state).
class PageButton : public juce::Button
{
public:
    PageButton (const juce::String& buttonName, const PageButtonStyle& style);

    const PageButtonStyle& getStyle() const noexcept { return style; }

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    const PageButtonStyle& style;
};

struct ZenPageButton : PageButton { ZenPageButton(); };
struct SeqPageButton : PageButton { SeqPageButton(); };
struct FxPageButton : PageButton { FxPageButton(); };
struct ScopePageButton : PageButton { ScopePageButton(); };
struct PerformPageButton : PageButton { PerformPageButton(); };

// The global menu's button, "MENU" with a small down-pointing triangle.
class MenuPageButton : public juce::Button
{
public:
    MenuPageButton();
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};

// The bezel and face shared by the top bar's buttons: the face's bounds.
juce::Rectangle<float> drawTopBarBezel (juce::Graphics& g, juce::Rectangle<float> bounds);
} // namespace TyvUI

// The DICE button: a die and its caption.
class MutateButton : public juce::Button
{
public:
    MutateButton();
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
};
