/*
 * Runs the page of four XY pads, where dragging a puck writes both the pad's own parameters and
 * the two targets assigned to its axes. Targets come from the processor's stored settings, a menu,
 * a configuration string or the auto-map, and the last three end in a refresh of captions and puck
 * positions. In the other direction followTargets moves the pucks when the parameters change
 * elsewhere. A pad's dragging flag divides the two: while it is set, the mouse owns the puck and
 * followTargets leaves it alone. Value changes made with the mouse sit between beginPadGestures
 * and endPadGestures, so that the host sees one continuous edit.
 */
#include "ui/performance/PerformXYComponent.h"

#include "engine/TyvAudioProcessor.h"
#include "ui/performance/PerformAutoMap.h"

#include <cmath>

namespace TyvUI
{
namespace
{
// Captions with bytes beyond ASCII go through here, because juce::String's plain const char*
// constructor expects ASCII only.
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// Sets only the colours of the off state; buttons that toggle get their on colours from the
// constructor. The colours are ARGB values with alpha in the top byte.
std::unique_ptr<juce::TextButton> makeButton (const juce::String& caption, juce::uint32 button, juce::uint32 textOff)
{
    auto b = std::make_unique<juce::TextButton> (caption);
    b->setColour (juce::TextButton::buttonColourId, juce::Colour (button));
    b->setColour (juce::TextButton::textColourOffId, juce::Colour (textOff));
    b->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    return b;
}

const juce::String adaptCaption ("ADAPT TO PATCH");
} // namespace

// Builds all the buttons before it maps the current preset, since assigning a pad calls resized(),
// which dereferences every one of them.
PerformXYComponent::PerformXYComponent (TyvAudioProcessor& p, juce::AudioProcessorValueTreeState& tree)
    : processor (p), parameters (tree), paramTable (performParamTable())
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);

    const auto defaults = defaultPerformPadTargets();
    for (int i = 0; i < numPerformPads; ++i)
    {
        auto& pad = pads[(size_t) i];
        pad.index = i;
        pad.name = "PAD " + juce::String (i + 1);
        // Each axis falls back on its own, so a pad with only X stored keeps that X and takes the
        // default Y.
        const auto stored = processor.getPerformPadTargets (i);
        pad.xParamId = stored.xParamId.isNotEmpty() ? stored.xParamId : defaults[(size_t) i].xParamId;
        pad.yParamId = stored.yParamId.isNotEmpty() ? stored.yParamId : defaults[(size_t) i].yParamId;

        pad.xAssignButton = makeButton ({}, 0xff161a22u, 0xff38bdf8u);
        pad.xAssignButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff222a38u));
        pad.xAssignButton->setColour (juce::TextButton::textColourOnId, juce::Colour (0xff7dd3fcu));
        // The handlers capture the index by value, as the loop variable is gone by the time of a
        // click.
        pad.xAssignButton->onClick = [this, i] { showParamMenu (i, true); };

        pad.yAssignButton = makeButton ({}, 0xff161a22u, 0xfffbbf24u);
        pad.yAssignButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff222a38u));
        pad.yAssignButton->setColour (juce::TextButton::textColourOnId, juce::Colour (0xfffde047u));
        pad.yAssignButton->onClick = [this, i] { showParamMenu (i, false); };

        pad.centreButton = makeButton (utf8 ("\xe2\x8c\x96"), 0xff1e2330u, 0xff94a3b8u);
        pad.centreButton->setTooltip ("Center Puck (50%, 50%)");
        pad.centreButton->onClick = [this, i] { centrePad (i); };

        pad.springButton = makeButton ("SPRING", 0xff161922u, 0xff64748bu);
        pad.springButton->setClickingTogglesState (true);
        pad.springButton->setTooltip ("Spring to Center on Release");
        pad.springButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xfff59e0bu).withAlpha (0.25f));
        pad.springButton->setColour (juce::TextButton::textColourOnId, juce::Colour (0xfffbbf24u));
        // JUCE flips the toggle before it calls onClick, so the state read here is already the new
        // one.
        pad.springButton->onClick = [this, i] { pads[(size_t) i].spring = pads[(size_t) i].springButton->getToggleState(); };

        for (auto* b : { pad.xAssignButton.get(), pad.yAssignButton.get(), pad.centreButton.get(), pad.springButton.get() })
            addAndMakeVisible (*b);

        // The puck starts where its target stands now, and keeps its initial position if the
        // target names no parameter.
        pad.puckX = normalisedOf (pad.xParamId, pad.puckX);
        pad.puckY = normalisedOf (pad.yParamId, pad.puckY);
    }

    autoMapButton = makeButton ("AUTO-MAP: ON", 0xff161a24u, 0xff64748bu);
    autoMapButton->setClickingTogglesState (true);
    autoMapButton->setToggleState (true, juce::dontSendNotification);
    autoMapButton->setTooltip ("Automatically adapt 4 XY pads to current preset category & character");
    autoMapButton->setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xff059669u).withAlpha (0.25f));
    autoMapButton->setColour (juce::TextButton::textColourOnId, juce::Colour (0xff34d399u));
    autoMapButton->onClick = [this] { setAutoMap (autoMapButton->getToggleState()); };
    addAndMakeVisible (*autoMapButton);

    adaptButton = makeButton (adaptCaption, 0xff1e2433u, 0xfffbbf24u);
    adaptButton->setTooltip ("Re-assign all 4 XY pads to the optimal parameters for this specific patch");
    adaptButton->onClick = [this] { adaptToPatch(); };
    addAndMakeVisible (*adaptButton);

    // Not forced, so pads stay as loaded above when auto-mapping is off.
    autoMapCurrentPreset (false);
    startTimerHz (30);
}

