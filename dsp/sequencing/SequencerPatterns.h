#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace TyvDSP
{
// The curve a step's level follows within the step.
enum StepShape : int32_t
{
    stepFlat = 0,
    stepDecay = 1,
    stepRise = 2,
    stepTriangle = 3,
    stepCosineBell = 4
};
} // namespace TyvDSP

// One step pattern: the scalar settings of the sequencer plus its 32 steps,
// in the units of the live sequencer fields of the same names.
struct SequencerPattern
{
    static constexpr int maxSteps = 32;

    const char* name;
    const char* category;
    int32_t length;    // 2..32
    int32_t rateIndex; // 0..11
    float swing;
    float smooth;
    float volDepth;
    float filterDepth;
    float filterCutoff; // Hz
    float filterReso;
    float pitchDepth; // semitones
    float panDepth;
    float mix;
    float levels[maxSteps];
    int32_t shapes[maxSteps];
    bool gates[maxSteps];
};

static_assert (std::is_trivially_copyable<SequencerPattern>::value, "patterns are copied as plain memory");

namespace SequencerPatterns
{
constexpr int numFactoryPatterns = 50;
constexpr int numCategories = 5;
constexpr int patternsPerCategory = 10;

// The category texts, in menu order.
extern const char* const categoryNames[numCategories];

// Builds one pattern and appends it. Each list may have any length: a
// missing level is 1, a missing shape repeats the last one given (flat when
// none is), a missing gate is on.
void addFactoryPattern (std::vector<SequencerPattern>& patterns, const char* name, const char* category, int length,
                        int rateIndex, float swing, float smooth, float volDepth, float filterDepth,
                        float filterCutoff, float filterReso, float pitchDepth, float panDepth, float mix,
                        const std::vector<float>& levels, const std::vector<int>& shapes,
                        const std::vector<bool>& gates);

// Empties the list and fills it with the 50 factory patterns in index order.
void buildFactoryPatterns (std::vector<SequencerPattern>& patterns);
} // namespace SequencerPatterns
