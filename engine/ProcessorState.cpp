#include "engine/TyvAudioProcessor.h"

#include "engine/SequencerStepsXml.h"
#include "engine/StateConversion.h"
#include "presets/PresetXml.h"

#include <array>
#include <cfloat>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace
{
constexpr const char* stateTag = "Parameters"; // the parameter tree's type
constexpr const char* paramTag = "PARAM";
constexpr const char* programsTag = "UserPrograms";
constexpr const char* programTag = "P";
constexpr const char* midiLearnTag = "MIDILearnState";
constexpr const char* masterEqTag = "MasterEqualizer";
constexpr const char* sequencerStepsTag = "SequencerSteps";

// The children the processor writes itself; a copy of them that a restore
// would leave in the parameter tree is stale the moment anything changes.
constexpr const char* ownChildTags[] = { programsTag, midiLearnTag, masterEqTag, sequencerStepsTag };

void removeOwnChildren (juce::XmlElement& root)
{
    for (auto* tag : ownChildTags)
        while (auto* child = root.getChildByName (tag))
            root.removeChildElement (child, true);
}

// A parameter's present value in its own units.
float currentValue (const juce::RangedAudioParameter& p)
{
    return p.convertFrom0to1 (p.getValue());
}

// Everything a restore changes, read out of the document before anything
// changes, so that a document that turns out not to be ours changes nothing.
struct RestorePlan
{
    struct Write
    {
        juce::RangedAudioParameter* parameter;
        float normalised;
    };

    std::unique_ptr<juce::XmlElement> document;
    juce::ValueTree tree;      // becomes the parameter tree's state
    std::vector<Write> writes; // in document order; a later write of a parameter wins
    std::optional<int> uiWidth;
    std::optional<int> uiHeight;
    std::optional<bool> browsingFavorites;
    bool seqLocked = false;
    bool fxRackLocked = false;
    std::optional<int> currentProgram;
    std::optional<std::array<int, SavedState::numFxOrderEntries>> fxOrder;
    std::optional<juce::String> performXYConfig;
    std::array<std::optional<Preset>, PresetLibrary::numProgramSlots> programs;
    const juce::XmlElement* midiLearn = nullptr;      // inside document
    const juce::XmlElement* masterEq = nullptr;       // inside document
    const juce::XmlElement* sequencerSteps = nullptr; // inside document
};

// Reads the parameter entries into writes. Returns false when no entry
// names a parameter of ours: such a document belongs to another program
// that happens to share the tree's type name.
bool planParameters (TyvAudioProcessor& processor, RestorePlan& plan)
{
    const auto& document = *plan.document;
    const int version = SavedState::readVersion (document);
    bool recognised = false;

    for (auto* child : document.getChildWithTagNameIterator (paramTag))
    {
        const auto id = child->getStringAttribute ("id");
        if (processor.parameters.getParameter (id) != nullptr || SavedState::isOlderParameterId (id))
            recognised = true;

        std::optional<juce::String> valueText;
        if (child->hasAttribute ("value"))
            valueText = child->getStringAttribute ("value");

        const auto write = SavedState::convertParameter (id, valueText, version);
        if (! write)
            continue;

        auto* parameter = processor.parameters.getParameter (write->id);
        if (parameter == nullptr)
            continue;

        // The parameter holds the value to its range; beyond single precision
        // it would not be a number at all.
        const float normalised = write->value
                                     ? parameter->convertTo0to1 ((float) juce::jlimit ((double) -FLT_MAX, (double) FLT_MAX,
                                                                                       *write->value))
                                     : parameter->getDefaultValue();
        plan.writes.push_back ({ parameter, normalised });
    }

    return recognised;
}

// A PARAM entry worth keeping: one that names a parameter, or an older ID
// with a readable value (or none).
struct KnownEntry
{
    juce::String id;
    juce::RangedAudioParameter* parameter; // null for an older ID
    std::optional<double> olderValue;      // an older entry's own value, when it has one
};

// The last entry of every ID we know, in document order.
std::vector<KnownEntry> lastKnownEntries (TyvAudioProcessor& processor, const juce::XmlElement& document)
{
    std::vector<std::optional<KnownEntry>> entries;
    std::map<juce::String, size_t> lastEntry;

    for (auto* child : document.getChildWithTagNameIterator (paramTag))
    {
        const auto id = child->getStringAttribute ("id");
        KnownEntry entry { id, processor.parameters.getParameter (id), std::nullopt };
        if (entry.parameter == nullptr)
        {
            if (! SavedState::isOlderParameterId (id))
                continue;
            if (child->hasAttribute ("value"))
            {
                entry.olderValue = SavedState::parseNumber (child->getStringAttribute ("value"));
                if (! entry.olderValue)
                    continue; // unreadable: it converted into nothing
            }
        }

        if (const auto found = lastEntry.find (id); found != lastEntry.end())
            entries[found->second].reset();
        lastEntry[id] = entries.size();
        entries.push_back (std::move (entry));
    }

    std::vector<KnownEntry> kept;
    for (auto& entry : entries)
        if (entry)
            kept.push_back (std::move (*entry));
    return kept;
}

// The tree the parameter tree adopts, and the writes that follow it. Only
// what we know is kept: one entry per parameter (the value it ends with, so
// that adopting the tree never passes through a value the conversions are
// about to replace, or one that is not a number) and the last entry of each
// older ID (so that the next restore converts it again, in the same order
// relative to the entry it converts into). Root attributes, other children
// and other attributes are dropped: a state stuffed with them would
// otherwise be carried along and written into every later save. Each
// parameter is written once, in the order of its first write.
void planTree (TyvAudioProcessor& processor, RestorePlan& plan)
{
    std::map<juce::RangedAudioParameter*, float> finalValues;
    std::vector<RestorePlan::Write> writes; // one per parameter, in order of first write
    for (const auto& w : plan.writes)
    {
        if (finalValues.count (w.parameter) == 0)
            writes.push_back (w);
        finalValues[w.parameter] = w.normalised;
    }
    for (auto& w : writes)
        w.normalised = finalValues[w.parameter];
    plan.writes = std::move (writes);

    juce::XmlElement root (stateTag);
    std::set<juce::RangedAudioParameter*> hasEntry;
    for (const auto& entry : lastKnownEntries (processor, *plan.document))
    {
        auto* child = root.createNewChildElement (paramTag);
        child->setAttribute ("id", entry.id);
        if (auto* parameter = entry.parameter)
        {
            const auto found = finalValues.find (parameter);
            const float value = found != finalValues.end() ? parameter->convertFrom0to1 (found->second)
                                                           : currentValue (*parameter);
            child->setAttribute ("value", (double) value);
            hasEntry.insert (parameter);
        }
        else if (entry.olderValue)
        {
            child->setAttribute ("value", *entry.olderValue);
        }
    }

    // Converted older entries name parameters the document may not hold.
    for (const auto& w : plan.writes)
    {
        if (hasEntry.count (w.parameter) > 0)
            continue;
        auto* child = root.createNewChildElement (paramTag);
        child->setAttribute ("id", w.parameter->paramID);
        child->setAttribute ("value", (double) w.parameter->convertFrom0to1 (w.normalised));
    }

    plan.tree = juce::ValueTree::fromXml (root);
}

void planPrograms (const juce::XmlElement& document, RestorePlan& plan)
{
    auto* programs = document.getChildByName (programsTag);
    if (programs == nullptr)
        return;

    // A later entry for a slot wins; only those are read.
    std::array<const juce::XmlElement*, PresetLibrary::numProgramSlots> latest {};
    for (auto* child : programs->getChildIterator())
    {
        const auto index = SavedState::readInt (*child, "i");
        if (index && *index >= 0 && *index < PresetLibrary::numProgramSlots)
            latest[(size_t) *index] = child;
    }

    for (size_t i = 0; i < latest.size(); ++i)
    {
        Preset preset;
        if (latest[i] != nullptr && presetFromXml (*latest[i], preset))
        {
            SavedState::limitPresetTexts (preset);
            plan.programs[i] = std::move (preset);
        }
    }
}

std::optional<RestorePlan> planRestore (TyvAudioProcessor& processor, const void* data, int sizeInBytes)
{
    RestorePlan plan;
    plan.document = SavedState::readDocument (data, sizeInBytes);
    if (plan.document == nullptr || ! plan.document->hasTagName (stateTag))
        return std::nullopt;

    if (! planParameters (processor, plan))
        return std::nullopt;

    planTree (processor, plan);

    const auto& document = *plan.document;
    plan.uiWidth = SavedState::readUiSize (document, "uiWidth", SavedState::defaultUiWidth);
    plan.uiHeight = SavedState::readUiSize (document, "uiHeight", SavedState::defaultUiHeight);

    if (document.hasAttribute ("browsingFavorites"))
        plan.browsingFavorites = document.getBoolAttribute ("browsingFavorites");
    plan.seqLocked = document.getBoolAttribute ("seqLocked", false);
    plan.fxRackLocked = document.getBoolAttribute ("fxRackLocked", false);

    // The preset itself is not applied: its values came with the parameters.
    if (const auto index = SavedState::readInt (document, "currentPresetIndex"))
        if (processor.presetLibrary.isValidIndex (*index))
            plan.currentProgram = *index;

    if (document.hasAttribute ("fxOrder"))
        plan.fxOrder = SavedState::parseFxOrder (document.getStringAttribute ("fxOrder"));

    // A configuration longer than thirteen parameter IDs is not one the editor wrote.
    if (document.hasAttribute ("performXYConfig"))
        if (const auto config = document.getStringAttribute ("performXYConfig");
            config.getNumBytesAsUTF8() <= (size_t) SavedState::maxPerformXYConfigLength)
            plan.performXYConfig = config;

    planPrograms (document, plan);

    plan.midiLearn = document.getChildByName (midiLearnTag);
    plan.masterEq = document.getChildByName (masterEqTag);
    plan.sequencerSteps = document.getChildByName (sequencerStepsTag);
    return plan;
}

// Pad positions arrive with the restored parameters; forwarding them would
// overwrite the restored values of their targets (and, before the
// configuration is applied, the targets of the previous one).
// A restore nested in another (a host reacting to its notifications) leaves
// the flag as it found it.
struct RestoringScope
{
    explicit RestoringScope (std::atomic<bool>& f) : flag (f), previous (f.exchange (true)) {}
    ~RestoringScope() { flag = previous; }
    std::atomic<bool>& flag;
    const bool previous;
};
} // namespace

