#include "ui/performance/ShaperStepToolComponent.h"

#include "engine/SequencerEdits.h"
#include "engine/TyvAudioProcessor.h"
#include "ui/widgets/FrequencyText.h"

namespace TyvUI
{
const SeqControlColumn seqControlColumns[10] = {
    { "RATE", "SEQ_RATE", "" },
    { "SWING", "SEQ_SWING", "%" },
    { "SMOOTH", "SEQ_SMOOTH", "%" },
    { "VOL DEPTH", "SEQ_VOL_DEPTH", "%" },
    { "FILTER DEPTH", "SEQ_FILTER_DEPTH", "%" },
    { "CUTOFF", "SEQ_FILTER_CUTOFF", "" }, // Hz or kHz, written with the value
    { "RESONANCE", "SEQ_FILTER_RESO", "%" },
    { "PAN DEPTH", "SEQ_PAN_DEPTH", "%" },
    { "PITCH DEPTH", "SEQ_PITCH_DEPTH", " st" },
    { "DRY / WET", "SEQ_MIX", "%" },
};

namespace
{
const char* const rateNames[] = { "1/1 Bar", "1/2", "1/4", "1/4T", "1/8", "1/8T", "1/8D", "1/16", "1/16T", "1/16D", "1/32", "1/64" };

juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

// One latching choice of a radio group, lit in the group's colours.
void radioChoice (juce::TextButton& button, int group, bool chosen, juce::Colour on, juce::Colour textOn)
{
    button.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff14171fu));
    button.setColour (juce::TextButton::buttonOnColourId, on);
    button.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff64748bu));
    button.setColour (juce::TextButton::textColourOnId, textOn);
    button.setClickingTogglesState (true);
    button.setRadioGroupId (group);
    button.setToggleState (chosen, juce::dontSendNotification);
}

// A parameter's value in its own units, or the fallback when it is missing.
float parameterValue (const juce::AudioProcessorValueTreeState& tree, const char* id, float fallback)
{
    if (const auto* parameter = tree.getParameter (id))
        return parameter->convertFrom0to1 (parameter->getValue());
    return fallback;
}
} // namespace

StepGridHit stepGridHitAt (juce::Rectangle<float> grid, int length, juce::Point<float> position) noexcept
{
    StepGridHit hit;
    if (! grid.contains (position) || grid.getWidth() <= 8.0f || length < 1)
        return hit;

    const float cellWidth = (grid.getWidth() - 8.0f) / (float) length;
    hit.step = juce::jlimit (0, length - 1, (int) ((position.x - (grid.getX() + 4.0f)) / cellWidth));

    const float top = grid.getY() + 22.0f;
    const float bottom = grid.getBottom() - 32.0f;
    if (position.y > bottom + 16.0f)
        hit.row = StepGridHit::gateRow;
    else if (position.y >= bottom + 2.0f)
        hit.row = StepGridHit::shapeRow;
    else
        hit.row = StepGridHit::levelRow;

    const float range = bottom - top;
    const float v = range > 0.0f ? juce::jlimit (0.0f, 1.0f, (position.y - top) / range) : 0.0f;
    hit.level = 1.0f - v;
    return hit;
}

