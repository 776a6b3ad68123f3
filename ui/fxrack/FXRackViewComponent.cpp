/*
 * Runs the FX rack page: it builds the toolbar and scrolling canvas, and moves effect chains
 * between the factory list, user files and the processor's parameters. Steps, menu picks and name
 * lookups end in loadFactoryChain or loadUserChain, which apply a chain and then call showChain to
 * update the bar. Saving goes from the name dialog through a save plan to writeChain, with a
 * question in between when a file would be replaced. User chains are addressed by their index in
 * userChainFiles, so the list must be rescanned before a new file can be found. Dialogs, menus and
 * the file chooser answer later, through safe pointers to the page.
 */
#include "ui/fxrack/FXRackViewComponent.h"

#include "engine/TyvAudioProcessor.h"
#include "presets/FactoryFxChains.h"
#include "presets/FxChainFiles.h"
#include "presets/FxChainParameters.h"
#include "ui/widgets/InterFonts.h"
#include "ui/fxrack/FaceplateMeters.h"
#include "ui/fxrack/ModularRackCanvas.h"
#include "ui/fxrack/ModuleFaceplates.h"

#include <cmath>

namespace TyvUI
{
namespace
{
// paint also draws its two edge lines at the literal rows 39 and 40, and resized centres the
// controls on this height, so those numbers must change together with it.
constexpr int toolbarHeight = 40;
// Both dialogs give their Cancel button 0, so an accepting answer has to be non-zero.
constexpr int saveResult = 1, replaceResult = 1;
} // namespace

FXRackViewComponent::FXRackViewComponent (TyvAudioProcessor& p, TridentLookAndFeel& lnf)
    : processor (p), parameters (p.parameters), editorLookAndFeel (lnf)
{
    // The canvas comes first because the callbacks below are set on it and the viewport is given a
    // pointer to it.
    canvas = std::make_unique<ModularRackCanvas> (processor, parameters, fxLookAndFeel);
    canvas->faceplatePainter = [this] (juce::Graphics& g, int slot, int type, juce::Rectangle<float> bounds, bool on) {
        paintFaceplate (g, slot, type, bounds, on);
    };
    // The canvas is sized from its natural width, so a change of modules needs a new layout even
    // though the page keeps its size.
    canvas->onSlotTypesChanged = [this] { layoutCanvas(); };
    askToReplace = [this] (const ChainBar::SavePlan& plan) { showReplaceDialog (plan); };
    viewport.setLookAndFeel (&fxLookAndFeel);
    viewport.setScrollBarsShown (false, true);
    viewport.setScrollBarThickness (10);
    // The false leaves ownership with the canvas pointer; the viewport must not delete it too.
    viewport.setViewedComponent (canvas.get(), false);
    addAndMakeVisible (viewport);

    powerButton.setLookAndFeel (&fxLookAndFeel);
    // With no such parameter the button still appears but is tied to nothing. The soft-clip switch
    // and output knob follow the same pattern.
    if (auto* on = parameters.getParameter ("FX_RACK_ON"))
        powerAttachment = std::make_unique<juce::ButtonParameterAttachment> (*on, powerButton);
    addAndMakeVisible (powerButton);

    lockButton.setTooltip ("Lock FX Rack: Preserves active state and effects chain across presets");
    // The lock lives in the processor, so a newly built page takes its state from there. Nothing
    // is notified, because setRackLocked would also switch the rack on.
    lockButton.setToggleState (processor.fxRackLocked.load(), juce::dontSendNotification);
    lockButton.callback = [this] (bool locked) { setRackLocked (locked); };
    addAndMakeVisible (lockButton);

    loadFxFavourites (fxFavourites);

    chainBar.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    chainBar.onMenu = [this] { showFXChainPopupMenu(); };
    chainBar.onPrevious = [this] { stepChain (-1); };
    chainBar.onNext = [this] { stepChain (+1); };
    chainBar.onFavourite = [this] { toggleFxFavourite(); };
    addAndMakeVisible (chainBar);

    saveButton.setLookAndFeel (&fxLookAndFeel);
    saveButton.setTooltip ("Save current FX chain configuration as preset");
    saveButton.onClick = [this] { showSaveChainDialog(); };
    addAndMakeVisible (saveButton);
    loadButton.setLookAndFeel (&fxLookAndFeel);
    loadButton.setTooltip ("Load modular FX chain file (.tyvfx)");
    loadButton.onClick = [this] { loadPresetFromFile(); };
    addAndMakeVisible (loadButton);

    softClipSwitch.setTooltip ("Analog Soft-Clip Limiter: Prevents harsh digital clipping with progressive saturation");
    softClipSwitch.setLookAndFeel (&fxLookAndFeel);
    if (auto* clip = parameters.getParameter ("FX_RACK_SOFTCLIP"))
        softClipAttachment = std::make_unique<juce::ButtonParameterAttachment> (*clip, softClipSwitch);
    addAndMakeVisible (softClipSwitch);

    outLabel.setText ("RACK OUT", juce::dontSendNotification);
    outLabel.setFont (defaultFont (8.5f, juce::Font::bold));
    outLabel.setColour (juce::Label::textColourId, juce::Colour (0xFFC5CAD6u));
    outLabel.setJustificationType (juce::Justification::centredRight);
    addAndMakeVisible (outLabel);

    outKnob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    outKnob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    outKnob.setComponentID ("master_vol");
    outKnob.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    outKnob.setLookAndFeel (&fxLookAndFeel);
    // This range and the double-click value of 7.0 matter when the parameter is absent. Otherwise
    // the attachment made below replaces both with the parameter's own range and default.
    outKnob.setRange (0.0, 10.0, 0.1);
    outKnob.setDoubleClickReturnValue (true, 7.0);
    outKnob.setTooltip ("FX Rack Master Output Volume (7.0 = 0 dB)");
    outKnob.getProperties().set ("paramID", "FX_RACK_OUT_VOL");
    if (auto* volume = parameters.getParameter ("FX_RACK_OUT_VOL"))
        outAttachment = std::make_unique<juce::SliderParameterAttachment> (*volume, outKnob);
    addAndMakeVisible (outKnob);

    rescanUserChains();
    const auto& factory = factoryFxChains();
    // This only names the first factory chain on the bar. It is not applied, so opening the page
    // leaves the rack's current settings alone.
    if (! factory.empty())
        showChain ({ 0, false }, factory.front().name);
}

// Takes the page apart in dependency order: open menus, look-and-feel pointers, the chooser, the
// parameter attachments and finally the canvas.
FXRackViewComponent::~FXRackViewComponent()
{
    // The chain menu draws with fxLookAndFeel, a member of this page, so it must not stay open
    // after the page is gone.
    juce::PopupMenu::dismissAllActiveMenus();
    // A look and feel must not be destroyed while components still refer to it, so the controls
    // let go of it first.
    for (juce::Component* c : std::initializer_list<juce::Component*> { &powerButton, &viewport, &saveButton, &loadButton, &softClipSwitch, &outKnob })
        c->setLookAndFeel (nullptr);
    if (saveDialog != nullptr)
        saveDialog->setLookAndFeel (nullptr);
    if (replaceDialog != nullptr)
        replaceDialog->setLookAndFeel (nullptr);
    fileChooser.reset();
    outAttachment.reset();
    softClipAttachment.reset();
    powerAttachment.reset();
    // The viewport lets go of the canvas before the canvas is deleted, while the look and feel and
    // the members its callbacks use still exist.
    viewport.setViewedComponent (nullptr, false);
    canvas.reset();
}

//==============================================================================
// The chain bar.

void FXRackViewComponent::showChain (ChainBar::Position position, const juce::String& name)
{
    currentChainIndex = position.index;
    currentChainIsUser = position.user;
    const bool favourite = isFxFavourite (fxFavourites, name);
    if (chainBar.name != name || chainBar.isFavourite != favourite)
    {
        chainBar.name = name;
        chainBar.isFavourite = favourite;
        chainBar.repaint();
    }
}

void FXRackViewComponent::loadFactoryChain (int index)
{
    const auto& factory = factoryFxChains();
    if (! juce::isPositiveAndBelow (index, (int) factory.size()))
        return;
    applyFxChain (parameters, *canvas, factory[(size_t) index]);
    showChain ({ index, false }, factory[(size_t) index].name);
}

// The bar gets the file's name, not the name stored inside the chain, which matches userNames and
// so lets findChain find it again. An index outside the list or an unreadable file leaves both
// rack and bar as they were.
void FXRackViewComponent::loadUserChain (int index)
{
    if (! juce::isPositiveAndBelow (index, userChainFiles.size()))
        return;
    const auto file = userChainFiles.getReference (index);
    FxChainPreset chain;
    if (readFxChainFile (file, chain).failed())
        return;
    applyFxChain (parameters, *canvas, chain);
    showChain ({ index, true }, file.getFileNameWithoutExtension());
}

// Steps from the chain last shown, over the factory chains and the user files of the latest scan.
// Without a next position nothing changes.
void FXRackViewComponent::stepChain (int delta)
{
    const auto next = ChainBar::step ({ currentChainIndex, currentChainIsUser }, delta, (int) factoryFxChains().size(),
                                      userChainFiles.size());
    if (! next)
        return;
    if (next->user)
        loadUserChain (next->index);
    else
        loadFactoryChain (next->index);
}

// Factory names are searched first, so a name on both lists gives the factory chain. The indices
// returned fit the current userChainFiles and go stale after a rescan.
std::optional<ChainBar::Position> FXRackViewComponent::findChain (const juce::String& name) const
{
    const auto factory = factoryNames();
    if (const int i = factory.indexOf (name); i >= 0)
        return ChainBar::Position { i, false };
    if (const int j = userNames().indexOf (name); j >= 0)
        return ChainBar::Position { j, true };
    return std::nullopt;
}

void FXRackViewComponent::selectChainByName (const juce::String& name)
{
    if (const auto found = findChain (name))
    {
        if (found->user)
            loadUserChain (found->index);
        else
            loadFactoryChain (found->index);
    }
}

juce::StringArray FXRackViewComponent::factoryNames() const
{
    juce::StringArray names;
    for (const auto& chain : factoryFxChains())
        names.add (chain.name);
    return names;
}

juce::StringArray FXRackViewComponent::userNames() const
{
    juce::StringArray names;
    for (const auto& file : userChainFiles)
        names.add (file.getFileNameWithoutExtension());
    return names;
}

void FXRackViewComponent::rescanUserChains()
{
    userChainFiles = scanUserFxChains (fxChainsFolder());
}

// Rescans first, so files added or removed since the last scan are reflected in the menu and its
// numbering matches userChainFiles.
juce::PopupMenu FXRackViewComponent::buildChainMenu()
{
    rescanUserChains();
    auto menu = ChainBar::buildMenu (factoryNames(), userNames(), fxFavourites, { currentChainIndex, currentChainIsUser });
    menu.setLookAndFeel (&fxLookAndFeel);
    return menu;
}

// Decodes the result using the list sizes at this moment, so userChainFiles should still be the
// list the menu was built from.
void FXRackViewComponent::handleMenuResult (int result)
{
    if (const auto choice = ChainBar::menuChoice (result, (int) factoryFxChains().size(), userChainFiles.size()))
    {
        if (choice->user)
            loadUserChain (choice->index);
        else
            loadFactoryChain (choice->index);
    }
}

void FXRackViewComponent::showFXChainPopupMenu()
{
    auto menu = buildChainMenu();
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&chainBar),
                        [safe = juce::Component::SafePointer<FXRackViewComponent> (this)] (int result) {
                            if (safe != nullptr)
                                safe->handleMenuResult (result);
                        });
}

