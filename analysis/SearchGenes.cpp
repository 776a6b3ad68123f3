/*
 * Makes the moves of a search over synth settings, in three stages that all work on plain result
 * values. The wave shortlist is completed first, because both seeding and breeding pick shapes
 * from it. Numbered seeds then spread out around the analysed settings without chance, children
 * are bred from a population by crossover and mutation, and single-field steps fine-tune a best
 * candidate. The tables at the top hold each field's probabilities, step sizes and limits. In
 * breeding the order of the random draws matters, since each draw depends on those taken before
 * it.
 */
#include "analysis/SearchGenes.h"

#include "analysis/AnalysisMath.h"
#include "analysis/SampleAnalysis.h"

#include <algorithm>

namespace TyvDSP::analysis
{
namespace
{
    using R = SampleAnalysisResult;

    bool contains (const std::vector<int>& list, int shape)
    {
        return std::find (list.begin(), list.end(), shape) != list.end();
    }

    // A value gene: mutated with probability p by a normal step of `width`
    // (times the generation's scale), kept within lo..hi.
    struct ValueGene
    {
        // A pointer to member lets one table and one function serve every float setting.
        float R::*field;
        float probability;
        float width;
        float lo, hi;
    };

    // In mutation order; the sub level follows with its own range.
    const ValueGene valueGenes[] = {
        { &R::vco1PulseWidth, 0.30f, 1.5f, 0.5f, 9.5f }, { &R::vcfCutoff, 0.45f, 1.4f, 0.0f, 10.0f },
        { &R::vcfResonance, 0.35f, 1.1f, 0.0f, 8.5f },   { &R::vcfEgIntensity, 0.35f, 1.2f, -5.0f, 5.0f },
        { &R::vcfDrive, 0.30f, 1.2f, 0.0f, 9.5f },       { &R::egAttack, 0.35f, 0.8f, 0.0f, 10.0f },
        { &R::egDecay, 0.35f, 1.0f, 0.0f, 10.0f },       { &R::egSustain, 0.35f, 0.8f, 0.0f, 10.0f },
        { &R::egRelease, 0.30f, 0.8f, 0.0f, 10.0f },
    };
    // The sub never beyond the level that keeps the note at its pitch.
    const ValueGene bassSubGene { &R::subLevel, 0.30f, 1.0f, 0.0f, maxSubLevelAtPitch };
    // Same limits as in bass mode; only the step is wider, 1.5 against 1.0.
    const ValueGene subGene { &R::subLevel, 0.30f, 1.5f, 0.0f, maxSubLevelAtPitch };
    const ValueGene hammerGenes[] = {
        { &R::hammerStrike, 0.25f, 1.5f, 0.0f, 10.0f },
        { &R::tineBark, 0.25f, 1.5f, 0.0f, 10.0f },
    };

    // The normal step is drawn only when the gene is hit, so the number of draws varies from child
    // to child. A cutoff of 9.5 with a normal draw of 1.0 at scale 1 would reach 10.9 and is held
    // at 10.
    void mutate (R& child, const ValueGene& gene, MatchRandom& random, float scale)
    {
        if (random.uniform() < gene.probability)
            child.*gene.field = clampValue (child.*gene.field + (float) random.normal() * gene.width * scale, gene.lo,
                                            gene.hi);
    }

    // The 26 crossover fields, in draw order: each is taken from the second
    // parent when its draw is above one half.
    void crossOver (R& child, const R& other, MatchRandom& random)
    {
        // The generic member pointer covers float, int and bool fields alike. Settings not taken
        // here, such as the effects, stay as the first parent has them.
        auto take = [&] (auto R::*field) {
            if (random.uniform() > 0.5)
                child.*field = other.*field;
        };
        take (&R::vco1Wave);
        take (&R::vco1PulseWidth);
        take (&R::vco1Scale);
        take (&R::vcfCutoff);
        take (&R::vcfResonance);
        take (&R::vcfEgIntensity);
        take (&R::vcfDrive);
        take (&R::vcfMode);
        take (&R::subLevel);
        take (&R::subWave);
        take (&R::subOctave);
        take (&R::egAttack);
        take (&R::egDecay);
        take (&R::egSustain);
        take (&R::egRelease);
        take (&R::vco2On);
        take (&R::vco2Wave);
        take (&R::vco2Detune);
        take (&R::hammerStrike);
        take (&R::tineBark);
        take (&R::vcfKeyTrack);
        take (&R::brassOn);
        take (&R::brassCutoff);
        take (&R::brassVolume);
        take (&R::stringsOn);
        take (&R::stringsVolume);
    }

    // A coordinate row: its steps in order, its range and when it applies.
    enum class RowCondition
    {
        always,
        subPresent,
        brassOn,
        hammerPresent
    };