//==============================================================================
ShaperStepToolComponent::ShaperStepToolComponent (TyvAudioProcessor& p, juce::AudioProcessorValueTreeState& tree,
                                                  TridentLookAndFeel& laf)
    : processor (p), parameters (tree), lookAndFeel (laf)
{
    powerButton.setClickingTogglesState (true);
    powerButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    powerButton.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (powerButton);
    powerAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameters, "SEQ_ON", powerButton);

    lockButton.setComponentID ("LockIconButton");
    lockButton.setName ("LockIconButton");
    lockButton.setClickingTogglesState (true);
    lockButton.setTooltip ("Lock Sequencer: Preserves active state and pattern across presets");
    lockButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (lockButton);
    lockButton.setToggleState (processor.seqLocked.load(), juce::dontSendNotification);
    lockButton.callback = [this] (bool locked) {
        processor.seqLocked = locked;
        if (locked) // locking keeps the sequencer, so it had better be playing
            SequencerEdits::writeParameter (processor, "SEQ_ON", 1.0f);
    };

    for (size_t k = 0; k < lengthButtons.size(); ++k)
    {
        auto& button = lengthButtons[k];
        const int n = lengthChoices[k];
        button.setButtonText (juce::String (n));
        radioChoice (button, 101, n == 16, juce::Colour (0xfff59e0bu).withAlpha (0.25f), juce::Colour (0xfffbbf24u));
        button.onClick = [this, n] {
            SequencerEdits::setLength (processor, n);
            repaint();
        };
        addAndMakeVisible (button);
    }

    juce::TextButton* triggers[] = { &retrigButton, &syncButton, &freeButton };
    for (int mode = 0; mode < 3; ++mode)
    {
        auto& button = *triggers[mode];
        radioChoice (button, 102, mode == 0, juce::Colour (0xff38bdf8u).withAlpha (0.25f), juce::Colour (0xff38bdf8u));
        button.onClick = [this, mode] {
            SequencerEdits::setTriggerMode (processor, mode);
            repaint();
        };
        addAndMakeVisible (button);
    }

    patternBar.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (patternBar);
    const auto step = [this] (int delta) {
        SequencerEdits::settlePending (processor);
        const int n = (int) processor.stepSequencer.patterns.size();
        if (n == 0)
            return;
        const int c = processor.stepSequencer.currentPattern.load();
        choosePattern (((c + delta) % n + n) % n);
    };
    patternBar.onPrevious = [step] { step (-1); };
    patternBar.onNext = [step] { step (1); };
    patternBar.onFavourite = [this] {
        auto& sequencer = processor.stepSequencer;
        const int c = sequencer.currentPattern.load();
        sequencer.toggleFavorite (c);
        const bool favourite = sequencer.isFavorite (c);
        if (patternBar.isFavourite != favourite)
        {
            patternBar.isFavourite = favourite;
            patternBar.repaint();
        }
    };
    patternBar.onMenu = [this] { showPatternMenu(); };

    const std::pair<juce::TextButton*, void (*) (TyvAudioProcessor&)> actions[] = {
        { &invertButton, &SequencerEdits::invertLevels },
        { &reverseButton, &SequencerEdits::reverseSteps },
        { &clearButton, &SequencerEdits::clearSteps },
    };
    for (const auto& [button, action] : actions)
    {
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0xff1c212cu));
        button->setColour (juce::TextButton::textColourOffId, juce::Colour (0xffcbd5e1u));
        button->onClick = [this, run = action] {
            run (processor);
            repaint();
        };
        addAndMakeVisible (*button);
    }

    for (int i = 0; i < (int) std::size (rateNames); ++i)
        rateBox.addItem (rateNames[i], i + 1);
    rateBox.setColour (juce::ComboBox::backgroundColourId, juce::Colour (0xff14171fu));
    rateBox.setColour (juce::ComboBox::outlineColourId, juce::Colour (0xff2d3340u));
    rateBox.setColour (juce::ComboBox::textColourId, juce::Colour (0xfff1f5f9u));
    addAndMakeVisible (rateBox);
    rateAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (parameters, "SEQ_RATE", rateBox);

    for (int k = 0; k < numKnobs; ++k)
    {
        const auto& column = seqControlColumns[k + 1];
        auto& knob = knobs[(size_t) k];
        knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 56, 16);
        knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
        knob.setColour (juce::Slider::textBoxTextColourId, juce::Colour (0xffcbd5e1u));
        knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xfff59e0bu));
        knob.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff222732u));
        knob.setTextValueSuffix (column.suffix);
        knob.getProperties().set ("paramID", column.paramId);
        addAndMakeVisible (knob);
        knobAttachments[(size_t) k] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters, column.paramId, knob);

        // The cutoff reads in Hz or kHz, as its value bubble does: "1400.0 Hz"
        // does not fit the box under the knob. Set after the attachment,
        // which brings the parameter's own text.
        if (juce::String (column.paramId) == "SEQ_FILTER_CUTOFF")
        {
            knob.textFromValueFunction = [] (double hertz) { return formatFrequencyText (hertz); };
            knob.valueFromTextFunction = [] (const juce::String& text) { return parseFrequencyText (text); };
            knob.updateText();
        }
    }

    refreshFromProcessor();
    if (isVisible())
        startTimerHz (30);
}

ShaperStepToolComponent::~ShaperStepToolComponent()
{
    juce::PopupMenu::dismissAllActiveMenus();
    stopTimer();
    for (auto it = knobAttachments.rbegin(); it != knobAttachments.rend(); ++it)
        it->reset();
    rateAttachment.reset();
    powerAttachment.reset();
    powerButton.setLookAndFeel (nullptr);
}