//==============================================================================
void TyvAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const std::lock_guard<std::recursive_mutex> serial (stateLock);

    // The saved value is always the parameter's present one; the copy is
    // brought up to date rather than the live tree, which other threads use.
    auto state = parameters.copyState();
    {
        std::map<juce::String, juce::ValueTree> entries;
        for (auto child : state)
            if (child.hasType (paramTag))
                entries[child.getProperty ("id").toString()] = child;

        for (auto* p : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            {
                const auto found = entries.find (ranged->paramID);
                if (found != entries.end())
                    found->second.setProperty ("value", currentValue (*ranged), nullptr);
            }
    }

    std::unique_ptr<juce::XmlElement> xml (state.createXml());
    if (xml == nullptr)
        return;

    int order[SavedState::numFxOrderEntries];
    const auto packed = fxRack.packedOrder.load (std::memory_order_acquire);
    for (int i = 0; i < SavedState::numFxOrderEntries; ++i)
        order[i] = (int) ((packed >> (4 * i)) & 15u);

    xml->setAttribute ("stateVersion", SavedState::currentVersion);
    xml->setAttribute ("uiWidth", uiWidth.load());
    xml->setAttribute ("uiHeight", uiHeight.load());
    xml->setAttribute ("browsingFavorites", browsingFavorites ? 1 : 0);
    xml->setAttribute ("currentPresetIndex", currentProgram);
    xml->setAttribute ("fxOrder", SavedState::fxOrderText (order));
    const auto padConfig = performXYConfig.get();
    if (padConfig.isNotEmpty())
        xml->setAttribute ("performXYConfig", padConfig);
    else
        xml->removeAttribute ("performXYConfig");
    xml->setAttribute ("seqLocked", seqLocked ? 1 : 0);
    xml->setAttribute ("fxRackLocked", fxRackLocked ? 1 : 0);

    removeOwnChildren (*xml);

    std::array<Preset, PresetLibrary::numProgramSlots> programs;
    {
        const std::lock_guard<std::mutex> guard (programSlotsLock);
        programs = presetLibrary.programs;
    }

    auto* programList = xml->createNewChildElement (programsTag);
    for (int i = 0; i < PresetLibrary::numProgramSlots; ++i)
    {
        auto element = presetToXml (programs[(size_t) i]);
        element->setTagName (programTag);
        element->setAttribute ("i", i);
        element->setAttribute ("n", juce::String::fromUTF8 (programs[(size_t) i].name.c_str()));
        programList->addChildElement (element.release());
    }

    xml->addChildElement (midiLearn.toXml().release());
    xml->addChildElement (masterEq.toXml().release());
    xml->addChildElement (SequencerSteps::capture (stepSequencer).toXml().release());

    copyXmlToBinary (*xml, destData);

    // A host saves on its own thread: a latency its timers could not tell
    // it reaches it now.
    reportLatencyHeldBack();
}

void TyvAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const std::lock_guard<std::recursive_mutex> serial (stateLock);

    auto plan = planRestore (*this, data, sizeInBytes);
    if (! plan)
        return;

    {
        const RestoringScope restoring (restoringState);
        padMoves.clear(); // the restored values replace moves not yet forwarded

        parameters.replaceState (plan->tree);
        userEdits.invalidate(); // undo steps from before the restore no longer apply
        for (const auto& w : plan->writes)
            w.parameter->setValueNotifyingHost (w.normalised);

        if (plan->uiWidth)
            uiWidth = *plan->uiWidth;
        if (plan->uiHeight)
            uiHeight = *plan->uiHeight;
        if (plan->browsingFavorites)
            browsingFavorites = *plan->browsingFavorites;
        seqLocked = plan->seqLocked;
        fxRackLocked = plan->fxRackLocked;
        if (plan->currentProgram)
            currentProgram = *plan->currentProgram;

        if (plan->fxOrder)
            fxRack.setSlotOrder (plan->fxOrder->data()); // anything but a permutation is refused

        const auto padConfig = plan->performXYConfig ? *plan->performXYConfig : performXYConfig.get();
        performXYConfig.set (padConfig);
        applyPerformXYConfig (padConfig);

        {
            const std::lock_guard<std::mutex> guard (programSlotsLock);
            for (int i = 0; i < PresetLibrary::numProgramSlots; ++i)
                if (const auto& preset = plan->programs[(size_t) i])
                    presetLibrary.storeProgram (i / 8, i % 8, *preset);
        }

        if (plan->midiLearn != nullptr)
            midiLearn.fromXml (*plan->midiLearn);
        if (plan->masterEq != nullptr)
            masterEq.fromXml (*plan->masterEq);

        if (plan->sequencerSteps != nullptr)
        {
            auto steps = SequencerSteps::capture (stepSequencer);
            steps.fromXml (*plan->sequencerSteps);
            steps.applyTo (stepSequencer);
        }
    }

    // Module types or the oversampling factor may have changed with the
    // parameters. The rack is only ever prepared on the message thread: here
    // at once, from any other thread at the engine timer's next tick.
    if (juce::MessageManager::existsAndIsCurrentThread())
        timerCallback();
    else
        reportLatencyHeldBack();
}
