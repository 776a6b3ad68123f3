/*
 * Opens the editor, gathers its controls from the component tree and compares each with the
 * parameter it stands for. ControlSetTest opens the editor in SetUp, so a test can ask control()
 * for one typed control or bound() for the whole set; ArpRateAtOpening delays the opening so that
 * a parameter can be set first. Values are followed in both directions: set() writes a parameter
 * and the control is read, or a control is worked and valueOf() reads the parameter. The sweeping
 * tests list no ids, so a control added to the faceplate falls under them by itself, while tests
 * of single controls name theirs.
 */
#include "ui/editor/EditorTestSupport.h"

#include "ui/editor/CanvasLayout.h"

#include <set>
#include <thread>

// The faceplate's bound controls, checked through what they carry: the
// parameter named by "paramID", the captions and items against the
// parameter's choices, the attachment's range and default.

namespace
{
// Every component under `root` (at any depth) that carries a "paramID",
// leaving out the overlay pages, whose controls have a look of their own.
std::vector<juce::Component*> boundControlsUnder (juce::Component& root)
{
    std::vector<juce::Component*> found;
    for (auto* child : root.getChildren())
    {
        // Leaves out the page and everything below it, since the recursion further down is skipped
        // too.
        if (dynamic_cast<OverlayPage*> (child) != nullptr)
            continue;
        // A bound control is still searched for children of its own, so a parent comes before its
        // descendants in the result.
        if (child->getProperties().contains ("paramID"))
            found.push_back (child);
        const auto below = boundControlsUnder (*child);
        found.insert (found.end(), below.begin(), below.end());
    }
    return found;
}

juce::String paramIdOf (const juce::Component& c)
{
    // A component without the property gives an empty string, as a missing property reads as a
    // void value.
    return c.getProperties()["paramID"].toString();
}

int labelCount (const juce::Component& c)
{
    // The pointer is null when the property is missing. The result -1 means "no captions array",
    // which keeps it apart from an array that is there but empty, whose count is 0.
    const auto* labels = c.getProperties().getVarPointer ("labels");
    return labels != nullptr && labels->isArray() ? labels->size() : -1;
}

class ControlSetTest : public tyvtest::EditorTest
{
protected:
    void SetUp() override
    {
        // With the editor open before the test body runs, each set() in a test reaches controls
        // that already exist.
        EditorTest::SetUp();
        open();
    }

    template <typename Control>
    Control& control (const juce::String& id)
    {
        // The cast gives null both for an unknown id and for a control of another kind. Either way
        // the exception ends the test with the id in its message; an ASSERT macro cannot be used
        // here, because it needs a function returning void.
        auto* c = dynamic_cast<Control*> (editor->panelControl (id));
        if (c == nullptr)
            throw std::runtime_error (("no control of that kind for " + id).toStdString());
        return *c;
    }

    // The list is built afresh with each call, in tree order, starting below the content
    // component. It includes hidden controls, so tests that care about visibility must ask for it
    // themselves.
    std::vector<juce::Component*> bound() { return boundControlsUnder (editor->content); }

    // What a click does to a button that toggles: the new state, with its
    // click message, at once.
    static void click (juce::Button& button) { button.setToggleState (! button.getToggleState(), juce::sendNotificationSync); }
};
} // namespace