//==============================================================================
int ShaperStepToolComponent::currentLength() const
{
    const float value = parameterValue (parameters, "SEQ_LENGTH", (float) processor.stepSequencer.length.load());
    return juce::jlimit (2, (int) StepSequencer::maxSteps, juce::roundToInt (value));
}

int ShaperStepToolComponent::currentTriggerMode() const
{
    const float value = parameterValue (parameters, "SEQ_TRIG", (float) processor.stepSequencer.triggerMode.load());
    return juce::jlimit (0, 2, juce::roundToInt (value));
}

bool ShaperStepToolComponent::mirrorSequencer()
{
    bool changed = false;
    const auto follow = [&changed] (juce::Button& button, bool on) {
        if (button.getToggleState() == on)
            return;
        button.setToggleState (on, juce::dontSendNotification);
        changed = true;
    };

    const int length = currentLength();
    for (size_t k = 0; k < lengthButtons.size(); ++k)
        follow (lengthButtons[k], lengthChoices[k] == length);
    const int mode = currentTriggerMode();
    follow (retrigButton, mode == 0);
    follow (syncButton, mode == 1);
    follow (freeButton, mode == 2);

    const auto& sequencer = processor.stepSequencer;
    const int current = sequencer.currentPattern.load();
    const juce::String name = current >= 0 && current < (int) sequencer.patterns.size()
                                ? utf8 (sequencer.patterns[(size_t) current].name)
                                : juce::String ("Custom Pattern");
    const bool favourite = sequencer.isFavorite (current);
    if (patternBar.name != name || patternBar.isFavourite != favourite)
    {
        patternBar.name = name;
        patternBar.isFavourite = favourite;
        patternBar.repaint();
        changed = true;
    }
    return changed;
}

void ShaperStepToolComponent::refreshFromProcessor()
{
    SequencerEdits::settlePending (processor);
    lockButton.setToggleState (processor.seqLocked.load(), juce::dontSendNotification);
    mirrorSequencer();
    repaint();
}

void ShaperStepToolComponent::choosePattern (int index)
{
    if (SequencerEdits::choosePattern (processor, index))
        refreshFromProcessor();
}

//==============================================================================
juce::PopupMenu ShaperStepToolComponent::createPatternMenu()
{
    const auto& sequencer = processor.stepSequencer;
    const int current = sequencer.currentPattern.load();
    const int count = (int) sequencer.patterns.size();
    const auto heart = utf8 ("  \xe2\x99\xa5");

    juce::PopupMenu favourites;
    favourites.setLookAndFeel (&lookAndFeel);
    int numFavourites = 0;
    for (int i = 0; i < count; ++i)
        if (sequencer.isFavorite (i))
        {
            favourites.addItem (i + 1, utf8 (sequencer.patterns[(size_t) i].name) + heart, true, i == current);
            ++numFavourites;
        }
    if (numFavourites == 0)
        favourites.addItem (-1, utf8 ("(No favorites yet - click \xe2\x99\xa1 to favorite)"), false, false);

    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookAndFeel);
    menu.addSubMenu (utf8 ("\xe2\x99\xa5 FAVORITES (") + juce::String (numFavourites) + ")", favourites);
    menu.addSeparator();

    std::array<juce::PopupMenu, SequencerPatterns::numCategories> categories;
    for (auto& category : categories)
        category.setLookAndFeel (&lookAndFeel);
    for (int i = 0; i < count; ++i)
    {
        // The list position files a pattern, whatever its own category says.
        auto& category = categories[(size_t) juce::jmin (i / 10, SequencerPatterns::numCategories - 1)];
        const auto name = utf8 (sequencer.patterns[(size_t) i].name);
        category.addItem (i + 1, sequencer.isFavorite (i) ? name + heart : name, true, i == current);
    }
    for (int c = 0; c < SequencerPatterns::numCategories; ++c)
        menu.addSubMenu (SequencerPatterns::categoryNames[c], categories[(size_t) c]);
    return menu;
}

void ShaperStepToolComponent::handlePatternMenuResult (int result)
{
    if (result > 0)
        choosePattern (result - 1);
}

void ShaperStepToolComponent::showPatternMenu()
{
    createPatternMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&patternBar),
                                       [safe = juce::Component::SafePointer<ShaperStepToolComponent> (this)] (int result) {
                                           if (safe != nullptr)
                                               safe->handlePatternMenuResult (result);
                                       });
}

