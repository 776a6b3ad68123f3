#include "analysis/EvolutionarySearch.h"
#include "analysis/SampleAnalysis.h"
#include "analysis/SampleFileMatch.h"
#include "analysis/SearchGenes.h"
#include "analysis/SpectralSimilarity.h"
#include "dsp/oscillators/WaveShapes.h"

#include "analysis/SampleFixtures.h"
#include "support/TestNames.h"

#include <mutex>
#include <random>

using TyvDSP::MatchOptions;
using TyvDSP::SampleAnalysisResult;
using namespace TyvDSP::analysis;
using namespace tyvtest::samples;

namespace
{
// Scales to a peak of 0.95, the level the candidate renderer also gives its output. x must not be
// silent, as the peak is the divisor.
std::vector<float> normalised (std::vector<float> x)
{
    float peak = 0.0f;
    for (float v : x)
        peak = std::max (peak, std::abs (v));
    for (float& v : x)
        v *= 0.95f / peak;
    return x;
}

SampleAnalysisResult analysedAt (float pitchHz)
{
    SampleAnalysisResult r;
    r.pitchHz = pitchHz;
    // The nearest MIDI note, twelve to the octave from A4 at 69: 440 Hz gives 69, and 110 Hz, two
    // octaves lower, gives 45.
    r.midiNote = (int) std::lround (12.0 * std::log2 (pitchHz / 440.0) + 69.0);
    r.attackSeconds = 0.01f;
    r.decaySeconds = 0.3f;
    r.sustainLevel = 0.1f; // neither brass nor strings fit
    return r;
}
} // namespace

//==============================================================================
TEST (SearchLengths, FullEvaluationAndReleasePoints)
{
    struct Case
    {
        int n;
        double rate;
        float sustain;
        SearchLengths expected;
    };
    // The full length stops at 2.2 s and the evaluation at 0.85 s, or at the sample's end if that
    // comes first. Five seconds at 48 kHz thus give 105600 and 40800. The release for a sustained
    // sound is 0.71 s, here 34080. In the fourth row 0.71 s would be sample 5680 of 2048, so it
    // moves back to 1792.
    const Case cases[] = {
        { 44100, 44100.0, 0.7f, { 44100, 37485, 31311, 31311 } },  // 0.01 + 0.3 + 0.4 s
        { 44100, 44100.0, 0.1f, { 44100, 37485, 1764, 1764 } },    // 0.01 + 0.03 s
        { 240000, 48000.0, 0.7f, { 105600, 40800, 34080, 34080 } }, // 5 s at 48 kHz
        { 2048, 8000.0, 0.7f, { 2048, 2048, 1792, 1792 } },        // release held 256 from the end
        { 2048, 8000.0, 0.01f, { 2048, 2048, 512, 512 } },         // 320 samples raised to 512
        { 100000, 44100.0, 0.7f, { 97020, 37485, 31311, 31311 } },
    };
    for (const Case& c : cases)
    {
        SampleAnalysisResult r;
        r.attackSeconds = 0.01f;
        r.decaySeconds = 0.3f;
        r.sustainLevel = c.sustain;
        const auto l = searchLengths (c.n, c.rate, r);
        EXPECT_EQ (l.full, c.expected.full) << c.n << " at " << c.rate;
        EXPECT_EQ (l.evaluation, c.expected.evaluation) << c.n << " at " << c.rate;
        EXPECT_EQ (l.fullRelease, c.expected.fullRelease) << c.n << " at " << c.rate << " sustain " << c.sustain;
        EXPECT_EQ (l.shortRelease, c.expected.shortRelease) << c.n << " at " << c.rate << " sustain " << c.sustain;
    }

    SampleAnalysisResult late;
    // Attack and decay add up to 5 s, beyond both lengths. The 3 s sample is cut to 97020 and
    // 37485 samples, so the releases land at 96764 and 37229.
    late.attackSeconds = 2.0f;
    late.decaySeconds = 3.0f;
    const auto l = searchLengths (44100 * 3, 44100.0, late);
    EXPECT_EQ (l.fullRelease, l.full - 256) << "a release past the end is held 256 samples before it";
    EXPECT_EQ (l.shortRelease, l.evaluation - 256);
}

