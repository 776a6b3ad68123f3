#include "ui/widgets/PowerButtons.h"
#include "ui/editor/EditorTestSupport.h"
#include "ui/performance/OscilloscopeComponent.h"

// The five pages and the preset browser share one rectangle over the
// faceplate: which may be open together, what their buttons show, and what
// of the faceplate stays visible.

namespace
{
// The values index pageNames and the arrays in pageOf, flagOf, buttonOf and setter, so the order
// must be the same in all of them. The browser has to stay last before numPages: it has no entry
// in the flag, button and setter arrays, and the loop over the five pages stops at it.
enum Page
{
    zen,
    seq,
    fx,
    scope,
    perform,
    browser,
    numPages
};

const char* const pageNames[numPages] = { "zen", "seq", "fx", "scope", "perform", "browser" };

// A page that counts how often it was asked to read the engine afresh.
struct StandInPage : OverlayPage
{
    void refreshFromProcessor() override { ++refreshes; }
    int refreshes = 0;
};

enum class Act
{
    click,  // the page's button, clicked
    open,   // the page's setter with true
    close,  // the page's setter with false
    toggle, // the browser's toggle (the preset bar's browse button)
    force   // the browser shown directly, as only a bug could
};

struct Step
{
    Act act;
    // Toggle and force always act on the browser and ignore this, so their steps leave it out.
    Page page = browser;
};

struct Row
{
    const char* name;
    std::vector<Step> before;
    Step step;
    // The order does not matter, as expectOpen only asks whether a page is in the list. An empty
    // list means a bare faceplate.
    std::vector<Page> open; // what is open afterwards
};

// GoogleTest picks this up by its name and argument, and prints the row's name instead of its
// bytes when a case fails.
void PrintTo (const Row& row, std::ostream* os) { *os << row.name; }

class OverlayPagesTest : public tyvtest::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        auto& e = open();
        // Stand-ins where a page's own contents would only get in the way;
        // the oscilloscope is the real one.
        const std::pair<std::unique_ptr<OverlayPage>*, const char*> pages[] = {
            { &e.zenPage, "zenPage" }, { &e.seqPage, "seqPage" }, { &e.fxPage, "fxPage" }, { &e.performPage, "performPage" }
        };
        for (const auto& [page, id] : pages)
        {
            auto standIn = std::make_unique<StandInPage>();
            standIn->setComponentID (id);
            e.content.addChildComponent (*standIn);
            *page = std::move (standIn);
        }
        e.content.resized();
    }

    // Returns the owning pointer itself, and is the one lookup of the four that also takes the
    // browser.
    std::unique_ptr<OverlayPage>& pageOf (Page p)
    {
        auto& e = *editor;
        std::unique_ptr<OverlayPage>* pages[] = { &e.zenPage, &e.seqPage, &e.fxPage, &e.scopePage, &e.performPage, &e.presetBrowser };
        return *pages[p];
    }

    // For the five pages only; the browser would index past the end. Its state is read from the
    // preset bar and from the component's visibility instead.
    bool& flagOf (Page p)
    {
        auto& e = *editor;
        bool* flags[] = { &e.zenPageOpen, &e.seqPageOpen, &e.fxPageOpen, &e.scopePageOpen, &e.performPageOpen };
        return *flags[p];
    }

    juce::Button& buttonOf (Page p)
    {
        auto& e = *editor;
        juce::Button* buttons[] = { &e.zenPageButton, &e.seqPageButton, &e.fxPageButton, &e.scopePageButton, &e.performPageButton };
        return *buttons[p];
    }

    void setter (Page p, bool show)
    {
        using E = TyvAudioProcessorEditor;
        // Member functions in the order of Page, without the browser, which opens and closes
        // through togglePresetBrowser.
        void (E::*setters[])(bool) = { &E::setZenPageVisible, &E::setSeqPageVisible, &E::setFxPageVisible, &E::setScopePageVisible,
                                       &E::setPerformPageVisible };
        (editor.get()->*setters[p]) (show);
    }

    // A click as a user makes it: the button flips its state and calls back
    // from the message loop.
    static void click (juce::Button& button)
    {
        // triggerClick only posts a message, so nothing has happened when it returns. The loop
        // must run before a case looks at the result.
        button.triggerClick();
        tyvtest::runMessageLoop (20);
    }

    void run (const Step& s)
    {
        switch (s.act)
        {
            case Act::click: click (buttonOf (s.page)); break;
            case Act::open: setter (s.page, true); break;
            case Act::close: setter (s.page, false); break;
            case Act::toggle: editor->togglePresetBrowser(); break;
            case Act::force:
                // Sets the component and the bar's state by hand, going round togglePresetBrowser
                // and the pages it would close. This is how a row gets the browser open over the
                // sequencer.
                editor->presetBrowser->setVisible (true);
                editor->presetBar.browserOpen = true;
                break;
        }
    }

    // Flags, buttons, page components, the bar's browse lamp and the
    // faceplate all agree with the set of open pages.
    void expectOpen (const std::vector<Page>& expected)
    {
        const auto isExpected = [&] (Page p) { return std::find (expected.begin(), expected.end(), p) != expected.end(); };
        for (int i = 0; i < browser; ++i)
        {
            const auto p = (Page) i;
            EXPECT_EQ (flagOf (p), isExpected (p)) << pageNames[p] << " flag";
            EXPECT_EQ (buttonOf (p).getToggleState(), isExpected (p)) << pageNames[p] << " button";
            EXPECT_EQ (pageOf (p)->isVisible(), isExpected (p)) << pageNames[p] << " page";
        }
        EXPECT_EQ (editor->presetBrowser->isVisible(), isExpected (browser)) << "browser";
        EXPECT_EQ (editor->presetBar.browserOpen, isExpected (browser)) << "the bar's browse state";

        // The browser by itself leaves the faceplate in place, any other page hides it: { browser
        // } expects the panel to be visible, { perform, browser } expects it hidden.
        const bool panel = ! std::any_of (expected.begin(), expected.end(), [] (Page p) { return p != browser; });
        EXPECT_EQ (editor->isPanelVisible(), panel);
        // Looks at a few of the controls too, since isPanelVisible could give the right answer
        // while a control is still on the screen.
        for (const auto* id : { "DELAY_TIME", "BRASS_VOLUME", "ARP_ON", "SYNTH_OUTPUT" })
            EXPECT_EQ (editor->panelControl (id)->isVisible(), panel) << id;
        // The top bar stays whatever is open.
        for (juce::Component* c : { (juce::Component*) &editor->presetBar, (juce::Component*) &editor->mutateButton,
                                    (juce::Component*) &editor->menuPageButton, (juce::Component*) &buttonOf (zen) })
            EXPECT_TRUE (c->isVisible());
    }
};

