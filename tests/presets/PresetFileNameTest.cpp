/*
 * Checks how PresetFileName::stem turns preset names into file names and how the library uses them
 * on disk. The hostileNames table serves twice: the parameterised test looks at each stem by
 * itself, and a later test saves the same names through PresetLibrary and looks at the files that
 * appear. Since a stem can lose characters of the name, different presets may meet in one stem,
 * and the saving tests check that each still has its own file.
 */
#include "presets/LibraryFileTools.h"
#include "presets/LibraryFolder.h"
#include "presets/PresetFileName.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetXml.h"
#include "support/TestNames.h"

namespace
{
struct HostileName
{
    // Turned into the test's name by identifierWords. GoogleTest wants distinct names within a
    // suite, so two descriptions must still differ as identifiers.
    const char* description;
    std::string name;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// HostileName; without it a row is printed as raw bytes.
void PrintTo (const HostileName& c, std::ostream* os)
{
    *os << c.description;
}

// times counts pieces, not bytes: 300 two-byte letters make 600 bytes, and 100 four-byte signs
// make 400.
std::string repeated (const std::string& piece, int times)
{
    std::string s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

const HostileName hostileNames[] = {
    { "a path up and out", "../../../../etc/passwd" },
    { "two dots", ".." },
    { "one dot", "." },
    { "a hidden name", ".profile" },
    { "empty", "" },
    { "blanks", "   " },
    { "a separator", "Pads/Warm" },
    { "a backslash", "Pads\\Warm" },
    { "characters the framework removes", "\"#@,;:<>*^|?" },
    { "control characters", "Line\nBreak\tTab\x7f" },
    { "trailing dots and blanks", "Name. . " },
    { "an absolute path", "/root/.ssh/authorized_keys" },
    { "long ascii", std::string (1000, 'a') },
    { "long two-byte letters", repeated ("\xc3\xa9", 300) },
    { "long four-byte signs", repeated ("\xf0\x9f\x8e\xb9", 100) },
};

class HostileNameTest : public testing::TestWithParam<HostileName>
{
};
} // namespace

TEST_P (HostileNameTest, MakesAPlainBoundedFileNameInsideTheFolder)
{
    const auto stem = PresetFileName::stem (GetParam().name);

    EXPECT_TRUE (stem.isNotEmpty());
    EXPECT_FALSE (stem.startsWithChar ('.'));
    EXPECT_FALSE (stem.containsAnyOf ("/\\"));
    EXPECT_LE ((int) stem.getNumBytesAsUTF8(), PresetFileName::maxStemBytes);
    // A cut made by byte count can fall inside a multi-byte character, so the length bound alone
    // does not show that the stem is still valid UTF-8.
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (stem.toRawUTF8(), (int) stem.getNumBytesAsUTF8()));
    for (auto p = stem.getCharPointer(); ! p.isEmpty(); ++p)
        EXPECT_GE ((int) *p, 0x20) << "no control characters";
    EXPECT_NE (stem.trim(), juce::String (".."));