// Favourites are keyed by name alone, so a factory and a user chain with the same name share one
// mark. The set is saved on each toggle, and an empty name on the bar is ignored.
void FXRackViewComponent::toggleFxFavourite()
{
    const auto name = chainBar.name;
    if (name.isEmpty())
        return;
    const auto key = name.toStdString();
    if (fxFavourites.count (key) > 0)
        fxFavourites.erase (key);
    else
        fxFavourites.insert (key);
    saveFxFavourites (fxFavourites);

    const bool favourite = isFxFavourite (fxFavourites, name);
    if (chainBar.isFavourite != favourite)
    {
        chainBar.isFavourite = favourite;
        chainBar.repaint();
    }
}

//==============================================================================
// Save and load.

void FXRackViewComponent::showSaveChainDialog()
{
    fxChainsFolder();
    // Assigning a new dialog below deletes an earlier one, which must drop its look and feel
    // first.
    if (saveDialog != nullptr)
        saveDialog->setLookAndFeel (nullptr);
    saveDialog = std::make_unique<juce::AlertWindow> ("SAVE FX CHAIN", "Enter a name for this modular FX chain:",
                                                      juce::MessageBoxIconType::NoIcon);
    saveDialog->setLookAndFeel (&editorLookAndFeel);
    saveDialog->addTextEditor ("chainName", "My FX Chain", "Preset Name:", false);
    saveDialog->addButton ("Save", saveResult, juce::KeyPress (juce::KeyPress::returnKey));
    saveDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<FXRackViewComponent> page (this);
    // The final false keeps the modal system from deleting the dialog, because saveDialog owns it.
    saveDialog->enterModalState (true, juce::ModalCallbackFunction::create ([page] (int result) {
                                     if (page == nullptr || page->saveDialog == nullptr)
                                         return;
                                     // Moving the dialog into a local empties saveDialog before
                                     // the result is handled, yet keeps the window alive until its
                                     // text has been read. It is deleted when the callback ends.
                                     const auto dialog = std::move (page->saveDialog);
                                     dialog->setLookAndFeel (nullptr);
                                     page->handleSaveDialogResult (result, dialog->getTextEditorContents ("chainName"));
                                 }),
                                 false);
}