TEST_F (ControlSetTest, EveryBoundControlMatchesItsParameter)
{
    const auto controls = bound();
    // Without this, an empty list would let the loop pass with nothing checked.
    ASSERT_FALSE (controls.empty());
    // Serves twice: insert() reports an id met before, and after the loop the set tells whether
    // the controls the editor owns were all reached through the tree.
    std::set<juce::String> seen;

    for (auto* c : controls)
    {
        const auto id = paramIdOf (*c);
        SCOPED_TRACE (id.toStdString());
        EXPECT_TRUE (seen.insert (id).second) << "bound twice";
        auto* p = processor->parameters.getParameter (id);
        ASSERT_NE (p, nullptr) << "no such parameter";
        // Null for a parameter that is not a choice. That is fine for a knob or a button, so the
        // switch and box branches test it on their own.
        const auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p);
        EXPECT_EQ (c->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));

        if (auto* slider = dynamic_cast<juce::Slider*> (c))
        {
            EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::NoTextBox);
            if (slider->isRotary())
            {
                // A knob has no captions array at all, and nothing below applies to it.
                EXPECT_EQ (labelCount (*slider), -1);
                EXPECT_EQ (slider->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
                continue;
            }
            // A segmented switch: one caption per choice, segment i = choice i.
            ASSERT_NE (choice, nullptr) << "a switch on a parameter without choices";
            EXPECT_EQ (labelCount (*slider), choice->choices.size());
            EXPECT_EQ (slider->getMinimum(), 0.0);
            // The slider's value is the choice index itself: five choices give a range of 0 to 4
            // in steps of 1.
            EXPECT_EQ (slider->getMaximum(), (double) choice->choices.size() - 1.0);
            EXPECT_EQ (slider->getInterval(), 1.0);
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (c))
        {
            ASSERT_NE (choice, nullptr);
            EXPECT_EQ (box->getNumItems(), choice->choices.size());
            // JUCE keeps item id 0 for "nothing selected", so ids start at 1 while indices start
            // at 0.
            EXPECT_EQ (box->getItemId (0), 1);
            EXPECT_EQ (box->getSelectedItemIndex(), choice->getIndex());
        }
        else
        {
            EXPECT_NE (dynamic_cast<juce::Button*> (c), nullptr) << "neither slider, box nor button";
        }
    }

    // Every control the editor made is on the faceplate or in its drawer.
    for (const auto& owned : editor->panelControls)
        EXPECT_TRUE (seen.count (paramIdOf (*owned)) == 1) << paramIdOf (*owned);
}

TEST_F (ControlSetTest, SwitchesAndBoxesShowTheParametersCurrentChoice)
{
    // set() takes the choice index here, not a value scaled to 0..1, which is why the controls
    // read back the same numbers.
    set ("SYNTH_VCF_MODE", 4.0f);
    set ("SYNTH_SPLIT", 2.0f);
    // The waveform switches stay hidden, yet they must follow their parameters like the controls
    // on show.
    set ("SYNTH_VCO2_WAVE", 30.0f);
    EXPECT_EQ (control<juce::Slider> ("SYNTH_VCF_MODE").getValue(), 4.0);
    EXPECT_EQ (control<juce::ComboBox> ("SYNTH_SPLIT").getSelectedItemIndex(), 2);
    EXPECT_EQ (control<juce::Slider> ("SYNTH_VCO2_WAVE").getValue(), 30.0);

    // And the other way: a box choice writes the parameter by index.
    control<juce::ComboBox> ("SYNTH_ASSIGN_MODE").setSelectedItemIndex (1, juce::sendNotificationSync);
    // The notification was synchronous, so the parameter already holds the new index.
    EXPECT_EQ (valueOf ("SYNTH_ASSIGN_MODE"), 1.0f);
}

