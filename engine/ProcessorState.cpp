#include "engine/TyvAudioProcessor.h"

void TyvAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    std::unique_ptr<juce::XmlElement> xml (state.createXml());
    if (xml == nullptr)
        return;

    xml->setAttribute ("stateVersion", 3);
    xml->setAttribute ("uiWidth", uiWidth);
    xml->setAttribute ("uiHeight", uiHeight);
    xml->setAttribute ("currentPresetIndex", currentProgram);
    copyXmlToBinary (*xml, destData);
}

void TyvAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->hasTagName (parameters.state.getType()))
        return;

    // Write through the parameters so that the host and the engine both see
    // the restored values; unknown or malformed entries are skipped.
    struct RestoringScope
    {
        std::atomic<bool>& flag;
        explicit RestoringScope (std::atomic<bool>& f) : flag (f) { flag = true; }
        ~RestoringScope() { flag = false; }
    } restoring { restoringState };
    for (auto* child : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = child->getStringAttribute ("id");
        auto* parameter = parameters.getParameter (id);
        if (parameter == nullptr || ! child->hasAttribute ("value"))
            continue;

        const auto value = (float) child->getDoubleAttribute ("value");
        if (std::isfinite (value))
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    uiWidth = xml->getIntAttribute ("uiWidth", 1260);
    uiHeight = xml->getIntAttribute ("uiHeight", 690);
}
