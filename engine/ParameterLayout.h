#pragma once

#include <JuceHeader.h>

// The complete automation interface: every parameter's ID, display name,
// kind, range and default, in host order. Hosts derive their parameter
// numbers from the ID strings, so an ID never changes once shipped.

enum class ParameterKind
{
    floating, // juce::AudioParameterFloat
    choice,   // juce::AudioParameterChoice, value = index
    boolean,  // juce::AudioParameterBool
    integer   // juce::AudioParameterInt
};

enum class ParameterGroup
{
    perfXY,
    synth,
    brass,
    strings,
    flanger,
    arp,
    performance,
    mpe,
    space,
    seq,
    fxRack,
    count
};

struct ParameterGroupInfo
{
    const char* id;
    const char* name;
};

// One parameter's row. The fixed rows are a table; the perform-pad and FX-slot
// families are generated from their patterns.
struct ParameterSpec
{
    ParameterGroup group;
    const char* id;
    const char* name;
    ParameterKind kind;
    float minimum;
    float maximum;
    float defaultValue;
    float interval; // 0 = continuous
    float skew;
    const char* choices; // "|"-joined texts, or one of the shared list keys
};

constexpr int numParameters = 279;
constexpr int numPerformPads = 4;
constexpr int numFxSlots = 6;

const ParameterGroupInfo& parameterGroupInfo (ParameterGroup group) noexcept;

// All 279 parameters in host order, built once per process.
const std::vector<ParameterSpec>& parameterSpecs();

// The row of the given ID, or nullptr when the ID is not a parameter.
const ParameterSpec* findParameterSpec (const char* id) noexcept;

// The choice texts of a choice row, in index order.
juce::StringArray choiceTexts (const ParameterSpec& spec);

// Shared lists.
juce::StringArray waveformChoices();
juce::StringArray syncRateChoices();
juce::StringArray fxModuleChoices();

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
