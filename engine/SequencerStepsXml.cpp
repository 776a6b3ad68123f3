/*
 * Copies the step sequencer's live fields to and from a plain snapshot, and turns that snapshot
 * into XML and back. Saving goes through capture and then toXml; restoring overlays the XML on an
 * existing snapshot with fromXml, then calls applyTo. The ranges are enforced in fromXml alone, so
 * applyTo stores whatever the snapshot holds.
 */
#include "engine/SequencerStepsXml.h"

#include "engine/StateConversion.h"

#include <algorithm>

namespace
{
constexpr const char* elementTag = "SequencerSteps";
constexpr const char* stepTag = "Step";
} // namespace

SequencerSteps SequencerSteps::capture (const StepSequencer& sequencer) noexcept
{
    SequencerSteps s;
    for (int i = 0; i < numSteps; ++i)
    {
        s.levels[i] = sequencer.levels[i].load();
        s.shapes[i] = (int) sequencer.shapes[i].load();
        s.gates[i] = sequencer.gates[i].load();
    }
    s.length = (int) sequencer.length.load();
    s.triggerMode = (int) sequencer.triggerMode.load();
    return s;
}

void SequencerSteps::applyTo (StepSequencer& sequencer) const noexcept
{
    for (int i = 0; i < numSteps; ++i)
    {
        sequencer.levels[i] = levels[i];
        sequencer.shapes[i] = (int32_t) shapes[i];
        sequencer.gates[i] = gates[i];
    }
    sequencer.length = (int32_t) length;
    sequencer.triggerMode = (TyvDSP::TriggerMode) triggerMode;
}

std::unique_ptr<juce::XmlElement> SequencerSteps::toXml() const
{
    auto element = std::make_unique<juce::XmlElement> (elementTag);
    element->setAttribute ("length", length);
    element->setAttribute ("trigger", triggerMode);

    // Each child carries its own index, so fromXml does not depend on the order of the children.
    for (int i = 0; i < numSteps; ++i)
    {
        auto* step = element->createNewChildElement (stepTag);
        step->setAttribute ("index", i);
        step->setAttribute ("level", (double) levels[i]);
        step->setAttribute ("shape", shapes[i]);
        step->setAttribute ("gate", gates[i] ? 1 : 0);
    }
    return element;
}

bool SequencerSteps::fromXml (const juce::XmlElement& element)
{
    using namespace SavedState;

    if (! element.hasTagName (elementTag))
        return false;

    if (const auto n = readInt (element, "length"))
        length = std::clamp (*n, minLength, numSteps);
    if (const auto t = readInt (element, "trigger"))
        triggerMode = std::clamp (*t, 0, numTriggerModes - 1);

    for (auto* child : element.getChildWithTagNameIterator (stepTag))
    {
        const auto index = readInt (*child, "index");
        if (! index || *index < 0 || *index >= numSteps)
            continue;

        // Every value the step carries must be readable, or the step is left alone.
        const bool hasLevel = child->hasAttribute ("level");
        const bool hasShape = child->hasAttribute ("shape");
        const bool hasGate = child->hasAttribute ("gate");
        // A missing attribute and an unreadable one both end as an empty optional. The has flags
        // tell them apart: a missing one keeps the old value, an unreadable one rejects the whole
        // step.
        const auto level = hasLevel ? parseNumber (child->getStringAttribute ("level")) : std::nullopt;
        const auto shape = hasShape ? readInt (*child, "shape") : std::nullopt;
        const auto gate = hasGate ? readInt (*child, "gate") : std::nullopt;
        if ((hasLevel && ! level) || (hasShape && ! shape) || (hasGate && ! gate))
            continue;

        // Nothing is stored before this point, so a rejected step is never half applied. A level
        // of 1.7 becomes 1.0, a shape of 9 becomes 4, and any gate number other than 0 opens the
        // step. If two children share an index, the later one wins for the values it carries.
        const auto i = (size_t) *index;
        if (level)
            levels[i] = (float) std::clamp (*level, 0.0, 1.0);
        if (shape)
            shapes[i] = std::clamp (*shape, 0, numShapes - 1);
        if (gate)
            gates[i] = *gate != 0;
    }
    return true;
}