TEST (MatchRandom, DrawsFromTheSeededTwister)
{
    MatchRandom random;
    // The generator starts from seed 42 without being told, which is what makes a search
    // repeatable from run to run.
    std::mt19937 reference (42);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (random.draw(), reference());

    for (int i = 0; i < 5; ++i)
    {
        const uint32_t next = reference();
        // The upper 24 of the 32 bits, divided by 2 to the power of 24: the result starts at 0 and
        // stays below 1. The reference takes one step per number, so uniform() must use exactly
        // one draw.
        EXPECT_EQ (random.uniform(), (next >> 8) / 16777216.0);
    }
}

TEST (MatchRandom, NormalNumbersComeInPairs)
{
    // The second of a pair costs no draws.
    MatchRandom pair, single;
    // Both generators start from the same seed. If two normal numbers leave one in the same place
    // as a single number leaves the other, the second came from the pair already made.
    pair.normal();
    pair.normal();
    single.normal();
    EXPECT_EQ (pair.draw(), single.draw());

    MatchRandom random;
    double sum = 0.0, squares = 0.0;
    constexpr int count = 20000;
    for (int i = 0; i < count; ++i)
    {
        const double v = random.normal();
        sum += v;
        squares += v * v;
    }
    // With 20000 numbers the mean strays by about 0.007 and the mean square by about 0.01, so both
    // limits leave some four times that. The fixed seed makes the outcome the same in every run.
    EXPECT_NEAR (sum / count, 0.0, 0.03);
    EXPECT_NEAR (squares / count, 1.0, 0.04);
}

//==============================================================================
// Shortlist and population.

TEST (WavetableShortlist, FavoursShapesWithTheSamplesHarmonics)
{
    const double rate = 44100.0;
    const auto sawTone = normalised (saw (440.0, 0.5, rate));
    // The arguments end with the pitch the harmonics are read at and the number of shapes wanted.
    const auto list = TyvDSP::shortlistWavetables (sawTone.data(), (int) sawTone.size(), rate, 440.0f, 8);
    ASSERT_EQ (list.size(), 8u);
    EXPECT_EQ (list.front(), 0) << "a sawtooth is closest to the sawtooth";

    const auto sineTone = normalised (sine (440.0, 0.5, rate));
    const auto sines = TyvDSP::shortlistWavetables (sineTone.data(), (int) sineTone.size(), rate, 440.0f, 3);
    ASSERT_EQ (sines.size(), 3u);
    // A pure tone has hardly any harmonics to compare, and the triangle's are weak, so either of
    // the two may come first.
    EXPECT_TRUE (sines.front() == 4 || sines.front() == 5) << "triangle or sine, got " << sines.front();

    const auto bass = normalised (saw (110.0, 0.5, rate));
    for (const int shape : TyvDSP::shortlistWavetables (bass.data(), (int) bass.size(), rate, 110.0f, 8))
        EXPECT_LE (shape, 11) << "only analog shapes for a bass";

    // The same tone gave a full list at 440 Hz, so it is the pitch of 19 Hz that leaves the list
    // empty. Callers have to cope with an empty list, here and for silence.
    EXPECT_TRUE (TyvDSP::shortlistWavetables (sawTone.data(), (int) sawTone.size(), rate, 19.0f, 8).empty());
    const std::vector<float> silence (4096, 0.0f);
    EXPECT_TRUE (TyvDSP::shortlistWavetables (silence.data(), 4096, rate, 440.0f, 8).empty());
}