TEST_F (ControlSetTest, DoubleClickReturnsEveryKnobAndSwitchToItsDefault)
{
    int checked = 0;
    for (auto* c : bound())
    {
        auto* slider = dynamic_cast<juce::Slider*> (c);
        if (slider == nullptr)
            continue;
        const auto id = paramIdOf (*c);
        auto& p = parameter (id);
        // Normalised values, 0 to 1. The end further from the default is taken: a default of 0.3
        // gives 1, one of 0.8 gives 0. The distance is at least half the range, so a double-click
        // that did nothing could not pass the check.
        const float away = p.getDefaultValue() < 0.5f ? 1.0f : 0.0f;
        const auto centre = slider->getLocalBounds().toFloat().getCentre();

        p.setValueNotifyingHost (away);
        slider->mouseDoubleClick (tyvtest::mouseAt (*slider, centre));
        EXPECT_NEAR (p.getValue(), p.getDefaultValue(), 1.0e-4f) << id << " after a double-click";

        if (slider->isRotary())
        {
            // The double-click has just restored the default, so the value has to be moved away
            // again for the alt-click to prove anything.
            p.setValueNotifyingHost (away);
            const auto altClick = tyvtest::mouseAt (*slider, centre, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
            // Press and release go as a pair, so that the slider is not left in the middle of a
            // gesture.
            slider->mouseDown (altClick);
            slider->mouseUp (altClick);
            EXPECT_NEAR (p.getValue(), p.getDefaultValue(), 1.0e-4f) << id << " after an alt-click";
        }
        // Counts the sliders so that a run which met none fails instead of passing unchecked.
        ++checked;
    }
    EXPECT_GT (checked, 0);
}

TEST_F (ControlSetTest, ControlsSitWhereTheLayoutPutsThem)
{
    std::map<juce::String, juce::Rectangle<int>> layout;
    for (std::size_t i = 0; i < CanvasLayout::numRows; ++i)
    {
        const auto& row = CanvasLayout::rows[i];
        // A negative height stands for a square: a width of 40 with a height of -1 gives 40 by 40.
        // If a key came twice, emplace() would keep the first row.
        layout.emplace (row.key, juce::Rectangle<int> (row.x, row.y, row.w, row.h < 0 ? row.w : row.h));
    }

    for (auto* c : bound())
    {
        // Bounds are relative to the parent, so they can be compared with canvas positions for
        // direct children of the content alone. A hidden control needs no row in the layout.
        if (c->getParentComponent() != &editor->content || ! c->isVisible())
            continue;
        const auto id = paramIdOf (*c);
        const auto row = layout.find (id);
        // Must come before the comparison, which would otherwise read through the end iterator.
        ASSERT_NE (row, layout.end()) << id << " is shown but has no place on the faceplate";
        EXPECT_EQ (c->getBounds(), row->second) << id;
    }
}

// The hidden controls stand behind a tab's LED or a waveform screen, and
// no tab, page or panel refresh shows them.
TEST_F (ControlSetTest, HiddenControlsStayHidden)
{
    const char* const hidden[] = { "SYNTH_VCO1_ON", "SYNTH_VCO2_ON", "SYNTH_VCO3_ON", "SYNTH_VCO1_WAVE",
                                   "SYNTH_VCO2_WAVE", "SYNTH_VCO3_WAVE", "SYNTH_DETUNE_MEMORY" };
    // The text passed in names the step just taken, so a failure tells which one brought the
    // control into view.
    const auto expectHidden = [&] (const char* when) {
        for (const auto* id : hidden)
            EXPECT_FALSE (editor->panelControl (id)->isVisible()) << id << " " << when;
    };

    expectHidden ("at opening");
    // Selects each of the three tabs once and ends on the first.
    for (int n : { 2, 1, 0 })
        editor->selectOscTab (n);
    expectHidden ("after the tabs");
    editor->setFxPageVisible (true);
    editor->setFxPageVisible (false);
    expectHidden ("after a page");
    // Runs the layout again without a change of size.
    editor->content.resized();
    expectHidden ("after a layout");

    EXPECT_EQ (control<juce::Slider> ("SYNTH_VCO3_WAVE").getTooltip(), "VCO 3 Waveform");
    // One caption for each of the 48 choices, though the switch itself is out of sight.
    EXPECT_EQ (labelCount (control<juce::Slider> ("SYNTH_VCO1_WAVE")), 48);
}

TEST_F (ControlSetTest, OnlyTheSelectedOscillatorsControlsShow)
{
    // Tabs count from 0, so 1 selects the controls whose ids carry VCO2; the other tabs' cutoffs
    // must give way.
    editor->selectOscTab (1);
    EXPECT_TRUE (editor->panelControl ("SYNTH_VCO2_VCF_CUTOFF")->isVisible());
    EXPECT_FALSE (editor->panelControl ("SYNTH_VCF_CUTOFF")->isVisible());
    EXPECT_FALSE (editor->panelControl ("SYNTH_VCO3_VCF_CUTOFF")->isVisible());
    EXPECT_TRUE (editor->panelControl ("SYNTH_HARD_SYNC")->isVisible()) << "shared by every tab";
    EXPECT_TRUE (editor->panelControl ("SYNTH_VOLUME")->isVisible());
}

TEST_F (ControlSetTest, GlobalBoxesCarryNoParamIdButFollowTheirParameters)
{
    // With no "paramID" these boxes are passed over by bound(), so the sweep at the top does not
    // cover them. Their parameter is found through the component id instead.
    ElegantComboBox* const boxes[] = { &editor->voiceOversamplingBox, &editor->fxOversamplingBox, &editor->circuitAgeBox,
                                       &editor->temperamentBox };
    for (auto* box : boxes)
    {
        const auto id = box->getComponentID();
        SCOPED_TRACE (id.toStdString());
        EXPECT_FALSE (box->getProperties().contains ("paramID"));
        EXPECT_EQ (box->getParentComponent(), &editor->content);
        EXPECT_TRUE (box->isVisible());
        EXPECT_FALSE (box->getTooltip().isEmpty());
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter (id));
        // Ends the test before the choice list is read through a null pointer.
        ASSERT_NE (choice, nullptr);
        EXPECT_EQ (box->getNumItems(), choice->choices.size());
    }

    auto& voice = editor->voiceOversamplingBox;
    // Starts from index 0, so that picking index 1 is a real change and sends its notification.
    set ("SYNTH_VOICE_OVERSAMPLING", 0.0f);
    voice.setSelectedItemIndex (1, juce::sendNotificationSync);
    EXPECT_EQ (voice.getText(), "4x Ultra");
    EXPECT_EQ (valueOf ("SYNTH_VOICE_OVERSAMPLING"), 1.0f);
    // The way back: a parameter change has to reach the text of the box.
    set ("SYNTH_VOICE_OVERSAMPLING", 2.0f);
    EXPECT_EQ (voice.getText(), "1x Eco (Low CPU)");
}