// Cancel stops here. Otherwise the plan decides: write saves at once, confirmReplace passes the
// plan to askToReplace if one is set, and any other action saves nothing.
void FXRackViewComponent::handleSaveDialogResult (int result, const juce::String& typedName)
{
    if (result != saveResult)
        return;
    const auto plan = ChainBar::planSave (fxChainsFolder(), typedName);
    if (plan.action == ChainBar::SavePlan::write)
    {
        writeChain (plan);
        return;
    }
    if (plan.action == ChainBar::SavePlan::confirmReplace && askToReplace)
        askToReplace (plan);
}

void FXRackViewComponent::showReplaceDialog (const ChainBar::SavePlan& plan)
{
    if (replaceDialog != nullptr)
        replaceDialog->setLookAndFeel (nullptr);
    replaceDialog = std::make_unique<juce::AlertWindow> ("REPLACE FX CHAIN",
                                                         "A chain named \"" + plan.name + "\" exists already. Replace it?",
                                                         juce::MessageBoxIconType::NoIcon);
    replaceDialog->setLookAndFeel (&editorLookAndFeel);
    replaceDialog->addButton ("Replace", replaceResult, juce::KeyPress (juce::KeyPress::returnKey));
    replaceDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    juce::Component::SafePointer<FXRackViewComponent> page (this);
    // The plan is captured by value because the caller's plan is a local that is gone by the time
    // the answer arrives.
    replaceDialog->enterModalState (true, juce::ModalCallbackFunction::create ([page, plan] (int answer) {
                                        if (page == nullptr || page->replaceDialog == nullptr)
                                            return;
                                        const auto dialog = std::move (page->replaceDialog);
                                        dialog->setLookAndFeel (nullptr);
                                        page->handleReplaceDialogResult (answer, plan);
                                    }),
                                    false);
}

