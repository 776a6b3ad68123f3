/*
 * Hands file paths straight to the editor's drag and drop handlers and reads the outcome from the
 * preset library, the current program, the sample matcher and the status banner. Files are first
 * written to a scratch folder, except where a missing one will do. An audio file starts a match,
 * while banks, presets and folders go into the library. The report text is then checked on its
 * own, by changing a few fields of one base result and comparing what describeAnalysis() returns.
 * The last test joins the two sides: it analyses a sawtooth, applies the result and compares the
 * banner with the parameters.
 */
#include "ui/editor/EditorTestSupport.h"

#include "analysis/SampleAnalysis.h"
#include "analysis/SampleFixtures.h"
#include "dsp/oscillators/WaveShapes.h"
#include "presets/PresetFiles.h"
#include "support/TestEnvironment.h"
#include "support/TestNames.h"
#include "ui/editor/SampleAnalysisReport.h"

#include <ostream>

namespace
{
// Builds a path without creating anything, so a test can also use it for a file that must not
// exist.
juce::File scratch (const juce::String& name) { return juce::File (tyvtest::configHome()).getChildFile ("drops").getChildFile (name); }

juce::File writeText (const juce::String& name, const juce::String& text)
{
    auto file = scratch (name);
    // The name may hold a folder, as in "folder/two.json", so the parent is not simply "drops".
    file.getParentDirectory().createDirectory();
    file.replaceWithText (text);
    return file;
}

juce::File writeBank (const juce::String& name, std::vector<std::string> presetNames)
{
    std::vector<Preset> presets;
    for (auto& n : presetNames)
    {
        // The presets keep their default contents apart from the name, by which the tests
        // recognise them later.
        presets.emplace_back();
        presets.back().name = n;
    }
    auto file = scratch (name);
    file.getParentDirectory().createDirectory();
    PresetFiles::exportBank (file, presets, "Dropped");
    return file;
}

// Half a second of a 220 Hz sine: enough for a match to be running.
juce::File writeSine (const juce::String& name)
{
    namespace samples = tyvtest::samples;
    return samples::writeWav (name, samples::bufferOf (samples::sine (220.0, 0.5, 44100.0)), 44100.0);
}

// One path and the two answers expected for it: whether the editor takes the drag, and whether the
// drop highlight comes on.
struct DragRow
{
    const char* path;
    bool interested, overlay;
};

// GoogleTest calls this to show the row in its messages. It is found through the row's type, so it
// has to stay in the same namespace as DragRow.
void PrintTo (const DragRow& row, std::ostream* os) { *os << row.path; }

// None of these paths needs to exist, as the extension decides. The mixed capitals check that
// letter case makes no difference.
const DragRow dragRows[] = {
    { "/x/clip.wav", true, true },  { "/x/clip.AIFF", true, true }, { "/x/clip.Mp3", true, true },
    { "/x/clip.flac", true, true }, { "/x/clip.ogg", true, true },  { "/x/clip.aif", true, true },
    { "/x/bank.tyvbank", true, false }, { "/x/bank.JSON", true, false }, { "/x/one.tyvessa", true, false },
    { "/x/bank.xml", true, false }, { "/x/mine.tyvpreset", true, false }, { "/x/notes.txt", false, false }, { "/x/movie.mp4", false, false },
};

class DragTable : public tyvtest::EditorTest, public testing::WithParamInterface<DragRow>
{
};

TEST_P (DragTable, AcceptsByExtensionAndHighlightsOnlyAudio)
{
    const auto& row = GetParam();
    auto& e = open();
    const juce::StringArray paths { row.path };
    EXPECT_EQ (e.isInterestedInFileDrag (paths), row.interested);
    // Called even for rows the editor is not interested in, so the handler must leave the
    // highlight off by itself.
    e.fileDragEnter (paths, 10, 10);
    EXPECT_EQ (e.dropHighlight, row.overlay);
    e.fileDragExit (paths);
    EXPECT_FALSE (e.dropHighlight);
}

INSTANTIATE_TEST_SUITE_P (Rows, DragTable, testing::ValuesIn (dragRows), [] (const testing::TestParamInfo<DragRow>& p) {
    // Names of parameterised tests may hold letters, digits and underscores, so the file name with
    // its dot has to be turned into an identifier.
    return tyvtest::identifierWords (juce::File (p.param.path).getFileName().toStdString(), true);
});

class EditorFileDropTest : public tyvtest::EditorTest
{
protected:
    bool hasPreset (const std::string& name)
    {
        // Keeping the view in a local holds it for the length of the loop. The names are compared
        // exactly, letter case included.
        const auto list = processor->presetLibrary.view();
        for (const auto& p : list->presets)
            if (p.name == name)
                return true;
        return false;
    }
};

TEST_F (EditorFileDropTest, TheFirstDroppedFileWinsAudioThenBank)
{
    auto& e = open();
    const auto bank = writeBank ("first.tyvbank", { "Drop A1" });
    const auto audio = scratch ("missing clip.MP3"); // never analysed: it does not exist
    // Set by hand as though a drag were under way, to give the drop something to clear.
    e.dropHighlight = true;

    e.filesDropped ({ audio.getFullPathName(), bank.getFullPathName() }, 0, 0);

    EXPECT_FALSE (e.dropHighlight);
    EXPECT_EQ (e.statusMessage, "Analyzing audio sample: missing clip.MP3");
    EXPECT_EQ (e.statusTicks, 40);
    // The bank came second, so nothing of it may reach the library.
    EXPECT_FALSE (hasPreset ("Drop A1"));
}

TEST_F (EditorFileDropTest, TheFirstDroppedFileWinsBankThenAudio)
{
    auto& e = open();
    const auto bank = writeBank ("second.tyvbank", { "Drop B1", "Drop B2" });
    const auto audio = writeSine ("after.wav");

    // The text file comes first but is of no known kind, so it is passed over and the bank counts
    // as the first file.
    e.filesDropped ({ "/nowhere/readme.txt", bank.getFullPathName(), audio.getFullPathName() }, 0, 0);

    EXPECT_TRUE (hasPreset ("Drop B1"));
    EXPECT_TRUE (hasPreset ("Drop B2"));
    // The audio file is real this time, so an idle matcher shows that it was left alone.
    EXPECT_FALSE (processor->sampleMatcher.isBusy());
    // The bank's last preset is current and the bar shows it.
    EXPECT_EQ (processor->getCurrentProgram(), processor->presetLibrary.size() - 1);
    EXPECT_EQ (e.presetBar.getShownIndex(), processor->getCurrentProgram());
}

TEST_F (EditorFileDropTest, AJsonBankImportsAllAndAJsonPresetLoadsOne)
{
    auto& e = open();
    // The counts are relative, as the library may hold presets before the drop.
    const int size = processor->presetLibrary.size();
    // An object with a "presets" array is read as a bank; the bare object in the next drop is read
    // as a single preset.
    e.filesDropped ({ writeText ("bank.json", R"({"bankName":"J","presets":[{"name":"Json A","s10":3},{"name":"Json B","s10":4}]})")
                          .getFullPathName() },
                    0, 0);
    EXPECT_EQ (processor->presetLibrary.size(), size + 2);
    EXPECT_TRUE (hasPreset ("Json A") && hasPreset ("Json B"));

    e.filesDropped ({ writeText ("one.tyvessa", R"({"name":"Json Solo","category":"Lead","s10":5})").getFullPathName() }, 0, 0);
    EXPECT_EQ (processor->presetLibrary.size(), size + 3);
    // With size + 3 presets the last index is size + 2, so the preset just loaded is the current
    // one.
    EXPECT_EQ (processor->getCurrentProgram(), size + 2);
}

TEST_F (EditorFileDropTest, ABrokenOrOversizedFileAddsNothingAndSaysWhy)
{
    auto& e = open();
    const int size = processor->presetLibrary.size();
    const auto program = processor->getCurrentProgram();

    // The text stops before the array and the outer object are closed, so it is not valid JSON.
    e.filesDropped ({ writeText ("broken.json", "{\"presets\":[{\"s10\":1}").getFullPathName() }, 0, 0);
    EXPECT_EQ (processor->presetLibrary.size(), size);
    EXPECT_TRUE (e.statusMessage.isNotEmpty());

    // Deeper than the library reads: refused whole.
    juce::String deep;
    // Each round opens an object and an array inside it, 400 levels in all.
    for (int i = 0; i < 200; ++i)
        deep << "{\"presets\":[";
    e.filesDropped ({ writeText ("deep.json", deep).getFullPathName() }, 0, 0);
    EXPECT_EQ (processor->presetLibrary.size(), size);

    auto big = scratch ("big.tyvbank");
    {
        // The enclosing block closes the stream before the drop. A FileOutputStream starts at the
        // end of an existing file, so going back to 0 and truncating removes what an earlier run
        // may have left.
        juce::FileOutputStream out (big);
        out.setPosition (0);
        out.truncate();
        // 17 MiB of spaces, 17825792 bytes, so there is no preset in it to find either.
        out.writeRepeatedByte (' ', (size_t) (17 * 1024 * 1024));
    }
    e.filesDropped ({ big.getFullPathName() }, 0, 0);
    EXPECT_EQ (processor->presetLibrary.size(), size);
    EXPECT_EQ (processor->getCurrentProgram(), program);
    big.deleteFile();
}

TEST_F (EditorFileDropTest, AFolderImportsItsPresetsAndKeepsTheProgram)
{
    auto& e = open();
    writeBank ("folder/one.tyvbank", { "Folder 1" });
    writeText ("folder/two.json", R"({"name":"Folder 2","s10":2})");
    writeText ("folder/skip.txt", "not a preset");
    // A single bank makes its last preset current, but a folder must leave the program where it
    // was. Choosing 2 beforehand makes a change visible.
    processor->setCurrentProgram (2);

    e.filesDropped ({ scratch ("folder").getFullPathName() }, 0, 0);

    EXPECT_TRUE (hasPreset ("Folder 1"));
    EXPECT_TRUE (hasPreset ("Folder 2"));
    EXPECT_EQ (processor->getCurrentProgram(), 2);
}

TEST_F (EditorFileDropTest, OneSampleMatchAtATime)
{
    auto& e = open();
    const auto first = writeSine ("first.wav");
    const auto second = writeSine ("second.wav");

    e.filesDropped ({ first.getFullPathName() }, 0, 0);
    // The second drop means something only while the first match is running, so the test stops
    // here if it is not.
    ASSERT_TRUE (processor->sampleMatcher.isBusy());
    EXPECT_EQ (e.statusMessage, "Analyzing audio sample: first.wav");

    e.filesDropped ({ second.getFullPathName() }, 0, 0);
    // Checks just the opening words, leaving the rest of the message free to change.
    EXPECT_TRUE (e.statusMessage.startsWith ("Audio analysis already running")) << e.statusMessage;
}

TEST_F (EditorFileDropTest, TheReportGoesToTheBanner)
{
    auto& e = open();
    TyvDSP::SampleAnalysisResult failed;
    // The analyser's own message must come through unaltered after the prefix.
    failed.errorMessage = "Format de fichier non reconnu.";
    e.handleSampleAnalysis (failed);
    EXPECT_EQ (e.statusMessage, "Audio Clone Failed: Format de fichier non reconnu.");
    // A failure stays for 90 ticks and a success for 120, both longer than the 40 of the notice at
    // a drop.
    EXPECT_EQ (e.statusTicks, 90);

    TyvDSP::SampleAnalysisResult ok;
    ok.success = true;
    ok.noteName = "A3";
    ok.pitchHz = 220.0f;
    e.handleSampleAnalysis (ok);
    // Built with describeAnalysis() itself, so this covers the prefix and the delivery; the
    // wording is left to ReportTable.
    EXPECT_EQ (e.statusMessage, "High-Precision Audio Clone: " + describeAnalysis (ok));
    EXPECT_EQ (e.statusTicks, 120);
}

//==============================================================================
struct ReportRow
{
    const char* what;
    // Changes the base result in place; the field after it is the text this should add at the end
    // of the base line.
    std::function<void (TyvDSP::SampleAnalysisResult&)> set;
    const char* text;
};

void PrintTo (const ReportRow& row, std::ostream* os) { *os << row.what; }

// Every row starts from this result; its text is the base line.
TyvDSP::SampleAnalysisResult baseResult()
{
    TyvDSP::SampleAnalysisResult r;
    r.success = true;
    r.noteName = "A4";
    r.pitchHz = 440.0f;
    // Too small a deviation to be reported: the base line shows the pitch without any cents.
    r.cents = 0.4f;
    r.waveName = "Sawtooth";
    r.vcfCutoff = 6.3f;
    r.vcfResonance = 1.0f;
    r.egAttack = 0.5f;
    r.egDecay = 4.0f;
    r.egSustain = 7.0f;
    r.egRelease = 3.0f;
    r.subLevel = 0.0f;
    return r;
}

// These are the figures of baseResult() rounded to one decimal, so a change to either has to be
// made in both.
const char* const base = "Note: A4 (440.0 Hz) | Wave: Sawtooth | VCF: 6.3 (Reso 1.0) | ADSR: 0.5/4.0/7.0/3.0";

// An empty text means that nothing is added at the end. The octave field counts from 0, so 0 reads
// as -1 OCT and 1 as -2 OCT. A delay mix of 0.5 goes unmentioned while a reverb mix of 0.6 is
// listed, and an improvement is written with a plus sign where an accuracy is not.
const ReportRow reportRows[] = {
    { "base", [] (auto&) {}, "" },
    { "sharp", [] (auto& r) { r.cents = 12.34f; }, "" },
    { "flat", [] (auto& r) { r.cents = -7.0f; }, "" },
    { "sub two octaves pulse", [] (auto& r) { r.subLevel = 3.0f; r.subOctave = 1; r.subWave = 7; }, " | Sub: 3.0 (-2 OCT PLS)" },
    { "sub one octave square", [] (auto& r) { r.subLevel = 0.6f; r.subOctave = 0; r.subWave = 0; }, " | Sub: 0.6 (-1 OCT SQR)" },
    { "brass", [] (auto& r) { r.brassOn = true; r.brassCutoff = 4.5f; }, " | Brass: ON (4.5)" },
    { "strings ensemble", [] (auto& r) { r.stringsOn = true; r.stringsEnsemble = true; }, " | Strings: ON (Ensemble)" },
    { "strings plain", [] (auto& r) { r.stringsOn = true; r.stringsEnsemble = false; }, " | Strings: ON" },
    { "chorus both", [] (auto& r) { r.chorusMode = 3; }, " | Chorus I+II" },
    { "chorus two", [] (auto& r) { r.chorusMode = 2; }, " | Chorus II" },
    { "tape", [] (auto& r) { r.tapeSlotOn = true; r.tapeAmount = 3.5f; }, " | Tape: 3.5" },
    { "delay and reverb", [] (auto& r) { r.delayMix = 2.0f; r.reverbMix = 0.6f; }, " | Delay: 2.0 | Reverb: 0.6" },
    { "quiet delay", [] (auto& r) { r.delayMix = 0.5f; }, "" },
    { "accuracy", [] (auto& r) { r.accuracyPercent = 87.3f; r.testCount = 240; }, " | Accuracy: 87.3% (240 tests)" },
    { "improvement", [] (auto& r) { r.improvementPercent = 42.0f; r.testCount = 96; }, " | Accuracy: +42% (96 tests)" },
};

class ReportTable : public testing::TestWithParam<ReportRow>
{
};

TEST_P (ReportTable, DescribesTheMatch)
{
    const auto& row = GetParam();
    auto r = baseResult();
    row.set (r);
    juce::String expected (base);
    // The cents belong inside the pitch's brackets and not at the end, so these two rows alter the
    // base line: 12.34 becomes "+12.3c" and -7 becomes "-7.0c".
    if (juce::String (row.what) == "sharp")
        expected = expected.replace ("440.0 Hz)", "440.0 Hz +12.3c)");
    if (juce::String (row.what) == "flat")
        expected = expected.replace ("440.0 Hz)", "440.0 Hz -7.0c)");
    EXPECT_EQ (describeAnalysis (r), expected + row.text);
}

INSTANTIATE_TEST_SUITE_P (Rows, ReportTable, testing::ValuesIn (reportRows), [] (const testing::TestParamInfo<ReportRow>& p) {
    return tyvtest::identifierWords (p.param.what, true);
});
} // namespace

