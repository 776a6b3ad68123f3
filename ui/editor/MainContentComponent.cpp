/*
 * Paints the faceplate and places the controls on it. The still part is drawn into an image at
 * device resolution and reused until the drawing scale, the panel flag or the art changes; each
 * paint stretches that image over the bounds and adds the pulsing lamp, and the value bubble goes
 * on top after the children. Controls are looked up in a map from ID to child, rebuilt on the
 * first lookup after the children change. resized() uses it to apply the design rows, then has the
 * owner update its LFO and oscillator sections.
 */
#include "ui/editor/MainContentComponent.h"

#include "engine/TyvAudioProcessor.h"
#include "ui/editor/CanvasLayout.h"
#include "ui/editor/TyvAudioProcessorEditor.h"
#include "ui/editor/ValueReadouts.h"

#include <cmath>

MainContentComponent::MainContentComponent (TyvAudioProcessorEditor& editor)
    : owner (&editor), art (TyvUI::Faceplate::Art::standard())
{
    setOpaque (true);
}

MainContentComponent::~MainContentComponent() = default;

//==============================================================================
juce::Component* MainContentComponent::findControl (const juce::String& key)
{
    if (indexStale)
        refreshControlIndex();
    const auto found = controlIndex.find (key);
    return found != controlIndex.end() ? found->second : nullptr;
}

void MainContentComponent::refreshControlIndex()
{
    controlIndex.clear();
    for (auto* child : getChildren())
    {
        const auto paramId = child->getProperties()["paramID"].toString();
        const auto key = paramId.isNotEmpty() ? paramId : child->getComponentID();
        if (key.isNotEmpty())
            controlIndex.emplace (key, child); // the first child of a key wins
    }
    indexStale = false;
}

void MainContentComponent::childrenChanged()
{
    // Only marks the map: adding many children in a row costs one rebuild at the next
    // findControl(), and pointers to removed children are dropped before they can be returned.
    indexStale = true;
}

void MainContentComponent::setArt (TyvUI::Faceplate::Art newArt)
{
    art = std::move (newArt);
    // An invalid image makes the next paint() render again. The owner's wordmark pictures are
    // emptied with it, and renderStaticLayer() asks for them before it draws.
    staticLayer = {};
    owner->wordmarkImages = {};
    repaint();
}

//==============================================================================
void MainContentComponent::renderStaticLayer (float scale, bool panels)
{
    owner->makeWordmarkImages();
    const int w = juce::jmax (1, juce::roundToInt ((float) designWidth * scale));
    const int h = juce::jmax (1, juce::roundToInt ((float) designHeight * scale));
    staticLayer = juce::Image (juce::Image::RGB, w, h, false, juce::SoftwareImageType());
    juce::Graphics g (staticLayer);
    // Uses the rounded size, not scale itself, so that the design fills the image exactly: at 1.01
    // the width 1575.6 becomes 1576 and the factor 1576 / 1560.
    g.addTransform (juce::AffineTransform::scale ((float) w / (float) designWidth, (float) h / (float) designHeight));
    TyvUI::Faceplate::paintStatic (g, (float) designWidth, (float) designHeight, art, owner->wordmarkImages, panels,
                                   owner->lookAndFeel, scale);
    staticScale = scale;
    staticPanels = panels;
    ++staticRenders;
}

void MainContentComponent::paint (juce::Graphics& g)
{
    // Device pixels per design pixel, in steps of 1 %, so that the still
    // faceplate is drawn again only when the window's size really changed.
    const float scale = juce::jlimit (0.25f, 8.0f, std::round (g.getInternalContext().getPhysicalPixelScaleFactor() * 100.0f) / 100.0f);
    const bool panels = owner->faceplatePanelsShown();
    if (! staticLayer.isValid() || ! juce::approximatelyEqual (scale, staticScale) || panels != staticPanels)
        renderStaticLayer (scale, panels);

    // Maps device pixels back to component units: at scale 1.5 the image is 2340 wide, so a 1560
    // wide component draws it at 1560 / 2340.
    g.drawImageTransformed (staticLayer, juce::AffineTransform::scale ((float) getWidth() / (float) staticLayer.getWidth(),
                                                                       (float) getHeight() / (float) staticLayer.getHeight()));

    const float pulse = TyvUI::Faceplate::lampPulse (juce::Time::getMillisecondCounterHiRes() / 1000.0);
    TyvUI::Faceplate::paintPowerLamp (g, (float) getWidth(), pulse, owner->lookAndFeel);
}

//==============================================================================
void MainContentComponent::paintOverChildren (juce::Graphics& g)
{
    // A target that was deleted or is no slider casts to null, and no bubble is drawn.
    if (auto* slider = dynamic_cast<juce::Slider*> (bubbleTarget.getComponent()))
        if (slider->isShowing())
            paintValueBubble (g, *slider);
}

void MainContentComponent::paintValueBubble (juce::Graphics& g, juce::Slider& slider)
{
    const auto text = formatParameterValue (&slider, owner->processor.parameters);
    const auto knob = getLocalArea (&slider, slider.getLocalBounds()).toFloat();
    const auto font = owner->lookAndFeel.getInterFont (11.5f);

    const float width = juce::jmax (font.getStringWidthFloat (text) + 14.0f, 28.0f);
    float x = knob.getRight() + 4.0f;
    // Flips to the knob's left near the edge: with a 54 wide bubble and a knob ending at 1500,
    // 1504 + 54 = 1558 passes the limit of 1550 on a 1560 wide canvas.
    if (x + width > (float) getWidth() - 10.0f)
        x = knob.getX() - width - 4.0f;
    // Centres the 18 high body on the knob, but keeps 8 free above and below it.
    const float y = juce::jlimit (8.0f, (float) getHeight() - 26.0f, knob.getY() + knob.getHeight() / 2.0f - 9.0f);
    const juce::Rectangle<float> body (x, y, width, 18.0f);

    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.fillRoundedRectangle (body.translated (0.0f, 1.5f), 4.0f);
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFA181B22u), 0.0f, y, juce::Colour (0xFA0A0C10u), 0.0f, y + 18.0f, false));
    g.fillRoundedRectangle (body, 4.0f);
    g.setColour (TyvUI::amber.withAlpha (0.85f));
    g.drawRoundedRectangle (body, 4.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.3f));
    g.drawLine (x + 2.0f, y + 1.0f, x + width - 2.0f, y + 1.0f, 0.7f);

    g.setFont (font);
    g.setColour (juce::Colour (0xFFFEF3C7u));
    g.drawText (text, body, juce::Justification::centred, false);
}

//==============================================================================
void MainContentComponent::resized()
{
    for (std::size_t i = 0; i < CanvasLayout::numRows; ++i)
    {
        const auto& row = CanvasLayout::rows[i];
        // A key without a child is skipped. A negative row height stands for a square, so the
        // width serves for both sides.
        if (auto* component = findControl (row.key))
            component->setBounds (row.x, row.y, row.w, row.h < 0 ? row.w : row.h);
    }
    owner->updateLfoSectionVisibility();
    owner->updateOscSectionVisibility();
}
