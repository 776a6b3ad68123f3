/*
 * Exercises the waveform selector by calling its mouse handlers, setters and menu functions
 * directly, without opening a window or a menu. The fixture records the indices that `onChange`
 * reports, so a test can tell a silent change from a notified one and see the order of calls.
 * Waveform indices run from 0 to 47 while menu ids run from 1 to 48, and several tests depend on
 * that shift by one. The last two tests compare the preview path with the wavetable data and check
 * what is painted.
 */
#include "ui/UiTestSupport.h"

#include "dsp/oscillators/WavetableBank.h"
#include "ui/widgets/WaveformDisplayComponent.h"

#include <vector>

namespace
{
using tyvtest::mouseAt;
using tyvtest::wheel;

class WaveformDisplayTest : public tyvtest::UiTest
{
protected:
    void SetUp() override
    {
        // At 120 px wide the arrows lie at x 0..15 and 105..119; the click, hover and wheel
        // positions in the tests rely on this size.
        display.setBounds (0, 0, 120, 40);
        display.onChange = [this] (int index) { changes.push_back (index); };
    }

    TyvUI::WaveformDisplayComponent display;
    // Indices in the order `onChange` delivered them; it stays empty while changes are silent.
    std::vector<int> changes;
};

// Every point of a path, in order.
std::vector<juce::Point<float>> pointsOf (const juce::Path& path)
{
    // In JUCE's path iterator x1, y1 is the end of a start or line element but the first control
    // point of a curve, so this suits paths made of straight lines.
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        points.push_back ({ it.x1, it.y1 });
    return points;
}

// A copy of the item fields the tests compare, which stays valid after the menu iterator has moved
// on.
struct MenuEntry
{
    juce::String text;
    int id;
    bool ticked;
};

std::vector<MenuEntry> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> items;
    // The iterator does not descend into submenus by default, so only the menu's own entries are
    // returned.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back ({ it.getItem().text, it.getItem().itemID, it.getItem().isTicked });
    return items;
}
} // namespace

TEST_F (WaveformDisplayTest, ArrowsStepWithWrapAroundAndNotify)
{
    // The display starts at index 0, so one step left wraps to 47 and one step right from there
    // wraps back to 0.
    display.mouseDown (mouseAt (display, { 5.0f, 20.0f }));
    display.mouseUp (mouseAt (display, { 5.0f, 20.0f }));
    EXPECT_EQ (display.getWaveformIndex(), 47);
    display.mouseDown (mouseAt (display, { 115.0f, 20.0f }));
    display.mouseUp (mouseAt (display, { 115.0f, 20.0f }));
    EXPECT_EQ (display.getWaveformIndex(), 0);
    EXPECT_EQ (changes, (std::vector<int> { 47, 0 }));

    // From 0, a step of -49 is one whole turn of 48 plus one more step back, which gives 47.
    display.stepWaveform (-49);
    EXPECT_EQ (display.getWaveformIndex(), 47);
    display.stepWaveform (48); // a whole turn: no change, no call
    EXPECT_EQ (changes, (std::vector<int> { 47, 0, 47 }));
}

TEST_F (WaveformDisplayTest, ArrowZonesAreSixteenPixelsAtEitherEnd)
{
    struct Row
    {
        int x;
        bool left, right;
    };
    // These are the pixels on both sides of each boundary. On the left 15 is in and 16 is out; on
    // the right 120 - 16 = 104 is still out and 105 is in.
    for (const auto& row : { Row { 0, true, false }, Row { 15, true, false }, Row { 16, false, false },
                             Row { 104, false, false }, Row { 105, false, true }, Row { 119, false, true } })
    {
        display.mouseMove (mouseAt (display, { (float) row.x, 20.0f }, {}));
        EXPECT_EQ (display.isLeftArrowHovered(), row.left) << row.x;
        EXPECT_EQ (display.isRightArrowHovered(), row.right) << row.x;
    }
    // The last row left the right arrow hovered, so the exit has something to clear.
    display.mouseExit (mouseAt (display, { 130.0f, 20.0f }, {}));
    EXPECT_FALSE (display.isRightArrowHovered());
}