// The report names the waves the match chose: the first oscillator's, and
// the second's when it sounds with a wave of its own.
TEST (SampleReport, NamesEveryWaveTheMatchChose)
{
    struct Case
    {
        const char* what;
        int wave1;
        bool secondOn;
        int wave2;
        const char* waves;
    };
    // The second wave is named if that oscillator is on and its wave differs from the first; two
    // sawtooths are reported as one.
    for (const auto& c : { Case { "one oscillator", 5, false, 0, "Pure Sine" },
                           Case { "a second of the same wave", 0, true, 0, "Sawtooth" },
                           Case { "a second of its own wave", 5, true, 0, "Pure Sine + Sawtooth" },
                           Case { "a second pulse under a saw", 0, true, 1, "Sawtooth + Pulse" } })
    {
        SCOPED_TRACE (c.what);
        auto r = baseResult();
        r.vco1Wave = c.wave1;
        // The name is looked up from the same index, so the two fields agree as they would in a
        // real result.
        r.waveName = waveShapeInfo (c.wave1).name;
        r.vco2On = c.secondOn;
        r.vco2Wave = c.wave2;
        // The separators on both sides make the match exact: a report of "Sawtooth + Pulse" would
        // not pass where "Sawtooth" alone is expected.
        EXPECT_TRUE (describeAnalysis (r).contains (juce::String (" | Wave: ") + c.waves + " | VCF: ")) << describeAnalysis (r);
    }
}