    // Only paths are compared and nothing is written; a separator left in the stem would give the
    // child another parent.
    const auto folder = juce::File ("/library/UserPresets");
    EXPECT_EQ (folder.getChildFile (stem + ".tyvpreset").getParentDirectory(), folder);
}

INSTANTIATE_TEST_SUITE_P (PresetFileName, HostileNameTest, testing::ValuesIn (hostileNames),
                          [] (const testing::TestParamInfo<HostileName>& row) {
                              return tyvtest::identifierWords (row.param.description, true);
                          });

TEST (PresetFileName, OrdinaryNamesKeepTheirLook)
{
    EXPECT_EQ (PresetFileName::stem ("Warm Pad 2"), "Warm Pad 2");
    // The colon goes without a substitute, which is how "Pad:Warm" and "PadWarm" further down can
    // come to one stem.
    EXPECT_EQ (PresetFileName::stem ("KEY 01: Dyno-Tine EP"), "KEY 01 Dyno-Tine EP");
    EXPECT_EQ (PresetFileName::stem ("Cr\xc3\xa8me Br\xc3\xbbl\xc3\xa9"), juce::String::fromUTF8 ("Cr\xc3\xa8me Br\xc3\xbbl\xc3\xa9"));
    EXPECT_EQ (PresetFileName::stem ("???"), "Untitled");
}

//==============================================================================
// Saved through the library, hostile names write files only inside the
// single-preset folder, and names that make the same file name each keep a
// file of their own.
TEST (PresetFileName, HostileNamesStayInsideTheFolderAndNeverShareAFile)
{
    tyvtest::ScratchFolder scratch;
    PresetLibrary library (std::make_unique<LibraryFolder> (scratch.get()));

    std::vector<Preset> presets;
    std::set<std::string> names;
    // insert gives false for a name already seen, so no name is saved twice. "Default" is left out
    // because the library writes a preset of that name itself, the one extra file in the count
    // below.
    for (const auto& hostile : hostileNames)
        if (names.insert (hostile.name).second && hostile.name != "Default")
            presets.push_back (tyvtest::namedPreset (hostile.name, (float) presets.size()));
    for (const char* clash : { "Pad:Warm", "Pad/Warm", "PadWarm", "Pad?Warm", "Pad*Warm" })
        presets.push_back (tyvtest::namedPreset (clash, (float) presets.size()));

    ASSERT_TRUE (library.addUserPresets (presets).wasOk());

    for (const auto& path : tyvtest::filesBelow (scratch.get()))
        EXPECT_TRUE (path == "Tyvessa/user_presets.xml" || path == "Tyvessa/favorites.xml"
                     || juce::String (path).startsWith ("Tyvessa/UserPresets/"))
            << path;

    // One file per preset (and Default), each holding its own preset.
    const auto singles = (scratch / "Tyvessa/UserPresets").findChildFiles (juce::File::findFiles, false);
    EXPECT_EQ (singles.size(), (int) presets.size() + 1);

    // A multiset counts a preset found in two files as 2 and fails the check below; a plain set
    // would hide it.
    std::multiset<std::string> held;
    for (const auto& file : singles)
    {
        const auto root = juce::parseXML (file);
        ASSERT_NE (root, nullptr) << file.getFullPathName();
        Preset p;
        presetFromXml (*root, p);
        held.insert (p.name);
    }
    for (const auto& p : presets)
        EXPECT_EQ (held.count (p.name), 1u) << "\"" << p.name << "\" has a file of its own";

    // Saving one of them again rewrites its own file and takes no new one.
    ASSERT_TRUE (library.saveUserPreset (tyvtest::namedPreset ("Pad/Warm", 9.0f)).wasOk());
    EXPECT_EQ ((scratch / "Tyvessa/UserPresets").findChildFiles (juce::File::findFiles, false).size(), singles.size());
    // This LibraryFolder is new and took no part in the saves, so it has to find the file for
    // "Pad/Warm" from what is on disk.
    const auto file = LibraryFolder (scratch.get()).singlePresetFile ("Pad/Warm");
    Preset back;
    presetFromXml (*juce::parseXML (file), back);
    EXPECT_EQ (back.synth.vcfCutoff, 9.0f);
}

TEST (PresetFileName, AFileThatIsNoPresetOfThatNameIsNeverOverwritten)
{
    tyvtest::ScratchFolder scratch;
    // This is the name the preset "Lead" would get, but the content is no preset, so the save has
    // to move on to "Lead (2)".
    tyvtest::writeBytes (scratch / "Tyvessa/UserPresets/Lead.tyvpreset", "my own notes");

    PresetLibrary library (std::make_unique<LibraryFolder> (scratch.get()));
    ASSERT_TRUE (library.saveUserPreset (tyvtest::namedPreset ("Lead")).wasOk());

    EXPECT_EQ (tyvtest::readBytes (scratch / "Tyvessa/UserPresets/Lead.tyvpreset"), "my own notes");
    EXPECT_TRUE ((scratch / "Tyvessa/UserPresets/Lead (2).tyvpreset").existsAsFile());
}
