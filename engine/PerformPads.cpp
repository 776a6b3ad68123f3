/*
 * Converts the perform pads' settings to and from saved text, and keeps beside each axis's
 * parameter ID a pointer to the parameter it names. Edits change the IDs under a lock and
 * republish the pointers before releasing it, while targetParameter reads just the pointers and
 * takes no lock. Until attach supplies the tree every lookup gives null, so IDs set earlier are
 * kept and get their pointers when attach publishes all pads.
 */
#include "engine/PerformPads.h"

PerformPadTargetSet defaultPerformPadTargets()
{
    return { {
        { "SYNTH_VCF_CUTOFF", "SYNTH_EG_DECAY" },
        { "SYNTH_CROSS_MOD", "SYNTH_FILTER_FM" },
        { "SYNTH_EG_SUSTAIN", "SYNTH_EG_RELEASE" },
        { "SYNTH_JUNO_CHORUS", "FLANGER_SPEED" },
    } };
}

std::optional<PerformXYSettings> readPerformXYConfig (const juce::String& config)
{
    juce::StringArray items;
    // An axis that drives nothing is saved as an empty ID; dropping it would shift every item
    // after it.
    items.addTokens (config, ";", ""); // empty items count

    PerformXYSettings settings;
    int first = 0;
    if (items.size() >= 13)
    {
        settings.autoMap = items[0] == "1";
        first = 1;
    }
    else if (items.size() != 12)
    {
        return std::nullopt;
    }

    // Pad index 2 starts at item 6 in the older form and at item 7 when the leading flag is
    // present. A spring item other than "1" reads as off.
    for (int pad = 0; pad < numPerformPads; ++pad)
    {
        settings.targets[(size_t) pad].xParamId = items[first + 3 * pad];
        settings.targets[(size_t) pad].yParamId = items[first + 3 * pad + 1];
        settings.springs[(size_t) pad] = items[first + 3 * pad + 2] == "1";
    }
    return settings;
}

juce::String writePerformXYConfig (bool autoMap, const PerformPadTargetSet& targets,
                                   const std::array<bool, numPerformPads>& springs)
{
    juce::StringArray items;
    items.add (autoMap ? "1" : "0");
    for (int pad = 0; pad < numPerformPads; ++pad)
    {
        items.add (targets[(size_t) pad].xParamId);
        items.add (targets[(size_t) pad].yParamId);
        items.add (springs[(size_t) pad] ? "1" : "0");
    }
    return items.joinIntoString (";");
}

bool parsePerformXYConfig (const juce::String& config, PerformPadTargetSet& targets)
{
    const auto settings = readPerformXYConfig (config);
    if (! settings)
        return false;
    targets = settings->targets;
    return true;
}

//==============================================================================
PerformPadRouting::PerformPadRouting() : targets (defaultPerformPadTargets())
{
    for (auto& pad : resolved)
        for (auto& axis : pad)
            axis.store (nullptr);
}

juce::RangedAudioParameter* PerformPadRouting::resolve (const juce::String& paramId) const noexcept
{
    if (tree == nullptr || paramId.isEmpty())
        return nullptr;
    return tree->getParameter (paramId);
}

// The caller holds the lock, as this reads both the IDs and the tree. The axes are stored one
// after the other, so a reader may briefly see the new X beside the old Y.
void PerformPadRouting::publish (int pad) noexcept
{
    const auto& t = targets[(size_t) pad];
    resolved[pad][0].store (resolve (t.xParamId), std::memory_order_release);
    resolved[pad][1].store (resolve (t.yParamId), std::memory_order_release);
}

void PerformPadRouting::attach (juce::AudioProcessorValueTreeState& newTree)
{
    const std::lock_guard<std::mutex> guard (lock);
    // Set before publishing, since resolve gives null without a tree. Only the address is kept, so
    // the tree must outlive its use here.
    tree = &newTree;
    for (int pad = 0; pad < numPerformPads; ++pad)
        publish (pad);
}

PerformPadTargets PerformPadRouting::getTargets (int pad) const
{
    if (pad < 0 || pad >= numPerformPads)
        return {};

    const std::lock_guard<std::mutex> guard (lock);
    return targets[(size_t) pad];
}

PerformPadTargetSet PerformPadRouting::getAllTargets() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return targets;
}

void PerformPadRouting::setTarget (int pad, bool isX, const juce::String& paramId)
{
    if (pad < 0 || pad >= numPerformPads)
        return;

    const std::lock_guard<std::mutex> guard (lock);
    auto& t = targets[(size_t) pad];
    (isX ? t.xParamId : t.yParamId) = paramId;
    // Still under the lock, so two edits at once cannot leave one's ID beside the other's pointer.
    publish (pad);
}

void PerformPadRouting::setAllTargets (const PerformPadTargetSet& newTargets)
{
    const std::lock_guard<std::mutex> guard (lock);
    targets = newTargets;
    for (int pad = 0; pad < numPerformPads; ++pad)
        publish (pad);
}

juce::RangedAudioParameter* PerformPadRouting::targetParameter (int pad, bool isX) const noexcept
{
    if (pad < 0 || pad >= numPerformPads)
        return nullptr;
    // Pairs with the release stores in publish.
    return resolved[pad][isX ? 0 : 1].load (std::memory_order_acquire);
}

//==============================================================================
juce::String SharedString::get() const
{
    // The returned copy is made before the guard lets go.
    const std::lock_guard<std::mutex> guard (lock);
    return value;
}

void SharedString::set (const juce::String& text)
{
    const std::lock_guard<std::mutex> guard (lock);
    value = text;
}