namespace
{
// Every combo box on the faceplate, the top bar's included.
std::vector<juce::ComboBox*> boxesUnder (juce::Component& root)
{
    std::vector<juce::ComboBox*> found;
    for (auto* child : root.getChildren())
    {
        if (dynamic_cast<OverlayPage*> (child) != nullptr)
            continue;
        // Asks for the type and not for a "paramID", which brings in the global boxes as well. The
        // search does not go on inside a box.
        if (auto* box = dynamic_cast<juce::ComboBox*> (child))
            found.push_back (box);
        else
        {
            const auto below = boxesUnder (*child);
            found.insert (found.end(), below.begin(), below.end());
        }
    }
    return found;
}

juce::Label* textLabelOf (juce::ComboBox& box)
{
    // ComboBox offers no access to its text label, so the label is looked for among the children.
    // The first one found is taken, and null means there is none.
    for (auto* child : box.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            return label;
    return nullptr;
}
} // namespace

// A box's text is drawn in the font the look-and-feel gives its label, in
// the label less its border: every item must fit there on one line, in a
// font no smaller than the design's smallest text and hardly narrowed.
TEST_F (ControlSetTest, EveryBoxShowsEachItemOnOneLineInFull)
{
    const auto boxes = boxesUnder (editor->content);
    // A floor on the number found, so that a search which missed most of the boxes could not pass
    // quietly.
    ASSERT_GE (boxes.size(), 8u);
    for (auto* box : boxes)
    {
        auto* label = textLabelOf (*box);
        ASSERT_NE (label, nullptr);
        // The space left for text is the label's size less its border on each side.
        const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds());
        for (int i = 0; i < box->getNumItems(); ++i)
        {
            // Without a notification, trying out the items leaves the parameter untouched. The box
            // itself ends on its last item.
            box->setSelectedItemIndex (i, juce::dontSendNotification);
            const auto text = label->getText();
            SCOPED_TRACE ((box->getComponentID() + " \"" + text + "\"").toStdString());
            // Makes sure the label took the item's text before that text is measured.
            ASSERT_EQ (text, box->getItemText (i));

            // Asked for again with each item, as the font may depend on the text the label holds
            // at that moment.
            const auto font = editor->lookAndFeel.getLabelFont (*label);
            // The hundredth of a pixel allows for rounding in the measured width.
            EXPECT_LE (font.getStringWidthFloat (text), (float) area.getWidth() + 0.01f);
            EXPECT_GE (font.getHeight(), 8.5f);
            EXPECT_GE (font.getHorizontalScale(), 0.95f);
        }
    }