TEST (SearchPopulation, ShortlistIsCompletedWithFixedShapes)
{
    SampleAnalysisResult r = analysedAt (440.0f);
    r.vco1Wave = 0;
    std::vector<int> list { 24, 4, 13 };
    completeShortlist (list, r, false);
    // The shapes found come first and keep their order; the fixed ones follow, without repeating
    // 4, which is already there.
    EXPECT_EQ (list, (std::vector<int> { 24, 4, 13, 0, 1, 5, 6, 7, 9, 29, 42 }));

    std::vector<int> bass { 24, 9, 30, 2 };
    completeShortlist (bass, analysedAt (110.0f), true);
    // A bass loses the shapes that are not analog, here 24 and 30, before the fixed ones are added
    // behind 9 and 2.
    EXPECT_EQ (bass, (std::vector<int> { 9, 2, 1, 7, 0, 4 }));
}

TEST (SearchPopulation, MembersWalkThroughTheShortlist)
{
    const SampleAnalysisResult r = analysedAt (440.0f);
    const std::vector<int> list { 24, 4, 13, 0, 1, 5, 6, 7, 9, 29, 42 };
    // Member m takes entry (m - 1) modulo the length of the list. With 11 shapes the members 1,
    // 12, 23 and 34 all get the first, and member 11 gets the last.
    for (const int m : { 1, 12, 23, 34 })
        EXPECT_EQ (seededCandidate (r, list, m, false).vco1Wave, 24) << m;
    EXPECT_EQ (seededCandidate (r, list, 11, false).vco1Wave, 42);

    // Member 3 gets the third shape, 13, and with it a whole struck sound: no sustain, strike,
    // bark and full key tracking. These belong together and are not left to chance.
    const auto tine = seededCandidate (r, list, 3, false);
    ASSERT_EQ (tine.vco1Wave, 13);
    EXPECT_EQ (tine.egSustain, 0.0f);
    EXPECT_EQ (tine.hammerStrike, 7.5f);
    EXPECT_EQ (tine.tineBark, 7.0f);
    EXPECT_EQ (tine.vcfKeyTrack, 2);

    // A bass is tried with and without a sub, never one loud enough to be
    // the pitch heard.
    SampleAnalysisResult low = analysedAt (110.0f);
    low.subLevel = 1.0f;
    bool without = false, with = false;
    // Starts at 1 because member 0 is the analysed result itself, which is not seeded.
    for (int m = 1; m < 36; ++m)
    {
        const auto c = seededCandidate (low, { 0, 1, 7 }, m, true);
        EXPECT_GE (c.subLevel, 0.0f) << m;
        EXPECT_LE (c.subLevel, maxSubLevelAtPitch) << m;
        EXPECT_EQ (c.subOctave, 0) << m;
        without = without || c.subLevel == 0.0f;
        // Only a level of 1 or more counts as having a sub, so a trace close to zero would not
        // satisfy the test.
        with = with || c.subLevel >= 1.0f;
    }
    EXPECT_TRUE (without && with);
}

TEST (SearchPopulation, BassChildrenKeepTheirPitch)
{
    SampleAnalysisResult low = analysedAt (110.0f);
    low.subLevel = 1.0f;
    const std::vector<int> list { 0, 1, 7, 9, 4 };
    std::vector<TyvDSP::MatchCandidate> population (36);
    // The population is laid out as in a search: the analysed settings first, then 35 seeded
    // members.
    for (int m = 0; m < 36; ++m)
        population[(size_t) m].settings = m == 0 ? low : seededCandidate (low, list, m, true);
    // With this parent a child can inherit a level of 0, from which a mutation downwards would
    // leave the range if it were not held.
    population[3].settings.subLevel = 0.0f; // a parent without one

    MatchRandom random;
    // Many children, because crossing and mutation are random and a limit is passed only now and
    // then. The default seed gives the same 500 each time, so a failure can be repeated.
    for (int i = 0; i < 500; ++i)
    {
        const auto child = makeChild (population, list, random, 1.0f, true);
        EXPECT_GE (child.subLevel, 0.0f);
        EXPECT_LE (child.subLevel, maxSubLevelAtPitch);
        EXPECT_GE (child.vcfCutoff, 0.0f);
        EXPECT_LE (child.vcfCutoff, 10.0f);
        EXPECT_GE (child.vcfResonance, 0.0f);
        EXPECT_LE (child.vcfResonance, 8.5f);
        // A child may change its wave only to another one on the shortlist, which for a bass keeps
        // it among the shapes allowed there.
        EXPECT_TRUE (std::find (list.begin(), list.end(), child.vco1Wave) != list.end());
    }
}

