#pragma once

#include <JuceHeader.h>

#include "engine/ParameterLayout.h"

#include <array>
#include <atomic>
#include <mutex>

// The parameters one perform pad's axes drive; an empty ID drives nothing.
struct PerformPadTargets
{
    juce::String xParamId;
    juce::String yParamId;

    bool operator== (const PerformPadTargets& other) const
    {
        return xParamId == other.xParamId && yParamId == other.yParamId;
    }
};

using PerformPadTargetSet = std::array<PerformPadTargets, numPerformPads>;

// The targets a fresh instance starts with.
PerformPadTargetSet defaultPerformPadTargets();

// Reads the pad targets out of a saved pad configuration: items joined by
// ";", either the current 13-item form (auto-map flag, then X, Y and spring
// flag per pad) or the older 12-item form without the leading flag. Returns
// false and leaves targets untouched when the text has fewer than 12 items.
bool parsePerformXYConfig (const juce::String& config, PerformPadTargetSet& targets);

// The four pads' targets. The IDs are edited on the message thread; each axis
// also keeps the parameter its ID names, published atomically, so that the
// forwarding on a host or audio thread reads a pointer rather than a string.
class PerformPadRouting
{
public:
    PerformPadRouting();

    // Resolves the targets against the processor's tree; called once it exists.
    void attach (juce::AudioProcessorValueTreeState& tree);

    // A copy of pad 0..3's targets; an empty pair for any other pad.
    PerformPadTargets getTargets (int pad) const;
    PerformPadTargetSet getAllTargets() const;

    // Pads outside 0..3 are ignored.
    void setTarget (int pad, bool isX, const juce::String& paramId);
    void setAllTargets (const PerformPadTargetSet& targets);

    // Any thread, lock-free: the parameter an axis drives, or null.
    juce::RangedAudioParameter* targetParameter (int pad, bool isX) const noexcept;

private:
    juce::RangedAudioParameter* resolve (const juce::String& paramId) const noexcept;
    void publish (int pad) noexcept;

    mutable std::mutex lock;
    PerformPadTargetSet targets;
    juce::AudioProcessorValueTreeState* tree = nullptr;
    std::atomic<juce::RangedAudioParameter*> resolved[numPerformPads][2] {};

    JUCE_DECLARE_NON_COPYABLE (PerformPadRouting)
};

// A string that the editor and a host's state thread may both touch.
class SharedString
{
public:
    juce::String get() const;
    void set (const juce::String& text);

private:
    mutable std::mutex lock;
    juce::String value;
};