// A 220 Hz sawtooth matched and laid over the sound: the banner names the
// waves its oscillators now play.
TEST_F (EditorFileDropTest, TheReportNamesTheWavesTheMatchApplied)
{
    namespace samples = tyvtest::samples;
    const auto saw = samples::bufferOf (samples::saw (220.0, 2.0, 44100.0));
    TyvDSP::SampleAnalysisResult r;
    // Runs directly in the test, with no matcher and no waiting, so the result can be used on the
    // next line.
    TyvDSP::analyzeSample (r, saw, 44100.0, true);
    ASSERT_TRUE (r.success);

    // The editor has to be open before the result is applied, as its banner is what gets read
    // afterwards.
    auto& e = open();
    processor->applyAnalysisResult (r);
    const auto waveOf = [this] (const char* id) {
        // The cast is to a reference, so an id that is not a choice parameter throws instead of
        // giving null.
        return dynamic_cast<juce::AudioParameterChoice&> (parameter (id)).getCurrentChoiceName();
    };
    juce::String waves = waveOf ("SYNTH_VCO1_WAVE");
    // The expected text comes from the parameters and not from the result, so the banner is held
    // against what the oscillators were really set to. The second wave joins under the same rule
    // as in the report.
    if (valueOf ("SYNTH_VCO2_ON") > 0.5f && waveOf ("SYNTH_VCO2_WAVE") != waves)
        waves << " + " << waveOf ("SYNTH_VCO2_WAVE");

    EXPECT_TRUE (e.statusMessage.contains (" | Wave: " + waves + " | ")) << e.statusMessage;
}
