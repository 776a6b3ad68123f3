/*
 * Checks the preset browser from its rules up to the whole component. The first half feeds a fixed
 * six-entry library and tables of expected results to the rule functions for filtering, badges,
 * colours and the status line. The second half builds a real processor and browser for each test,
 * calls the browser's mouse, text and footer handlers directly, and reads the outcome from the
 * processor's library, the current program, the row list and the status label. Two index spaces
 * run through it: library indices, which name a preset, and list rows, which change with the
 * category and search, with rowOf translating from the first to the second.
 */
#include <JuceHeader.h>
#include <gtest/gtest.h>

#include "engine/TyvAudioProcessor.h"
#include "presets/PresetFiles.h"
#include "support/TestEnvironment.h"
#include "support/TestNames.h"
#include "ui/UiTestSupport.h"
#include "ui/editor/PresetBrowser.h"
#include "ui/editor/PresetBrowserRules.h"

#include <algorithm>
#include <memory>
#include <ostream>

namespace
{
// Sets only the four fields that the browser tests look at; the rest of the Preset keeps its
// defaults.
Preset preset (const std::string& name, const std::string& category, const std::string& tags = "", bool favourite = false)
{
    Preset p;
    p.name = name;
    p.category = category;
    p.tags = tags;
    p.favorite = favourite;
    return p;
}

// A small library: four factory entries, then two of the user's.
PresetList fixtureLibrary()
{
    PresetList list;
    // This is the border between the two sources: indices 0 to 3 are factory entries, 4 and 5
    // belong to the user. The tables below refer to entries by position, so inserting or
    // reordering presets here means renumbering their rows.
    list.factoryCount = 4;
    list.presets = {
        preset ("Default", "Keys", "Vintage"),
        preset ("SYN Glass", "Pad", "Bright;Wide", true),
        preset ("ARP Runner", "Lead", "Pulse"),
        preset ("RIV Coast", "Synth", "Warm;Dark"),
        preset ("Pulse Seq", "SEQ", "Rhythm", true),
        preset ("SYN Mine", "Arp/Seq", "Mine"),
    };
    return list;
}

// One filter case. The expected rows are library indices, and since vectors compare element by
// element, their order is checked as well as their content.
struct FilterRow
{
    const char* category;
    const char* search;
    std::vector<int> rows;
};

// GoogleTest finds this overload through the argument's type and uses it to describe the row when
// a case fails, so it has to stay in the namespace of FilterRow.
void PrintTo (const FilterRow& row, std::ostream* os) { *os << "'" << row.category << "' + '" << row.search << "'"; }

// For "Synths", entry 3 comes in by its category, while entries 1 and 5 come in by their "SYN "
// names although they are filed under Pad and Arp/Seq. With the search "mine" added only entry 5
// is left, because both conditions must hold.
const FilterRow filterRows[] = {
    { "", "", { 0, 1, 2, 3, 4, 5 } },
    { "", "   ", { 0, 1, 2, 3, 4, 5 } },
    { "Synths", "", { 1, 3, 5 } },        // "Synth" category, or a "SYN " name whatever its category
    { "Arp/Seq", "", { 2, 4, 5 } },       // "SEQ" in any case, or an "ARP " name
    { "Pad", "", { 1 } },
    { "Favorites", "", { 1, 4 } },
    { "", "  PULSE ", { 2, 4 } },         // a tag and a name, case and blanks ignored
    { "", "bright;wide", { 1 } },         // the tag text is searched as one string
    { "", "m;d", { 3 } },                 // across two neighbouring tags
    { "Synths", "mine", { 5 } },
    { "", "nothing here", {} },
};

class BrowserFilterTable : public testing::TestWithParam<FilterRow>
{
};

TEST_P (BrowserFilterTable, ListsWhatTheCategoryAndSearchAllow)
{
    const auto& row = GetParam();
    EXPECT_EQ (PresetBrowserRules::filter (fixtureLibrary(), row.category, row.search), row.rows);
}

// GoogleTest needs unique parameter names made of letters, digits and underscores. The index keeps
// the first two rows apart, since their category and search are both blank.
INSTANTIATE_TEST_SUITE_P (Rows, BrowserFilterTable, testing::ValuesIn (filterRows),
                          [] (const testing::TestParamInfo<FilterRow>& p) {
                              return "row" + std::to_string (p.index) + "_"
                                     + tyvtest::identifierWords (std::string (p.param.category) + " " + p.param.search, true);
                          });

// One badge case: the library index to ask about, then the label, ARGB fill and outline expected
// for it.
struct BadgeRow
{
    int index;
    const char* text;
    juce::uint32 fill;
    bool outlined;
};

void PrintTo (const BadgeRow& row, std::ostream* os) { *os << "entry " << row.index << " -> " << row.text; }

// Entries 2, 4 and 5 share one fill and have no outline, so only the text tells a plain factory
// preset from a user one. Entry 5 has a "SYN " name like entry 1, but its index is not below the
// factory count of 4, and that decides first.
const BadgeRow badgeRows[] = {
    { 0, "INIT", 0xFF3B2712, true },
    { 1, "SYNTHS", 0xFF1E1B4B, true },
    { 2, "FACTORY", 0xFF222634, false },
    { 3, "RIVIERA", 0xFF2B2818, true },
    { 4, "USER", 0xFF222634, false },
    { 5, "USER", 0xFF222634, false }, // a user preset named "SYN ..." is still the user's
};

class BrowserBadgeTable : public testing::TestWithParam<BadgeRow>
{
};

TEST_P (BrowserBadgeTable, MarksWhereThePresetComesFrom)
{
    const auto& row = GetParam();
    const auto list = fixtureLibrary();
    const auto badge = PresetBrowserRules::sourceBadge (row.index, list.factoryCount, list.presets[(size_t) row.index].name);
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ (badge.text, row.text);
    EXPECT_EQ (badge.fill, row.fill);
    EXPECT_EQ (badge.outlined, row.outlined);
}

INSTANTIATE_TEST_SUITE_P (Rows, BrowserBadgeTable, testing::ValuesIn (badgeRows),
                          [] (const testing::TestParamInfo<BadgeRow>& p) {
                              return "entry" + std::to_string (p.param.index) + "_" + p.param.text;
                          });

TEST (BrowserRules, CategoryColoursAndStatusLine)
{
    EXPECT_EQ (PresetBrowserRules::categoryColour ("").getARGB(), 0xFFF59E0Bu);
    EXPECT_EQ (PresetBrowserRules::categoryColour ("Synth").getARGB(), 0xFF818CF8u);
    EXPECT_EQ (PresetBrowserRules::categoryColour ("bass").getARGB(), 0xFF6366F1u); // exact text only
    EXPECT_EQ (PresetBrowserRules::statusText (3, "Favorites"), "3 FAVORITES SAVED");
    EXPECT_EQ (PresetBrowserRules::statusText (12, "Pad"), "12 PRESETS AVAILABLE");
}

struct StatusRow
{
    int rows;
    const char* category;
    const char* text;
};

void PrintTo (const StatusRow& row, std::ostream* os) { *os << row.rows << " in '" << row.category << "'"; }

// Only a count of 1 takes the singular, so 0 reads "0 PRESETS". "Favorites" changes the wording as
// well as the noun, while other categories share the general text.
const StatusRow statusRows[] = {
    { 0, "", "0 PRESETS AVAILABLE" },
    { 1, "", "1 PRESET AVAILABLE" },
    { 1, "Pad", "1 PRESET AVAILABLE" },
    { 2, "Bass", "2 PRESETS AVAILABLE" },
    { 586, "", "586 PRESETS AVAILABLE" },
    { 0, "Favorites", "0 FAVORITES SAVED" },
    { 1, "Favorites", "1 FAVORITE SAVED" },
    { 3, "Favorites", "3 FAVORITES SAVED" },
};

class BrowserStatusTable : public testing::TestWithParam<StatusRow>
{
};

TEST_P (BrowserStatusTable, CountsTheRowsInTheFooter)
{
    const auto& row = GetParam();
    EXPECT_EQ (PresetBrowserRules::statusText (row.rows, row.category), juce::String (row.text));
}

// These names carry no index, so text and category together must differ in each row. The two "1
// PRESET AVAILABLE" rows are told apart only by "Pad".
INSTANTIATE_TEST_SUITE_P (Rows, BrowserStatusTable, testing::ValuesIn (statusRows),
                          [] (const testing::TestParamInfo<StatusRow>& p) {
                              return tyvtest::identifierWords (std::string (p.param.text) + " in " + p.param.category, true);
                          });

//==============================================================================
// The browser itself on the processor's library.
class PresetBrowserTest : public testing::Test
{
protected:
    // GoogleTest makes a new fixture object for each test, so each starts with its own processor
    // and browser. The processor comes first because the browser is constructed on it.
    void SetUp() override
    {
        processor = std::make_unique<TyvAudioProcessor>();
        browser = std::make_unique<TyvUI::PresetBrowserComponent> (*processor, lookAndFeel);
        // The tests on scrolling and on rendered buttons read positions from the layout, so the
        // component needs a real size before any of them runs.
        browser->setBounds (0, 0, 1466, 444);
    }