PerformXYComponent::~PerformXYComponent()
{
    // An open target menu uses this page's look and feel, so it is closed before the page goes.
    juce::PopupMenu::dismissAllActiveMenus();
    stopTimer();
    adaptedCaption.stopTimer();
    // A drag cut short still closes its gestures, or the host would wait for them.
    for (auto& pad : pads)
        if (pad.dragging)
        {
            // Closes the gestures while the pad's target IDs still exist, as they are what the
            // parameters are looked up by.
            endPadGestures (pad.index);
            pad.dragging = false;
        }
}

//==============================================================================
juce::RangedAudioParameter* PerformXYComponent::parameter (const juce::String& paramId) const
{
    // Gives nullptr for an empty ID and for one the tree does not know, so callers have to test
    // the result.
    return paramId.isEmpty() ? nullptr : parameters.getParameter (paramId);
}

// Pads count from 0 here but from 1 in the IDs: pad 0 with isX true is "PERF_PAD1_X".
juce::RangedAudioParameter* PerformXYComponent::padParameter (int pad, bool isX) const
{
    return parameters.getParameter ("PERF_PAD" + juce::String (pad + 1) + (isX ? "_X" : "_Y"));
}

float PerformXYComponent::normalisedOf (const juce::String& paramId, float fallback) const
{
    if (const auto* p = parameter (paramId))
        return p->getValue();
    return fallback;
}

void PerformXYComponent::setTargetNormalised (const juce::String& paramId, float value)
{
    // Non-finite values are dropped before the clamp, because a NaN fails both of jlimit's
    // comparisons and would pass through it.
    if (auto* p = parameter (paramId); p != nullptr && std::isfinite (value))
        p->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, value));
}

// Opens a gesture on up to four parameters: the pad's own X and Y and the two targets. Each call
// needs a matching endPadGestures, and the pad's targets must not change in between, because the
// closing call looks them up afresh by ID. The index is not checked here.
void PerformXYComponent::beginPadGestures (int pad)
{
    const auto& p = pads[(size_t) pad];
    for (auto* target : { padParameter (pad, true), padParameter (pad, false), parameter (p.xParamId), parameter (p.yParamId) })
        if (target != nullptr)
            target->beginChangeGesture();
}

void PerformXYComponent::endPadGestures (int pad)
{
    const auto& p = pads[(size_t) pad];
    for (auto* target : { padParameter (pad, true), padParameter (pad, false), parameter (p.xParamId), parameter (p.yParamId) })
        if (target != nullptr)
            target->endChangeGesture();
}

//==============================================================================
juce::String PerformXYComponent::getConfigString() const
{
    // Entries are placed by pad.index, which is also how applyConfigString reads them back.
    PerformPadTargetSet targets;
    std::array<bool, numPerformPads> springs {};
    for (const auto& pad : pads)
    {
        targets[(size_t) pad.index] = { pad.xParamId, pad.yParamId };
        springs[(size_t) pad.index] = pad.spring;
    }
    return writePerformXYConfig (autoMap, targets, springs);
}