//==============================================================================
// The search's bookkeeping, with a stand-in renderer: a candidate with the
// analysed genes renders the sample itself, any other renders silence. The
// analysis's own settings then win, and which coordinate rows run follows
// from them alone.

namespace
{
bool sameGenes (const SampleAnalysisResult& a, const SampleAnalysisResult& b)
{
    return a.vco1Wave == b.vco1Wave && a.vco1PulseWidth == b.vco1PulseWidth && a.vco1Scale == b.vco1Scale
           && a.vcfCutoff == b.vcfCutoff && a.vcfResonance == b.vcfResonance && a.vcfEgIntensity == b.vcfEgIntensity
           && a.vcfDrive == b.vcfDrive && a.vcfMode == b.vcfMode && a.subLevel == b.subLevel
           && a.subWave == b.subWave && a.subOctave == b.subOctave && a.egAttack == b.egAttack
           && a.egDecay == b.egDecay && a.egSustain == b.egSustain && a.egRelease == b.egRelease
           && a.vco2On == b.vco2On && a.vco2Wave == b.vco2Wave && a.vco2Detune == b.vco2Detune
           && a.hammerStrike == b.hammerStrike && a.tineBark == b.tineBark && a.vcfKeyTrack == b.vcfKeyTrack
           && a.brassOn == b.brassOn && a.brassCutoff == b.brassCutoff && a.brassVolume == b.brassVolume
           && a.stringsOn == b.stringsOn && a.stringsVolume == b.stringsVolume;
}

struct CountCase
{
    const char* name;
    float pitchHz;
    float subLevel;
    bool brassOn;
    float hammerStrike;
    int threads;
    int tests;
};

// Lets a failure name the row; without it the test framework would print the bytes of the struct.
void PrintTo (const CountCase& c, std::ostream* os) { *os << c.name; }

// A plain sound takes 420 short renders and 39 full ones: the analysed settings, six checks and 32
// coordinate steps. Each extra row adds four steps, so one makes 463 and three make 471.
const CountCase countCases[] = {
    { "plain sound measures 459 candidates", 440.0f, 0.0f, false, 0.0f, 1, 459 },
    { "a sub adds its row", 440.0f, 0.5f, false, 0.0f, 1, 463 },
    { "bass mode adds the sub row", 110.0f, 5.0f, false, 0.0f, 1, 463 },
    { "brass adds its cutoff row", 440.0f, 0.0f, true, 0.0f, 1, 463 },
    { "a hammer adds its row", 440.0f, 0.0f, false, 6.5f, 1, 463 },
    { "all three rows give 471", 110.0f, 5.0f, true, 6.5f, 1, 471 },
    { "three threads count the same", 110.0f, 5.0f, true, 6.5f, 3, 471 },
};

class SearchCounts : public testing::TestWithParam<CountCase>
{
};
} // namespace

