#pragma once

#include "engine/PerformPads.h"
#include "presets/Preset.h"

#include <optional>

// Fitting the four perform pads to a sound: the preset's category, name and
// sounding sections choose one of a few target sets, so that the pads grab
// what matters for a bass, a pad, a brass section and so on.
namespace TyvUI
{
// The target sets, in the order their conditions are tested.
enum class PerformAutoMapRule
{
    bass,
    lead,
    pad,
    ensemble,      // brass and strings both sounding
    strings,
    brass,         // brass alone, or a brass category without the synth
    synthAndBrass,
    sequenced,     // arpeggiator or step sequencer
    keys,
    general
};

const char* performAutoMapRuleName (PerformAutoMapRule rule) noexcept;

// The first rule whose condition the preset meets.
PerformAutoMapRule choosePerformAutoMapRule (const Preset& preset);

// Pads 1 to 4, X then Y; every ID is a row of the perform target table.
PerformPadTargetSet performAutoMapTargets (PerformAutoMapRule rule);

// The targets to assign after a preset change (force off, following the
// page's AUTO-MAP switch) or on an explicit adapt (force on); nothing when the
// switch is off and the adapt was not asked for.
std::optional<PerformPadTargetSet> autoMapToPreset (const Preset& preset, bool force, bool autoMapOn);
} // namespace TyvUI