// The processor receives the string first, whether or not it can be read here. If reading fails,
// the page keeps its present targets, springs and switch.
void PerformXYComponent::applyConfigString (const juce::String& config)
{
    processor.performXYConfig.set (config);
    processor.applyPerformXYConfig (config);

    const auto settings = readPerformXYConfig (config);
    if (! settings)
        return;

    // The switch is optional in the configuration; without it the present setting stands.
    if (settings->autoMap)
        setAutoMap (*settings->autoMap);

    for (auto& pad : pads)
    {
        pad.xParamId = settings->targets[(size_t) pad.index].xParamId;
        pad.yParamId = settings->targets[(size_t) pad.index].yParamId;
        pad.spring = settings->springs[(size_t) pad.index];
        // Set without notification, since pad.spring already holds the value that the click
        // handler would copy.
        pad.springButton->setToggleState (pad.spring, juce::dontSendNotification);
        pad.puckX = normalisedOf (pad.xParamId, pad.puckX);
        pad.puckY = normalisedOf (pad.yParamId, pad.puckY);
    }
    // Called for the captions as much as the layout, as resized() writes the assign buttons'
    // texts.
    resized();
    repaint();
}

void PerformXYComponent::autoMapCurrentPreset (bool force)
{
    // Read once into a local, so that the range check and the lookup use the same number even if
    // the program changes in between.
    const int current = processor.currentProgram.load();
    if (current < 0 || current >= processor.presetLibrary.size())
        return;
    autoMapToPreset (processor.presetLibrary.get (current), force);
}

void PerformXYComponent::autoMapToPreset (const Preset& preset, bool force)
{
    // The TyvUI:: prefix is needed: inside the class the plain name finds this member function and
    // hides the free one. An empty result leaves all the pads untouched.
    if (const auto targets = TyvUI::autoMapToPreset (preset, force, autoMap))
        for (int i = 0; i < numPerformPads; ++i)
            assignPad (i, (*targets)[(size_t) i].xParamId, (*targets)[(size_t) i].yParamId);
}

// Points both axes of a pad at new targets, in the page and in the processor alike.
// handleParamMenuResult passes one of the pad's own strings for the axis that stays, so that one
// is assigned to itself and does not change.
void PerformXYComponent::assignPad (int index, const juce::String& xId, const juce::String& yId)
{
    if (index < 0 || index >= numPerformPads)
        return;

    auto& pad = pads[(size_t) index];
    pad.xParamId = xId;
    pad.yParamId = yId;
    processor.setPerformPadTarget (index, true, xId);
    processor.setPerformPadTarget (index, false, yId);

    // A new target without a parameter leaves the puck where it was on that axis.
    pad.puckX = normalisedOf (xId, pad.puckX);
    pad.puckY = normalisedOf (yId, pad.puckY);
    // The pad takes its new targets' places without moving them.
    processor.syncPadParameter (index, true, pad.puckX);
    processor.syncPadParameter (index, false, pad.puckY);

    resized();
    repaint();
}

//==============================================================================
juce::PopupMenu PerformXYComponent::createParamMenu (int pad, bool isX)
{
    juce::PopupMenu menu;
    if (pad < 0 || pad >= numPerformPads)
        return menu;

    const auto& current = isX ? pads[(size_t) pad].xParamId : pads[(size_t) pad].yParamId;
    menu.setLookAndFeel (&getLookAndFeel());
    for (const auto& category : performTargetCategories())
    {
        juce::PopupMenu sub;
        sub.setLookAndFeel (&getLookAndFeel());
        // Item numbers are row + 1 because a JUCE menu reports 0 when it is dismissed. The last
        // argument ticks the row that is the axis's present target.
        for (size_t row = 0; row < paramTable.size(); ++row)
            if (category == paramTable[row].category)
                sub.addItem ((int) row + 1, paramTable[row].displayName, true, current == paramTable[row].paramId);
        menu.addSubMenu (category, sub);
    }
    return menu;
}

void PerformXYComponent::handleParamMenuResult (int pad, bool isX, int result)
{
    // Turns away 0, a menu closed without a choice, along with numbers beyond the table. Result 9
    // picks row 8, SYNTH_CROSS_MOD.
    if (pad < 0 || pad >= numPerformPads || result < 1 || result > (int) paramTable.size())
        return;
    const juce::String chosen (paramTable[(size_t) result - 1].paramId);
    const auto& p = pads[(size_t) pad];
    if (isX)
        assignPad (pad, chosen, p.yParamId);
    else
        assignPad (pad, p.xParamId, chosen);
}