// A confirmed plan still carries confirmReplace as its action, so the test rules out nothing
// instead of requiring write.
void FXRackViewComponent::handleReplaceDialogResult (int result, const ChainBar::SavePlan& plan)
{
    if (result == replaceResult && plan.action != ChainBar::SavePlan::nothing)
        writeChain (plan);
}

// Captures the rack's parameters at this moment, so changes made while a dialog was open are
// included. If the write fails, the list and bar stay unchanged.
void FXRackViewComponent::writeChain (const ChainBar::SavePlan& plan)
{
    if (writeFxChainFile (plan.file, captureFxChain (parameters, plan.name)).failed())
        return;
    // The new file must be in userChainFiles before it can be selected by name. Selecting then
    // loads the chain found, which applies it to the rack as well as naming it on the bar.
    rescanUserChains();
    selectChainByName (plan.name);
}

void FXRackViewComponent::loadPresetFromFile()
{
    // The chooser is a member because it has to outlive this call until its asynchronous answer
    // arrives.
    fileChooser = std::make_unique<juce::FileChooser> ("Load Tyvessa FX chain (.tyvfx)", fxChainsFolder(), "*.tyvfx", true);
    juce::Component::SafePointer<FXRackViewComponent> page (this);
    fileChooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                              [page] (const juce::FileChooser& chooser) {
                                  // A cancelled chooser yields an empty file, which loadChainFile
                                  // turns down at its first check.
                                  if (page != nullptr)
                                      page->loadChainFile (chooser.getResult());
                              });
}

