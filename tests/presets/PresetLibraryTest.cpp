/*
 * Checks how PresetLibrary merges factory, stored and saved presets, what it hands to its storage
 * and what a held view shows while the list changes. A test first puts any stored data in the
 * fixture's log, then calls library(), which builds the library over a RecordingStorage sharing
 * that log. Later calls leave their write counts and last written sets there for the checks, and
 * failWrites makes writes fail.
 */
#include <gtest/gtest.h>

#include "presets/PresetLibrary.h"
#include "support/RecordingStorage.h"

#include <atomic>
#include <thread>

namespace
{
using tyvtest::RecordingStorage;

Preset named (const std::string& name, bool favourite = false)
{
    Preset p;
    p.name = name;
    p.favorite = favourite;
    return p;
}

class PresetLibraryTest : public testing::Test
{
protected:
    // Builds the library on the first call and returns the same one after that. Stored presets and
    // favourites must be in the log before this call, as in the tests that need them.
    PresetLibrary& library()
    {
        if (built == nullptr)
            built = std::make_unique<PresetLibrary> (std::make_unique<RecordingStorage> (log));
        return *built;
    }

    // The names of the user entries, in list order.
    std::vector<std::string> userNames()
    {
        const auto list = library().view();
        std::vector<std::string> out;
        for (int i = list->factoryCount; i < list->size(); ++i)
            out.push_back (list->presets[(size_t) i].name);
        return out;
    }

    // Declared before built: members are destroyed in reverse order, so the log outlives the
    // storage that writes to it.
    RecordingStorage::Log log;
    std::unique_ptr<PresetLibrary> built;
};
} // namespace

TEST_F (PresetLibraryTest, TheFactorySetStartsWithDefaultAndFillsTheProgramSlots)
{
    auto& lib = library();
    EXPECT_GE (lib.getFactoryCount(), 1);
    EXPECT_EQ (lib.size(), lib.getFactoryCount()) << "no user presets stored";
    EXPECT_EQ (lib.nameOf (0), "Default");
    EXPECT_EQ (lib.get (0).category, "");

    const char* const slotNames[] = { "Program A-1", "Program A-2", "Program A-3", "Program A-4",
                                      "Program A-5", "Program A-6", "Program A-7", "Program A-8",
                                      "Program B-1", "Program B-2", "Program B-3", "Program B-4",
                                      "Program B-5", "Program B-6", "Program B-7", "Program B-8" };
    // Bank A comes first, so index 7 is A-8 and index 8 is B-1. The table needs a name for each
    // slot, or the loop reads past its end.
    for (int i = 0; i < PresetLibrary::numProgramSlots; ++i)
        EXPECT_EQ (lib.programs[(size_t) i].name, slotNames[i]);
    EXPECT_EQ (lib.programs[0].category, lib.get (0).category) << "slot A-1 is a copy of Default";
    EXPECT_EQ (log.userPresetWrites, 0) << "building writes nothing";
}

TEST_F (PresetLibraryTest, StoredUserPresetsFollowTheFactorySetAndFavouritesMarkThem)
{
    // The stored flags contradict the favourites: Mine is flagged but not listed, Other is listed
    // but not flagged.
    log.userPresetsToRead = std::vector<Preset> { named ("Mine", true), named ("Other") };
    log.favoritesToRead = std::set<std::string> { "Other", "Default", "Gone Away" };
    auto& lib = library();

    const int factory = lib.getFactoryCount();
    ASSERT_EQ (lib.size(), factory + 2);
    EXPECT_EQ (lib.nameOf (factory), "Mine");
    EXPECT_FALSE (lib.get (factory).favorite) << "the favourites decide, not the stored flag";
    EXPECT_TRUE (lib.get (factory + 1).favorite);
    EXPECT_TRUE (lib.get (0).favorite);
    EXPECT_EQ (lib.getFavoriteIndices(), (std::vector<int> { 0, factory + 1 }));

    // A favourite no entry carries stays and is written back.
    lib.toggleFavorite (0);
    EXPECT_EQ (log.lastFavorites, (std::set<std::string> { "Gone Away", "Other" }));
}

TEST_F (PresetLibraryTest, SavingDefaultReplacesTheFirstEntry)
{
    auto& lib = library();
    const int before = lib.size();
    Preset mine = named ("Default");
    mine.category = "Pads";
    mine.synth.vcfCutoff = 2.0f;
    lib.saveUserPreset (mine);

    EXPECT_EQ (lib.size(), before);
    EXPECT_EQ (lib.get (0).synth.vcfCutoff, 2.0f);
    EXPECT_EQ (lib.get (0).category, "") << "Default keeps no category";
}