TEST_P (SearchCounts, EveryStageMeasuresItsNumberOfCandidates)
{
    const CountCase& c = GetParam();
    const double rate = 8000.0;
    // One second at 8 kHz is 8000 samples, which is also the full length. The evaluation takes
    // 0.85 s, or 6800, so the two kinds of render can be told apart by n alone.
    const auto samples = normalised (saw (c.pitchHz, 1.0, rate));

    SampleAnalysisResult r = analysedAt (c.pitchHz);
    r.vcfCutoff = 6.0f;
    r.subLevel = c.subLevel;
    r.brassOn = c.brassOn;
    r.hammerStrike = c.hammerStrike;
    // The search writes its winner into r, so the renderer compares with this copy, which stays as
    // it was.
    const SampleAnalysisResult analysed = r;

    std::mutex lock;
    int shortRenders = 0, fullRenders = 0;
    MatchOptions options;
    options.threads = c.threads;
    options.render = [&] (const SampleAnalysisResult& candidate, int n, int, double) {
        {
            // With three threads the renderer runs in parallel, and an unguarded counter could
            // lose counts.
            const std::lock_guard<std::mutex> guard (lock);
            ++(n == 6800 ? shortRenders : fullRenders);
        }
        return sameGenes (candidate, analysed) ? std::vector<float> (samples.begin(), samples.begin() + n)
                                               : std::vector<float> ((size_t) n, 0.0f);
    };

    TyvDSP::refineByEvolution (samples, rate, r, options);

    EXPECT_EQ (r.testCount, c.tests);
    // 36 members of the first population, then twelve rounds of 32 new ones.
    EXPECT_EQ (shortRenders, 36 + 12 * 32);
    EXPECT_EQ (fullRenders, c.tests - 420)
        << "initial, six checks and the coordinate steps; the pitch check and the figures read the renders the "
           "winner and the analysed settings were measured on";
    // The analysed settings render the sample itself, so their distance is zero and nothing can
    // beat them. With start and result alike, no improvement is left to report.
    EXPECT_EQ (r.finalDistance, 0.0f);
    EXPECT_EQ (r.initialDistance, 0.0f);
    EXPECT_EQ (r.improvementPercent, 0.0f);
    EXPECT_NEAR (r.accuracyPercent, 100.0f, 0.01f);
    EXPECT_TRUE (sameGenes (r, analysed));
}

INSTANTIATE_TEST_SUITE_P (Rows, SearchCounts, testing::ValuesIn (countCases),
                          [] (const testing::TestParamInfo<CountCase>& param) {
                              // Test names may hold only letters, digits and underscores, so the
                              // row's sentence is turned into such a name.
                              return tyvtest::identifierWords (param.param.name, false);
                          });

TEST (EvolutionarySearch, BassIsNeverSearchedWithASubThatTakesOverItsPitch)
{
    // A 110 Hz sample analysed without a sub: every candidate keeps its sub
    // below the level at which the note would sound an octave down, and
    // some have none at all.
    const double rate = 8000.0;
    const auto samples = normalised (saw (110.0, 1.0, rate));
    SampleAnalysisResult r = analysedAt (110.0f);
    r.subLevel = 0.0f;

    std::mutex lock;
    std::vector<SampleAnalysisResult> rendered;
    MatchOptions options;
    options.render = [&] (const SampleAnalysisResult& candidate, int n, int, double) {
        const std::lock_guard<std::mutex> guard (lock);
        rendered.push_back (candidate);
        // Every candidate is silent and so equally far from the sample. The winner does not matter
        // here, only which sub settings the search tries on its way.
        return std::vector<float> ((size_t) n, 0.0f);
    };
    TyvDSP::refineByEvolution (samples, rate, r, options);

    // The short renders alone come to 420, so fewer would mean the search ended early and the
    // checks below saw too little.
    ASSERT_GT (rendered.size(), 400u);
    EXPECT_EQ (rendered.front().subLevel, 0.0f) << "the reference is the analysis as it came";
    size_t without = 0;
    for (size_t i = 0; i < rendered.size(); ++i)
    {
        EXPECT_LE (rendered[i].subLevel, maxSubLevelAtPitch) << i;
        EXPECT_EQ (rendered[i].subOctave, 0) << i;
        without += rendered[i].subLevel == 0.0f ? 1u : 0u;
    }
    // The reference already counts as one without a sub, so at least one more has to come from the
    // search.
    EXPECT_GT (without, 1u);
    EXPECT_LE (r.subLevel, maxSubLevelAtPitch);
}

