#pragma once

#include <JuceHeader.h>

#include "engine/ParameterLayout.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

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

// The saved pad configuration: items joined by ";", either the current
// 13-item form (auto-map flag "1" or "0", then X, Y and spring flag per pad)
// or the older 12-item form without the leading flag. Items after the 13th
// are ignored.
struct PerformXYSettings
{
    std::optional<bool> autoMap; // absent in the older form
    PerformPadTargetSet targets;
    std::array<bool, numPerformPads> springs {};
};

// Nothing when the text has fewer than 12 items.
std::optional<PerformXYSettings> readPerformXYConfig (const juce::String& config);

// Always the 13-item form.
juce::String writePerformXYConfig (bool autoMap, const PerformPadTargetSet& targets,
                                   const std::array<bool, numPerformPads>& springs);

// Reads the pad targets out of a saved pad configuration. Returns false and
// leaves targets untouched when the text has fewer than 12 items.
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

// Pad moves waiting to be forwarded: each pad axis's latest position. A pad
// parameter's listener runs on whatever thread moved the pad (the audio
// thread among them) while the parameter holds its own listener lock; it
// only records the move here, lock-free. The message thread forwards the
// moves later, holding no parameter's lock while it writes another
// parameter, so no two parameters' locks are ever taken in both orders.
class PendingPadMoves
{
public:
    static constexpr int numAxes = 2 * numPerformPads; // pad 1 X, pad 1 Y, pad 2 X, ...

    // Any thread, lock-free. Axes outside 0..7 are ignored.
    void record (int axis, float position) noexcept
    {
        if (axis < 0 || axis >= numAxes)
            return;
        positions[axis].store (position, std::memory_order_relaxed);
        moved.fetch_or (1u << axis, std::memory_order_release);
    }

    // Calls forward (axis, position) for each axis moved since the last
    // call, with its latest position.
    template <typename Forward>
    void take (Forward&& forward)
    {
        const auto waiting = moved.exchange (0, std::memory_order_acquire);
        for (int axis = 0; axis < numAxes; ++axis)
            if ((waiting & (1u << axis)) != 0)
                forward (axis, positions[axis].load (std::memory_order_relaxed));
    }

    // Any thread, lock-free: whether a move waits.
    bool any() const noexcept { return moved.load (std::memory_order_acquire) != 0; }

    // Forgets every move not yet forwarded.
    void clear() noexcept { moved.store (0, std::memory_order_release); }

private:
    std::atomic<float> positions[numAxes] {};
    std::atomic<uint32_t> moved { 0 };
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
