/*
 * Binds MIDI controllers to plugin parameters and turns incoming controller values into normalised
 * parameter changes. A learn request is armed with a parameter ID, and the next learnable
 * controller to arrive completes it on the audio thread, moving the binding into its own slot.
 * Slots, pending ID and retired strings share one mutex. IDs displaced by a learn are parked in
 * the retired list, and the editing calls empty that list before they change anything. Saving and
 * loading go through XML, with the slow work done outside the lock.
 */
#include "engine/MidiLearn.h"

#include "engine/StateConversion.h"

#include <cmath>

namespace
{
// Scales the clamped controller value to 0..1, flips it if inverted, then interpolates between min
// and max. With 0.25..0.75, value 64 gives 0.25 + 0.5 * 64/127, about 0.502; inverted, 127 gives
// 0.25. The final clamp matters because stored ranges are only checked for being finite, not for
// lying within 0..1.
float mapControllerValue (float min, float max, bool invert, int controllerValue) noexcept
{
    const float x = (float) juce::jlimit (0, 127, controllerValue) / 127.0f;
    const float t = invert ? 1.0f - x : x;
    const float value = min + (max - min) * t;
    return std::isfinite (value) ? juce::jlimit (0.0f, 1.0f, value) : 0.0f;
}

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// A controller number as saved: digits, possibly followed by JUCE-style
// trailing junk. Text that does not start with a digit is no number at all
// (JUCE would read it as 0 and bind controller 0).
int parseController (const juce::String& text)
{
    const auto trimmed = text.trim();
    // The -1 is rejected by isLearnable, so the caller needs no separate error path: "12x" yields
    // 12, while "x12" and "-5" yield -1.
    if (trimmed.isEmpty() || ! juce::CharacterFunctions::isDigit (trimmed[0]))
        return -1;
    return trimmed.getIntValue();
}
} // namespace

float MidiLearnMapping::valueFor (int controllerValue) const noexcept
{
    return mapControllerValue (min, max, invert, controllerValue);
}

//==============================================================================
juce::RangedAudioParameter* MidiLearnTable::resolve (const juce::String& paramId) const noexcept
{
    // A null result is a normal state: the slot keeps its ID and range but drives nothing until a
    // later resolve succeeds.
    if (parameters == nullptr || paramId.isEmpty())
        return nullptr;
    return parameters->getParameter (paramId);
}

void MidiLearnTable::bind (Slot& slot, juce::String paramId, float min, float max, bool invert)
{
    slot.mapping.paramId = std::move (paramId);
    slot.mapping.min = finiteOr (min, 0.0f);
    slot.mapping.max = finiteOr (max, 1.0f);
    slot.mapping.invert = invert;
    slot.target = resolve (slot.mapping.paramId);
}

// Swapping avoids a free on the audio thread, since dropping the last reference to a string would
// release its memory. Entries from numRetired upwards are empty, so the swap also leaves text
// empty. The caller must hold the mutex.
void MidiLearnTable::retire (juce::String& text) noexcept
{
    if (text.isEmpty())
        return;

    if (numRetired < (int) retired.size())
        retired[(size_t) numRetired++].swapWith (text);
    else
        text = juce::String(); // cannot happen between two learn requests
}

void MidiLearnTable::unbindKeepingRange (Slot& slot) noexcept
{
    retire (slot.mapping.paramId);
    slot.target = nullptr;
}

void MidiLearnTable::freeRetired()
{
    for (int i = 0; i < numRetired; ++i)
        retired[(size_t) i] = juce::String();
    numRetired = 0;
}

void MidiLearnTable::setParameterTree (juce::AudioProcessorValueTreeState* tree)
{
    const std::lock_guard<std::mutex> lock (mutex);
    parameters = tree;
    // The cached targets belong to the previous tree, so each is looked up again from its stored
    // ID; a null tree clears them while keeping the bindings.
    for (auto& slot : slots)
        slot.target = resolve (slot.mapping.paramId);
}