// TEST_P needs a fixture with a parameter and the plain cases need one without, so the table has a
// class of its own.
class PageStates : public OverlayPagesTest, public testing::WithParamInterface<Row>
{
};

// Perform is the page that stays open beneath the browser, where zen, scope and fx close for it.
// The names become test names, so each must be unique and made of letters, digits or underscores.
const Row rows[] = {
    { "FxFromNothing", {}, { Act::click, fx }, { fx } },
    { "FxClosesSeqAndBrowser", { { Act::open, seq }, { Act::force } }, { Act::click, fx }, { fx } },
    { "ClickingTheOpenPagesButtonClosesIt", { { Act::click, fx } }, { Act::click, fx }, {} },
    { "ScopeButtonOpensTheScope", {}, { Act::click, scope }, { scope } },
    { "PerformClosesScope", { { Act::click, scope } }, { Act::click, perform }, { perform } },
    { "ZenClosesSeq", { { Act::open, seq } }, { Act::click, zen }, { zen } },
    { "BrowserOpensOverPerform", { { Act::open, perform } }, { Act::toggle }, { perform, browser } },
    { "ClosingTheBrowserShowsPerformAgain", { { Act::open, perform }, { Act::toggle } }, { Act::toggle }, { perform } },
    { "BrowserClosesZen", { { Act::open, zen } }, { Act::toggle }, { browser } },
    { "BrowserClosesScope", { { Act::open, scope } }, { Act::toggle }, { browser } },
    { "BrowserClosesFx", { { Act::open, fx } }, { Act::toggle }, { browser } },
    { "APageClosesTheBrowser", { { Act::toggle } }, { Act::click, seq }, { seq } },
    { "ZenClosesPerformAndTheBrowserOverIt", { { Act::open, perform }, { Act::toggle } }, { Act::open, zen }, { zen } },
    { "ClosingAnotherPageTouchesNothing", { { Act::open, seq } }, { Act::close, fx }, { seq } },
    { "OpeningTheOpenPageKeepsIt", { { Act::open, scope } }, { Act::open, scope }, { scope } },
    { "ClosingWithTheSetterShowsTheFaceplate", { { Act::open, zen } }, { Act::close, zen }, {} },
};
} // namespace

