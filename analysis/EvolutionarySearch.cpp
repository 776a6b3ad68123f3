#include "analysis/EvolutionarySearch.h"

#include "analysis/AnalysisMath.h"
#include "analysis/CandidateEvaluator.h"
#include "analysis/MatchCloseness.h"
#include "analysis/SampleAnalysis.h"
#include "analysis/SearchGenes.h"

#include <algorithm>
#include <cmath>

namespace TyvDSP
{
namespace analysis
{
    double MatchRandom::normal()
    {
        if (haveSpare)
        {
            haveSpare = false;
            return spare;
        }

        double x, y, s;
        do
        {
            x = 2.0 * uniform() - 1.0;
            y = 2.0 * uniform() - 1.0;
            s = x * x + y * y;
        } while (s >= 1.0 || x == 0.0 || y == 0.0);

        // Very short vectors: take the logarithm of a rescaled square so
        // that no precision is lost, and add the scale back.
        double logS;
        if (s <= 0.0001)
        {
            int e = 0;
            std::frexp (std::max (std::abs (x), std::abs (y)), &e);
            const double xs = std::ldexp (x, -e), ys = std::ldexp (y, -e);
            logS = std::log (xs * xs + ys * ys) + e * std::log (4.0);
        }
        else
        {
            logS = std::log (s);
        }

        const double f = std::sqrt (-2.0 * logS / s);
        spare = y * f;
        haveSpare = true;
        return x * f;
    }

    SearchLengths searchLengths (int n, double rate, const SampleAnalysisResult& r, float noteOffSeconds)
    {
        SearchLengths l;
        l.full = (int) std::min<int64_t> (n, nearestEven (2.2 * rate));
        l.evaluation = (int) std::min<int64_t> (l.full, std::max<int64_t> (2048, nearestEven (0.85 * rate)));

        // A held note is released where the sample releases it: the attack
        // of a sound that starts at once is short, and the renders must not
        // let go while the sample still holds.
        const float seconds = r.sustainLevel < 0.15f
                                  ? r.attackSeconds + 0.03f
                                  : std::max (r.attackSeconds + r.decaySeconds + 0.4f, noteOffSeconds);
        const int64_t estimate = nearestEven ((double) seconds * rate);
        l.fullRelease = estimate > l.full - 256 ? l.full - 256 : (int) std::max<int64_t> (estimate, 512);
        l.shortRelease = l.fullRelease > l.evaluation - 256 ? l.evaluation - 256 : std::max (l.fullRelease, 512);
        return l;
    }
} // namespace analysis

namespace
{
    using namespace analysis;

    constexpr int populationSize = 36;
    constexpr int survivors = 4;
    constexpr int generations = 12;
    constexpr int fullChecks = 6;

    void sortPopulation (std::vector<MatchCandidate>& population)
    {
        std::sort (population.begin(), population.end(),
                   [] (const MatchCandidate& a, const MatchCandidate& b) { return a.fitness < b.fitness; });
    }

    // Measures members first..last - 1 against one target.
    bool evaluateMembers (CandidateEvaluator& evaluator, std::vector<MatchCandidate>& population, int first, int last,
                          const DistanceTarget& target, int releaseAt)
    {
        std::vector<CandidateEvaluator::Job> jobs;
        for (int j = first; j < last; ++j)
            jobs.push_back ({ &population[(size_t) j].settings, &target, releaseAt, &population[(size_t) j].fitness });
        return evaluator.run (jobs);
    }

    // The candidate's full-length render, made only when it has none yet.
    const std::vector<float>& fullRenderOf (CandidateEvaluator& evaluator, MatchCandidate& candidate, int length,
                                            int releaseAt)
    {
        if (candidate.fullRender == nullptr || (int) candidate.fullRender->size() != length)
            candidate.fullRender = std::make_shared<const std::vector<float>> (
                evaluator.render (candidate.settings, length, releaseAt));
        return *candidate.fullRender;
    }

    // Coordinate steps from the best so far, tried in order; a step that
    // lowers the distance becomes the new best. The next `window` steps are
    // measured together from the same best, and those after an improvement
    // are measured again from the new one, so the outcome is that of trying
    // them one by one.
    bool coordinateSearch (CandidateEvaluator& evaluator, MatchCandidate& best, const std::vector<CoordinateStep>& steps,
                           const DistanceTarget& target, int releaseAt, int window, int& tests)
    {
        size_t next = 0;
        while (next < steps.size())
        {
            const size_t batch = std::min ((size_t) window, steps.size() - next);
            std::vector<SampleAnalysisResult> tried (batch, best.settings);
            std::vector<float> distances (batch, 0.0f);
            std::vector<std::vector<float>> renders (batch);
            std::vector<CandidateEvaluator::Job> jobs;
            for (size_t i = 0; i < batch; ++i)
            {
                steps[next + i].applyTo (tried[i]);
                jobs.push_back ({ &tried[i], &target, releaseAt, &distances[i], &renders[i] });
            }
            if (! evaluator.run (jobs))
                return false;

            size_t used = batch;
            for (size_t i = 0; i < batch; ++i)
            {
                ++tests;
                if (distances[i] < best.fitness)
                {
                    best.settings = tried[i];
                    best.fitness = distances[i];
                    best.fullRender = std::make_shared<const std::vector<float>> (std::move (renders[i]));
                    used = i + 1;
                    break;
                }
            }
            next += used;
        }
        return true;
    }

