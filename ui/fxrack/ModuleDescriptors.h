#pragma once

#include <array>
#include <cstddef>

namespace TyvUI
{
// What the FX rack editor knows of each module type: its key (also the
// component ID of the slot's knobs, by which the FX look picks their drawing),
// captions, natural width in design pixels and its five knob labels.
struct ModuleDescriptor
{
    int moduleType;
    const char* key;
    const char* knobStyle;
    const char* title;
    const char* subtitle;
    float width;
    const char* knobLabels[5];
};

constexpr int numModuleTypes = 45;
constexpr int emptyModuleType = 16;

extern const std::array<ModuleDescriptor, numModuleTypes> moduleDescriptors;

// The row of a module type; a type outside the table reads as the empty slot.
const ModuleDescriptor& moduleDescriptorFor (int moduleType) noexcept;
} // namespace TyvUI
