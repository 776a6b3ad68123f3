// tyvessa_loudness: measures how loud every factory preset plays a held
// chord and chooses the loudness trims that level them.
//
//   tyvessa_loudness                 fits the trims and prints them beside the
//                                    levels before and after
//   tyvessa_loudness --write FILE    also writes FILE as the trim table source
//                                    (presets/factory/LoudnessTrimTable.cpp)
//   tyvessa_loudness --survey        only measures the set as it ships now
//
// Options: --threads N (3), --target LUFS (default: the median of the
// entries whose level no trim can move), --ceiling dBTP (-1).
#include "bench/loudness/ChordLoudness.h"
#include "bench/loudness/LevelStatistics.h"
#include "bench/loudness/TrimFit.h"

#include <JuceHeader.h>

#include "presets/factory/FactorySet.h"
#include "presets/factory/LoudnessTrims.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <vector>

using namespace tyvloudness;

namespace
{
// Rows whose trims are fixed by the sound set's own notes; the tool keeps
// them as they stand and levels the others around them.
const std::map<std::string, float> keptTrims {
    { "ARC 12: OB-8 Golden Poly", -11.57f }, { "ARC 24: TB-303 Bandpass", 11.95f },
    { "KEY 03: Concert Grand", -2.25f },     { "KEY 01: Dyno-Tine EP", -4.34f },
    { "KEY 04: Funky D6 Clavinet", 8.64f },  { "ARC 06: Tubular Church", -5.51f },
    { "ARC 04: Suitcase Tremolo", 0.01f },   { "KEY 31: Rhodes 73 Suitcase", 0.0f },
};

// hasTarget is separate because no value of target can mean "not given": the default is only known
// once the set has been measured.
struct Options
{
    bool survey = false;
    std::string writeTo;
    int threads = 3;
    bool hasTarget = false;
    double target = 0.0;
    double ceiling = -1.0;
};

// Returns false for an unknown option and for a value option that comes last without its value;
// main then prints the usage and exits with 2.
bool parse (int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--survey")
            o.survey = true;
        else if (arg == "--write" && hasValue)
            o.writeTo = argv[++i];
        else if (arg == "--threads" && hasValue)
            o.threads = std::clamp (std::atoi (argv[++i]), 1, 64);
        else if (arg == "--target" && hasValue)
            o.hasTarget = true, o.target = std::atof (argv[++i]);
        else if (arg == "--ceiling" && hasValue)
            o.ceiling = std::atof (argv[++i]);
        else
            return false;
    }
    return true;
}