//==============================================================================
void ShaperStepToolComponent::editStepAt (const juce::MouseEvent& event)
{
    const auto hit = stepGridHitAt (stepGridBounds, currentLength(), event.position);
    if (hit.row == StepGridHit::outside)
        return;

    if (event.mods.isLeftButtonDown() && hit.row != StepGridHit::levelRow)
    {
        // A toggle happens once per click; a drag that wanders into the rows
        // leaves them alone.
        if (! event.mouseWasClicked())
            return;
        if (hit.row == StepGridHit::shapeRow)
            SequencerEdits::cycleShape (processor, hit.step);
        else
            SequencerEdits::toggleGate (processor, hit.step);
        repaint();
        return;
    }

    SequencerEdits::setLevel (processor, hit.step, event.mods.isRightButtonDown() ? 0.0f : hit.level);
    repaint();
}

void ShaperStepToolComponent::mouseDown (const juce::MouseEvent& event) { editStepAt (event); }
void ShaperStepToolComponent::mouseDrag (const juce::MouseEvent& event) { editStepAt (event); }

void ShaperStepToolComponent::visibilityChanged()
{
    if (isVisible())
    {
        shownLength = -1; // the page shows afresh
        lockButton.setToggleState (processor.seqLocked.load(), juce::dontSendNotification);
        startTimerHz (30);
    }
    else
    {
        juce::PopupMenu::dismissAllActiveMenus();
        stopTimer();
    }
}

void ShaperStepToolComponent::timerCallback()
{
    tick();
}

static_assert (StepSequencer::maxSteps == 32, "the page keeps the look of every step");

ShaperStepToolComponent::StepLook ShaperStepToolComponent::lookOfStep (int i) const noexcept
{
    const auto& sequencer = processor.stepSequencer;
    return { juce::jlimit (0.0f, 1.0f, sequencer.levels[i].load()), sequencer.shapes[i].load(), sequencer.gates[i].load(),
             sequencer.on.load() && i == sequencer.activeStep.load() };
}

juce::Rectangle<int> ShaperStepToolComponent::stepColumn (int i, int length) const noexcept
{
    // The step's cell with its beat line on the left edge and the play
    // column's glow, a little wider for the strokes that overhang it.
    const auto& grid = stepGridBounds;
    const float cw = (grid.getWidth() - 8.0f) / (float) length;
    const float f = grid.getX() + 4.0f + (float) i * cw;
    return juce::Rectangle<float> (f - 2.0f, grid.getY(), cw + 4.0f, grid.getHeight()).getSmallestIntegerContainer();
}

int ShaperStepToolComponent::tick()
{
    mirrorSequencer();
    if (! isShowing())
        return 0;

    // Only the steps that look different from the last frame are painted:
    // a stopped sequencer costs nothing, a running one two columns a step.
    const int length = currentLength();
    if (length != shownLength)
    {
        shownLength = length;
        for (int i = 0; i < length; ++i)
            shownSteps[(size_t) i] = lookOfStep (i);
        repaint (stepGridBounds.getSmallestIntegerContainer().expanded (2));
        return length;
    }

    int repainted = 0;
    for (int i = 0; i < length; ++i)
    {
        const auto look = lookOfStep (i);
        if (look == shownSteps[(size_t) i])
            continue;
        shownSteps[(size_t) i] = look;
        repaint (stepColumn (i, length));
        ++repainted;
    }
    return repainted;
}

//==============================================================================
void ShaperStepToolComponent::resized()
{
    const int w = getWidth();
    powerButton.setBounds (16, 9, 88, 25);
    lockButton.setBounds (108, 9, 25, 25);
    for (int k = 0; k < 4; ++k)
        lengthButtons[(size_t) k].setBounds (196 + 38 * k, 10, 34, 24);
    retrigButton.setBounds (424, 10, 62, 24);
    syncButton.setBounds (490, 10, 52, 24);
    freeButton.setBounds (546, 10, 50, 24);
    patternBar.setBounds (616, 10, 245, 24);
    invertButton.setBounds (871, 10, 60, 24);
    reverseButton.setBounds (935, 10, 70, 24);
    clearButton.setBounds (1009, 10, 56, 24);

    stepGridBounds = { 16.0f, 46.0f, (float) w - 32.0f, 250.0f };

    const float column = ((float) w - 32.0f) / 10.0f;
    rateBox.setBounds (20, 338, (int) (column - 8.0f), 26);
    for (int c = 1; c <= numKnobs; ++c)
        knobs[(size_t) c - 1].setBounds (juce::roundToInt (16.0f + column * (float) c + column / 2.0f - 34.0f), 326, 68, 92);
}
} // namespace TyvUI
