/*
 * Checks the rack's arithmetic without any component: where a module lies, which position a point
 * falls in and how the order changes after a drop. Each part pairs a table of rows with one
 * parameterised test, and a row's description serves both as its printed value and as the source
 * of its test name. Modules stand side by side with margins of 16 and gaps of 4, and grow in
 * proportion when the canvas has room to spare. Adding a case means adding a row.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "support/TestNames.h"
#include "ui/fxrack/RackGeometry.h"

namespace
{
using namespace TyvUI::RackGeometry;

// The 12 pixels above and below a module leave the height of 380 in the expected rectangles.
constexpr float H = 404.0f;
const Widths allEmpty { 175, 175, 175, 175, 175, 175 };
const Widths mixed { 220, 200, 265, 175, 230, 175 }; // total 1265

//==============================================================================
struct BoundsRow
{
    const char* description;
    Widths widths;
    float canvasWidth;
    int position;
    juce::Rectangle<float> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the struct's namespace.
// Without it a failing row would be printed as raw bytes.
void PrintTo (const BoundsRow& r, std::ostream* os)
{
    *os << r.description;
}

// 1102 is 6 * 175 + 52, the width that natural sizes just fill. In the stretched rows 220 becomes
// 251.8 and is floored to 251. The last module takes the remainder: it starts at 1281 and runs to
// 1484, so it is 203 wide where its own share would be 200. A position outside the rack gives an
// empty rectangle.
const BoundsRow boundsRows[] = {
    { "all empty at natural width: first", allEmpty, 1102, 0, { 16, 12, 175, 380 } },
    { "all empty at natural width: last is not stretched", allEmpty, 1102, 5, { 16 + 5 * 179, 12, 175, 380 } },
    { "narrow canvas keeps natural widths", mixed, 600, 2, { 16 + 224 + 204, 12, 265, 380 } },
    { "narrow canvas: last beyond the edge", mixed, 600, 5, { 16 + 224 + 204 + 269 + 179 + 234, 12, 175, 380 } },
    // Stretched: available 1500 - 52 = 1448; floor (w / 1265 * 1448).
    { "stretched canvas: first grows in proportion", mixed, 1500, 0, { 16, 12, 251, 380 } },
    { "stretched canvas: second follows the first and a gap", mixed, 1500, 1, { 16 + 251 + 4, 12, 228, 380 } },
    { "stretched canvas: last ends 16 from the right edge", mixed, 1500, 5,
      { 16 + 255 + 232 + 307 + 204 + 267, 12, 1500 - 16 - (16 + 255 + 232 + 307 + 204 + 267), 380 } },
    { "one pixel short of stretching", mixed, 1265 + 52, 1, { 16 + 224, 12, 200, 380 } },
    { "position outside the rack", mixed, 1500, 6, {} },
};

// Carries only the row type and the suite name; the rows are bound to it further down.
class SlotBounds : public testing::TestWithParam<BoundsRow>
{
};

TEST_P (SlotBounds, PlacesTheModule)
{
    const auto& r = GetParam();
    EXPECT_EQ (slotBounds (r.widths, r.canvasWidth, H, r.position), r.expected);
}

INSTANTIATE_TEST_SUITE_P (Table, SlotBounds, testing::ValuesIn (boundsRows),
                          [] (const testing::TestParamInfo<BoundsRow>& row) {
                              // Test names may hold only letters, digits and underscores and have
                              // to be unique, so two descriptions in a table must not reduce to
                              // the same words.
                              return tyvtest::identifierWords (row.param.description, false);
                          });

//==============================================================================
struct HitRow
{
    const char* description;
    Widths widths;
    float canvasWidth;
    float x;
    int expected;
};

void PrintTo (const HitRow& r, std::ostream* os)
{
    *os << r.description;
}

// A gap belongs to the module on its left, its far end included: 195 is still the first, 195.5 the
// second. The same holds after the last module: stretched, it ends at 1484 and is hit up to 1488.
// Anything outside gives -1.
const HitRow hitRows[] = {
    { "left margin is no module", allEmpty, 1102, 15.9f, -1 },
    { "left edge of the first", allEmpty, 1102, 16, 0 },
    { "gap after the first belongs to it", allEmpty, 1102, 16 + 175 + 4, 0 },
    { "just past that gap is the second", allEmpty, 1102, 16 + 175 + 4.5f, 1 },
    { "right of the last module and its gap", allEmpty, 1102, 16 + 6 * 179 + 0.5f, -1 },
    { "stretched: inside the last", mixed, 1500, 1400, 5 },
    { "stretched: within the right margin gap of the last", mixed, 1500, 1488, 5 },
    { "stretched: beyond", mixed, 1500, 1489, -1 },
};

class SlotPositionAt : public testing::TestWithParam<HitRow>
{
};

TEST_P (SlotPositionAt, FindsTheModuleUnderX)
{
    const auto& r = GetParam();
    EXPECT_EQ (positionAt (r.widths, r.canvasWidth, r.x), r.expected);
}

INSTANTIATE_TEST_SUITE_P (Table, SlotPositionAt, testing::ValuesIn (hitRows),
                          [] (const testing::TestParamInfo<HitRow>& row) {
                              return tyvtest::identifierWords (row.param.description, false);
                          });

//==============================================================================
struct MoveRow
{
    const char* description;
    Order before;
    // Both are display positions, not slot indices; -1 stands for none.
    int from, to;
    Order after;
};

void PrintTo (const MoveRow& r, std::ostream* os)
{
    *os << r.description;
}

// The entry is taken out and those between close up: from 1 to 4, the slots 2, 3 and 4 each go one
// place left, where a swap would give 0, 4, 2, 3, 1, 5. The row that starts reversed tells
// positions from indices: position 0 holds slot 5, and it is 5 that ends up at position 2. A
// source or target outside the rack returns the order as it was.
const MoveRow moveRows[] = {
    { "one to four moves right", { 0, 1, 2, 3, 4, 5 }, 1, 4, { 0, 2, 3, 4, 1, 5 } },
    { "four to one moves left", { 0, 1, 2, 3, 4, 5 }, 4, 1, { 0, 4, 1, 2, 3, 5 } },
    { "first to last shifts the rest left", { 0, 1, 2, 3, 4, 5 }, 0, 5, { 1, 2, 3, 4, 5, 0 } },
    { "last to first shifts the rest right", { 0, 1, 2, 3, 4, 5 }, 5, 0, { 5, 0, 1, 2, 3, 4 } },
    { "neighbours swap", { 3, 1, 4, 0, 5, 2 }, 2, 3, { 3, 1, 0, 4, 5, 2 } },
    { "moves slot indices not positions", { 5, 4, 3, 2, 1, 0 }, 0, 2, { 4, 3, 5, 2, 1, 0 } },
    { "same position changes nothing", { 0, 1, 2, 3, 4, 5 }, 3, 3, { 0, 1, 2, 3, 4, 5 } },
    { "no target changes nothing", { 0, 1, 2, 3, 4, 5 }, 2, -1, { 0, 1, 2, 3, 4, 5 } },
    { "no source changes nothing", { 0, 1, 2, 3, 4, 5 }, -1, 2, { 0, 1, 2, 3, 4, 5 } },
    { "target beyond the rack changes nothing", { 0, 1, 2, 3, 4, 5 }, 1, 6, { 0, 1, 2, 3, 4, 5 } },
};

class SlotMove : public testing::TestWithParam<MoveRow>
{
};

TEST_P (SlotMove, IsAMoveNotASwap)
{
    const auto& r = GetParam();
    EXPECT_EQ (movedOrder (r.before, r.from, r.to), r.after);
}

INSTANTIATE_TEST_SUITE_P (Table, SlotMove, testing::ValuesIn (moveRows),
                          [] (const testing::TestParamInfo<MoveRow>& row) {
                              return tyvtest::identifierWords (row.param.description, false);
                          });
} // namespace