bool FXRackViewComponent::loadChainFile (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;
    FxChainPreset chain;
    if (readFxChainFile (file, chain).failed())
        return false;

    // Applied once: a listed chain of the same name only names it on the bar,
    // so the file's own settings are what the rack keeps.
    applyFxChain (parameters, *canvas, chain);
    // The list is refreshed so that a file newly placed in the chains folder can be matched. With
    // no match the bar keeps its earlier name, but the result is still true because the chain was
    // applied.
    rescanUserChains();
    if (const auto found = findChain (chain.name))
        showChain (*found, chain.name);
    return true;
}

//==============================================================================

void FXRackViewComponent::setRackLocked (bool locked)
{
    processor.fxRackLocked.store (locked);
    if (locked)
        if (auto* on = parameters.getParameter ("FX_RACK_ON"))
            on->setValueNotifyingHost (1.0f);
}

// Gathers one slot's knob values and meter for paintModuleFace. Type 0 reads the tape level, other
// types the gain reduction. For a slot out of range the knobs and meter keep their defaults, and
// the face is still painted.
void FXRackViewComponent::paintFaceplate (juce::Graphics& g, int slot, int type, juce::Rectangle<float> bounds, bool slotOn)
{
    FaceplateInputs in;
    in.slot = slot;
    in.type = type;
    in.bounds = bounds;
    in.slotOn = slotOn;
    if (juce::isPositiveAndBelow (slot, ModularRackCanvas::numSlots))
    {
        for (int k = 0; k < ModularRackCanvas::numKnobs; ++k)
            in.knobs[(size_t) k] = (float) canvas->knobs[(size_t) slot][(size_t) k].getValue();
        in.meter = type == 0 ? FaceplateMeters::getSlotTapeLevel (processor.fxRack, slot)
                             : FaceplateMeters::getSlotGainReduction (processor.fxRack, slot);
    }
    paintModuleFace (g, in);
}

// Repaints the canvas only when a meter has moved visibly, and at most once per call however many
// slots moved.
void FXRackViewComponent::followRackMeters (const FxRack& rack)
{
    // Relaxed order is enough for a single display value that no other data depends on.
    softClipSwitch.followClipMeter (rack.clipMeterDisplay.load (std::memory_order_relaxed));

    bool moved = false;
    for (int slot = 0; slot < (int) shownMeters.size(); ++slot)
    {
        const float tape = FaceplateMeters::getSlotTapeLevel (rack, slot);
        const float reduction = FaceplateMeters::getSlotGainReduction (rack, slot);
        const float value = tape + reduction; // a slot holds one kind of meter at most
        const float threshold = tape != 0.0f ? 0.005f : 0.05f;
        // The comparison is with the value last accepted, not the last one read, so slow drift
        // still gets through. With 1.00 dB-style readings of gain reduction, 1.04 is skipped, but
        // a following 1.08 differs by 0.08 and is taken.
        if (std::abs (value - shownMeters[(size_t) slot]) > threshold)
        {
            shownMeters[(size_t) slot] = value;
            moved = true;
        }
    }
    if (moved && canvas != nullptr)
        canvas->repaint();
}