TEST (EvolutionarySearch, FiguresSayHowCloseTheMatchCame)
{
    // Only a brighter filter than analysed renders the sample; the search
    // finds one, and the figures tell how close the result is and how much
    // of the way from the analysed settings it came.
    const double rate = 8000.0;
    const auto samples = normalised (saw (440.0, 1.0, rate));
    SampleAnalysisResult r = analysedAt (440.0f);
    r.vcfCutoff = 4.0f;

    auto render = [&] (const SampleAnalysisResult& candidate, int n) {
        std::vector<float> x (samples.begin(), samples.begin() + n);
        // The gain follows the cutoff up to 8: the analysed 4.0 plays at half level, and 8 or more
        // gives the sample exactly.
        const float gain = std::clamp (candidate.vcfCutoff / 8.0f, 0.0f, 1.0f);
        for (float& v : x)
            v *= gain;
        return x;
    };
    MatchOptions options;
    options.render = [&] (const SampleAnalysisResult& candidate, int n, int, double) { return render (candidate, n); };
    const SampleAnalysisResult analysed = r;
    TyvDSP::refineByEvolution (samples, rate, r, options);

    EXPECT_GT (r.initialDistance, 0.0f);
    EXPECT_LT (r.finalDistance, r.initialDistance);
    EXPECT_GT (r.vcfCutoff, 4.0f);
    // The sample is shorter than 2.2 s, so the search measures its figures on all 8000 samples,
    // and the test can work them out on the same stretch.
    const auto full = std::vector<float> (samples.begin(), samples.end());
    const float before = TyvDSP::computeMatchAccuracy (full, render (analysed, (int) full.size()), rate);
    EXPECT_NEAR (r.accuracyPercent, TyvDSP::computeMatchAccuracy (full, render (r, (int) full.size()), rate), 0.01f);
    EXPECT_GT (r.accuracyPercent, 95.0f);
    // The improvement is the part of the gap to 100 that was closed. From 60 to 90 closes 30 of
    // 40, which makes 75 percent; the figure stops at 98.
    EXPECT_NEAR (r.improvementPercent, std::min (98.0f, 100.0f * (r.accuracyPercent - before) / (100.0f - before)), 0.01f);
}

TEST (EvolutionarySearch, MatchAtTheWrongOctaveReportsLowFigures)
{
    // Every candidate plays the sample's note an octave down, louder the
    // brighter its filter: the search brings the distance well down, but
    // the result is still an octave off and the figures must say so.
    const double rate = 8000.0;
    const auto samples = normalised (saw (440.0, 1.0, rate));
    const auto octaveDown = normalised (saw (220.0, 1.0, rate));
    SampleAnalysisResult r = analysedAt (440.0f);
    r.vcfCutoff = 1.0f;

    MatchOptions options;
    options.render = [&] (const SampleAnalysisResult& candidate, int n, int, double) {
        std::vector<float> x (octaveDown.begin(), octaveDown.begin() + n);
        // The analysed cutoff of 1 plays at an eighth of the level, which leaves much to gain by
        // loudness alone. The lower bound of 0.02 keeps a closed filter from giving silence.
        const float gain = std::clamp (candidate.vcfCutoff / 8.0f, 0.02f, 1.0f);
        for (float& v : x)
            v *= gain;
        return x;
    };
    TyvDSP::refineByEvolution (samples, rate, r, options);

    // Without this the low figures below would prove nothing, since a search that never moved
    // would report them too.
    ASSERT_LT (r.finalDistance, 0.8f * r.initialDistance) << "the search did come closer by its own measure";
    EXPECT_LT (r.accuracyPercent, 30.0f);
    EXPECT_LT (r.improvementPercent, 10.0f);
}