void PerformXYComponent::showParamMenu (int pad, bool isX)
{
    if (pad < 0 || pad >= numPerformPads)
        return;
    auto* target = isX ? pads[(size_t) pad].xAssignButton.get() : pads[(size_t) pad].yAssignButton.get();
    // The menu returns at once and reports later, by which time the page may have been deleted;
    // the SafePointer then reads as null and the result is dropped.
    createParamMenu (pad, isX).showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target),
                                              [safe = juce::Component::SafePointer<PerformXYComponent> (this), pad, isX] (int result) {
                                                  if (safe != nullptr)
                                                      safe->handleParamMenuResult (pad, isX, result);
                                              });
}

//==============================================================================
void PerformXYComponent::setAutoMap (bool on)
{
    // Switching on does not remap the pads by itself. The button is updated without notification
    // because its own click handler calls this function.
    autoMap = on;
    autoMapButton->setToggleState (on, juce::dontSendNotification);
    autoMapButton->setButtonText (on ? "AUTO-MAP: ON" : "AUTO-MAP: OFF");
}

void PerformXYComponent::centrePad (int index)
{
    // Also catches the -1 that padAt gives for a double click outside the pads.
    if (index < 0 || index >= numPerformPads)
        return;
    auto& pad = pads[(size_t) index];
    beginPadGestures (index);
    pad.puckX = pad.puckY = 0.5f;
    // 0.5 is the middle of the normalised range, which on a skewed parameter is not the middle of
    // its displayed values.
    for (auto* p : { padParameter (index, true), padParameter (index, false), parameter (pad.xParamId), parameter (pad.yParamId) })
        if (p != nullptr)
            p->setValueNotifyingHost (0.5f);
    endPadGestures (index);
    repaint();
}

void PerformXYComponent::adaptToPatch()
{
    // Forced, so it works with AUTO-MAP off and leaves that switch alone.
    autoMapCurrentPreset (true);
    adaptButton->setButtonText (utf8 ("\xe2\x9c\x93 ADAPTED"));
    adaptButton->setColour (juce::TextButton::textColourOffId, juce::Colour (0xff34d399u));
    adaptButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff064e3bu));

    // A second later the button reads as before. The timer is the page's own,
    // so a page closed within that second takes it along.
    adaptedCaption.startTimer (1000);
}

void PerformXYComponent::restoreAdaptCaption()
{
    // A juce::Timer repeats until stopped, so this makes it fire once per adapt. The colours below
    // must match those the constructor gives the button.
    adaptedCaption.stopTimer();
    if (adaptButton == nullptr)
        return;
    adaptButton->setButtonText (adaptCaption);
    adaptButton->setColour (juce::TextButton::textColourOffId, juce::Colour (0xfffbbf24u));
    adaptButton->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1e2433u));
}

juce::String PerformXYComponent::getValueText (const juce::String& paramId, float value) const
{
    // For a known parameter the text comes from its current value and the argument is not used.
    // Otherwise the argument is shown as a percentage: 0.125 is 12.5 and reads "12%", 0.375 is
    // 37.5 and reads "38%".
    if (const auto* p = parameter (paramId))
        return p->getCurrentValueAsText();
    return juce::String ((int) std::nearbyint (value * 100.0f)) + "%"; // halves to even
}

void PerformXYComponent::followTargets()
{
    bool moved = false;
    for (auto& pad : pads)
    {
        if (pad.dragging)
            continue;
        // A target that names no parameter follows the pad's own parameter.
        const auto position = [this, &pad] (const juce::String& id, bool isX, float current) {
            if (const auto* p = parameter (id))
                return p->getValue();
            if (const auto* p = padParameter (pad.index, isX))
                return p->getValue();
            return current;
        };
        const float x = position (pad.xParamId, true, pad.puckX);
        const float y = position (pad.yParamId, false, pad.puckY);
        // Changes up to 0.002 are ignored to save repaints, but a slow drift is not lost, since
        // the comparison is with the puck's last accepted place. From 0.500 a move to 0.5015 is
        // skipped, and a further one to 0.503 is taken. Either axis passing updates both.
        if (std::abs (x - pad.puckX) > 0.002f || std::abs (y - pad.puckY) > 0.002f)
        {
            pad.puckX = x;
            pad.puckY = y;
            moved = true;
        }
    }
    if (moved)
        repaint();
}

//==============================================================================
int PerformXYComponent::padAt (juce::Point<float> position) const
{
    // Only the square itself counts, so a click elsewhere on the card gives -1.
    for (const auto& pad : pads)
        if (pad.padBounds.contains (position))
            return pad.index;
    return -1;
}

