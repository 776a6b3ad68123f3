#pragma once

#include <JuceHeader.h>

#include <array>

// Where the rack canvas puts its six modules, and how a drag moves one.
// Positions count left to right; widths are given in display order.
namespace TyvUI::RackGeometry
{
constexpr int numSlots = 6;
constexpr float margin = 16.0f;    // left of the first module, right of a stretched last one
constexpr float gap = 4.0f;        // between modules
constexpr float top = 12.0f;       // modules stand 12 pixels below the top and above the bottom
constexpr int headerTop = 14;      // the strip a module is dragged by, inclusive
constexpr int headerBottom = 56;

using Widths = std::array<float, numSlots>;
using Order = std::array<int, numSlots>;

// The module at `position` on a canvas of width x height. When the canvas
// is wider than the natural total and the margins, the modules stretch in
// proportion (whole pixels) and the last one ends 16 pixels from the right.
juce::Rectangle<float> slotBounds (const Widths& naturalWidths, float width, float height, int position) noexcept;

// The position whose module, or the gap after it, is under x; -1 for none.
int positionAt (const Widths& naturalWidths, float width, float x) noexcept;

// The order after moving the module at `from` to `to` (the ones between
// shift by one towards `from`); the order as it was when either is not a
// position or they are the same.
Order movedOrder (const Order& order, int from, int to) noexcept;
} // namespace TyvUI::RackGeometry