// HOME and XDG_CONFIG_HOME at a fresh folder: every processor reads the user
// presets, and one named "Default" would replace the first factory entry.
std::string useTemporaryHome()
{
    const char* base = std::getenv ("TMPDIR");
    std::string pattern = std::string (base != nullptr && *base != 0 ? base : "/tmp") + "/tyvessa-loudness-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern holds the real path afterwards. Failure ends
    // the program, because going on would measure with the user's own presets.
    if (mkdtemp (pattern.data()) == nullptr)
    {
        std::fprintf (stderr, "cannot create a temporary home folder\n");
        std::exit (1);
    }
    const std::string config = pattern + "/.config";
    mkdir (config.c_str(), 0700);
    // The environment is process-wide, so this has to happen before any processor exists and
    // before the worker threads start.
    setenv ("HOME", pattern.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", config.c_str(), 1);
    return pattern;
}

// Runs job (i) for i in 0 .. count - 1 on `threads` threads.
void forEachIndex (int count, int threads, const std::function<void (int)>& job)
{
    // The shared counter hands each index to exactly one thread, and a thread that draws a slow
    // preset simply takes fewer. Each thread stops at its first number past the end.
    std::atomic<int> next { 0 };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back ([&] {
            for (int i = next++; i < count; i = next++)
                job (i);
        });
    // Joining before the return keeps the captured locals and the caller's job alive for as long
    // as a thread uses them.
    for (auto& thread : pool)
        thread.join();
}

// The result has the same order as the presets, whatever order the threads finish in. It is sized
// up front and each job writes only its own element, so no lock is needed.
std::vector<ChordLevels> measureAll (const std::vector<Preset>& presets, int threads, const char* what)
{
    std::vector<ChordLevels> levels (presets.size());
    std::atomic<int> done { 0 };
    forEachIndex ((int) presets.size(), threads, [&] (int i) {
        levels[(size_t) i] = measureChord (presets[(size_t) i]);
        // The increment returns a different number to each job, so every multiple of 50 is
        // reported once.
        const int n = ++done;
        if (n % 50 == 0)
            std::fprintf (stderr, "%s: %d of %zu\n", what, n, presets.size());
    });
    return levels;
}

// Both vectors must run in parallel, since names are looked up by the index of the level. Presets
// over full scale by sample peak are listed by name; those over by true peak are only counted.
void printSummary (const char* title, const std::vector<Preset>& presets, const std::vector<ChordLevels>& levels)
{
    std::vector<double> lufs, loudest;
    int overFullScale = 0, overTrue = 0;
    std::string over;
    for (size_t i = 0; i < levels.size(); ++i)
    {
        lufs.push_back (levels[i].loudnessLufs);
        loudest.push_back (levels[i].loudestSecondDb);
        if (levels[i].samplePeakDb > 0.0)
        {
            ++overFullScale;
            char line[160];
            std::snprintf (line, sizeof (line), "    %s %+.1f dBFS\n", presets[i].name.c_str(), levels[i].samplePeakDb);
            over += line;
        }
        overTrue += levels[i].truePeakDb > 0.0 ? 1 : 0;
    }

    std::printf ("\n== %s (%zu presets, C4-E4-G4 velocity 100 held 3 s at 48 kHz)\n", title, levels.size());
    const auto show = [&] (const char* measure, const std::vector<double>& values) {
        const auto s = spreadOf (values);
        // The line below labels the first value "Default", so the preset of that name has to be
        // entry 0. With -20 there and a median of -18 it prints -2.0.
        const double first = values.empty() ? 0.0 : values.front();
        std::printf ("  %-26s median %6.1f  p5..p95 %6.1f .. %5.1f (%4.1f dB)  IQR %4.1f dB  within 3 dB of median %d"
                     "  \"Default\" %+5.1f dB from median\n",
                     measure, s.median, s.p5, s.p95, s.wide(), s.middle(), s.withinThreeDbOfMedian, first - s.median);
    };
    show ("loudness (LUFS)", lufs);
    show ("loudest second (dB RMS)", loudest);
    std::printf ("  sample peak above 0 dBFS: %d, true peak above 0 dBTP: %d\n%s", overFullScale, overTrue, over.c_str());
}

// Puts a backslash before quotes and backslashes so that a name survives as a C++ string literal.
std::string escaped (const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

// Replaces whatever the file held. The stream remembers a failed open or write, so the one test at
// the end covers all the rows.
bool writeTable (const std::string& path, const std::map<std::string, float>& trims)
{
    std::ofstream out (path, std::ios::binary | std::ios::trunc);
    out << "#include \"presets/factory/LoudnessTrims.h\"\n\n"
           "// Written by tyvessa_loudness (bench/loudness), which measures every factory\n"
           "// preset playing a held chord through the processor; run it again when a\n"
           "// sound changes. Sorted by name in byte order, one row per levelled factory\n"
           "// entry; the entries without a row keep the level they are built with.\n"
           "const std::array<LoudnessTrimRow, numLoudnessTrims> presetLoudnessTrims { {\n";
    for (const auto& [name, trim] : trims) // std::map orders by bytes
    {
        char value[32];
        std::snprintf (value, sizeof (value), "%.2f", (double) trim);
        // The length is that of the plain name, not the escaped text: a"b is written with a
        // backslash but counted as 3.
        out << "    { \"" << escaped (name) << "\", " << name.size() << ", " << value << "f },\n";
    }
    out << "} };\n";
    return (bool) out;
}

enum class Kind
{
    untrimmed, // no row: no trim moves it
    kept,      // a row whose trim stays as it is
    fitted     // a row the tool chooses
};

// Gives an empty text for an entry without a row, so its column stays blank instead of showing a
// trim of +0.00.
std::string trimText (bool hasRow, float trimDb)
{
    char text[16] = "";
    if (hasRow)
        std::snprintf (text, sizeof (text), "%+.2f", (double) trimDb);
    return text;
}

const char* kindName (Kind k)
{
    return k == Kind::untrimmed ? "no row" : k == Kind::kept ? "kept" : "fitted";
}

// Works in four steps: sort the entries into kinds, settle the target, fit the movable rows in
// parallel, then report and perhaps write the table. The three vectors share one index, and
// `before` must have been measured on the shipped set, with the old trims in place. Returns 1 when
// the table does not match the shipped one or cannot be written.
int fitAndReport (const Options& options, const std::vector<Preset>& untrimmed, const std::vector<Preset>& shipped,
                  const std::vector<ChordLevels>& before)
{
    const auto oldTrims = makeLoudnessTrimMap();
    const size_t count = untrimmed.size();

    std::vector<Kind> kinds (count, Kind::untrimmed);
    std::vector<double> fixedLevels;
    for (size_t i = 0; i < count; ++i)
    {
        const auto& name = untrimmed[i].name;
        // Tested first because the kept names have rows in the old table too and would otherwise
        // count as fitted.
        if (keptTrims.count (name) != 0)
            kinds[i] = Kind::kept;
        else if (oldTrims.count (name) != 0)
            kinds[i] = Kind::fitted;
        // Entries that will not move set the default target, so the rest is brought to them.
        // Silent ones are left out, as their -120 would drag the median down.
        if (kinds[i] != Kind::fitted && before[i].loudnessLufs > silenceDb)
            fixedLevels.push_back (before[i].loudnessLufs);
    }
    // The exact float comparison works because two decimals are written to the table: -11.57 comes
    // back as the same float. A mismatch stops the run before any time is spent on fitting.
    for (const auto& [name, trim] : keptTrims)
        if (oldTrims.count (name) == 0 || oldTrims.at (name) != trim)
        {
            std::fprintf (stderr, "the shipped table lost the kept row \"%s\"\n", name.c_str());
            return 1;
        }

    TrimGoal goal;
    goal.ceilingDbtp = options.ceiling;
    goal.targetLufs = options.hasTarget ? options.target : percentile (fixedLevels, 0.5);
    std::printf ("\nTarget %.1f LUFS (%s), ceiling %.1f dBTP, trims within %.2f .. %+.2f dB\n", goal.targetLufs,
                 options.hasTarget ? "given" : "median of the entries no trim moves", goal.ceilingDbtp,
                 (double) goal.lowestDb, (double) goal.highestDb);

    // fits is indexed by preset and toFit by job. Each job writes only the element of its own
    // preset and reads the rest, so the threads need no lock.
    std::vector<FittedTrim> fits (count);
    std::vector<int> toFit;
    for (size_t i = 0; i < count; ++i)
        if (kinds[i] == Kind::fitted)
            toFit.push_back ((int) i);

    std::atomic<int> done { 0 }, renders { 0 };
    forEachIndex ((int) toFit.size(), options.threads, [&] (int k) {
        const auto i = (size_t) toFit[(size_t) k];
        const float old = oldTrims.at (untrimmed[i].name);
        const auto& was = before[i];
        // Both conditions must hold: a preset at the right loudness but over the ceiling is fitted
        // again.
        if (std::abs (was.loudnessLufs - goal.targetLufs) < goal.toleranceDb && was.truePeakDb <= goal.ceilingDbtp)
        {
            // Already level: a run after a sound changed rewrites only the rows it moved.
            fits[i].trimDb = old;
            fits[i].levels = was;
        }
        else
        {
            // The starting trim assumes that one dB of trim moves the loudness by one dB. With an
            // old trim of -4, a measured -20 and a target of -18, it begins at -2. The old trim is
            // added because the measurement already contains it.
            fits[i] = fitTrim (untrimmed[i], (float) ((double) old + goal.targetLufs - was.loudnessLufs), goal);
            renders += fits[i].renders;
        }
        const int n = ++done;
        if (n % 50 == 0)
            std::fprintf (stderr, "fitting: %d of %zu\n", n, toFit.size());
    });

    // The kept rows go in first and the fitted ones join them in the loop. `after` and `finished`
    // start as the shipped state, so entries that were not fitted keep their measured levels.
    std::map<std::string, float> table (keptTrims.begin(), keptTrims.end());
    std::vector<ChordLevels> after = before;
    std::vector<Preset> finished = shipped;
    std::string shortOfTarget, loudOutliers, quietOutliers, stillOver;
    std::printf ("\n%3s  %-44s %-7s %7s %7s  %7s %7s  %6s %6s  %s\n", "#", "name", "row", "old dB", "new dB",
                 "LUFS was", "now", "dBTP", "dBFS", "");
    for (size_t i = 0; i < count; ++i)
    {
        const auto& name = untrimmed[i].name;
        float newTrim = 0.0f;
        const bool hasRow = kinds[i] != Kind::untrimmed;
        std::string note;
        if (kinds[i] == Kind::kept)
            newTrim = keptTrims.at (name);
        if (kinds[i] == Kind::fitted)
        {
            newTrim = fits[i].trimDb;
            after[i] = fits[i].levels;
            // The new trim is a whole value rather than a correction, so it goes on the untrimmed
            // preset; on the shipped one it would add to the old trim.
            finished[i] = withTrim (untrimmed[i], newTrim);
            table[name] = newTrim;
            if (fits[i].atRangeEnd)
                note = "range end";
            // Overrides "range end" when both flags are set.
            if (fits[i].peakLimited)
                note = "held down by its peak";
        }

        char line[256];
        std::snprintf (line, sizeof (line), "%3zu  %-44s %-7s %7s %7s  %7.1f %7.1f  %+6.1f %+6.1f  %s\n", i, name.c_str(),
                       kindName (kinds[i]), trimText (hasRow, hasRow ? oldTrims.at (name) : 0.0f).c_str(),
                       trimText (hasRow, newTrim).c_str(), before[i].loudnessLufs,
                       after[i].loudnessLufs, after[i].truePeakDb, after[i].samplePeakDb, note.c_str());
        std::fputs (line, stdout);

        // Positive means louder than the target. Fitted rows are listed by their note, the others
        // by being more than 3 dB off. line + 5 skips the index column, three digits and two
        // spaces.
        const double off = after[i].loudnessLufs - goal.targetLufs;
        if (kinds[i] == Kind::fitted && ! note.empty())
            shortOfTarget += "    " + std::string (line + 5);
        else if (kinds[i] != Kind::fitted && off > 3.0)
            loudOutliers += "    " + std::string (line + 5);
        else if (kinds[i] != Kind::fitted && off < -3.0)
            quietOutliers += "    " + std::string (line + 5);
        // Stands apart from the chain above, so one preset can appear both here and in one of the
        // other lists.
        if (after[i].samplePeakDb > 0.0)
            stillOver += "    " + std::string (line + 5);
    }

    std::printf ("\n%zu rows fitted in %d renders\n", toFit.size(), renders.load());
    printSummary ("After the fitted trims", finished, after);
    std::printf ("\nRows the range or the ceiling keeps from the target:\n%s", shortOfTarget.empty() ? "    none\n" : shortOfTarget.c_str());
    std::printf ("Entries no trim moves, more than 3 dB above the target:\n%s", loudOutliers.empty() ? "    none\n" : loudOutliers.c_str());
    std::printf ("Entries no trim moves, more than 3 dB below the target:\n%s", quietOutliers.empty() ? "    none\n" : quietOutliers.c_str());
    std::printf ("Entries still above 0 dBFS:\n%s", stillOver.empty() ? "    none\n" : stillOver.c_str());

    // The written source fills a std::array of numLoudnessTrims rows, so the count has to match. A
    // shipped row whose name no longer belongs to any preset is missing from the new table and is
    // caught here, before the output file is touched.
    if (table.size() != oldTrims.size() || (int) table.size() != numLoudnessTrims)
    {
        std::fprintf (stderr, "the fitted table has %zu rows, the shipped one %zu\n", table.size(), oldTrims.size());
        return 1;
    }
    if (! options.writeTo.empty())
    {
        if (! writeTable (options.writeTo, table))
        {
            std::fprintf (stderr, "cannot write %s\n", options.writeTo.c_str());
            return 1;
        }
        std::printf ("\nWrote %zu rows to %s\n", table.size(), options.writeTo.c_str());
    }
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    Options options;
    if (! parse (argc, argv, options))
    {
        std::fprintf (stderr, "usage: tyvessa_loudness [--survey] [--write FILE] [--threads N] [--target LUFS] [--ceiling dBTP]\n");
        return 2;
    }

    // Comes before JUCE starts and before any preset is read, so that all of them see the empty
    // home.
    const std::string home = useTemporaryHome();
    int result = 0;
    {
        // The inner scope shuts JUCE down and frees the templates before the temporary home is
        // deleted.
        juce::ScopedJuceInitialiser_GUI juce;

        FactoryTemplates templates;
        const auto untrimmed = buildNamedFactoryPresets (templates);
        // The untrimmed set is kept beside the trimmed copy because the fit applies its trims from
        // scratch.
        auto shipped = untrimmed;
        applyLoudnessTrims (shipped);

        const auto before = measureAll (shipped, options.threads, "measuring the set as it ships");
        printSummary ("As it ships", shipped, before);
        if (options.survey)
        {
            for (size_t i = 0; i < shipped.size(); ++i)
                std::printf ("%3zu  %-44s %7.1f LUFS %7.1f dB RMS  peak %+5.1f dBFS %+5.1f dBTP\n", i,
                             shipped[i].name.c_str(), before[i].loudnessLufs, before[i].loudestSecondDb,
                             before[i].samplePeakDb, before[i].truePeakDb);
        }
        else
        {
            result = fitAndReport (options, untrimmed, shipped, before);
        }
    }

    std::error_code ignored;
    // The error code overload does not throw on a file system error, so a folder that cannot be
    // removed leaves the exit code as it was.
    std::filesystem::remove_all (home, ignored);
    return result;
}
