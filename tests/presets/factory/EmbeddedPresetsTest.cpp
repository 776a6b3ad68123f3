#include <gtest/gtest.h>

#include "presets/factory/EmbeddedPresets.h"

#include <vector>

namespace
{
std::vector<Preset> listOf (int count)
{
    std::vector<Preset> list ((size_t) count);
    for (int i = 0; i < count; ++i)
        list[(size_t) i].name = "Built " + std::to_string (i);
    return list;
}
} // namespace

TEST (EmbeddedPresets, ClearKeepsReservedRoom)
{
    auto list = listOf (3);
    list.reserve (650);
    clearPresets (list);
    EXPECT_TRUE (list.empty());
    EXPECT_GE (list.capacity(), 650u);
}

TEST (EmbeddedPresets, OverlayReplacesWhatTheTextCarries)
{
    auto list = listOf (3);
    list[1].favorite = true;
    list[1].gainTrimDb = 4.0f;

    const EmbeddedPresetOverlay rows[] = {
        { 1, R"(<TYVESSA_PRESET name="Text One" category="Pad" tags="Vintage" ef_trim="-2.0"/>)" },
    };
    applyPresetOverlays (list, rows, std::size (rows));

    ASSERT_EQ (list.size(), 3u);
    EXPECT_EQ (list[1].name, "Text One");
    EXPECT_EQ (list[1].category, "Pad");
    EXPECT_EQ (list[1].gainTrimDb, -2.0f);
    EXPECT_TRUE (list[1].favorite); // not part of the element
    EXPECT_EQ (list[0].name, "Built 0");
    EXPECT_EQ (list[2].name, "Built 2");
}

TEST (EmbeddedPresets, OverlayRowsThatCannotApplyAreSkipped)
{
    auto list = listOf (3);
    const EmbeddedPresetOverlay rows[] = {
        { 0, R"(<TYVESSA_PRESET name="Broken" category="Pad")" }, // unterminated
        { 1, "not xml at all" },
        { 2, nullptr },
        { 3, R"(<TYVESSA_PRESET name="Past the end"/>)" },
        { 0xffffffffffffffffull, R"(<TYVESSA_PRESET name="Far past the end"/>)" },
    };
    applyPresetOverlays (list, rows, std::size (rows));

    ASSERT_EQ (list.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (list[(size_t) i].name, "Built " + std::to_string (i));
}

TEST (EmbeddedPresets, AppendReadsIntoFreshPresetsAndSkipsUnreadableTexts)
{
    auto list = listOf (2);
    list[1].gainTrimDb = 6.0f;
    const char* texts[] = {
        R"(<TYVESSA_PRESET name="First" category="Bass" tags="Vintage"/>)",
        "<TYVESSA_PRESET name=",
        nullptr,
        R"(<TYVESSA_PRESET name="Second" category="Keys" tags="Vintage"/>)",
    };
    appendPresetTexts (list, texts, std::size (texts));

    ASSERT_EQ (list.size(), 4u);
    EXPECT_EQ (list[2].name, "First");
    EXPECT_EQ (list[2].category, "Bass");
    EXPECT_EQ (list[2].gainTrimDb, 0.0f); // a fresh preset, nothing carried over
    EXPECT_EQ (list[3].name, "Second");
}