//==============================================================================
bool MidiLearnTable::handleController (int cc, int value) noexcept
{
    if (! isLearnable (cc))
        return false;

    Resolved binding;
    bool learning = false;

    {
        const std::lock_guard<std::mutex> lock (mutex);

        // The flag is tested again under the lock, so arming or cancelling cannot interleave with
        // the completion of a request.
        if (learnArmed.load (std::memory_order_acquire))
        {
            learning = true;

            // Strings only change hands here (reference counts, swaps into
            // the retired list): nothing is allocated or freed.
            juce::String id;
            // The swap empties pendingParamId without a copy, and the local id keeps a reference
            // while slots are rewritten.
            id.swapWith (pendingParamId);

            // With an empty ID the request still ends and consumes the controller, but no slot
            // changes.
            if (id.isNotEmpty())
            {
                float carriedMin = 0.0f, carriedMax = 1.0f;
                bool carriedInvert = false;

                // The binding moves to the new controller with its range.
                for (auto& slot : slots)
                {
                    // If loaded state bound the ID to several controllers, all are unbound and the
                    // highest one's range is carried. Example: an ID on controller 7 with 0.5..1
                    // learned on controller 20 gives 20 that range, and 7 is left unbound.
                    // Relearning on the same controller passes through here too and ends with its
                    // range unchanged.
                    if (slot.mapping.paramId == id)
                    {
                        carriedMin = slot.mapping.min;
                        carriedMax = slot.mapping.max;
                        carriedInvert = slot.mapping.invert;
                        unbindKeepingRange (slot);
                    }
                }

                auto& dest = slots[(size_t) cc];
                // Whatever parameter this controller drove before loses it. The old ID must be
                // retired before the assignment, which could otherwise free it here.
                retire (dest.mapping.paramId);
                dest.mapping.paramId = id;
                dest.mapping.min = carriedMin;
                dest.mapping.max = carriedMax;
                dest.mapping.invert = carriedInvert;
                dest.target = resolve (id);

                // The message that completes the learn also sets the parameter, so the control
                // takes effect at once.
                binding = { dest.target, carriedMin, carriedMax, carriedInvert };
            }

            // Cleared under the lock, so that a request the editor arms
            // right after this one is not lost.
            learnArmed.store (false, std::memory_order_release);
            retire (lastLearnedParamId);
            lastLearnedParamId = id;
            lastLearnedCc.store (cc, std::memory_order_release);
        }
        else
        {
            const auto& slot = slots[(size_t) cc];
            binding = { slot.target, slot.mapping.min, slot.mapping.max, slot.mapping.invert };
        }
    }

    // A learn consumes the message even if its ID names no parameter. Otherwise an unbound or
    // unresolved controller returns false and keeps its built-in meaning.
    if (binding.target == nullptr)
        return learning;

    // Called after the lock is released, because notifying runs listeners synchronously; one that
    // called back into this table would deadlock on the non-recursive mutex.
    binding.target->setValueNotifyingHost (mapControllerValue (binding.min, binding.max, binding.invert, value));
    return true;
}

//==============================================================================
void MidiLearnTable::learn (const juce::String& paramId)
{
    const std::lock_guard<std::mutex> lock (mutex);
    // Emptying the list before arming gives the coming learn the full capacity for the IDs it
    // displaces. A request still pending is simply replaced.
    freeRetired();
    pendingParamId = paramId;
    learnArmed.store (true, std::memory_order_release);
}

void MidiLearnTable::cancelLearn()
{
    const std::lock_guard<std::mutex> lock (mutex);
    freeRetired();
    pendingParamId = juce::String();
    learnArmed.store (false, std::memory_order_release);
}

void MidiLearnTable::removeBindings (const juce::String& paramId)
{
    // Unbound slots hold an empty ID, so an empty argument would match them all and reset the
    // ranges they retain.
    if (paramId.isEmpty())
        return;

    const std::lock_guard<std::mutex> lock (mutex);
    freeRetired();
    for (auto& slot : slots)
        if (slot.mapping.paramId == paramId)
            slot = Slot();
}

void MidiLearnTable::setMidiRangeForParameter (const juce::String& paramId, float min, float max, bool invert)
{
    if (paramId.isEmpty())
        return;

    const std::lock_guard<std::mutex> lock (mutex);
    freeRetired();
    for (auto& slot : slots)
    {
        if (slot.mapping.paramId == paramId)
        {
            // Only the range changes; ID and target stay valid, so the next controller message
            // uses the new range without another lookup.
            slot.mapping.min = finiteOr (min, 0.0f);
            slot.mapping.max = finiteOr (max, 1.0f);
            slot.mapping.invert = invert;
        }
    }
}

void MidiLearnTable::setMidiRangeForParameter (const juce::String& paramId, int rangeChoice)
{
    if (rangeChoice < 0 || rangeChoice >= numMidiLearnRangeChoices)
        return;

    const auto& choice = midiLearnRangeChoices[rangeChoice];
    // The other overload takes the mutex, so it must not be held here. Choice 3, for example,
    // passes 0.5, 1.0 and false.
    setMidiRangeForParameter (paramId, choice.min, choice.max, choice.invert);
}