int FXRackViewComponent::wheelScrollX (int current, float deltaX, float deltaY, int canvasWidth, int viewportWidth) noexcept
{
    const float move = (deltaY + deltaX) * 120.0f;
    // A non-finite delta counts as no movement, and the limit keeps the conversion to int and the
    // subtraction below within range. Fractions are cut off, so a move of 0.6 pixels does nothing.
    const int step = std::isfinite (move) ? (int) juce::jlimit (-1.0e6f, 1.0e6f, move) : 0;
    return juce::jlimit (0, juce::jmax (0, canvasWidth - viewportWidth), current - step);
}

void FXRackViewComponent::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const int x = wheelScrollX (viewport.getViewPositionX(), wheel.deltaX, wheel.deltaY, canvas->getWidth(), viewport.getWidth());
    // Kept so that layoutCanvas can restore the position after it has put the canvas back at the
    // left edge.
    savedScrollX = x;
    viewport.setViewPosition (x, 0);
}

// The processor's lock flag can change while the page is hidden, so it is read again on showing,
// without running the lock's action. Hiding closes open menus, which would otherwise float over
// another page.
void FXRackViewComponent::visibilityChanged()
{
    if (isVisible())
        lockButton.setToggleState (processor.fxRackLocked.load(), juce::dontSendNotification);
    else
        juce::PopupMenu::dismissAllActiveMenus();
}

void FXRackViewComponent::paint (juce::Graphics& g)
{
    const float w = (float) getWidth();
    g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF181A22u), 0.0f, 0.0f, juce::Colour (0xFF0D0F14u), 0.0f,
                                             (float) toolbarHeight, false));
    g.fillRect (0.0f, 0.0f, w, (float) toolbarHeight);
    g.setColour (juce::Colours::white.withAlpha (0.025f));
    // Draws 13 faint one-pixel lines, at rows 2, 5 and so on up to 38, for a brushed look.
    for (int y = 2; y < toolbarHeight; y += 3)
        g.fillRect (0.0f, (float) y, w, 1.0f);
    g.setColour (juce::Colour (0xFF06070Au));
    g.fillRect (0.0f, 39.0f, w, 1.0f);
    g.setColour (juce::Colour (0xFF2D3342u));
    // Row 40 is already the viewport's first row. The viewport is a child and paints after this,
    // so whatever it draws there lies on top.
    g.fillRect (0.0f, 40.0f, w, 1.0f);
    drawRackScrew (g, 6.0f, 20.0f);
    drawRackScrew (g, w - 6.0f, 20.0f);
}

void FXRackViewComponent::layoutCanvas()
{
    const int w = getWidth(), h = getHeight();
    viewport.setBounds (0, toolbarHeight, w, juce::jmax (0, h - toolbarHeight));
    // The canvas fills the page at least and grows when its modules need more. On a page 1000
    // wide, a natural width of 1200 gives 1264 and leaves 264 to scroll, while 800 gives 864 and
    // is raised to 1000.
    canvas->setBounds (0, 0, juce::jmax (w, 64 + (int) canvas->naturalTotalWidth()), juce::jmax (0, h - toolbarHeight));
    // Runs after both sizes are set, because the viewport limits the position to what the canvas
    // allows.
    if (savedScrollX > 0)
        viewport.setViewPosition (savedScrollX, 0);
}

// The left group has fixed positions ending at 578, and the right group is measured from the right
// edge, starting at w - 220. They meet at a width of 798; a narrower page makes them overlap.
void FXRackViewComponent::resized()
{
    const int w = getWidth();
    layoutCanvas();

    powerButton.setBounds (18, 8, 102, 24);
    lockButton.setBounds (124, 8, 24, 24);
    chainBar.setBounds (156, 8, 260, 24);
    saveButton.setBounds (424, 8, 82, 24);
    loadButton.setBounds (510, 8, 68, 24);
    outLabel.setBounds (w - 220, 8, 62, 24);
    outKnob.setBounds (w - 152, 6, 28, 28);
    softClipSwitch.setBounds (w - 112, 8, 96, 24);
}
} // namespace TyvUI
