/*
 * Defines the later six code-built series, EXP to MOD, as rows that tie a name prefix to its
 * records and finishing rule, and appends them through appendCodeBuiltSeries.
 */
#include "presets/factory/CodeBuiltSeries.h"

#include "presets/factory/FinishingRules.h"

namespace
{
// Record numbers start at 1 and the category table at 0, so number 1 reads entry 0; 0 or a number
// past the table would read outside it.
void finishArcRecord (std::vector<Preset>& presets, Preset preset, int number)
{
    finishArc (presets, std::move (preset), arcCategoryWords[(size_t) number - 1]);
}

// The same shift by one: the preset numbered 8 plays the pattern in entry 7.
void finishSeqRecord (std::vector<Preset>& presets, Preset preset, int number)
{
    finishSeq (presets, std::move (preset), seqPatternIndices[(size_t) number - 1]);
}
} // namespace

const std::vector<CodeBuiltSeries>& expToModSeries()
{
    static const std::vector<CodeBuiltSeries> series {
        { "EXP", 256, experimentalSeriesRecords, finishPresetAlone<finishExperimental> },
        { "ARC", 286, arcSeriesRecords, finishArcRecord },
        { "AST", 326, astralSeriesRecords, finishPresetAlone<finishAstral> },
        { "SEQ", 361, seqSeriesRecords, finishSeqRecord },
        { "SPL", 401, splitSeriesRecords, finishPresetAlone<finishSplit> },
        { "MOD", 429, modSeriesRecords, finishPresetAlone<finishMod>, modBuildCategories.data() },
    };
    return series;
}

void appendExpToModSeries (std::vector<Preset>& presets, const FactoryTemplates& templates)
{
    const auto& series = expToModSeries();
    appendCodeBuiltSeries (presets, series.data(), series.data() + series.size(), templates);
}
