#pragma once

#include "engine/ParameterLayout.h"

// Keys that stand for a shared choice list in a row's choices field.
inline constexpr const char* kWaveformListKey = "@waveforms";
inline constexpr const char* kSyncRateListKey = "@syncrates";
inline constexpr const char* kModuleListKey = "@modules";

// The 223 fixed rows, each group's rows in host order.
const ParameterSpec* fixedParameterTable (int& count) noexcept;
