#pragma once

#include <cstddef>

// Where everything sits on the 1560 x 720 design canvas. A row names its
// component by the parameter it is bound to (its "paramID" property) or, for
// components bound to none, by its component ID; a row with a negative
// height is a square knob of side w. Rows whose component does not exist
// are skipped. The controls of oscillators 2 and 3 lie exactly over those of
// oscillator 1, and those of LFO 2 over LFO 1: the tabs show one set.
namespace CanvasLayout
{
struct Row
{
    const char* key;
    int x, y, w, h;
};

extern const Row rows[];
extern const std::size_t numRows;
} // namespace CanvasLayout