    // The distance hardly hears a sub-oscillator's octave, so the winner may
    // carry one loud enough, against a thin wave, to become the pitch heard.
    // Its sub is then lowered, and finally dropped, until the match sounds
    // at the sample's pitch again.
    bool keepAtPitch (CandidateEvaluator& evaluator, MatchCandidate& best, const DistanceTarget& target,
                      int releaseAt, float pitchHz, double sampleRate, int& tests)
    {
        for (const float factor : { 0.5f, 0.0f })
        {
            if (! (best.settings.subLevel > 0.0f))
                return true;
            const std::vector<float>& render = fullRenderOf (evaluator, best, target.length, releaseAt);
            float confidence = 0.0f;
            const float heard = detectPitchYin (render.data(), (int) render.size(), sampleRate, confidence);
            if (! (heard > 0.0f) || std::abs (1200.0f * std::log2 (heard / pitchHz)) < 600.0f)
                return true;

            best.settings.subLevel *= factor;
            float distance = 0.0f;
            std::vector<float> lowered;
            if (! evaluator.run ({ { &best.settings, &target, releaseAt, &distance, &lowered } }))
                return false;
            best.fitness = distance;
            best.fullRender = std::make_shared<const std::vector<float>> (std::move (lowered));
            ++tests;
        }
        return true;
    }
} // namespace

void refineByEvolution (const std::vector<float>& samples, double sampleRate, SampleAnalysisResult& result,
                        const MatchOptions& options)
{
    const SearchLengths lengths =
        searchLengths ((int) samples.size(), sampleRate, result,
                       measureNoteOff (samples.data(), (int) samples.size(), sampleRate));
    if (lengths.full < 2048)
        return;

    CandidateEvaluator evaluator (sampleRate, options);
    const DistanceTarget fullTarget = evaluator.comparer().distanceTarget (samples.data(), lengths.full);
    const DistanceTarget shortTarget = evaluator.comparer().distanceTarget (samples.data(), lengths.evaluation);
    int tests = 0;

    const bool bassMode = result.pitchHz <= 160.0f || result.subLevel >= 1.0f;
    std::vector<int> shortlist = shortlistWavetables (samples.data(), (int) samples.size(), sampleRate,
                                                      result.pitchHz, 8);
    completeShortlist (shortlist, result, bassMode);

    // The analysis's own settings are the reference for the improvement. A
    // bass is searched with and without a sub, never one loud enough to
    // become the pitch heard.
    const SampleAnalysisResult analysed = result;

    MatchRandom random;
    std::vector<MatchCandidate> population ((size_t) populationSize);
    population[0].settings = result;
    for (int m = 1; m < populationSize; ++m)
        population[(size_t) m].settings = seededCandidate (result, shortlist, m, bassMode);

    if (! evaluateMembers (evaluator, population, 0, populationSize, shortTarget, lengths.shortRelease))
        return;
    tests += populationSize;
    sortPopulation (population);

    for (int g = 0; g < generations; ++g)
    {
        const float scale = (float) (0.3 + 0.7 * (1.0 - g / (double) generations));
        // Children replace members in place, so a later child may descend
        // from an earlier one; their distances are measured afterwards.
        for (int j = survivors; j < populationSize; ++j)
        {
            MatchCandidate child;
            child.settings = makeChild (population, shortlist, random, scale, bassMode);
            population[(size_t) j] = child;
        }
        if (! evaluateMembers (evaluator, population, survivors, populationSize, shortTarget, lengths.shortRelease))
            return;
        tests += populationSize - survivors;
        sortPopulation (population);
    }

    // The full-length checks and the analysed settings' own render, the
    // reference of the figures, are measured together: side by side they
    // cost little more than the checks alone.
    float initial = 0.0f;
    std::vector<float> first;
    {
        std::vector<std::vector<float>> checked ((size_t) fullChecks);
        std::vector<CandidateEvaluator::Job> jobs;
        for (int j = 0; j < fullChecks; ++j)
            jobs.push_back ({ &population[(size_t) j].settings, &fullTarget, lengths.fullRelease,
                              &population[(size_t) j].fitness, &checked[(size_t) j] });
        jobs.push_back ({ &analysed, &fullTarget, lengths.fullRelease, &initial, &first });
        if (! evaluator.run (jobs))
            return;
        for (int j = 0; j < fullChecks; ++j)
            population[(size_t) j].fullRender =
                std::make_shared<const std::vector<float>> (std::move (checked[(size_t) j]));
    }
    tests += 1 + fullChecks;
    sortPopulation (population);

    MatchCandidate best = population.front();
    const int window = std::max (options.stepsTogether, evaluator.threadCount());
    if (! coordinateSearch (evaluator, best, coordinateSteps (best.settings, bassMode), fullTarget,
                            lengths.fullRelease, window, tests))
        return;
    if (! keepAtPitch (evaluator, best, fullTarget, lengths.fullRelease, result.pitchHz, sampleRate, tests))
        return;
    // The effect suggestions need the rack; they play no part in a render.
    if (best.settings.reverbMix > 0.5f || best.settings.delayMix > 0.5f || best.settings.tapeSlotOn)
        best.settings.fxRackOn = true;

    // The figures say how close the match came, and how much of the way from
    // the analysed settings the search covered, by one measure that a wrong
    // octave or another kind of sound cannot pass.
    const std::vector<float>& final = fullRenderOf (evaluator, best, lengths.full, lengths.fullRelease);
    if (options.cancelled())
        return;
    SampleAnalysisResult& s = best.settings;
    s.initialDistance = initial;
    s.finalDistance = best.fitness;
    s.testCount = tests;
    const float* const compared[2] = { final.data(), first.data() };
    float figures[2];
    evaluator.comparer().accuracies (samples.data(), compared, figures, 2, lengths.full);
    s.accuracyPercent = figures[0];
    const float before = figures[1];
    if (s.accuracyPercent > before)
        s.improvementPercent = improvementPercent (before, s.accuracyPercent);
    result = s;
}
} // namespace TyvDSP