TEST_P (PageStates, Transition)
{
    const auto& row = GetParam();
    // The steps that lead up are not checked on the way; a row judges only the state after its
    // last step.
    for (const auto& s : row.before)
        run (s);
    run (row.step);
    expectOpen (row.open);
}

INSTANTIATE_TEST_SUITE_P (Table, PageStates, testing::ValuesIn (rows),
                          [] (const testing::TestParamInfo<Row>& row) { return std::string (row.param.name); });

TEST_F (OverlayPagesTest, TheSequencerReadsTheEngineEachTimeItIsShown)
{
    auto& page = dynamic_cast<StandInPage&> (*editor->seqPage);
    // Two openings make two refreshes. Closing adds none, and neither does opening the effects
    // page.
    editor->setSeqPageVisible (true);
    editor->setSeqPageVisible (false);
    editor->setSeqPageVisible (true);
    EXPECT_EQ (page.refreshes, 2);
    editor->setFxPageVisible (true);
    EXPECT_EQ (page.refreshes, 2);
}

TEST_F (OverlayPagesTest, AnOpenPageHidesTheMpeDrawerForGood)
{
    ASSERT_NE (editor->mpeDrawer, nullptr);
    editor->mpeDrawer->setVisible (true);
    editor->setFxPageVisible (true);
    EXPECT_FALSE (editor->mpeDrawer->isVisible());
    // Closing the page brings the faceplate back but not the drawer, which has to be opened again
    // on purpose.
    editor->setFxPageVisible (false);
    EXPECT_TRUE (editor->isPanelVisible());
    EXPECT_FALSE (editor->mpeDrawer->isVisible());
}

TEST_F (OverlayPagesTest, APageThatWasNotBuiltStillGetsItsFlagAndButton)
{
    editor->fxPage.reset();
    editor->setFxPageVisible (true);
    EXPECT_TRUE (editor->fxPageOpen);
    EXPECT_TRUE (editor->fxPageButton.getToggleState());
    EXPECT_FALSE (editor->isPanelVisible());
    editor->setSeqPageVisible (true);
    EXPECT_FALSE (editor->fxPageOpen);
    EXPECT_FALSE (editor->fxPageButton.getToggleState());
}

TEST_F (OverlayPagesTest, ThePagesLieOverTheFaceplateInOneRectangle)
{
    // 1560 - 94 leaves 47 free on both sides: the pages run from x 47 to 1513 and from y 82 to
    // 526.
    const juce::Rectangle<int> area (47, 82, 1560 - 94, 444);
    for (int i = 0; i < numPages; ++i)
        EXPECT_EQ (pageOf ((Page) i)->getBounds(), area) << pageNames[i];

    // Each page comes to the front of the pages and the faceplate's controls as it opens.
    for (auto p : { scope, fx, scope, browser })
    {
        // The scope comes up twice, with fx in between, because a page that has been covered must
        // rise again and not just on its first opening.
        if (p == browser)
            editor->togglePresetBrowser();
        else
            setter (p, true);
        // Children with a higher index are drawn later and so lie on top, which is why the open
        // page's index must be the greater one.
        const int index = editor->content.getIndexOfChildComponent (pageOf (p).get());
        for (int i = 0; i < numPages; ++i)
        {
            if (i != p)
            {
                EXPECT_GT (index, editor->content.getIndexOfChildComponent (pageOf ((Page) i).get())) << pageNames[p] << " under " << pageNames[i];
            }
        }
        EXPECT_GT (index, editor->content.getIndexOfChildComponent (editor->panelControl ("SYNTH_VCF_CUTOFF"))) << pageNames[p];
    }
}