    // The two texts that wrapped and squeezed fit in a smaller font, not narrowed.
    for (auto [box, text] : { std::pair<juce::ComboBox*, const char*> { &editor->voiceOversamplingBox, "2x Standard" },
                              std::pair<juce::ComboBox*, const char*> { &editor->circuitAgeBox, "CLASSIC 1980" } })
    {
        SCOPED_TRACE (text);
        box->setText (text, juce::dontSendNotification);
        auto* label = textLabelOf (*box);
        const auto font = editor->lookAndFeel.getLabelFont (*label);
        // Stricter than the sweep above, which accepts a scale down to 0.95.
        EXPECT_FLOAT_EQ (font.getHorizontalScale(), 1.0f);
        EXPECT_LE (font.getStringWidthFloat (text), (float) label->getBorderSize().subtractedFrom (label->getLocalBounds()).getWidth());
    }
}

// Drawn, "2x Standard" stays on the middle line of the VOICE OS box.
TEST_F (ControlSetTest, TheVoiceOversamplingTextDrawsOnOneLine)
{
    auto& box = editor->voiceOversamplingBox;
    box.setSelectedItemIndex (0, juce::dontSendNotification);
    ASSERT_EQ (box.getText(), "2x Standard");
    // At scale 2 each unit of the box becomes two pixels, and the limits below are counted in
    // pixels.
    const auto image = tyvtest::render (box, 2.0f);
    tyvtest::saveArtefact (image, "voice-os-box-2x-standard");

    // Bright text pixels (the label is white) by row, over the text's columns.
    const auto bright = [&image] (int y0, int y1) {
        // The columns run from unit 9 up to unit 60 of the box, doubled for the scale.
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 2 * 9; x < 2 * 60; ++x)
                count += image.getPixelAt (x, y).getPerceivedBrightness() > 0.55f ? 1 : 0;
        return count;
    };
    // For an image 60 pixels high, the middle band is rows 22 to 37, the band above is 2 to 17 and
    // the one below 42 to 57. Two rows at each edge and four on either side of the middle are left
    // uncounted.
    const int h = image.getHeight();
    EXPECT_GT (bright (h / 2 - 8, h / 2 + 8), 40) << "the text sits on the middle line";
    EXPECT_EQ (bright (2, h / 2 - 12), 0) << "nothing wrapped above it";
    EXPECT_EQ (bright (h / 2 + 12, h - 2), 0) << "nothing wrapped below it";
}

TEST_F (ControlSetTest, TooltipsAndCaptionsOfTheOtherSections)
{
    EXPECT_TRUE (control<juce::Slider> ("BRASS_VCF_CUTOFF").getTooltip().isEmpty());
    EXPECT_TRUE (control<juce::Slider> ("BRASS_VOLUME").getTooltip().isEmpty());
    EXPECT_EQ (control<juce::Button> ("BRASS_MULTI_TRIGGER").getTooltip(), "Brass Multi-Trigger Mode");
    EXPECT_EQ (control<juce::Button> ("ARP_SYNC").getButtonText(), "SYNC");
    // A missing property would read as false, so this needs it to be present and true; the next
    // check wants it absent altogether.
    EXPECT_TRUE (control<juce::Slider> ("ARP_MODE").getProperties()["diodeStyle"]);
    EXPECT_FALSE (control<juce::Slider> ("ARP_OCTAVE").getProperties().contains ("diodeStyle"));

    // The MPE switch reads "MPE ON" whatever its state, and never sits on the canvas.
    auto& mpe = control<juce::Button> ("MPE_ENABLED");
    // Both states are set, so a caption that changed with the toggle would show up.
    for (const float on : { 0.0f, 1.0f })
    {
        set ("MPE_ENABLED", on);
        EXPECT_EQ (mpe.getButtonText(), "MPE ON");
    }
    EXPECT_TRUE (mpe.getClickingTogglesState());
    EXPECT_NE (mpe.getParentComponent(), &editor->content);

    // A latching button flips its parameter with each click.
    auto& arpOn = control<juce::Button> ("ARP_ON");
    // Compared with the value before and not with a fixed one, so the test holds whatever state
    // the parameter starts in.
    const float before = valueOf ("ARP_ON");
    click (arpOn);
    EXPECT_NE (valueOf ("ARP_ON"), before);
}