    // The browser refers to the processor and to the look and feel, so it goes first, while both
    // still exist.
    void TearDown() override
    {
        browser.reset();
        processor.reset();
    }

    // Adds presets named after the test (so that tests never share a name).
    int addUserPresets (std::vector<Preset> presets)
    {
        // New presets go to the end of the library, so the size before adding is the index of the
        // first one. Callers reach the second as first + 1.
        const int first = processor->presetLibrary.size();
        // In the test ADoubleClickLoadsThePresetOnce, the preset "x" becomes
        // "ADoubleClickLoadsThePresetOnce x". Checks on full names must include this prefix.
        const auto prefix = std::string (testing::UnitTest::GetInstance()->current_test_info()->name()) + " ";
        for (auto& p : presets)
            p.name = prefix + p.name;
        processor->presetLibrary.addUserPresets (presets);
        // The library was changed behind the browser's back; rebuilding its list lets rowOf find
        // the new presets.
        browser->rebuildFilteredList();
        return first;
    }

    // Types into the search box; the box tells its listener later, so the list is rebuilt here.
    void search (const juce::String& text)
    {
        // Passing false keeps the text box from announcing the change itself, so the handler
        // called below is the only one to act on it.
        browser->searchBox.setText (text, false);
        browser->textEditorTextChanged (browser->searchBox);
    }