TEST (EvolutionarySearch, StepsMeasuredTogetherEndAsStepsTriedOneByOne)
{
    // The sample's level falls as the filter, resonance, envelope and drive
    // genes move away from a point the search cannot reach exactly, so
    // coordinate steps keep improving, often mid-way through the steps
    // measured together; those after it must be measured again.
    const double rate = 8000.0;
    const auto samples = normalised (saw (440.0, 1.0, rate));
    SampleAnalysisResult analysed = analysedAt (440.0f);
    analysed.vcfCutoff = 4.0f;

    struct Run
    {
        SampleAnalysisResult result;
        int fullRenders = 0;
    };
    // Runs one search from the same analysed settings and returns its result with the number of
    // full renders it took, including those whose measure went unused.
    const auto run = [&] (int threads, int stepsTogether) {
        Run out;
        out.result = analysed;
        std::mutex lock;
        MatchOptions options;
        options.threads = threads;
        options.stepsTogether = stepsTogether;
        options.render = [&] (const SampleAnalysisResult& c, int n, int, double) {
            // Coordinate steps are rendered at the full 8000 samples. The short renders do not
            // depend on how steps are grouped, so they are left out.
            if (n != 6800)
            {
                const std::lock_guard<std::mutex> guard (lock);
                ++out.fullRenders;
            }
            // The total distance from the ideal settings over six genes. The loop below divides by
            // 1 plus this: a miss of 0 gives the sample itself, a miss of 3 a quarter of its
            // level.
            const float miss = std::abs (c.vcfCutoff - 7.37f) + std::abs (c.vcfResonance - 1.11f)
                               + std::abs (c.vcfEgIntensity - 0.77f) + std::abs (c.vcfDrive - 4.41f)
                               + std::abs (c.egAttack - 0.93f) + std::abs (c.egDecay - 2.17f);
            std::vector<float> x (samples.begin(), samples.begin() + n);
            for (float& v : x)
                v /= 1.0f + miss;
            return x;
        };
        TyvDSP::refineByEvolution (samples, rate, out.result, options);
        return out;
    };

    // One thread and one step at a time never measures a step it does not use, so this run gives
    // the smallest number of full renders.
    const Run oneByOne = run (1, 1);
    // A search that gave up reports zero tests and leaves the settings alone; all runs would then
    // agree for the wrong reason.
    ASSERT_GT (oneByOne.result.testCount, 0);
    // Each pair is threads, then steps together. Three threads with one step also have to render
    // more than the reference, so a higher thread count alone makes steps run together.
    for (const auto& [threads, together] : { std::pair { 1, 4 }, std::pair { 1, 3 }, std::pair { 3, 1 }, std::pair { 2, 6 } })
    {
        const Run r = run (threads, together);
        EXPECT_TRUE (sameGenes (r.result, oneByOne.result)) << threads << " threads, " << together << " together";
        EXPECT_EQ (r.result.finalDistance, oneByOne.result.finalDistance) << threads << " threads, " << together;
        // Only steps the search went on to use are counted. The count therefore stays equal while
        // the renders below exceed the reference.
        EXPECT_EQ (r.result.testCount, oneByOne.result.testCount) << threads << " threads, " << together;
        EXPECT_GT (r.fullRenders, oneByOne.fullRenders)
            << "an improvement mid-way must have left measured steps unused: " << threads << " threads, " << together;
    }
}

