#pragma once

#include "engine/SequencerStepsXml.h"
#include "support/ProcessorFixture.h"

#include <memory>

namespace tyvtest
{
// Saving and restoring a processor's state as a host does, and reading or
// editing the document in between.
class SavedStateFixture : public ProcessorFixture
{
protected:
    static juce::MemoryBlock save (TyvAudioProcessor& p)
    {
        juce::MemoryBlock blob;
        p.getStateInformation (blob);
        return blob;
    }

    static std::unique_ptr<juce::XmlElement> saveXml (TyvAudioProcessor& p)
    {
        const auto blob = save (p);
        return juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    }

    static void restore (TyvAudioProcessor& p, const juce::MemoryBlock& blob)
    {
        p.setStateInformation (blob.getData(), (int) blob.getSize());
    }

    static juce::MemoryBlock toBlob (const juce::XmlElement& document)
    {
        juce::MemoryBlock blob;
        juce::AudioProcessor::copyXmlToBinary (document, blob);
        return blob;
    }

    static void restoreXml (TyvAudioProcessor& p, const juce::XmlElement& document) { restore (p, toBlob (document)); }

    static void restoreText (TyvAudioProcessor& p, const juce::String& text)
    {
        const auto document = juce::parseXML (text);
        ASSERT_NE (document, nullptr) << text;
        restoreXml (p, *document);
    }

    // A parameter's value in its own units.
    static float valueOf (TyvAudioProcessor& p, const juce::String& id)
    {
        auto* parameter = p.parameters.getParameter (id);
        EXPECT_NE (parameter, nullptr) << id;
        return parameter == nullptr ? -1000.0f : parameter->convertFrom0to1 (parameter->getValue());
    }

    float valueOf (const juce::String& id) { return valueOf (*processor, id); }

    // A document that names one of our parameters, and nothing else.
    static juce::String documentWith (const juce::String& rootAttributes, const juce::String& content)
    {
        return "<Parameters " + rootAttributes + "><PARAM id=\"SYNTH_VOLUME\" value=\"6.5\"/>" + content
               + "</Parameters>";
    }

    // Sets (or adds) the PARAM entry of id in a saved document.
    static void setEntry (juce::XmlElement& document, const juce::String& id, const juce::String& value)
    {
        for (auto* child : document.getChildWithTagNameIterator ("PARAM"))
            if (child->getStringAttribute ("id") == id)
            {
                child->setAttribute ("value", value);
                return;
            }

        auto* entry = document.createNewChildElement ("PARAM");
        entry->setAttribute ("id", id);
        entry->setAttribute ("value", value);
    }

    static int countChildren (const juce::XmlElement& element, const juce::String& tag)
    {
        int n = 0;
        for (auto* child : element.getChildWithTagNameIterator (tag))
        {
            juce::ignoreUnused (child);
            ++n;
        }
        return n;
    }

    // Everything a restore can change, as one text: the saved document plus
    // the members the document does not show directly.
    static juce::String fingerprint (TyvAudioProcessor& p)
    {
        juce::String text = saveXml (p)->toString();
        for (int pad = 0; pad < numPerformPads; ++pad)
        {
            const auto t = p.getPerformPadTargets (pad);
            text << "\npad" << pad << " " << t.xParamId << " / " << t.yParamId;
        }
        text << "\nui " << p.uiWidth << "x" << p.uiHeight << " program " << p.currentProgram << " favourites "
             << (int) p.browsingFavorites << " order";
        for (int v : p.fxRack.order)
            text << " " << v;
        return text;
    }
};
} // namespace tyvtest