TEST_F (PresetLibraryTest, SavingTheSameNameTwiceReplacesTheUserEntry)
{
    auto& lib = library();
    const int factory = lib.getFactoryCount();

    Preset first = named ("Warm Pad");
    first.synth.vcfCutoff = 3.0f;
    lib.saveUserPreset (first);
    lib.saveUserPreset (named ("Other"));
    Preset second = named ("Warm Pad");
    second.synth.vcfCutoff = 7.0f;
    lib.saveUserPreset (second);

    // The second Warm Pad takes the place of the first, ahead of Other, instead of moving to the
    // end. Three saves thus leave two user entries.
    EXPECT_EQ (userNames(), (std::vector<std::string> { "Warm Pad", "Other" }));
    EXPECT_EQ (lib.size(), factory + 2);
    EXPECT_EQ (lib.get (factory).synth.vcfCutoff, 7.0f);

    // Every save writes the user presets (only those) and the favourites.
    EXPECT_EQ (log.userPresetWrites, 3);
    EXPECT_EQ (log.favoriteWrites, 3);
    ASSERT_EQ (log.lastUserPresets.size(), 2u);
    EXPECT_EQ (log.lastUserPresets[0].name, "Warm Pad");
}

TEST_F (PresetLibraryTest, NamesCompareByteForByte)
{
    auto& lib = library();
    const int before = lib.size();
    // Four saves give four new entries: case and a trailing space both count, so default is
    // appended and does not replace Default at index 0.
    lib.saveUserPreset (named ("pad"));
    lib.saveUserPreset (named ("Pad"));
    lib.saveUserPreset (named ("Pad "));
    lib.saveUserPreset (named ("default"));
    EXPECT_EQ (lib.size(), before + 4);
    EXPECT_EQ (userNames(), (std::vector<std::string> { "pad", "Pad", "Pad ", "default" }));
}

TEST_F (PresetLibraryTest, AFavouriteFlagAddsTheNameAndACLearedOneRemovesNothing)
{
    auto& lib = library();
    lib.saveUserPreset (named ("Lead", true));
    EXPECT_EQ (log.lastFavorites, (std::set<std::string> { "Lead" }));

    lib.saveUserPreset (named ("Lead", false));
    EXPECT_EQ (log.lastFavorites, (std::set<std::string> { "Lead" }));
    EXPECT_EQ (lib.view()->favorites.count ("Lead"), 1u);
}

TEST_F (PresetLibraryTest, TogglingAFavouriteFlipsTheMarkAndWritesOnlyTheFavourites)
{
    auto& lib = library();
    lib.saveUserPreset (named ("Bass"));
    const int bass = lib.size() - 1;
    const int writesBefore = log.userPresetWrites;

    lib.toggleFavorite (bass);
    EXPECT_TRUE (lib.get (bass).favorite);
    EXPECT_EQ (log.lastFavorites, (std::set<std::string> { "Bass" }));
    lib.toggleFavorite (bass);
    EXPECT_FALSE (lib.get (bass).favorite);
    EXPECT_TRUE (log.lastFavorites.empty());
    EXPECT_EQ (log.userPresetWrites, writesBefore);

    const int favouriteWrites = log.favoriteWrites;
    lib.toggleFavorite (-1);
    lib.toggleFavorite (lib.size());
    EXPECT_EQ (log.favoriteWrites, favouriteWrites) << "an index outside the list writes nothing";
}

TEST_F (PresetLibraryTest, ManyPresetsAtOnceFollowTheSameRulesAndWriteOnce)
{
    auto& lib = library();
    const int before = lib.size();
    lib.addUserPresets ({ named ("A", true), named ("B"), named ("A"), named ("Default") });
    // Of the four presets only two add an entry: the second A replaces the first, and Default
    // replaces entry 0. The second A has no flag, yet the mark from the first stays.
    EXPECT_EQ (lib.size(), before + 2);
    EXPECT_EQ (log.userPresetWrites, 1);
    EXPECT_EQ (log.favoriteWrites, 1);
    EXPECT_EQ (lib.view()->favorites.count ("A"), 1u);
}