    // Turns a library index into the row that shows it now, or -1 if the current filter leaves it
    // out. With filteredIndices { 1, 4 }, index 4 gives row 1 and index 2 gives -1. The answer is
    // stale after any change of category or search, so tests ask again.
    int rowOf (int index) const
    {
        const auto& rows = browser->filteredIndices;
        const auto found = std::find (rows.begin(), rows.end(), index);
        return found == rows.end() ? -1 : (int) (found - rows.begin());
    }

    // Only x matters to the tests: 20 falls in the star column and 200 on the rest of the row. The
    // height is fixed because the handlers are given the row number separately.
    juce::MouseEvent clickAt (int x, int clicks)
    {
        return tyvtest::mouseAt (browser->presetList, { (float) x, 10.0f },
                                 juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), clicks);
    }

    // Members are destroyed in reverse order, so JUCE's GUI set-up, declared first, outlives the
    // look and feel and the components that depend on it.
    juce::ScopedJuceInitialiser_GUI gui;
    TyvUI::TridentLookAndFeel lookAndFeel;
    std::unique_ptr<TyvAudioProcessor> processor;
    std::unique_ptr<TyvUI::PresetBrowserComponent> browser;
};

TEST_F (PresetBrowserTest, UnstarringInFavoritesRemovesTheRowAtOnce)
{
    const int first = addUserPresets ({ preset ("a", "Pad"), preset ("b", "Pad") });
    processor->presetLibrary.toggleFavorite (first);
    processor->presetLibrary.toggleFavorite (first + 1);
    browser->selectCategory ("Favorites");
    EXPECT_TRUE (processor->browsingFavorites);
    // The library may hold other favourites, so the test compares with this count and expects one
    // less, not a fixed number.
    const int before = browser->getNumRows();
    ASSERT_GE (rowOf (first), 0);
    // Remembered so that the end of the test can show that the click on the star left the program
    // alone.
    const auto program = processor->getCurrentProgram();

    browser->listBoxItemClicked (rowOf (first), clickAt (20, 1));

    EXPECT_EQ (rowOf (first), -1);
    EXPECT_EQ (browser->getNumRows(), before - 1);
    EXPECT_EQ (browser->statusLabel.getText(), PresetBrowserRules::statusText (before - 1, "Favorites"));
    EXPECT_EQ (processor->getCurrentProgram(), program); // the star column loads nothing
}