void MidiLearnTable::assignMidiCc (int cc, const juce::String& paramId, float min, float max, bool invert)
{
    if (! isLearnable (cc))
        return;

    const std::lock_guard<std::mutex> lock (mutex);
    freeRetired();

    // Unlike a learn, the range comes from the arguments and is not carried over. An empty ID
    // skips this step and leaves cc unbound with the given range.
    if (paramId.isNotEmpty())
    {
        for (auto& slot : slots)
        {
            if (slot.mapping.paramId == paramId)
            {
                slot.mapping.paramId = juce::String();
                slot.target = nullptr;
            }
        }
    }

    bind (slots[(size_t) cc], paramId, min, max, invert);
}

//==============================================================================
MidiLearnMapping MidiLearnTable::getMapping (int cc) const
{
    if (cc < 0 || cc >= numControllers)
        return {};

    const std::lock_guard<std::mutex> lock (mutex);
    return slots[(size_t) cc].mapping;
}

int MidiLearnTable::findController (const juce::String& paramId) const
{
    return findBinding (paramId).cc;
}

MidiLearnTable::Binding MidiLearnTable::findBinding (const juce::String& paramId) const
{
    if (paramId.isEmpty())
        return {};

    const std::lock_guard<std::mutex> lock (mutex);
    // Searching upwards makes the lowest controller win when several share the ID.
    for (int cc = 0; cc < numControllers; ++cc)
        if (slots[(size_t) cc].mapping.paramId == paramId)
            return { cc, slots[(size_t) cc].mapping };
    return {};
}

juce::String MidiLearnTable::getPendingParamId() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return pendingParamId;
}

bool MidiLearnTable::isLearnPendingFor (const juce::String& paramId) const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return learnArmed.load (std::memory_order_acquire) && paramId.isNotEmpty() && pendingParamId == paramId;
}

MidiLearnTable::LearnResult MidiLearnTable::getLastLearned() const
{
    const std::lock_guard<std::mutex> lock (mutex);
    return { lastLearnedCc.load (std::memory_order_acquire), lastLearnedParamId };
}

//==============================================================================
std::unique_ptr<juce::XmlElement> MidiLearnTable::toXml() const
{
    // Copying the mappings first keeps the lock short; building the XML allocates memory and would
    // otherwise hold up the audio thread.
    std::array<MidiLearnMapping, numControllers> copy;
    {
        const std::lock_guard<std::mutex> lock (mutex);
        for (size_t cc = 0; cc < copy.size(); ++cc)
            copy[cc] = slots[cc].mapping;
    }

    auto element = std::make_unique<juce::XmlElement> ("MIDILearnState");

    for (int cc = 0; cc < numControllers; ++cc)
    {
        const auto& m = copy[(size_t) cc];
        // Ranges retained by unbound slots are not saved, so they return to the default after a
        // reload.
        if (! m.isBound())
            continue;

        auto* child = element->createNewChildElement ("Mapping");
        child->setAttribute ("cc", cc);
        child->setAttribute ("paramID", m.paramId);
        // Written with enough digits to read back to the same float.
        child->setAttribute ("min", (double) m.min);
        child->setAttribute ("max", (double) m.max);
        child->setAttribute ("inv", m.invert ? 1 : 0);
    }

    return element;
}

void MidiLearnTable::fromXml (const juce::XmlElement& element)
{
    if (! element.hasTagName ("MIDILearnState"))
        return;

    // Parsed in full before locking. Controllers without a valid child stay at the default here
    // and so become unbound. Being declared before the lock, this array is also destroyed after
    // it.
    std::array<MidiLearnMapping, numControllers> parsed;

    for (auto* child : element.getChildWithTagNameIterator ("Mapping"))
    {
        const int cc = parseController (child->getStringAttribute ("cc"));
        const auto id = child->getStringAttribute ("paramID");
        // The length limit counts UTF-8 bytes, not characters. A rejected child is skipped without
        // affecting the others.
        if (! isLearnable (cc) || id.isEmpty() || id.getNumBytesAsUTF8() > (size_t) SavedState::maxIdLength)
            continue;

        auto& m = parsed[(size_t) cc]; // a later child for the same controller wins
        m.paramId = id;
        m.min = finiteOr ((float) child->getDoubleAttribute ("min", 0.0), 0.0f);
        m.max = finiteOr ((float) child->getDoubleAttribute ("max", 1.0), 1.0f);
        m.invert = child->getIntAttribute ("inv", 0) != 0;
    }

    const std::lock_guard<std::mutex> lock (mutex);
    // A learn request that is armed survives the load, since only the slots and the retired list
    // are touched.
    freeRetired();
    for (size_t cc = 0; cc < slots.size(); ++cc)
    {
        std::swap (slots[cc].mapping, parsed[cc]); // the old IDs are freed after the unlock
        slots[cc].target = resolve (slots[cc].mapping.paramId);
    }
}
