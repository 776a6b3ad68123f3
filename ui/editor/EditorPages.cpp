/*
 * Keeps three things in step for each page: its open flag, its button's toggle state and the
 * component's visibility. setPageVisible is the shared path; it settles the flags first and calls
 * updatePanelVisibility last, because the faceplate is worked out from those flags. The browser
 * has no such flag, so togglePresetBrowser works from the component's visibility and copies it to
 * presetBar.browserOpen.
 */
#include "ui/editor/TyvAudioProcessorEditor.h"

#include "engine/TyvAudioProcessor.h"

// The overlay pages and the preset browser share one rectangle over the
// faceplate and open one at a time; the browser may open over the perform
// pads. A page that has not been built still gets its flag and button.

void TyvAudioProcessorEditor::closePage (std::unique_ptr<OverlayPage>& page, bool& open, juce::Button& button)
{
    open = false;
    // Sent without notification, so the button's click callbacks stay quiet and bringing it into
    // step cannot start another page change.
    button.setToggleState (false, juce::dontSendNotification);
    if (page != nullptr)
        page->setVisible (false);
}

void TyvAudioProcessorEditor::hideBrowser()
{
    if (presetBrowser != nullptr)
        presetBrowser->setVisible (false);
    if (presetBar.browserOpen)
    {
        presetBar.browserOpen = false;
        presetBar.repaint();
    }
}

void TyvAudioProcessorEditor::setPageVisible (std::unique_ptr<OverlayPage>& page, bool& open, juce::Button& button, bool show)
{
    open = show;
    button.setToggleState (show, juce::dontSendNotification);

    if (show)
    {
        // The address of the flag tells which page is being opened. Showing the fx page passes
        // fxPageOpen, so the other four are closed and fx itself is skipped.
        if (&open != &zenPageOpen)
            closePage (zenPage, zenPageOpen, zenPageButton);
        hideBrowser();
        if (&open != &seqPageOpen)
            closePage (seqPage, seqPageOpen, seqPageButton);
        if (&open != &fxPageOpen)
            closePage (fxPage, fxPageOpen, fxPageButton);
        if (&open != &scopePageOpen)
            closePage (scopePage, scopePageOpen, scopePageButton);
        if (&open != &performPageOpen)
            closePage (performPage, performPageOpen, performPageButton);
    }

    if (page != nullptr)
    {
        page->setVisible (show);
        if (show)
        {
            // Passing false raises the page without making it take keyboard focus.
            page->toFront (false);
            // Only the seq page is reloaded from the processor each time it is shown.
            if (&open == &seqPageOpen)
                page->refreshFromProcessor();
        }
    }

    updatePanelVisibility();
}

void TyvAudioProcessorEditor::setZenPageVisible (bool show)
{
    setPageVisible (zenPage, zenPageOpen, zenPageButton, show);
    content.repaint();
}

void TyvAudioProcessorEditor::setSeqPageVisible (bool show) { setPageVisible (seqPage, seqPageOpen, seqPageButton, show); }
void TyvAudioProcessorEditor::setFxPageVisible (bool show) { setPageVisible (fxPage, fxPageOpen, fxPageButton, show); }
void TyvAudioProcessorEditor::setScopePageVisible (bool show) { setPageVisible (scopePage, scopePageOpen, scopePageButton, show); }
void TyvAudioProcessorEditor::setPerformPageVisible (bool show) { setPageVisible (performPage, performPageOpen, performPageButton, show); }

void TyvAudioProcessorEditor::togglePresetBrowser()
{
    if (presetBrowser == nullptr)
        return;

    // Runs only on the way to opening. performPage is left out of the closing below, so its flag
    // and button stay as they are.
    if (! presetBrowser->isVisible())
    {
        closePage (zenPage, zenPageOpen, zenPageButton);
        updatePanelVisibility();
        content.repaint();
        const auto closeIfOpen = [this] (std::unique_ptr<OverlayPage>& page, bool& open, juce::Button& button) {
            if (! open)
                return;
            closePage (page, open, button);
            updatePanelVisibility();
        };
        closeIfOpen (seqPage, seqPageOpen, seqPageButton);
        closeIfOpen (fxPage, fxPageOpen, fxPageButton);
        closeIfOpen (scopePage, scopePageOpen, scopePageButton);
    }

    presetBrowser->setVisible (! presetBrowser->isVisible());
    if (presetBrowser->isVisible())
    {
        presetBrowser->toFront (false);
        // A component can take keyboard focus only while it is showing, so this follows
        // setVisible.
        presetBrowser->grabKeyboardFocus();
    }

    if (presetBar.browserOpen != presetBrowser->isVisible())
    {
        presetBar.browserOpen = presetBrowser->isVisible();
        presetBar.repaint();
    }
}