// Plays the three handler calls of a double click and counts what reaches the outside: two
// selection callbacks and one close, but a single program change.
TEST_F (PresetBrowserTest, ADoubleClickLoadsThePresetOnce)
{
    const int first = addUserPresets ({ preset ("x", "Pad") });
    int selections = 0, closes = 0;
    browser->onPresetSelected = [&] (int) { ++selections; };
    browser->onClose = [&] { ++closes; };
    const int row = rowOf (first);

    // JUCE reports a double click as a click, a second click, then the double click.
    browser->listBoxItemClicked (row, clickAt (200, 1));
    EXPECT_EQ (processor->getCurrentProgram(), first);
    // The exchange also clears the flag the first click raised. Without that, the later check
    // could not tell a second program change from the first.
    EXPECT_TRUE (processor->programChangePending.exchange (false));

    browser->listBoxItemClicked (row, clickAt (200, 2));
    browser->listBoxItemDoubleClicked (row, clickAt (200, 2));

    EXPECT_FALSE (processor->programChangePending.load()); // no second program change
    EXPECT_EQ (processor->getCurrentProgram(), first);
    EXPECT_FALSE (browser->isVisible());
    EXPECT_EQ (closes, 1);
    EXPECT_EQ (selections, 2);
}

TEST_F (PresetBrowserTest, ReturnLoadsTheFirstRowAndDoesNothingOnAnEmptyList)
{
    const int first = addUserPresets ({ preset ("needle zq", "Pad") });
    search ("needle zq");
    ASSERT_EQ (browser->getNumRows(), 1);
    browser->textEditorReturnKeyPressed (browser->searchBox);
    EXPECT_EQ (processor->getCurrentProgram(), first);

    // Moves away from the preset just loaded; otherwise loading it again from the empty list would
    // go unnoticed.
    processor->setCurrentProgram (0);
    search ("no such preset anywhere");
    EXPECT_EQ (browser->getNumRows(), 0);
    browser->textEditorReturnKeyPressed (browser->searchBox);
    EXPECT_EQ (processor->getCurrentProgram(), 0);
}