//==============================================================================
TEST_F (OverlayPagesTest, TheOscilloscopeIsHostedHiddenUntilItsButtonOpensIt)
{
    // The real page, built with the editor (the fixture left it in place).
    auto* scope = dynamic_cast<TyvUI::OscilloscopeComponent*> (editor->scopePage.get());
    // The cast gives null for an empty slot as well as for another kind of page, so this covers
    // both.
    ASSERT_NE (scope, nullptr);
    EXPECT_EQ (scope->getParentComponent(), &editor->content);
    EXPECT_FALSE (scope->isVisible());

    // Uses the button and not the setter, so that the connection between them is tested too.
    click (editor->scopePageButton);
    EXPECT_TRUE (scope->isVisible());
    EXPECT_TRUE (editor->scopePageOpen);
    tyvtest::saveArtefact (snapshot(), "editor-scope-page");

    click (editor->scopePageButton);
    EXPECT_FALSE (scope->isVisible());
    EXPECT_TRUE (editor->isPanelVisible());
}

TEST_F (OverlayPagesTest, TopBarButtonsSitInTheirPlaces)
{
    // Two rows of three, 28 high, at y 12 and 45, in columns that start at 725, 811 and 905 with
    // gaps of 6; the mutate button stands to their left. Bounds are relative to the content
    // component, which the loop checks to be the parent.
    const struct
    {
        juce::Component& button;
        juce::Rectangle<int> bounds;
    } places[] = {
        { editor->mutateButton, { 651, 28, 66, 28 } },    { editor->seqPageButton, { 725, 12, 80, 28 } },
        { editor->fxPageButton, { 811, 12, 88, 28 } },    { editor->menuPageButton, { 905, 12, 78, 28 } },
        { editor->performPageButton, { 725, 45, 80, 28 } }, { editor->scopePageButton, { 811, 45, 88, 28 } },
        { editor->zenPageButton, { 905, 45, 78, 28 } },
    };
    for (const auto& place : places)
    {
        EXPECT_EQ (place.button.getBounds(), place.bounds) << place.button.getName();
        EXPECT_EQ (place.button.getParentComponent(), &editor->content) << place.button.getName();
        EXPECT_EQ (place.button.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor)) << place.button.getName();
    }
    // These two act once for each click and have no open page to show, so they must not stay
    // pressed as the page buttons do.
    EXPECT_FALSE (editor->menuPageButton.getClickingTogglesState());
    EXPECT_FALSE (editor->mutateButton.getClickingTogglesState());

    // The sections' output rockers.
    const struct
    {
        const char* id;
        juce::Rectangle<int> bounds;
    } rockers[] = { { "SYNTH_OUTPUT", { 926, 478, 32, 42 } }, { "BRASS_OUTPUT", { 1097, 478, 30, 42 } }, { "STRINGS_OUTPUT", { 1268, 478, 30, 42 } } };
    for (const auto& rocker : rockers)
    {
        // Null if the control is missing or is not an output rocker, and the assertion stops the
        // case before its bounds are read.
        auto* button = dynamic_cast<TyvUI::OutputPowerButton*> (editor->panelControl (rocker.id));
        ASSERT_NE (button, nullptr) << rocker.id;
        EXPECT_EQ (button->getBounds(), rocker.bounds) << rocker.id;
        EXPECT_TRUE (button->getClickingTogglesState()) << rocker.id;
    }
}