TEST_F (WaveformDisplayTest, WheelStepsOnlyPastTheThreshold)
{
    // Starting at 10 keeps the single steps below away from the wrap at either end.
    display.setWaveformIndex (10, juce::dontSendNotification);
    // A movement of exactly 0.02 is not enough on either axis; 0.021 is.
    display.mouseWheelMove (mouseAt (display, { 60.0f, 20.0f }, {}), wheel (0.0f, 0.02f));
    display.mouseWheelMove (mouseAt (display, { 60.0f, 20.0f }, {}), wheel (0.02f, -0.02f));
    EXPECT_TRUE (changes.empty());

    display.mouseWheelMove (mouseAt (display, { 60.0f, 20.0f }, {}), wheel (0.0f, 0.021f)); // up: previous
    EXPECT_EQ (display.getWaveformIndex(), 9);
    display.mouseWheelMove (mouseAt (display, { 60.0f, 20.0f }, {}), wheel (0.0f, -0.021f));
    EXPECT_EQ (display.getWaveformIndex(), 10);
    // The axes run opposite ways: a positive vertical delta goes to the previous waveform, a
    // positive horizontal one to the next.
    display.mouseWheelMove (mouseAt (display, { 60.0f, 20.0f }, {}), wheel (-0.03f, 0.0f));
    EXPECT_EQ (display.getWaveformIndex(), 9);
    display.mouseWheelMove (mouseAt (display, { 60.0f, 20.0f }, {}), wheel (0.03f, 0.0f));
    EXPECT_EQ (display.getWaveformIndex(), 10);
    EXPECT_EQ (changes, (std::vector<int> { 9, 10, 9, 10 }));
}

TEST_F (WaveformDisplayTest, SetIndexClampsAndNotifiesOnlyWhenAsked)
{
    // Out-of-range indices are clamped here, unlike in stepWaveform, which wraps: 60 becomes 47
    // and -3 becomes 0.
    display.setWaveformIndex (60, juce::sendNotificationSync);
    EXPECT_EQ (display.getWaveformIndex(), 47);
    display.setWaveformIndex (-3, juce::dontSendNotification);
    EXPECT_EQ (display.getWaveformIndex(), 0);
    // The index is already 0, so nothing is reported even though notification is asked for.
    display.setWaveformIndex (0, juce::sendNotificationSync);
    EXPECT_EQ (changes, (std::vector<int> { 47 }));
}

TEST_F (WaveformDisplayTest, MenuListsAllWaveformsInFourGroupsWithTheCurrentTicked)
{
    // Index 13 must show up as id 14, because ids are the index plus one; a popup menu returns 0
    // for a dismissal, so no item can use it.
    display.setWaveformIndex (13, juce::dontSendNotification);
    const auto menu = display.buildWaveformMenu();

    std::vector<juce::String> groups;
    int items = 0, ticked = 0;
    juce::PopupMenu::MenuItemIterator top (menu);
    ASSERT_TRUE (top.next());
    EXPECT_TRUE (top.getItem().isSectionHeader);
    EXPECT_EQ (top.getItem().text, "TYVESSA WAVEFORMS (48)");
    // After the header, each top-level item must be a group with a submenu.
    while (top.next())
    {
        const auto& group = top.getItem();
        ASSERT_NE (group.subMenu, nullptr);
        groups.push_back (group.text);
        for (const auto& entry : itemsOf (*group.subMenu))
        {
            ++items;
            // The counter is not reset between groups, so ids must run on from one submenu to the
            // next.
            EXPECT_EQ (entry.id, items);
            ticked += entry.ticked ? 1 : 0;
            if (entry.ticked)
            {
                EXPECT_EQ (entry.id, 14);
            }
        }
    }
    EXPECT_EQ (groups, (std::vector<juce::String> { "1. ANALOG (Vintage Circuits)", "2. DIGITAL & FM (Metallic / Bells)",
                                                    "3. SPECTRAL & HARMONIC (Organs / Overtones)",
                                                    "4. VOWEL & FORMANT (Vocal Formants / Choir)" }));
    EXPECT_EQ (items, 48);
    EXPECT_EQ (ticked, 1);

    // Item texts: the number and the menu name.
    juce::PopupMenu::MenuItemIterator it (menu);
    // The first step lands on the header and the second on the first group; three more steps below
    // reach the fourth group.
    it.next();
    it.next();
    EXPECT_EQ (itemsOf (*it.getItem().subMenu).front().text, "1. Sawtooth");
    for (int skip = 0; skip < 3; ++skip)
        it.next();
    EXPECT_EQ (itemsOf (*it.getItem().subMenu).back().text, "48. Alien Vocal");
}