// After the category changes, the list's selection marks the loaded preset
// or nothing, and the list shows it, or starts at its top.
TEST_F (PresetBrowserTest, ACategoryChangeKeepsTheLoadedPresetSelectedAndInView)
{
    browser->setVisible (true);
    // Asks the rules directly for a category's library indices, so the expected contents do not
    // depend on the state of the browser under test.
    const auto listed = [this] (const juce::String& category) {
        const auto list = processor->presetLibrary.view();
        return PresetBrowserRules::filter (*list, category, {});
    };
    const auto bass = listed ("Bass"), pads = listed ("Pad");
    // The bass list has to be long enough to contain row 12 and beyond, or the clicked row number
    // could not exist in both lists.
    ASSERT_GT (bass.size(), 20u);
    ASSERT_FALSE (pads.empty());

    // The user clicks, in the whole list, a pad whose row number is also a
    // row of the bass list, well down the list, so that it is scrolled to.
    int row = -1;
    // The whole list is unfiltered, so a preset's row equals its index there. An index from 12 up
    // to the bass count is therefore a valid row in the bass list too, where it belongs to another
    // preset. If no pad qualifies, row stays -1 and the assertion below stops the test.
    for (int index : pads)
        if (index >= 12 && index < (int) bass.size())
        {
            row = rowOf (index);
            break;
        }
    ASSERT_GE (row, 12);
    const int pad = browser->filteredIndices[(size_t) row];
    // In JUCE the list box selects the row itself before it reports a click. Calling the handler
    // directly skips that step, so it is done here.
    browser->presetList.selectRow (row);
    browser->listBoxItemClicked (row, clickAt (200, 1));
    ASSERT_EQ (processor->getCurrentProgram(), pad);
    // The list must really be scrolled at this point, or finding it at the top after the category
    // change would prove nothing.
    ASSERT_GT (browser->presetList.getViewport()->getViewPositionY(), 0);

    browser->selectCategory ("Bass");
    EXPECT_EQ (browser->presetList.getNumSelectedRows(), 0) << "row " << row << " is another preset now";
    EXPECT_EQ (browser->presetList.getViewport()->getViewPositionY(), 0) << "a list without it starts at its top";

    // Back in a list that holds it, its row is selected and on screen.
    browser->selectCategory ("Pad");
    const int padRow = rowOf (pad);
    ASSERT_GE (padRow, 0);
    EXPECT_EQ (browser->presetList.getSelectedRow(), padRow);
    EXPECT_EQ (browser->presetList.getNumSelectedRows(), 1);
    // The view area is in the coordinates of the scrolled content, as is row number times row
    // height, so the two can be compared directly. Both edges are checked, which means the whole
    // row must be visible.
    const auto shown = browser->presetList.getViewport()->getViewArea();
    const int rowTop = padRow * browser->presetList.getRowHeight();
    EXPECT_GE (rowTop, shown.getY());
    EXPECT_LE (rowTop + browser->presetList.getRowHeight(), shown.getBottom());

    // A search that leaves it out leaves nothing selected either.
    search ("no such preset anywhere");
    EXPECT_EQ (browser->presetList.getNumSelectedRows(), 0);
}

// The selected category shows in its button's colours, with the mouse
// nowhere near it, and no other button looks selected.
TEST_F (PresetBrowserTest, TheSelectedCategoryShowsWithoutTheMouse)
{
    // Installed as the editor installs it, for the default face.
    struct Installed
    {
        // The look and feel belongs to the fixture, but JUCE's default is global. The destructor
        // puts JUCE's own default back on every way out of the test, including a failed assertion,
        // so no pointer to a destroyed object stays behind.
        explicit Installed (juce::LookAndFeel& look) { juce::LookAndFeel::setDefaultLookAndFeel (&look); }
        ~Installed() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    } installed { lookAndFeel };
    browser->selectCategory ("Bass");
    const auto image = tyvtest::render (*browser);
    tyvtest::saveArtefact (image, "preset-browser-bass-selected");

    // Samples one point near the button's top left corner. Button positions are used as image
    // positions unchanged, which holds only while the buttons are direct children of the browser
    // and the image is drawn at one pixel per unit.
    const auto body = [&image] (const juce::Component& button) {
        return image.getPixelAt (button.getX() + 6, button.getY() + 8);
    };
    // Counts pixels close to the gold caption colour, leaving out a 4 pixel margin so that the
    // border does not count. A button from y = 10 to a bottom of 34 is scanned from 14 to 29.
    const auto goldCaptionPixels = [&image] (const juce::Component& button) {
        int count = 0;
        for (int y = button.getY() + 4; y < button.getBottom() - 4; ++y)
            for (int x = button.getX() + 4; x < button.getRight() - 4; ++x)
                count += tyvtest::colourNear (image.getPixelAt (x, y), juce::Colour (0xFFFFCA28), 40) ? 1 : 0;
        return count;
    };

    const auto& bassButton = *browser->categoryButtons[2];
    // Confirms that position 2 is still the Bass button, so a reordered row of categories fails
    // here and not in the colour comparisons.
    ASSERT_EQ (bassButton.getButtonText(), "BASS");
    for (auto* other : browser->categoryButtons)
    {
        if (other == &bassButton)
            continue;
        SCOPED_TRACE (other->getButtonText().toStdString());
        // Perceived brightness runs from 0 to 1. With another button at 0.20, the selected one has
        // to be above 0.26.
        EXPECT_GT (body (bassButton).getPerceivedBrightness(), body (*other).getPerceivedBrightness() + 0.06f);
        EXPECT_EQ (goldCaptionPixels (*other), 0);
    }
    // Shows that gold captions are found at all; without this, the zero counts above would also
    // pass if no caption were ever drawn in gold.
    EXPECT_GT (goldCaptionPixels (bassButton), 10);
}