TEST_F (ControlSetTest, AClickOnArpSyncSwitchesTheRateKnobs)
{
    auto& sync = control<juce::Button> ("ARP_SYNC");
    auto& synced = control<juce::Slider> ("ARP_RATE_SYNC");
    auto& free = control<juce::Slider> ("ARP_RATE_FREE");
    // The starting state is read and not assumed; the expectations that follow are all stated
    // relative to it.
    const bool wasOn = sync.getToggleState();
    EXPECT_EQ (synced.isVisible(), wasOn);
    EXPECT_EQ (free.isVisible(), ! wasOn);

    // The click message is synchronous, so the knobs must have changed places by the next line,
    // with no timer tick in between.
    click (sync);
    EXPECT_EQ (sync.getToggleState(), ! wasOn);
    EXPECT_EQ (synced.isVisible(), ! wasOn);
    EXPECT_EQ (free.isVisible(), wasOn);
}

class ArpRateAtOpening : public ControlSetTest, public testing::WithParamInterface<bool>
{
protected:
    // Goes past ControlSetTest::SetUp, which would open the editor before the test has set its
    // parameter.
    void SetUp() override { tyvtest::EditorTest::SetUp(); }
};

TEST_P (ArpRateAtOpening, ShowsTheKnobOfTheStoredSync)
{
    // Set before open(), so the right knob must come from the editor's first look at the parameter
    // and not from a later change.
    set ("ARP_SYNC", GetParam() ? 1.0f : 0.0f);
    open();
    EXPECT_EQ (editor->panelControl ("ARP_RATE_SYNC")->isVisible(), GetParam());
    EXPECT_EQ (editor->panelControl ("ARP_RATE_FREE")->isVisible(), ! GetParam());
}

// Bool() yields both values, so the test runs once with sync off and once with it on.
INSTANTIATE_TEST_SUITE_P (Sync, ArpRateAtOpening, testing::Bool(),
                          [] (const testing::TestParamInfo<bool>& sync) { return sync.param ? "SyncOn" : "SyncOff"; });

// Automation reaches the controls from the host's thread; the rate knobs
// switch at the next editor tick, before any click and before the button's
// own update has come through the message queue.
TEST_F (ControlSetTest, ArpRateKnobsFollowAutomationOfArpSync)
{
    auto& synced = *editor->panelControl ("ARP_RATE_SYNC");
    auto& free = *editor->panelControl ("ARP_RATE_FREE");
    // A change from the test's own thread shows without a tick, which gives a known starting
    // point.
    set ("ARP_SYNC", 1.0f);
    ASSERT_TRUE (synced.isVisible());

    std::thread host ([this] { parameter ("ARP_SYNC").setValueNotifyingHost (0.0f); });
    // Joining makes sure the new value is stored before the tick reads it.
    host.join();
    // The tick is called by hand; no message loop runs here, so the update posted to the button is
    // still waiting.
    editor->timerCallback();
    EXPECT_FALSE (synced.isVisible());
    EXPECT_TRUE (free.isVisible());

    // Behind an open page neither shows, whatever the automation does.
    editor->setFxPageVisible (true);
    std::thread again ([this] { parameter ("ARP_SYNC").setValueNotifyingHost (1.0f); });
    again.join();
    editor->timerCallback();
    EXPECT_FALSE (synced.isVisible());
    EXPECT_FALSE (free.isVisible());
    editor->setFxPageVisible (false);
    // The value changed while the page was open, and the knob matching it must show once the page
    // has closed.
    editor->timerCallback();
    EXPECT_TRUE (synced.isVisible());
}

TEST_F (ControlSetTest, LfoSyncClickShowsTheSyncRateKnob)
{
    auto& sync = control<juce::Button> ("LFO_SYNC");
    // Fixes sync off first, so that the click is known to turn it on.
    set ("LFO_SYNC", 0.0f);
    ASSERT_TRUE (editor->panelControl ("LFO_SPEED")->isVisible());
    click (sync);
    EXPECT_FALSE (editor->panelControl ("LFO_SPEED")->isVisible());
    EXPECT_TRUE (editor->panelControl ("LFO_SYNC_RATE")->isVisible());
}