TEST (EvolutionarySearch, TooShortASampleIsLeftAsAnalysed)
{
    // About 2000 samples, some 45 ms, which is too little for the search to work on.
    const auto samples = normalised (saw (440.0, 2000.0 / 44100.0, 44100.0));
    SampleAnalysisResult r = analysedAt (440.0f);
    const SampleAnalysisResult before = r;
    int renders = 0;
    MatchOptions options;
    options.render = [&] (const SampleAnalysisResult&, int n, int, double) {
        ++renders;
        return std::vector<float> ((size_t) n, 0.0f);
    };
    TyvDSP::refineByEvolution (samples, 44100.0, r, options);
    EXPECT_EQ (renders, 0);
    // A count of zero tells the caller that no search took place; the settings are still the
    // analysed ones.
    EXPECT_EQ (r.testCount, 0);
    EXPECT_TRUE (sameGenes (r, before));
}

TEST (EvolutionarySearch, StopsSoonWhenWithdrawn)
{
    const double rate = 8000.0;
    const auto samples = normalised (saw (440.0, 1.0, rate));
    SampleAnalysisResult r = analysedAt (440.0f);

    std::atomic<bool> cancel { false };
    std::atomic<int> renders { 0 };
    MatchOptions options;
    options.threads = 2;
    options.cancel = &cancel;
    options.render = [&] (const SampleAnalysisResult&, int n, int, double) {
        // The atomic counter gives each call its own number, so exactly one call withdraws the
        // search, early in the 420 short renders.
        if (++renders == 50)
            cancel = true;
        return std::vector<float> ((size_t) n, 0.0f);
    };
    TyvDSP::refineByEvolution (samples, rate, r, options);
    // Renders already under way are finished and not broken off, so with two threads up to two
    // more may follow the fiftieth.
    EXPECT_LE (renders.load(), 52);
    EXPECT_EQ (r.testCount, 0) << "a withdrawn search reports nothing";
}

//==============================================================================
// The real thing, twice on a short file: one core or several, the same file
// gives the same match.

TEST (EvolutionarySearch, SameFileSameMatchOnAnyNumberOfThreads)
{
    const double rate = 16000.0;
    // 0.4 s at 16 kHz is only 6400 samples, which keeps two searches with real voices affordable.
    const auto file = writeWav ("determinism.wav", bufferOf (saw (262.0, 0.4, rate, adsr (0.03, 0.1, 0.7))), rate);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();

    // One by one is the reference; one thread and three measure steps
    // together by default.
    MatchOptions one, three;
    // No renderer is set in either set of options, so the candidates are played by the real
    // voices.
    one.threads = 1;
    one.stepsTogether = 1;
    three.threads = 3;
    const auto a = TyvDSP::matchSampleFile (formats, file, true, one);
    const auto b = TyvDSP::matchSampleFile (formats, file, true, three);

    ASSERT_TRUE (a.success) << a.errorMessage;
    // Which extra coordinate rows run depends on what the analysis finds in the file, so the count
    // may lie anywhere between the plain 459 and the 471 with all three rows.
    EXPECT_GE (a.testCount, 459);
    EXPECT_LE (a.testCount, 471);
    EXPECT_GT (a.accuracyPercent, 50.0f);
    EXPECT_LE (a.accuracyPercent, 100.0f);
    EXPECT_GT (a.initialDistance, 0.0f);
    EXPECT_EQ (a.waveName, juce::String (waveShapeInfo (a.vco1Wave).name));

    EXPECT_EQ (a.testCount, b.testCount);
    // Floats are compared exactly: results have to be gathered in a fixed order, whichever thread
    // finishes first, or rounding and ties would depend on timing.
    EXPECT_EQ (a.initialDistance, b.initialDistance);
    EXPECT_EQ (a.finalDistance, b.finalDistance);
    EXPECT_EQ (a.accuracyPercent, b.accuracyPercent);
    EXPECT_EQ (a.improvementPercent, b.improvementPercent);
    EXPECT_TRUE (sameGenes (a, b));
    // sameGenes does not look at the brass footage or the effects switch, so they are compared on
    // their own.
    EXPECT_EQ (a.brassScale16, b.brassScale16);
    EXPECT_EQ (a.fxRackOn, b.fxRackOn);
}