//==============================================================================
// The footer's handlers, without their dialogs.
struct SaveRow
{
    const char* name;
    bool saved;
};

void PrintTo (const SaveRow& row, std::ostream* os) { *os << "'" << row.name << "'"; }

// Blank names are refused whatever their length, while blanks around a real name are trimmed and
// do not prevent saving.
const SaveRow saveRows[] = {
    { "", false },
    { "    ", false },
    { "Warm Keys", true },
    { "  Padded Name  ", true },
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class SaveHandlerTable : public PresetBrowserTest, public testing::WithParamInterface<SaveRow>
{
};

TEST_P (SaveHandlerTable, SavesOnlyANamedSound)
{
    const auto& row = GetParam();
    // Doubles as the index the new preset should get, since a saved sound goes to the end of the
    // library.
    const int size = processor->presetLibrary.size();
    int changes = 0;
    browser->onPresetsChanged = [&] { ++changes; };
    const auto status = browser->statusLabel.getText();

    EXPECT_EQ (browser->saveCurrentSound (row.name, "Keys"), row.saved);

    // A refused save must leave no trace: the library, the status line and the listener are all
    // checked.
    if (! row.saved)
    {
        EXPECT_EQ (processor->presetLibrary.size(), size);
        EXPECT_EQ (browser->statusLabel.getText(), status);
        EXPECT_EQ (changes, 0);
        return;
    }
    const auto name = juce::String (row.name).trim();
    const auto list = processor->presetLibrary.view();
    ASSERT_EQ (list->size(), size + 1);
    EXPECT_EQ (juce::String (list->presets.back().name), name);
    EXPECT_EQ (juce::String (list->presets.back().category), "Keys");
    EXPECT_EQ (processor->getCurrentProgram(), size); // made current, not applied again
    EXPECT_EQ (browser->statusLabel.getText(), "PRESET SAVED TO DISK: " + name);
    EXPECT_EQ (changes, 1);
}

INSTANTIATE_TEST_SUITE_P (Rows, SaveHandlerTable, testing::ValuesIn (saveRows), [] (const testing::TestParamInfo<SaveRow>& p) {
    return "row" + std::to_string (p.index) + "_" + tyvtest::identifierWords (p.param.name, true);
});

TEST_F (PresetBrowserTest, ASavedNameNeverLeavesTheUserPresetFolder)
{
    const juce::File config (tyvtest::configHome());
    const auto presetsFolder = config.getChildFile ("Tyvessa").getChildFile ("UserPresets");
    // The search starts one level above the configuration folder so that it also finds files that
    // climbed out of the preset folder. Taken as a path, "../../escape" would end up directly in
    // the configuration folder.
    const auto home = config.getParentDirectory();

    for (const char* name : { "../../escape", "a/b", "..", "/etc/passwd" })
        ASSERT_TRUE (browser->saveCurrentSound (name, "Keys")) << name;

    // Every preset file written lies directly in the user preset folder, visible.
    const auto written = home.findChildFiles (juce::File::findFiles, true, "*.tyvpreset");
    // A minimum, so files from other saves do no harm, while two of the four names falling on one
    // file in an otherwise empty folder would show.
    EXPECT_GE (written.size(), 4);
    for (const auto& file : written)
    {
        EXPECT_EQ (file.getParentDirectory(), presetsFolder) << file.getFullPathName();
        EXPECT_FALSE (file.getFileName().startsWith (".")) << file.getFullPathName();
    }
}

TEST_F (PresetBrowserTest, SaveDialogDefaultsFollowTheCurrentPreset)
{
    const int first = addUserPresets ({ preset ("odd category", "Weird"), preset ("a bass", "Bass") });
    processor->setCurrentPresetIndex (first);
    EXPECT_EQ (browser->defaultSaveCategoryIndex(), 0); // not among the eleven: "Synths"
    processor->setCurrentPresetIndex (first + 1);
    EXPECT_EQ (browser->defaultSaveName(), juce::String ("SaveDialogDefaultsFollowTheCurrentPreset a bass"));
    // The default index counts positions in saveCategories(), so the two have to keep the same
    // order; the check goes through the list and does not fix a number.
    EXPECT_EQ (browser->saveCategories()[browser->defaultSaveCategoryIndex()], "Bass");
}

TEST_F (PresetBrowserTest, ExportWritesTheListedPresetsInListOrder)
{
    addUserPresets ({ preset ("zq one", "Pad"), preset ("zq two", "Pad"), preset ("zq three", "Pad") });
    const auto file = juce::File (tyvtest::configHome()).getChildFile ("filtered.tyvbank");

    // The test name that addUserPresets put in front is part of the search, which limits the
    // result to the three presets added here.
    search ("ExportWritesTheListedPresetsInListOrder zq");
    ASSERT_EQ (browser->getNumRows(), 3);
    ASSERT_TRUE (browser->exportBankTo (file));
    EXPECT_EQ (browser->statusLabel.getText(), "BANK EXPORTED (3 PRESETS)");

    std::vector<Preset> back;
    juce::String bankName;
    ASSERT_TRUE (PresetFiles::importXmlBank (file, back, bankName).wasOk());
    // Stops the test on a wrong count, since the lines below index into the vector.
    ASSERT_EQ (back.size(), 3u);
    EXPECT_EQ (back[0].name, "ExportWritesTheListedPresetsInListOrder zq one");
    EXPECT_EQ (back[2].name, "ExportWritesTheListedPresetsInListOrder zq three");
    // The bank takes its name from the file, without the extension.
    EXPECT_EQ (bankName, "filtered");

    // As with typing, the box reports the change later, so the list is rebuilt by hand. With no
    // search and no category, the export covers the whole library.
    browser->searchBox.clear();
    browser->rebuildFilteredList();
    ASSERT_TRUE (browser->exportBankTo (file));
    EXPECT_EQ (browser->statusLabel.getText(), "BANK EXPORTED (" + juce::String (processor->presetLibrary.size()) + " PRESETS)");
}

TEST_F (PresetBrowserTest, ImportAddsATwoPresetBankWithoutChangingTheProgram)
{
    const auto file = juce::File (tyvtest::configHome()).getChildFile ("two.tyvbank");
    ASSERT_TRUE (PresetFiles::exportBank (file, { preset ("Imported zq A", "Pad"), preset ("Imported zq B", "Bass") }, "Two Pack").wasOk());
    const int size = processor->presetLibrary.size();
    // A program other than 0, so that an import that fell back to the first preset would be
    // noticed.
    processor->setCurrentProgram (3);
    const int program = processor->getCurrentProgram();
    int changes = 0;
    browser->onPresetsChanged = [&] { ++changes; };

    ASSERT_TRUE (browser->importBankFrom (file));

    EXPECT_EQ (processor->presetLibrary.size(), size + 2);
    EXPECT_EQ (browser->statusLabel.getText(), "IMPORTED: 2 PRESETS (Two Pack)");
    EXPECT_EQ (processor->getCurrentProgram(), program);
    EXPECT_EQ (changes, 1);
    // The lower-case search finds both imports, which lie in different categories, and shows that
    // the list itself was refreshed.
    search ("imported zq");
    EXPECT_EQ (browser->getNumRows(), 2);
}

TEST_F (PresetBrowserTest, AnUnreadableBankAddsNothing)
{
    const auto file = juce::File (tyvtest::configHome()).getChildFile ("broken.tyvbank");
    // The text breaks off inside the second tag, so it cannot be parsed as XML. The write is
    // asserted because a missing file would exercise a different failure.
    ASSERT_TRUE (file.replaceWithText ("<TYVESSA_SOUND_BANK name=\"x\"><TYVESSA_PRES"));
    const int size = processor->presetLibrary.size();
    int changes = 0;
    browser->onPresetsChanged = [&] { ++changes; };

    EXPECT_FALSE (browser->importBankFrom (file));
    EXPECT_EQ (processor->presetLibrary.size(), size);
    EXPECT_EQ (changes, 0);
    // Only the start is compared, as the reason that follows depends on the error.
    EXPECT_TRUE (browser->statusLabel.getText().startsWith ("IMPORT FAILED: "));
}
} // namespace
