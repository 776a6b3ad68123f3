#pragma once

#include <cstddef>

// The faceplate's fixed marks in design pixels: the section panels, the
// synthesizer's sub-section labels, the top-bar captions and, section by
// section, the control captions with the dividers and the master sub-panels
// among them in drawing order.
namespace TyvUI::Faceplate
{
struct PanelRow
{
    const char* caption; // empty: the panel's header holds tabs instead
    float x, y, w, h;
    bool tabbed;
};

struct SubsectionRow
{
    const char* text;
    float y;
    bool highlighted;
};

struct TopCaptionRow
{
    const char* text;
    float x, y, w, h;
    bool leftAligned;
};

enum class MarkKind
{
    caption,  // text, centre x = a, top = b, width = c
    divider,  // left = a, right = b, y = c
    subPanel, // rectangle a, b, c, d
};

struct MarkRow
{
    MarkKind kind;
    const char* text;
    float a, b, c, d;
};

extern const PanelRow panelRows[8];
extern const SubsectionRow subsectionRows[4];
constexpr float subsectionLeft = 489.0f, subsectionRight = 982.0f;
extern const TopCaptionRow topCaptionRows[5];
extern const MarkRow markRows[];
extern const std::size_t numMarkRows;
} // namespace TyvUI::Faceplate
