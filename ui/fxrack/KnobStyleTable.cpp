/*
 * Holds the look of the FX rack's knobs as constant data and looks up a row by component ID. Each
 * row starts from a default style and passes through a chain of builders, each returning a changed
 * copy, so a part that a row leaves out keeps its default. Sizes are stored as a fraction of the
 * knob's radius plus a pixel offset, which lets one row serve knobs of different sizes. The lookup
 * hands out pointers into the table itself, and nothing here changes after initialisation.
 */
#include "ui/fxrack/KnobStyles.h"

#include <cstring>

namespace TyvUI::KnobStyles
{
namespace
{
constexpr std::uint32_t white = 0xffffffffu;
// The knob's centre, used where a pointer starts from the middle: 0 * r + 0 is 0 for any r.
constexpr Radius r0 = rr (0.0f);
constexpr Radius full = rr (1.0f);
// A fixed pixel distance from the rim, whatever the knob's size; negative values go inwards. With
// r = 20, edge (-3.5f) gives 16.5.
constexpr Radius edge (float px) { return rr (1.0f, px); }
// Scales with the knob, plus an optional fixed offset. With r = 20, part (0.2925f, 1) gives 5.85 +
// 1 = 6.85, so a line starting there begins 1 px outside a cap of part (0.2925f).
constexpr Radius part (float ofR, float px = 0.0f) { return rr (ofR, px); }
constexpr Radius mark = rr (0.72f); // where indicator dots sit
} // namespace

// Call order matters where builders write the same fields, as the later call wins. tipDot() must
// follow line(), which would otherwise set the pointer back to a plain line, and innerRing()
// replaces what capOf() set, since it is built from an unfilled cap. Mind the argument order too:
// ring() and capRingOf() take thickness before alpha, innerRing() alpha before thickness. A tick
// ring's count and step are stored separately, so change them together to keep a full circle, as
// in 18 * 20 = 360 or 16 * 22.5 = 360.
const Style styles[] {
    // With r = 20 the cap reaches 16.5 and the line runs from the centre to 15, ending 1.5 px
    // inside the cap's edge.
    style ("master_vol").shadow (0.5f).body (0xff353b49, 0xff181b22).ring (full, 0xff4a5366, 1).capOf (edge (-3.5f), 0xff222630, 0xff111317).line (0xffff9800, r0, edge (-5), 2).centre (4, 0xffff9800),
    style ("chow").shadowAt (0.4f, 1, 2.5f).body (0xff2d2218, 0xff120c08).tickRing (18, 20, edge (-4), 0xff3f3122, 1.2f).capOf (edge (-5.5f), 0xffe6decb, 0xffa89f8c).capRingOf (0xff2d2218, 1).line (0xff110b06, r0, edge (-6.5f), 2),
    style ("comp").shadow (0.45f).body (0xff323640, 0xff181a20).ring (full, 0xff4a5060, 1).capOf (part (0.58f), 0xff22252c).capRingOf (0xff555d6e, 0.8f).line (white, part (0.174f), edge (-1.5f), 2.2f),
    style ("moog").shadow (0.5f).body (0xff2a2c30, 0xff111214).ring (full, 0xff42464e, 1).skirtOf (part (0.65f), 0xff3c3e44, 0xff18191c).capOf (part (0.2925f), 0xffdcdfe5, 0xff888e9b).line (white, part (0.2925f, 1), edge (-1), 2),
    style ("phaser").shadow (0.35f).body (0xfff0f2f5, 0xffb8bcc6).ring (full, 0xff33363e, 1.2f).capOf (part (0.28f), 0xffd32f2f).line (0xff15171a, part (0.28f, 1), edge (-1), 2.2f),
    style ("flanger").shadow (0.4f).body (0xff3a4856, 0xff1e2630).ring (edge (-2), 0xffff9800, 1.2f, 0.85f).line (0xffff9800, r0, edge (-2), 2.2f),
    style ("dimension").shadow (0.5f).body (0xff22252a, 0xff0d0e11).ring (full, 0xff363b45, 1).line (0xff00e676, r0, edge (-1.5f), 2.2f),
    style ("space_echo").shadow (0.4f).body (0xff262a30, 0xff121418).capOf (part (0.55f), 0xfff5f7fb, 0xff9da5b4).capRingOf (0xff181a1f, 1).line (white, part (0.55f), edge (-1), 2.2f),
    style ("clouds").shadow (0.35f).body (0xff626875, 0xff3f444f).ring (full, 0xff272a32, 1).capOf (part (0.4f), 0xff333740).indicator (4, mark, 0xfff2f4f8),
    style ("plateau").shadow (0.6f, true).body (0xff1a2238, 0xff090c14).goldRim (edge (-1), 0xfffedb89, 0xffb8860b, 1.4f).line (0xfffedb89, r0, edge (-1.5f), 2.2f).centre (4, 0xfffedb89),
    style ("eq").shadow (0.4f).body (0xff3d5166, 0xff222e3a).ring (full, 0xff182029, 1.2f).blade(),
    style ("rings").shadow (0.35f).body (0xffeaeef5, 0xffbdc3cc).ring (full, 0xff3b404d, 1.2f).innerRing (part (0.65f), 0xff9ca3af, 0.6f, 0.8f).indicator (4.4f, mark, 0xff181a20),
    style ("elements").shadow (0.38f).body (0xfff1f5f9, 0xffcbd5e1).ring (full, 0xff475569, 1.2f).capOf (part (0.46f), 0xff334155, 0xff1e293b).line (0xfff59e0b, r0, part (0.76f), 1.8f).tipDot (4),
    style ("befaco_spring").shadow (0.5f, true).body (0xff28282b, 0xff101012).ring (full, 0xffe53935, 1.2f).line (0xffe53935, r0, edge (-1.5f), 2.4f).centre (6, 0xffe53935),
    style ("warps").shadow (0.4f).body (0xff4a5568, 0xff2d3748).ring (full, 0xff00e5ff, 1).capOf (part (0.5f), 0xff1a202c).line (0xff00e5ff, part (0.5f), edge (-1.5f), 2.2f),
    style ("befaco_crush").shadow (0.45f).body (0xff212328, 0xff0f1013).ring (full, 0xffffd600, 1.2f).line (0xffffd600, r0, edge (-1.5f), 2.4f).centre (6, 0xffffd600),
    style ("bode").shadow (0.5f).body (0xff252930, 0xff0e1014).ring (full, 0xff455060, 1).capOf (part (0.45f), 0xfff5f7fa, 0xff9aa0a6).line (white, part (0.45f), edge (-1.5f), 2.2f),
    style ("decimator").shadow (0.4f).body (0xffded8c8, 0xffaba290).ring (full, 0xff262421, 1.2f).line (0xff1f1d1a, r0, edge (-1.5f), 2.2f),
    style ("ripples").shadow (0.4f).body (0xfff8fafc, 0xffcbd5e1).ring (full, 0xff00b0ff, 1.2f).capOf (part (0.45f), 0xfff1f5f9).indicator (5, mark, 0xff00b0ff),
    style ("bf22").shadow (0.55f, true).body (0xff2b2b30, 0xff121215).ring (full, 0xffff1744, 1.4f).tickRing (10, 36, edge (-3.5f), 0xff18181c, 1.2f).line (0xffff1744, r0, edge (-1), 2.8f).centre (7, 0xffff1744),
    style ("flame").shadow (0.55f, true).body (0xff2d2522, 0xff140e0c).ring (full, 0xffff9100, 1.2f).capOf (part (0.45f), 0xffffab40, 0xffff3d00).radialCap().line (0xffffd180, part (0.45f), edge (-1.5f), 2.2f),
    style ("centaur").shadow (0.5f).body (0xff541414, 0xff290808).ring (full, 0xffd4af37, 1.2f).capOf (part (0.46f), 0xfff0d984, 0xffb89025).line (0xfffff8e1, part (0.46f), edge (-1.2f), 2.2f),
    style ("debriatus").shadow (0.5f, true).body (0xff374151, 0xff111827).ring (full, 0xfff43f5e, 1.2f).capOf (part (0.52f), 0xff1f2937).line (0xfff43f5e, r0, edge (-1), 2.5f),
    style ("lubadh").shadow (0.6f, true).body (0xff232428, 0xff0d0e10).ring (full, 0xffd4af37, 1).capOf (part (0.38f), 0xffe6c86e, 0xff997a23).line (white, part (0.38f, 1), edge (-1.5f), 1.8f),
    style ("beads").shadow (0.4f).body (0xfff1f5f9, 0xff94a3b8).ring (full, 0xff06b6d4, 1).innerRing (part (0.65f), 0xff64748b, 0.5f, 0.7f).indicator (5, mark, 0xff06b6d4),
    style ("spat").shadow (0.5f, true).body (0xff1e293b, 0xff0f172a).ring (full, 0xff38bdf8, 1.2f).innerRing (part (0.4f), 0xff38bdf8, 0.4f, 1).line (0xff38bdf8, r0, edge (-1.2f), 2.2f),
    style ("msmatrix").shadow (0.45f).body (0xffe2e8f0, 0xff94a3b8).ring (full, 0xff2563eb, 1.2f).capOf (part (0.5f), 0xff334155).line (0xff2563eb, part (0.5f), edge (-1.5f), 2.2f),
    style ("ochd").shadow (0.55f, true).body (0xff1e1e24, 0xff09090b).ring (full, 0xff52525b, 1).line (white, r0, edge (-1.5f), 2.2f).centre (5, white),
    style ("marbles").shadow (0.4f).body (0xfff1f5f9, 0xffcbd5e1).ring (full, 0xff0d9488, 1.2f).capOf (part (0.45f), 0xff115e59).indicator (5, mark, 0xfffbbf24),
    style ("bogaudio_pressor").shadow (0.48f).body (0xff23262d, 0xff121316).tickRing (20, 18, edge (-3.5f), 0xff383e4a, 1).capOf (edge (-5), 0xff181a1f, 0xff0c0d10).capRingOf (0xff38bdf8, 0.9f, 0.5f).line (0xff38bdf8, r0, edge (-6.5f), 2.2f).centre (3, 0xffe0f2fe),
    style ("buttercomp").shadow (0.46f).body (0xffd4af37, 0xff8c6d1f).tickRing (16, 22.5f, edge (-3), 0xff5c4410, 1.1f).capOf (edge (-4.8f), 0xff2d2112, 0xff160f08).capRingOf (0xfff59e0b, 1).line (0xfffbbf24, r0, edge (-6), 2.2f).centre (3, 0xfffffbeb),
};
// Computed here because the header declares the array without a size, so sizeof can't be applied
// to it elsewhere. It follows the table when rows are added or removed.
const int numStyles = (int) (sizeof (styles) / sizeof (styles[0]));

// A linear, case-sensitive search. The result points into the static table, so it stays valid for
// the life of the program and the caller must not free it.
const Style* find (const char* componentId) noexcept
{
    // strcmp has undefined behaviour on a null pointer, so a missing ID has to be caught before
    // the loop.
    if (componentId == nullptr)
        return nullptr;
    // The loop variable must stay a reference: with a copy, &s would point at a local that is gone
    // on return. If two rows shared a key, the earlier would win.
    for (const auto& s : styles)
        if (std::strcmp (s.key, componentId) == 0)
            return &s;
    // An ID without a row ends here, including a partial one such as "bf" for "bf22", so callers
    // need to handle null.
    return nullptr;
}
} // namespace TyvUI::KnobStyles