TEST_F (PresetLibraryTest, ChangesAreHandedToTheStoreUntilAWriteSucceeds)
{
    auto& lib = library();
    lib.saveUserPreset (named ("Kept"));
    // lastChangedNames holds the presets changed since the last write that worked; lastAdded and
    // lastRemoved do the same for favourite marks.
    EXPECT_EQ (log.lastChangedNames, (std::set<std::string> { "Kept" }));
    EXPECT_TRUE (log.lastAdded.empty());

    log.failWrites = true;
    const auto failed = lib.addUserPresets ({ named ("Default"), named ("Lost", true) });
    EXPECT_TRUE (failed.failed());
    EXPECT_EQ (failed.getErrorMessage(), "disk full");
    EXPECT_EQ (lib.nameOf (lib.size() - 1), "Lost") << "the library keeps the change";
    // The list now ends with Kept, Lost, so size() - 2 is Kept. Its mark changes in memory
    // although the write fails.
    EXPECT_TRUE (lib.toggleFavorite (lib.size() - 2).failed());

    log.failWrites = false;
    // The first write that works carries the whole backlog plus Next. Lost shows up in both sets
    // because it was saved with the flag.
    ASSERT_TRUE (lib.saveUserPreset (named ("Next")).wasOk());
    EXPECT_EQ (log.lastChangedNames, (std::set<std::string> { "Default", "Lost", "Next" }));
    EXPECT_EQ (log.lastAdded, (std::set<std::string> { "Kept", "Lost" }));

    lib.toggleFavorite (lib.size() - 3); // "Kept" unmarked again
    EXPECT_TRUE (log.lastAdded.empty());
    EXPECT_EQ (log.lastRemoved, (std::set<std::string> { "Kept" }));
    lib.saveUserPreset (named ("Again"));
    EXPECT_EQ (log.lastChangedNames, (std::set<std::string> { "Again" })) << "written changes are not handed over twice";
    EXPECT_TRUE (log.lastRemoved.empty());
}

TEST_F (PresetLibraryTest, AStoredDefaultTakesTheFirstEntry)
{
    Preset stored = named ("Default");
    stored.category = "Pads";
    stored.synth.vcfCutoff = 1.5f;
    // Default comes second in the stored list but still lands at index 0, so only A adds to the
    // size. Its category is dropped, just as on saving.
    log.userPresetsToRead = std::vector<Preset> { named ("A"), stored };
    log.favoritesToRead = std::set<std::string> { "Default" };
    auto& lib = library();

    EXPECT_EQ (lib.size(), lib.getFactoryCount() + 1);
    EXPECT_EQ (lib.get (0).synth.vcfCutoff, 1.5f);
    EXPECT_EQ (lib.get (0).category, "");
    EXPECT_TRUE (lib.get (0).favorite);
}

TEST_F (PresetLibraryTest, ProgramSlotsAreNamedByBankAndSlot)
{
    auto& lib = library();
    Preset p = named ("Carried");
    p.category = "Lead";
    // Bank 1, slot 7 is index 1 * 8 + 7 = 15. The slot keeps its own name, so Carried is lost,
    // while the category comes along.
    lib.storeProgram (1, 7, p);
    EXPECT_EQ (lib.programs[15].name, "Program B-8");
    EXPECT_EQ (lib.programs[15].category, "Lead");

    // A copy, not a reference, so the old values survive for the comparison. Banks 2 and -1 do not
    // exist, and both calls must change nothing.
    const auto before = lib.programs;
    lib.storeProgram (2, 0, p);
    lib.storeProgram (-1, 3, p);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (lib.programs[i].category, before[i].category) << i;
}

TEST_F (PresetLibraryTest, AViewStaysWholeWhileTheLibraryChanges)
{
    auto& lib = library();
    // Each save makes a new list for later views; the held one keeps its old size and entries.
    const auto held = lib.view();
    const int heldSize = held->size();

    for (int i = 0; i < 100; ++i)
        lib.saveUserPreset (named ("User " + std::to_string (i)));

    EXPECT_EQ (held->size(), heldSize);
    EXPECT_EQ (held->presets[0].name, "Default");
    EXPECT_EQ (lib.size(), heldSize + 100);
}

TEST_F (PresetLibraryTest, ReadersOnOtherThreadsNeverSeeAListBeingRebuilt)
{
    // Must be built before the threads start, as the first call to library() creates the object
    // without any lock.
    auto& lib = library();
    std::atomic<bool> done { false };
    std::atomic<int> badViews { 0 };

    // Every view must be a list the writer published: its user entries are
    // "User 0" .. "User n-1" in order, and it never shrinks.
    const auto reader = [&] {
        // Each reader keeps its own last size. Entries are only added in this test, so a smaller
        // view would be an older list turning up late.
        int lastSize = 0;
        while (! done.load())
        {
            const auto v = lib.view();
            if (v->size() < lastSize)
                ++badViews;
            lastSize = v->size();
            for (int i = v->factoryCount; i < v->size(); ++i)
                if (v->presets[(size_t) i].name != "User " + std::to_string (i - v->factoryCount))
                    ++badViews;
            (void) lib.nameOf (v->size() - 1);
        }
    };
    std::thread a (reader), b (reader);

    for (int i = 0; i < 150; ++i)
    {
        lib.saveUserPreset (named ("User " + std::to_string (i)));
        // Toggling at i = 0, 50 and 100 mixes in a change that must alter neither size nor names,
        // so the readers' checks still hold.
        if (i % 50 == 0)
            lib.toggleFavorite (lib.size() - 1);
    }
    // Set before the joins, or the readers would loop forever and join() would never return.
    done = true;
    a.join();
    b.join();

    EXPECT_EQ (badViews.load(), 0);
    EXPECT_EQ (lib.size(), lib.getFactoryCount() + 150);
}
