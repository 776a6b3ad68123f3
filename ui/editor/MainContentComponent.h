#pragma once

#include <JuceHeader.h>

#include "ui/editor/FaceplatePainter.h"

#include <map>

class TyvAudioProcessorEditor;

// The instrument's faceplate: the 1560 x 720 design canvas that the editor
// scales to its window. It paints the panel, parents and lays out every
// control, page and overlay at its design position, and draws the value
// bubble of the knob being turned. The editor owns what it parents.
class MainContentComponent : public juce::Component
{
public:
    static constexpr int designWidth = 1560, designHeight = 720;

    explicit MainContentComponent (TyvAudioProcessorEditor& owner);
    ~MainContentComponent() override;

    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void childrenChanged() override;

    // The child bound to this parameter (its "paramID" property) or, for one
    // bound to none, carrying this component ID; null when there is none.
    // Children are indexed as they are added; a child whose "paramID" is set
    // after it was added is found once the index is refreshed.
    juce::Component* findControl (const juce::String& key);
    void refreshControlIndex();

    // The pictures the faceplate draws; replacing them redraws it.
    void setArt (TyvUI::Faceplate::Art newArt);
    const TyvUI::Faceplate::Art& getArt() const noexcept { return art; }

    // How often the still part of the faceplate has been drawn: once, and
    // again only when the drawing scale or the pages change.
    int getStaticRenderCount() const noexcept { return staticRenders; }

    TyvAudioProcessorEditor* const owner;
    juce::Component::SafePointer<juce::Component> bubbleTarget;
    int bubbleHoldTicks = 0;

private:
    void renderStaticLayer (float scale, bool panels);
    void paintValueBubble (juce::Graphics&, juce::Slider& slider);

    TyvUI::Faceplate::Art art;
    juce::Image staticLayer;
    float staticScale = 0.0f;
    bool staticPanels = true;
    int staticRenders = 0;

    std::map<juce::String, juce::Component*> controlIndex;
    bool indexStale = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainContentComponent)
};