    struct CoordinateRow
    {
        float R::*field;
        float steps[6];
        // Rows with four steps leave the last two array entries at zero; this count keeps those
        // idle moves out of the list.
        int stepCount;
        float lo, hi;
        RowCondition condition;
    };

    // Steps come in pairs, up then down, from coarse to fine.
    const CoordinateRow coordinateRows[] = {
        { &R::vcfCutoff, { 0.5f, -0.5f, 0.18f, -0.18f, 0.05f, -0.05f }, 6, 0.0f, 10.0f, RowCondition::always },
        { &R::vcfResonance, { 0.35f, -0.35f, 0.12f, -0.12f, 0.03f, -0.03f }, 6, 0.0f, 8.5f, RowCondition::always },
        { &R::vcfEgIntensity, { 0.5f, -0.5f, 0.15f, -0.15f, 0.04f, -0.04f }, 6, -5.0f, 5.0f, RowCondition::always },
        { &R::vcfDrive, { 0.6f, -0.6f, 0.2f, -0.2f }, 4, 0.0f, 9.5f, RowCondition::always },
        { &R::subLevel, { 0.8f, -0.8f, 0.25f, -0.25f }, 4, 0.0f, maxSubLevelAtPitch, RowCondition::subPresent },
        { &R::brassCutoff, { 0.6f, -0.6f, 0.2f, -0.2f }, 4, 0.0f, 10.0f, RowCondition::brassOn },
        { &R::egAttack, { 0.25f, -0.25f, 0.07f, -0.07f, 0.02f, -0.02f }, 6, 0.0f, 10.0f, RowCondition::always },
        { &R::egDecay, { 0.35f, -0.35f, 0.1f, -0.1f }, 4, 0.0f, 10.0f, RowCondition::always },
        { &R::hammerStrike, { 1.2f, -1.2f, 0.35f, -0.35f }, 4, 0.0f, 10.0f, RowCondition::hammerPresent },
    };
} // namespace

// Entries already present keep their place and duplicates are skipped, so earlier shapes go to
// lower-numbered seeds. In bass mode { 13, 4, 29 } becomes { 4, 1, 7, 0, 9 }. The list is never
// empty afterwards, which seededCandidate and makeChild rely on.
void completeShortlist (std::vector<int>& shortlist, const SampleAnalysisResult& result, bool bassMode)
{
    auto append = [&shortlist] (int shape) {
        if (shape >= 0 && shape <= 47 && ! contains (shortlist, shape))
            shortlist.push_back (shape);
    };

    if (bassMode)
    {
        shortlist.erase (std::remove_if (shortlist.begin(), shortlist.end(), [] (int s) { return s > 11; }),
                         shortlist.end());
        for (const int shape : { 1, 7, 0, 9, 4 })
            append (shape);
    }
    else
    {
        append (result.vco1Wave);
        for (const int shape : { 0, 1, 4, 5, 6, 7, 9, 13, 29, 42 })
            append (shape);
    }
}

// Needs m of at least 1 and a shortlist that is not empty, as m - 1 is reduced to an index by the
// list's size. The different divisors of m vary the settings together: outside bass mode, m = 4
// takes the fourth shape of a long enough list, brass if the analysis heard it, a second
// oscillator and a cutoff raised by 1.5.
SampleAnalysisResult seededCandidate (const SampleAnalysisResult& result, const std::vector<int>& shortlist, int m,
                                      bool bassMode)
{
    static constexpr float pulseWidths[5] = { 2.5f, 5.0f, 7.5f, 3.5f, 6.5f };
    static constexpr float bassSubLevels[6] = { 0.0f, 0.5f, 1.0f, 1.5f, 0.25f, 1.25f };

    R c = result;
    const int t = shortlist[(size_t) ((m - 1) % (int) shortlist.size())];
    c.vco1Wave = t;
    if (t == 1 || t == 7 || t == 19)
        c.vco1PulseWidth = pulseWidths[(m - 1) % 5];
    // Shapes 13 and 29 get full key tracking and no sustain, so a held note dies away whatever
    // envelope was measured.
    if (t == 13)
    {
        c.hammerStrike = 7.5f;
        c.tineBark = 7.0f;
        c.vcfKeyTrack = 2;
        c.egSustain = 0.0f;
    }
    else if (t == 29)
    {
        c.hammerStrike = 6.8f;
        c.tineBark = 1.2f;
        c.vcfKeyTrack = 2;
        c.egSustain = 0.0f;
    }

    if (bassMode)
    {
        c.subLevel = bassSubLevels[(m - 1) % 6];
        c.subWave = m % 2;
        c.subOctave = 0;
    }
    else if (result.subLevel > 0.5f && m % 3 == 0)
    {
        c.subLevel = maxSubLevelAtPitch;
        c.subWave = m % 2;
    }

    // A section joins the search only where the analysis heard it: its
    // attack and sustain alone let brass and strings into organs, flutes
    // and plain oscillators.
    const bool brassFits = result.brassOn;
    // Since c began as a copy of the analysis, other values of m keep the brass as analysed rather
    // than dropping it.
    if (brassFits && m % 3 == 1)
    {
        c.brassOn = true;
        c.brassVolume = 7.5f;
        setSectionFootages (c);
        c.brassCutoff = clampValue (result.vcfCutoff, 2.5f, 7.5f);
        c.brassResonance = 2.0f;
        c.brassEgIntensity = 6.0f;
    }

    const bool stringsFit = result.stringsOn;
    if (stringsFit && m % 3 == 2)
    {
        c.stringsOn = true;
        c.stringsVolume = 7.5f;
        setSectionFootages (c);
        c.stringsEnsemble = true;
    }

    if (m % 4 == 0)
    {
        c.vco2On = true;
        // The second oscillator's shape always differs from the first's: 1 beside shape 0,
        // otherwise 0.
        c.vco2Wave = t == 0 ? 1 : 0;
        c.vco2Detune = 0.8f;
    }
    // Odd seeds keep the analysed cutoff. From 9.0, m = 2 gives 7.5 and m = 4 gives 10, held at
    // the limit.
    if (m % 2 == 0)
        c.vcfCutoff = clampValue (result.vcfCutoff + (m % 4 == 0 ? 1.5f : -1.5f), 0.0f, 10.0f);
    if (m % 5 == 0)
        c.vcfDrive = 3.8f;
    return c;
}

SampleAnalysisResult makeChild (const std::vector<MatchCandidate>& population, const std::vector<int>& shortlist,
                                MatchRandom& random, float scale, bool bassMode)
{
    // The parents come from entries 0 to 7 and 0 to 11, so the population must hold at least
    // twelve. Both draws may hit the same entry; crossover then changes nothing and only the later
    // mutations can make the child differ.
    const uint32_t a = random.draw() & 7u;
    const uint32_t b = random.draw() % 12u;
    R child = population[a].settings;
    crossOver (child, population[b].settings, random);

    if (random.uniform() < 0.25)
        child.vco1Wave = shortlist[random.draw() % (uint32_t) shortlist.size()];

    for (const ValueGene& gene : valueGenes)
        mutate (child, gene, random, scale);
    mutate (child, bassMode ? bassSubGene : subGene, random, scale);

    if (random.uniform() < 0.20)
        child.subWave = 1 - child.subWave;

    // The switch is drawn afresh, not flipped, and the detune moves only when the oscillator ends
    // up on.
    if (random.uniform() < 0.25)
    {
        child.vco2On = random.uniform() > 0.4;
        if (child.vco2On)
            child.vco2Detune = clampValue (child.vco2Detune + (float) random.normal() * 0.8f * scale, -4.0f, 4.0f);
    }

    for (const ValueGene& gene : hammerGenes)
        mutate (child, gene, random, scale);

    if (random.uniform() < 0.15)
        child.vcfMode = child.vcfMode == 0 ? 1 : 0;
    return child;
}

// The step is added to the settings passed in, not to those the list was built from, so steps can
// be applied in turn to a changing candidate. At a limit a step may change nothing.
void CoordinateStep::applyTo (SampleAnalysisResult& r) const
{
    r.*field = clampValue (r.*field + delta, lo, hi);
}

// Conditions are tested once, against best as it stands at the call. The unconditional rows give
// 32 steps; sub, brass and hammer add 4 each, up to 44.
std::vector<CoordinateStep> coordinateSteps (const SampleAnalysisResult& best, bool bassMode)
{
    std::vector<CoordinateStep> steps;
    for (const CoordinateRow& row : coordinateRows)
    {
        const float lo = row.lo;
        switch (row.condition)
        {
            case RowCondition::always:
                break;
            case RowCondition::subPresent:
                // Bass mode keeps this row even at level zero, so the steps can bring a sub in.
                // The continue skips the whole row, not just the switch.
                if (! (best.subLevel > 0.2f || bassMode))
                    continue;
                break;
            case RowCondition::brassOn:
                if (! best.brassOn)
                    continue;
                break;
            case RowCondition::hammerPresent:
                if (! (best.hammerStrike > 0.5f))
                    continue;
                break;
        }
        for (int i = 0; i < row.stepCount; ++i)
            steps.push_back ({ row.field, row.steps[i], lo, row.hi });
    }
    return steps;
}
} // namespace TyvDSP::analysis
