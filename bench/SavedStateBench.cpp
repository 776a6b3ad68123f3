#include "Bench.h"

#include "engine/TyvAudioProcessor.h"

#include <JuceHeader.h>

#include <chrono>

// How long a host waits on the plug-in's state: a save, the restore of that
// save, and the refusal of a damaged project's state of 30 MB.
TYV_BENCH ("saved state: save, restore, refuse 30 MB")
{
    const std::string name = "saved state: save, restore, refuse 30 MB";
    TyvAudioProcessor processor;

    auto start = std::chrono::steady_clock::now();
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    tyvbench::report (name, "save", tyvbench::secondsSince (start), "s");
    tyvbench::report (name, "state size", (double) saved.getSize() / 1024.0, "KB");

    start = std::chrono::steady_clock::now();
    processor.setStateInformation (saved.getData(), (int) saved.getSize());
    tyvbench::report (name, "restore", tyvbench::secondsSince (start), "s");

    // The saved document with entries repeated until it is 30 MB, as a
    // damaged project can hand it over.
    auto document = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    if (document == nullptr)
        return;
    const auto text = document->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    document.reset();
    const int closing = text.lastIndexOf ("</Parameters>");
    juce::MemoryOutputStream body;
    body << text.substring (0, closing);
    while (body.getDataSize() < (size_t) 30 * 1024 * 1024)
        body << "<PARAM id=\"DAMAGED_ENTRY\" value=\"0.5\"/>";
    body << text.substring (closing);

    // JUCE's binary XML, as copyXmlToBinary writes it: magic, length, text, 0.
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) body.getDataSize());
    out.write (body.getData(), body.getDataSize());
    out.writeByte (0);
    const auto damaged = out.getMemoryBlock();
    tyvbench::report (name, "damaged state size", (double) damaged.getSize() / (1024.0 * 1024.0), "MB");

    start = std::chrono::steady_clock::now();
    processor.setStateInformation (damaged.getData(), (int) damaged.getSize());
    tyvbench::report (name, "refuse the damaged state", tyvbench::secondsSince (start), "s");
}