void PerformXYComponent::movePuckTo (int index, juce::Point<float> position)
{
    auto& pad = pads[(size_t) index];
    const auto& area = pad.padBounds;
    // A page too small for its layout can have a square without area, and the divisions below need
    // a positive size.
    if (area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return;

    // Screen y grows downwards, so it is turned over to put 1 at the top. In a square at (100,
    // 110) with side 200, the point (150, 160) gives x = 0.25 and y = 0.75. Points outside the
    // square are held at its edge.
    const float x = juce::jlimit (0.0f, 1.0f, (position.x - area.getX()) / area.getWidth());
    const float y = juce::jlimit (0.0f, 1.0f, 1.0f - (position.y - area.getY()) / area.getHeight());
    pad.puckX = x;
    pad.puckY = y;
    if (auto* p = padParameter (index, true))
        p->setValueNotifyingHost (x);
    if (auto* p = padParameter (index, false))
        p->setValueNotifyingHost (y);
    setTargetNormalised (pad.xParamId, x);
    setTargetNormalised (pad.yParamId, y);
    repaint();
}

void PerformXYComponent::mouseDown (const juce::MouseEvent& event)
{
    const int index = padAt (event.position);
    if (index < 0)
        return;
    // Set before the first value is written, so that followTargets leaves the puck to the mouse.
    pads[(size_t) index].dragging = true;
    beginPadGestures (index);
    movePuckTo (index, event.position);
}

void PerformXYComponent::mouseDrag (const juce::MouseEvent& event)
{
    // The pad is found by its flag and not by the position, so a drag goes on when the pointer
    // leaves the square.
    for (const auto& pad : pads)
        if (pad.dragging)
        {
            movePuckTo (pad.index, event.position);
            return;
        }
}

void PerformXYComponent::mouseUp (const juce::MouseEvent&)
{
    for (auto& pad : pads)
    {
        if (! pad.dragging)
            continue;
        // The spring back happens before the gestures close, so the host takes it as part of the
        // same edit.
        if (pad.spring)
        {
            pad.puckX = pad.puckY = 0.5f;
            for (auto* p : { padParameter (pad.index, true), padParameter (pad.index, false), parameter (pad.xParamId), parameter (pad.yParamId) })
                if (p != nullptr)
                    p->setValueNotifyingHost (0.5f);
            repaint();
        }
        endPadGestures (pad.index);
        pad.dragging = false;
    }
}

// JUCE calls this after mouseUp for the second click, so the drag's gestures are closed before
// centrePad opens its own.
void PerformXYComponent::mouseDoubleClick (const juce::MouseEvent& event)
{
    centrePad (padAt (event.position));
}

//==============================================================================
void PerformXYComponent::resized()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    autoMapButton->setBounds ((int) (w - 265.0f), 10, 110, 26);
    adaptButton->setBounds ((int) (w - 145.0f), 10, 125, 26);

    // The 78 is two outer margins of 18 and three gaps of 14. A width of 1038 gives cards of c =
    // 240 and assign buttons of a = 108; pad index 1 starts at 18 + 254 = 272, and the last card
    // ends at 1020.
    const float c = (w - 78.0f) / 4.0f;
    const float a = (c - 24.0f) / 2.0f;
    // The smaller limit keeps the pad square: with c = 240 and a height of 400 it is min(248, 220)
    // = 220, centred with 10 at each side. Below a height of 152 it turns negative, which
    // movePuckTo rejects.
    const float s = juce::jmin (h - 152.0f, c - 20.0f);
    const auto arrow = utf8 (" \xe2\x96\xbe");
    for (auto& pad : pads)
    {
        const auto& card = pad.cardBounds = { 18.0f + (float) pad.index * (c + 14.0f), 46.0f, c, h - 54.0f };
        pad.xAssignButton->setBounds ((int) (card.getX() + 10.0f), 78, (int) a, 22);
        pad.yAssignButton->setBounds ((int) (card.getX() + 14.0f + a), 78, (int) a, 22);
        pad.centreButton->setBounds ((int) (card.getX() + c - 32.0f), (int) (card.getY() + 6.0f), 24, 20);
        pad.springButton->setBounds ((int) (card.getX() + c - 94.0f), (int) (card.getY() + 6.0f), 58, 20);
        pad.padBounds = { card.getX() + (c - s) / 2.0f, 110.0f, s, s };

        pad.xAssignButton->setButtonText ("X: " + performTargetCaption (pad.xParamId) + arrow);
        pad.yAssignButton->setButtonText ("Y: " + performTargetCaption (pad.yParamId) + arrow);
    }
}
} // namespace TyvUI
