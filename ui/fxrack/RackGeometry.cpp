/*
 * Works out where the six modules stand, which one lies under a point, and the order after a drag.
 * slotBounds and positionAt share spanOf, so painting and hit testing agree as long as they get
 * the same widths.
 */
#include "ui/fxrack/RackGeometry.h"

#include <cmath>

namespace TyvUI::RackGeometry
{
namespace
{
bool isPosition (int p) noexcept
{
    return p >= 0 && p < numSlots;
}

struct Span
{
    float left, width;
};

Span spanOf (const Widths& natural, float width, int position) noexcept
{
    float total = 0.0f;
    for (float w : natural)
        total += w;
    const float available = width - 2.0f * margin - 5.0f * gap; // 52 pixels of margins and gaps
    // With six widths of 100 on a canvas of 852, 800 pixels are available for 600, so each module
    // gets floor (133.3) = 133.
    const bool stretch = available > total && total > 0.0f;

    const auto widthAt = [&] (int p) {
        return stretch ? std::floor (natural[(size_t) p] / total * available) : natural[(size_t) p];
    };

    float left = margin;
    for (int p = 0; p < position; ++p)
        left += widthAt (p) + gap;

    // The last module takes what rounding left over: in that case it starts at 701 and is 852 - 16
    // - 701 = 135 wide.
    const float w = (stretch && position == numSlots - 1) ? width - margin - left : widthAt (position);
    return { left, w };
}
} // namespace

juce::Rectangle<float> slotBounds (const Widths& naturalWidths, float width, float height, int position) noexcept
{
    if (! isPosition (position))
        return {};
    const auto span = spanOf (naturalWidths, width, position);
    return { span.left, top, span.width, height - 2.0f * top };
}

int positionAt (const Widths& naturalWidths, float width, float x) noexcept
{
    for (int p = 0; p < numSlots; ++p)
    {
        const auto span = spanOf (naturalWidths, width, p);
        // Both ends count, so on a shared edge the left module wins.
        if (x >= span.left && x <= span.left + span.width + gap)
            return p;
    }
    return -1;
}

Order movedOrder (const Order& order, int from, int to) noexcept
{
    if (! isPosition (from) || ! isPosition (to) || from == to)
        return order;

    Order moved = order;
    const int index = moved[(size_t) from];
    // Moving 1 to 3 turns 0 1 2 3 4 5 into 0 2 3 1 4 5.
    if (from < to)
        for (int p = from; p < to; ++p)
            moved[(size_t) p] = moved[(size_t) p + 1];
    else
        for (int p = from; p > to; --p)
            moved[(size_t) p] = moved[(size_t) p - 1];
    moved[(size_t) to] = index;
    return moved;
}
} // namespace TyvUI::RackGeometry
