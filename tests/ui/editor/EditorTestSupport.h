#pragma once

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "engine/TyvAudioProcessor.h"
#include "ui/UiTestSupport.h"
#include "ui/editor/TyvAudioProcessorEditor.h"

#include <memory>
#include <stdexcept>

namespace tyvtest
{
// Appends `count` user presets named prefix + number; returns the index of the first.
inline int addUserPresets (TyvAudioProcessor& processor, int count, const std::string& prefix = "User ")
{
    const int first = processor.presetLibrary.size();
    std::vector<Preset> presets ((size_t) count);
    for (int i = 0; i < count; ++i)
        presets[(size_t) i].name = prefix + std::to_string (i + 1);
    processor.presetLibrary.addUserPresets (presets);
    return first;
}

// A processor with an editor made the way a host makes one. The editor
// installs the look-and-feel itself, so no scope of the tests' own is used.
class EditorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        processor = std::make_unique<TyvAudioProcessor>();
        // Enough programs to step through in either direction.
        if (processor->presetLibrary.size() < 30)
            addUserPresets (*processor, 30 - processor->presetLibrary.size());
    }

    void TearDown() override
    {
        editor.reset();
        processor.reset();
    }

    TyvAudioProcessorEditor& open()
    {
        editor.reset (dynamic_cast<TyvAudioProcessorEditor*> (processor->createEditor()));
        return *editor;
    }

    void close() { editor.reset(); }

    // A parameter of the processor by ID; a missing one ends the test.
    juce::RangedAudioParameter& parameter (const juce::String& id)
    {
        auto* p = processor->parameters.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error (("no parameter " + id).toStdString());
        return *p;
    }

    float valueOf (const juce::String& id) { return parameter (id).convertFrom0to1 (parameter (id).getValue()); }

    void set (const juce::String& id, float value) { parameter (id).setValueNotifyingHost (parameter (id).convertTo0to1 (value)); }

    // The whole window as it would appear, at one device pixel per pixel.
    juce::Image snapshot()
    {
        return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    std::unique_ptr<TyvAudioProcessor> processor;
    std::unique_ptr<TyvAudioProcessorEditor> editor;
};

// A stand-in for a bound control: a component carrying a "paramID".
template <typename Control>
std::unique_ptr<Control> boundControl (TyvAudioProcessorEditor& editor, const juce::String& paramId)
{
    auto control = std::make_unique<Control>();
    control->getProperties().set ("paramID", paramId);
    editor.content.addAndMakeVisible (*control);
    editor.content.resized();
    return control;
}
} // namespace tyvtest
