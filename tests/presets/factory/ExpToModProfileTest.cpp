/*
 * Pins down what the build records of each series share. Every test loads one series by its prefix
 * into its own Profile, asks it for the record numbers that meet a condition, and compares these
 * with an exact set, a count or the empty set. Equal sets for two fields mean that the fields are
 * set together, and an empty result from outside means that no record breaks the range. The
 * numbers describe the present records, so adding or retuning one can require a new expectation
 * here.
 */
#include <gtest/gtest.h>

#include "SeriesProfile.h"

#include <set>

// What each series from EXP on has in common, checked over its build records.
namespace
{
using namespace buildField;
using namespace tyvtest::profile;

TEST (SeriesProfile, ExperimentalSoundsAreAgedSlowAndLong)
{
    const Profile exp ("EXP");
    EXPECT_EQ (exp.valued (output, 1), exp.all());
    EXPECT_EQ (exp.setting (circuitAge), exp.all());
    // The previous check has every record set its age, so 9 of 30 outside the range leaves exactly
    // 21 inside it.
    EXPECT_EQ (count (exp.outside (circuitAge, 2, 3)), 9) << "21 of 30 worn to 2 or 3";
    EXPECT_EQ (exp.outside (egAttack, 0.0, 1.2), none);
    EXPECT_EQ (exp.outside (egRelease, 0.8, 6.0), none) << "every sound rings on";
    // A set keeps one copy of each value, so its size is the number of different waves and not the
    // number of records.
    std::set<double> waves;
    for (const int n : exp.all())
        waves.insert (exp.value (n, vco1Wave));
    EXPECT_GE (waves.size(), 15u) << "the series reaches across the wave bank";

    const auto noise = exp.valued (vco1Wave, 3);
    EXPECT_EQ (count (noise), 5);
    // Equality works both ways: a noise sound without a colour fails, and so does a colour on a
    // sound whose first wave is not noise.
    EXPECT_EQ (exp.setting (noiseColor), noise);
    EXPECT_EQ (exp.outside (noiseColor, 0.2, 0.8), none);

    const auto strings = exp.valued (stringsOutput, 1);
    EXPECT_EQ (count (strings), 10);
    // Passing { n } narrows each range check to the record being tested. The sets calls
    // additionally require the record to name both times, so that a range with nothing in it to
    // check does not count as a match. Seven of the ten string sounds qualify.
    EXPECT_EQ (count (exp.where ([&] (int n) {
                   return exp.is (n, stringsOutput, 1) && exp.outside (stringsAttack, 2, 4, { n }).empty()
                          && exp.outside (stringsRelease, 4, 5, { n }).empty() && exp.sets (n, stringsAttack)
                          && exp.sets (n, stringsRelease);
               })),
              7);
    EXPECT_EQ (exp.valued (brassOutput, 1), (Numbers { 2, 27, 30 }));
    // With the line above, this means the other 27 records state a brass switch too, with a value
    // other than 1.
    EXPECT_EQ (exp.setting (brassOutput), exp.all()) << "no section plays unasked";
    EXPECT_EQ (exp.setting (stringsOutput), exp.all());

    const auto delays = exp.setting (delayMix);
    EXPECT_EQ (count (delays), 13);
    // Time and feedback must be set by the same 13 records as the mix, so no delay is left half
    // described.
    EXPECT_EQ (exp.setting (delayTime), delays);
    EXPECT_EQ (exp.setting (delayFeedback), delays);
    EXPECT_EQ (exp.outside (delayTime, 250, 600), none);
    EXPECT_EQ (exp.outside (delayFeedback, 4.0, 6.5), none);
    const auto reverbs = exp.setting (reverbMix);
    EXPECT_EQ (count (reverbs), 12);
    EXPECT_EQ (exp.setting (reverbSize), reverbs);
    EXPECT_EQ (exp.outside (reverbSize, 8.2, 9.5), none);
    EXPECT_EQ (exp.outside (reverbMix, 3.0, 4.5), none);

    const auto lfo = exp.valued (lfo1On, 1);
    EXPECT_EQ (count (lfo), 7);
    EXPECT_EQ (exp.outside (lfo1Speed, 0.15, 18), none);
    EXPECT_EQ (count (exp.setting (vcfMode)), 6);
    EXPECT_EQ (exp.outside (vcfMode, 1, 3), none);
    EXPECT_EQ (count (exp.setting (analogDrift)), 6);
    EXPECT_EQ (exp.outside (analogDrift, 3.0, 5.8), none);
}
// A value the record names, or its template's, counts; a reverb or delay
// counts when it is heard (a mix above zero).
TEST (SeriesProfile, ArcCoversTheClassicFamilies)
{
    const Profile arc ("ARC");
    EXPECT_EQ (arc.copies, (Numbers { 1, 2, 3 }));
    const Numbers ensembles { 11, 14, 15, 18 }, horns = span (31, 35);
    // The ensembles and horns are merged because they are excluded together: 4 + 5 = 9 of the 40
    // records set no age, and the other 31 must.
    EXPECT_EQ (arc.setting (circuitAge), without (arc.all(), [&] {
                   auto n = ensembles;
                   n.insert (n.end(), horns.begin(), horns.end());
                   return n;
               }()));

    // Each record with the synth off has another section on: 11, 14, 15 and 18 appear among the
    // strings below, and 31, 34 and 35 among the horns.
    EXPECT_EQ (arc.valued (output, 0), (Numbers { 11, 14, 15, 18, 31, 34, 35 }));
    EXPECT_EQ (arc.valued (stringsOutput, 1), (Numbers { 11, 13, 14, 15, 16, 17, 18, 20 }));
    // The question is limited to the ensembles, so the string layers 13, 16, 17 and 20 are free to
    // leave these fields out or set them.
    for (const auto field : { stringsAttack, stringsRelease, stringsVolume })
        EXPECT_EQ (arc.setting (field, ensembles), ensembles);
    EXPECT_EQ (arc.valued (brassOutput, 1), horns);
    // The whole series is searched here, so a brass field set outside records 31 to 35 fails as
    // well.
    for (const auto field : { brassScale16, brassVcfCutoff, brassVcfEgIntensity, brassEgAttack, brassVolume })
        EXPECT_EQ (arc.setting (field), horns);

    const auto arps = span (36, 40);
    EXPECT_EQ (arc.valued (arpOn, 1), arps);
    for (const auto field : { arpRateSync, arpMode, arpOctave, arpGate, arpSwing, arpRouteSynth })
        EXPECT_EQ (arc.setting (field), arps);

    // Testing the value and not merely its presence keeps a mix of 0 from counting as a delay.
    EXPECT_EQ (count (arc.where ([&] (int n) { return arc.value (n, delayMix) > 0; })), 11);
    EXPECT_EQ (count (arc.where ([&] (int n) { return arc.value (n, reverbMix) > 0; })), 18);

    // Every voice the synth plays sits in a register that suits its family.
    EXPECT_EQ (arc.valued (vco1Scale, 0, span (21, 30)), span (21, 30)) << "basses at 16 feet";
    EXPECT_EQ (arc.outside (vcfCutoff, 1.0, 3.0, span (21, 30)), none);
    EXPECT_EQ (arc.outside (egAttack, 0.0, 0.003, span (1, 10)), none) << "keys speak at once";
}
TEST (SeriesProfile, AstralSoundsDriftThroughARoom)
{
    const Profile ast ("AST");
    // Since all 35 records must set these fields, the range checks that follow cover the entire
    // series and not just a part of it.
    for (const auto field : { vco1Scale, vco1Wave, vco2Scale, vco2Wave, vco2Detune, analogDrift, circuitAge, vcfCutoff,
                              vcfResonance, vcfEgIntensity, egAttack, egDecay, egSustain, egRelease, reverbSize,
                              reverbMix })
        EXPECT_EQ (ast.setting (field), ast.all());
    EXPECT_EQ (ast.valued (output, 1), ast.all());
    EXPECT_EQ (ast.outside (vco2Detune, -0.04, 0.28), none);
    EXPECT_EQ (ast.outside (analogDrift, 2.2, 5.0), none);
    EXPECT_EQ (ast.outside (circuitAge, 1, 3), none);
    EXPECT_EQ (ast.outside (vcfCutoff, 2.0, 5.2), none);
    EXPECT_EQ (ast.outside (vcfResonance, 1.5, 5.5), none);
    EXPECT_EQ (ast.outside (vcfEgIntensity, 2.0, 5.0), none);
    EXPECT_EQ (ast.outside (reverbSize, 5.5, 9.5), none);
    EXPECT_EQ (ast.outside (reverbMix, 1.2, 4.2), none);

    const auto delays = ast.setting (delayMix);
    EXPECT_EQ (count (delays), 30);
    EXPECT_EQ (ast.setting (delayTime), delays);
    EXPECT_EQ (ast.outside (delayTime, 190, 560), none);
    EXPECT_EQ (count (ast.valued (delayPingPong, 1)), 10);
    // Of the 30 delays 10 bounce, so the other 20 must carry an explicit 0. The five records
    // without a delay must not turn up here.
    EXPECT_EQ (ast.valued (delayPingPong, 0), without (delays, ast.valued (delayPingPong, 1)))
        << "a delay that does not bounce says so";

    EXPECT_EQ (count (ast.setting (velocityToFilter)), 20);
    EXPECT_EQ (ast.outside (velocityToFilter, 4.0, 7.0), none);
    const auto sub = ast.setting (subLevel);
    EXPECT_EQ (count (sub), 14);
    EXPECT_EQ (ast.setting (subWave), sub);
    EXPECT_EQ (count (ast.where ([&] (int n) { return ast.value (n, unisonMode) >= 1; })), 11);
    // A unison mode written out as 0 would fall outside this range, so records without unison have
    // to leave the field alone.
    EXPECT_EQ (ast.outside (unisonMode, 1, 3), none);
    EXPECT_EQ (count (ast.setting (vcfMode)), 11);

    EXPECT_EQ (count (ast.valued (stringsOutput, 1)), 11);
    EXPECT_EQ (ast.setting (stringsOutput), ast.all());
    EXPECT_EQ (ast.valued (brassOutput, 1), (Numbers { 22, 35 }));
    EXPECT_EQ (ast.setting (brassOutput), ast.all());
    EXPECT_EQ (ast.valued (arpOn, 1), (Numbers { 11, 18 }));
}
TEST (SeriesProfile, SequencedSoundsHoldTheirEnvelopeForThePattern)
{
    const Profile seq ("SEQ");
    EXPECT_EQ (seq.valued (output, 1), seq.all());
    for (const auto field : { vco1Scale, vco1Wave, vcfCutoff, vcfResonance, egAttack, egDecay, egSustain, egRelease,
                              volume })
        EXPECT_EQ (seq.setting (field), seq.all());
    EXPECT_EQ (count (seq.valued (vco1Scale, 2)), 23);
    EXPECT_EQ (seq.outside (egSustain, 0.4, 1.0), none);
    EXPECT_EQ (seq.outside (volume, 9.0, 9.4), none);

    EXPECT_EQ (count (seq.setting (vco2Detune)), 36);
    // The second oscillator's scale and detune go together in the same 36 records; a record with
    // just one of them fails.
    EXPECT_EQ (seq.setting (vco2Scale), seq.setting (vco2Detune));
    EXPECT_EQ (count (seq.setting (vcfMode)), 36);
    // The mode is written out even when it is 0. The four groups account for every record that
    // sets it: 29 + 3 + 3 + 1 = 36.
    EXPECT_EQ (count (seq.valued (vcfMode, 0)), 29);
    EXPECT_EQ (seq.valued (vcfMode, 5), (Numbers { 2, 23, 27 }));
    EXPECT_EQ (seq.valued (vcfMode, 1), (Numbers { 6, 12, 33 }));
    EXPECT_EQ (seq.valued (vcfMode, 2), (Numbers { 19 }));

    const auto delays = seq.setting (delayMix);
    EXPECT_EQ (count (delays), 24);
    EXPECT_EQ (seq.setting (delayTime), delays);
    EXPECT_EQ (seq.outside (delayTime, 160, 450), none);
    EXPECT_EQ (count (seq.setting (reverbMix)), 23);
    EXPECT_EQ (count (seq.setting (subLevel)), 19);
    // Asking for values above 0 leaves out records that write unison as off.
    EXPECT_EQ (count (seq.where ([&] (int n) { return seq.value (n, unisonMode) > 0; })), 7);
    EXPECT_EQ (count (seq.setting (crossMod)), 7);
    EXPECT_EQ (seq.outside (crossMod, 2.2, 6.0), none);
    EXPECT_EQ (count (seq.setting (filterFm)), 3);

    // SEQ 02 is written out without section switches and so keeps their defaults.
    EXPECT_EQ (seq.valued (brassOutput, 1), (Numbers { 17, 30, 36, 40 }));
    EXPECT_EQ (seq.valued (stringsOutput, 1), (Numbers { 10, 11, 35, 40 }));
    EXPECT_EQ (seq.setting (brassOutput), without (seq.all(), { 2 }));
    EXPECT_EQ (seq.setting (stringsOutput), without (seq.all(), { 2 }));
    EXPECT_EQ (seq.setting (seqOn), none) << "the rule switches the sequencer on";
}
TEST (SeriesProfile, SplitsPutABassBelowMiddleCAndSectionsAbove)
{
    const Profile spl ("SPL");
    // In these checks a split value of 0 stands for the part below middle C and 2 for the part
    // above. Three of the 28 records put the synth on top, which leaves 25 with a bass below, and
    // no third value is allowed.
    const Numbers synthOnTop { 7, 13, 21 };
    EXPECT_EQ (spl.setting (split), spl.all());
    EXPECT_EQ (spl.valued (split, 2), synthOnTop);
    const auto bassBelow = spl.valued (split, 0);
    EXPECT_EQ (bassBelow, without (spl.all(), synthOnTop));
    EXPECT_EQ (spl.valued (vco1Scale, 0, bassBelow), bassBelow);
    EXPECT_EQ (spl.outside (egAttack, 0.001, 0.003, bassBelow), none) << "the bass speaks at once";
    EXPECT_EQ (count (spl.setting (subLevel)), 23);
    // No synth on top has a sub level, so the 23 counted above all belong to the 25 basses.
    EXPECT_EQ (spl.setting (subLevel, synthOnTop), none);
    for (const auto field : { reverbSize, reverbMix })
        EXPECT_EQ (spl.setting (field), spl.all());

    EXPECT_EQ (count (spl.valued (brassOutput, 1)), 22);
    EXPECT_EQ (count (spl.valued (stringsOutput, 1)), 22);
    EXPECT_EQ (count (spl.valued (brassSplit, 2)), 21);
    EXPECT_EQ (count (spl.valued (stringsSplit, 2)), 20);
    EXPECT_EQ (spl.setting (brassOutput), spl.all());
    EXPECT_EQ (spl.setting (stringsOutput), spl.all());
    // Whatever plays sits on its own side of the split: every section that
    // sounds names its zone, and the synth on top has a section below it.
    for (const int n : spl.all())
    {
        // Only sections that sound are held to this, and either zone is accepted. How many name
        // the upper one is fixed by the counts above.
        if (spl.is (n, brassOutput, 1))
        {
            EXPECT_TRUE (spl.sets (n, brassSplit)) << "SPL " << n;
        }
        if (spl.is (n, stringsOutput, 1))
        {
            EXPECT_TRUE (spl.sets (n, stringsSplit)) << "SPL " << n;
        }
    }
    for (const int n : synthOnTop)
        EXPECT_TRUE (spl.is (n, brassSplit, 0) || spl.is (n, stringsSplit, 0)) << "SPL " << n;

    EXPECT_EQ (count (spl.setting (delayMix)), 26);
    // A record counts once however many of its three parts are routed to the flanger.
    EXPECT_EQ (count (spl.where ([&] (int n) {
                   return spl.is (n, flangerRouteSynth, 1) || spl.is (n, flangerRouteBrass, 1)
                          || spl.is (n, flangerRouteStrings, 1);
               })),
              9);
    const Numbers arps { 5, 15, 28 };
    EXPECT_EQ (spl.valued (arpOn, 1), arps);
    for (const int n : arps)
        EXPECT_TRUE (spl.is (n, arpRouteSynth, 1) && spl.is (n, arpRouteBrass, 0) && spl.is (n, arpRouteStrings, 0))
            << "SPL " << n << " arpeggiates the synth alone";
    // Neither record is among the arpeggiated 5, 15 and 28, so no split runs both the arpeggiator
    // and the sequencer.
    EXPECT_EQ (spl.valued (seqOn, 1), (Numbers { 6, 18 }));
}

TEST (SeriesProfile, ModularSoundsFoldTheirWaveAndEcho)
{
    const Profile mod ("MOD");
    EXPECT_EQ (mod.valued (output, 1), mod.all());
    EXPECT_EQ (mod.outside (volume, 9.2, 9.5), none);
    EXPECT_EQ (mod.setting (volume), mod.all());
    // Each of the 30 records must set all three delay fields, which lets the ranges below speak
    // for the whole series.
    for (const auto field : { delayTime, delayFeedback, delayMix })
        EXPECT_EQ (mod.setting (field), mod.all());
    EXPECT_EQ (mod.outside (delayTime, 140, 600), none);
    EXPECT_EQ (mod.outside (delayFeedback, 2.2, 6.5), none);
    EXPECT_EQ (mod.outside (delayMix, 1.2, 4.5), none);

    // Two exceptions each leave 28 records with a reverb and 28 with a fold. The exceptions
    // differ, so every record has at least one of the two.
    EXPECT_EQ (mod.setting (reverbMix), without (mod.all(), { 17, 20 }));
    EXPECT_EQ (mod.setting (wavefold), without (mod.all(), { 13, 24 }));
    EXPECT_EQ (mod.outside (wavefold, 1.8, 7.8), none);
    EXPECT_EQ (count (mod.setting (chorusMode)), 25);
    EXPECT_EQ (mod.outside (chorusMode, 1, 3), none);
    EXPECT_EQ (count (mod.setting (subLevel)), 19);
    EXPECT_EQ (count (mod.setting (circuitAge)), 14);
    EXPECT_EQ (count (mod.setting (temperament)), 11);
    EXPECT_EQ (mod.outside (temperament, 1, 5), none);
    EXPECT_EQ (count (mod.setting (analogDrift)), 10);
    EXPECT_EQ (count (mod.valued (lfo1On, 1)), 7);
    EXPECT_EQ (count (mod.setting (crossMod)), 6);
    EXPECT_EQ (count (mod.setting (filterFm)), 6);

    EXPECT_EQ (mod.valued (arpOn, 1), (Numbers { 2, 9, 15, 16, 23 }));
    EXPECT_EQ (count (mod.setting (arpRatchet)), 4);
    EXPECT_EQ (mod.outside (arpRatchet, 5.0, 8.5), none);
    // Asking for the value 0 across the series is stricter than finding no 1, because any other
    // value would fail too.
    EXPECT_EQ (mod.valued (brassOutput, 0), mod.all());
    EXPECT_EQ (mod.valued (stringsOutput, 0), mod.all());
}
} // namespace