TEST_F (WaveformDisplayTest, ChoosingFromTheMenuSetsTheWaveformAndDismissingChangesNothing)
{
    display.setWaveformIndex (13, juce::dontSendNotification);
    display.handleMenuResult (14); // the ticked item
    display.handleMenuResult (0);  // dismissed
    // 49 is one past the last id, and it is ignored rather than clamped to the last waveform.
    display.handleMenuResult (49);
    EXPECT_TRUE (changes.empty());
    EXPECT_EQ (display.getWaveformIndex(), 13);

    display.handleMenuResult (48);
    EXPECT_EQ (display.getWaveformIndex(), 47);
    EXPECT_EQ (changes, (std::vector<int> { 47 }));
}

TEST_F (WaveformDisplayTest, PreviewTracesTwoCyclesOfTheShapesRichestTable)
{
    const juce::Rectangle<float> box (10.0f, 5.0f, 80.0f, 20.0f);
    const float* table = WavetableBank::table (WavetableBank::get(), 20, 0);
    const auto points = pointsOf (TyvUI::WaveformDisplayComponent::previewPath (20, box));
    // 80 steps with both ends included make 81 points, here one per pixel of width.
    ASSERT_EQ (points.size(), 81u);
    for (const int j : { 0, 13, 40, 57, 80 })
    {
        // `t` is the position within the current cycle. For j = 13 it is 26 / 80 = 0.325, which
        // reads sample 665 of 2048; j = 40 and j = 80 come back to 0, the start of a cycle.
        const float t = std::fmod (2.0f * (float) j / 80.0f, 1.0f);
        const int i0 = (int) (t * 2048.0f) & 2047;
        // In this box the centre is y 15 and a sample of 1 is drawn at 15 - 0.44 x 20 = 6.2. The
        // limits of 6 and 24 therefore only matter for samples slightly beyond full scale.
        const float expected = juce::jlimit (box.getY() + 1.0f, box.getBottom() - 1.0f, box.getCentreY() - table[i0] * 0.44f * box.getHeight());
        EXPECT_NEAR (points[(size_t) j].x, box.getX() + box.getWidth() * (float) j / 80.0f, 1.0e-3f);
        EXPECT_NEAR (points[(size_t) j].y, expected, 0.05f) << j;
    }
    // The second cycle repeats the first.
    EXPECT_NEAR (points[10].y, points[50].y, 1.0e-4f);

    // The six basic shapes are drawn outlines: the saw rises from the bottom.
    const auto saw = pointsOf (TyvUI::WaveformDisplayComponent::previewPath (0, box));
    // One saw cycle takes half the box, so it climbs from the bottom left corner to the top edge
    // at x = 50.
    ASSERT_EQ (saw.size(), 5u);
    EXPECT_EQ (saw[0], juce::Point<float> (10.0f, 25.0f));
    EXPECT_EQ (saw[1], juce::Point<float> (50.0f, 5.0f));
}

TEST_F (WaveformDisplayTest, PaintsPreviewNameAndArrows)
{
    // Counts strongly orange pixels only. The grey of the arrows has far too little red to be
    // included, so the count covers the preview and the name.
    const auto orangeInk = [] (const juce::Image& image) {
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);
                count += c.getRed() > 200 && c.getGreen() > 120 && c.getBlue() < 110 ? 1 : 0;
            }
        return count;
    };

    display.setWaveformIndex (12, juce::dontSendNotification);
    const auto image = tyvtest::render (display, 3.0f);
    tyvtest::saveArtefact (image, "waveform-display-fm-bell");
    EXPECT_GT (orangeInk (image), 200);
    // Arrows in grey: the left chevron's point is 1.75 left of its zone's centre.
    EXPECT_TRUE (tyvtest::colourNear (tyvtest::pixel (image, 3 * 6.75f, 3 * 20.0f), juce::Colour (0xFF7A879Du), 40));

    // 30 px wide: the screen has no width; no preview, no name.
    display.setBounds (0, 0, 30, 40);
    // The two 16 px arrow zones alone need 32 px, which is more than the whole component has.
    const auto narrow = tyvtest::render (display, 3.0f);
    tyvtest::saveArtefact (narrow, "waveform-display-30px");
    EXPECT_EQ (orangeInk (narrow), 0);
}
