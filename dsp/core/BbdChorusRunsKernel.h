#pragma once

// BbdChorus::processBlock's runs, built once per instruction set: the file
// that includes this header sets TYVESSA_CHORUS_ISA (the namespace of its
// build) and TYVESSA_CHORUS_SSE2, includes the standard headers and the
// chorus's own first, and defines sharedTable, the shared LFO table's
// address taken as the program starts (outside any target pragma, so that
// the code that runs at start-up stays baseline code).

namespace bbdchorus
{
namespace TYVESSA_CHORUS_ISA
{
namespace
{
// The longest run worked out at once. Its inputs enter the lines before any
// of its reads, so a read must lie clear of the run's later writes.
constexpr int runLength = 64;

// The lanes go four samples at a time; the entries past a run's last wet
// sample (up to the next multiple of four) repeat it.
constexpr int runRoom = runLength + 4;
inline int roundUpToFour (int count) noexcept { return (count + 3) & ~3; }

static_assert ((BbdChorus::lfoTableSize & (BbdChorus::lfoTableSize - 1)) == 0, "the lanes wrap the table with a mask");


// One run's working arrays.
struct RunArrays
{
    // The sweep of each wet sample: where each LFO stands in its cycle
    // (0 .. 1, exclusive; the second at 0 while silent), whether the second
    // LFO sounds (all bits set) or not, and the depths. The reads find the
    // table entries from the cycles, several samples at a time.
    double cycle1[runRoom], cycle2[runRoom];
    uint64_t second[runRoom];
    double depth[runRoom], depth2[runRoom];
    float gains[runLength], wets[runLength];

    // When a run's glides rest, every sample shares these, and the arrays
    // above that hold them are left unwritten.
    bool wetResting = false, sweepResting = false;
    float restingWet = 0.0f, restingGain = 0.0f;
    double restingDepth = 0.0, restingDepth2 = 0.0;

    // Each line's reads: the line sample at or before each and the fraction
    // past it.
    int32_t readAt[2][runRoom];
    float fraction[2][runRoom];

    // Sample k's left channel at 2k, its right at 2k + 1.
    float curved[2 * runRoom];
    float wetSignal[2 * runLength];
};

// What the sweep of a run tells the reads.
struct SweepSummary
{
    bool anySecond;   // the second LFO sounds somewhere in the run
    bool sameEntries; // every sample's LFOs read the same table entries as the first's
};

// True when a glide has come to rest: one more step leaves the value as it
// is, bit for bit, and so then does every step after it.
template <typename Value>
bool atRest (Value value, Value target, float coeff) noexcept
{
    const Value next = value + (target - value) * coeff;
    return std::memcmp (&next, &value, sizeof value) == 0;
}

// The wet glide over a run, as process() steps it. Returns how many samples
// at the run's start are wet: once bypassed, the chorus stays so until its
// mode changes. A run that turns wet again after a bypassed sample (which
// only a damaged glide could do) returns -1 and goes sample by sample.
int glideWet (BbdChorus& c, float wetTarget, int n, RunArrays& a) noexcept
{
    a.wetResting = atRest (c.wet, wetTarget, c.glideCoeff);
    if (a.wetResting)
    {
        if (c.wet < 0.0005f && wetTarget < 0.0005f)
        {
            c.wet = 0.0f;
            return 0;
        }
        a.restingWet = c.wet;
        return n;
    }

    int wetCount = 0;
    for (int k = 0; k < n; ++k)
    {
        c.wet += (wetTarget - c.wet) * c.glideCoeff;
        if (c.wet < 0.0005f && wetTarget < 0.0005f)
        {
            c.wet = 0.0f;
            continue;
        }
        if (wetCount != k)
            return -1;
        a.wets[wetCount++] = c.wet;
    }
    return wetCount;
}

// lfoPoint for a cycle within 0 .. 1 (exclusive), where the entry needs no
// clamp.
inline LfoPoint lfoPointInCycle (double cycle) noexcept
{
    const double pos = cycle * BbdChorus::lfoTableSize;
    const int i = (int) pos;
    return { i, pos - i };
}

// The cycle of a phase that advancePhase has just kept within 0..1 (it
// reaches exactly 1 only after a tiny negative phase): the phase, or 0 at 1.
inline double cycleAfterStep (double phase) noexcept
{
    return phase < 1.0 ? phase : 0.0;
}

inline int entryOf (double cycle) noexcept
{
    return lfoPointInCycle (cycle).at;
}

// advancePhase for a phase within 0 .. 1 and a step within 0 .. 1 (both
// exclusive): the sum stays below 2 and takes 1 off exactly, so the phase
// stays inside the cycle and wrapPhase's other guards never act.
inline void advanceInCycle (double& phase, double step, bool& wrapped) noexcept
{
    phase += step;
    if (phase >= 1.0)
    {
        phase -= 1.0;
        wrapped = true;
    }
}

inline bool insideCycle (double value) noexcept
{
    return value >= 0.0 && value < 1.0;
}

// The table entry after `at`, for an entry within the table.
inline int nextEntry (int at) noexcept
{
    return (at + 1) & (BbdChorus::lfoTableSize - 1);
}

// How a run's sweep goes: with its glides moving (or anything unusual),
// or at rest with one LFO or with both, their phases and steps inside the
// cycle.
enum class SweepKind
{
    gliding,
    oneLfo,
    twoLfos
};

// The sweep of a run's wet samples, sample by sample (the phases are
// running sums): while the glides move, each sample steps them as process()
// does; once they have come to rest, only the LFOs move, on steps worked out
// once, and the depths and gain are the same for the whole run. At rest the
// cycles only rise until they wrap, so the first and last sample tell
// whether every sample reads the same table entries. The entries past the
// last wet sample repeat it; with one LFO at rest the second's entries are
// never read and stay unwritten.
template <SweepKind kind>
SweepSummary sweepRun (BbdChorus& c, const ModeTargets& target, int count, RunArrays& a) noexcept
{
    constexpr bool gliding = kind == SweepKind::gliding;
    double phase1 = c.phase1, phase2 = c.phase2;
    SweepSummary summary { kind == SweepKind::twoLfos || (gliding && c.rate2 > 0.0), true };
    a.sweepResting = ! gliding;
    const int lanesCount = roundUpToFour (count);
    if constexpr (gliding)
    {
        // The glides step on a copy: on the chorus itself GCC stored some
        // of them and loaded them back at every sample, on their chains.
        SweepState glides = SweepState::of (c);
        const float coeff = c.glideCoeff;
        const double sampleRate = c.sampleRate;
        for (int k = 0; k < count; ++k)
        {
            glideSweep (glides, target, coeff);
            const bool second = glides.rate2 > 0.0;
            summary.anySecond = summary.anySecond || second;
            a.depth[k] = glides.depth;
            a.depth2[k] = glides.depth2;
            a.gains[k] = glides.gain;
            a.second[k] = second ? ~uint64_t { 0 } : uint64_t { 0 };
            advancePhases (phase1, phase2, glides.rate / sampleRate, glides.rate2 / sampleRate, second);
            a.cycle1[k] = cycleAfterStep (phase1);
            a.cycle2[k] = second ? cycleAfterStep (phase2) : 0.0;
            summary.sameEntries = summary.sameEntries && entryOf (a.cycle1[k]) == entryOf (a.cycle1[0])
                                  && entryOf (a.cycle2[k]) == entryOf (a.cycle2[0]);
        }
        c.rate = glides.rate;
        c.depth = glides.depth;
        c.rate2 = glides.rate2;
        c.depth2 = glides.depth2;
        c.gain = glides.gain;
    }
    else
    {
        const double step1 = c.rate / c.sampleRate, step2 = c.rate2 / c.sampleRate;
        bool wrapped = false;
        for (int k = 0; k < count; ++k)
        {
            advanceInCycle (phase1, step1, wrapped);
            a.cycle1[k] = phase1;
            if constexpr (kind == SweepKind::twoLfos)
            {
                advanceInCycle (phase2, step2, wrapped);
                a.cycle2[k] = phase2;
            }
        }
        summary.sameEntries = ! wrapped && entryOf (a.cycle1[0]) == entryOf (a.cycle1[count - 1])
                              && (kind != SweepKind::twoLfos || entryOf (a.cycle2[0]) == entryOf (a.cycle2[count - 1]));
        a.restingDepth = c.depth;
        a.restingDepth2 = c.depth2;
        a.restingGain = c.gain;
        if constexpr (kind == SweepKind::twoLfos)
            std::fill (a.second, a.second + lanesCount, ~uint64_t { 0 });
    }
    c.phase1 = phase1;
    c.phase2 = phase2;

    for (int k = count; k < lanesCount; ++k)
    {
        a.cycle1[k] = a.cycle1[count - 1];
        if constexpr (kind != SweepKind::oneLfo)
            a.cycle2[k] = a.cycle2[count - 1];
        if constexpr (gliding)
        {
            a.second[k] = a.second[count - 1];
            a.depth[k] = a.depth[count - 1];
            a.depth2[k] = a.depth2[count - 1];
        }
    }
    return summary;
}

inline uint64_t bitsOf (double value) noexcept
{
    uint64_t bits;
    std::memcpy (&bits, &value, sizeof bits);
    return bits;
}

inline uint64_t bitsOf (float low, float high) noexcept
{
    uint32_t a, b;
    std::memcpy (&a, &low, sizeof a);
    std::memcpy (&b, &high, sizeof b);
    return (uint64_t) a | (uint64_t) b << 32;
}

// The chorus's finding of whether its sweep rests, made anew from the
// values it comes from, under their key.
__attribute__ ((noinline)) void remakeRestingSweep (BbdChorus& c, const ModeTargets& target, const uint64_t (&key)[8]) noexcept
{
    auto& rest = c.restingSweep;
    const float g = c.glideCoeff;
    const bool resting = (target.keepSweep || (atRest (c.rate, target.rate, g) && atRest (c.depth, target.depth, g)))
                         && atRest (c.rate2, target.rate2, g) && atRest (c.depth2, target.depth2, g)
                         && atRest (c.gain, target.gain, g);
    rest.second = c.rate2 > 0.0;
    rest.step1 = c.rate / c.sampleRate;
    rest.step2 = c.rate2 / c.sampleRate;
    rest.rests = resting && insideCycle (rest.step1) && (! rest.second || insideCycle (rest.step2));

    // straightReads's bounds that hold for every run: the nearest delay's,
    // and the farthest delay with its margin, which each run then compares
    // with its own write position and length.
    const double msToSamples = 0.001 * c.sampleRate;
    const double most = std::abs (c.depth) + std::abs (c.depth2);
    rest.straight = c.lfoTable == sharedTable && (BbdChorus::centreDelayMs - most) * msToSamples >= 2.0 * 1.000001;
    rest.reach = (BbdChorus::centreDelayMs + most) * msToSamples * 1.000001;

    std::copy (key, key + 8, rest.key);
    rest.valid = true;
}

// The finding as it stands, made again only when one of the values it
// comes from has changed: a glide that rests leaves its value as it is, so
// from one run to the next a resting sweep keeps the same key (and a
// gliding one changes it).
inline const BbdChorus::RestingSweep& restingSweepOf (BbdChorus& c, const ModeTargets& target) noexcept
{
    const uint64_t key[8] = { bitsOf (c.rate),       bitsOf (c.depth),
                              bitsOf (c.rate2),      bitsOf (c.depth2),
                              bitsOf (c.sampleRate), bitsOf (c.gain, c.glideCoeff),
                              (uint64_t) (uintptr_t) c.lfoTable, (uint64_t) (uintptr_t) &target };
    const auto& rest = c.restingSweep;
    uint64_t differ = rest.valid ? 0 : 1;
    for (int i = 0; i < 8; ++i)
        differ |= key[i] ^ rest.key[i];
    if (differ != 0)
        remakeRestingSweep (c, target, key);
    return rest;
}

// Whether the run's glides rest and its LFOs' phases and steps lie inside
// the cycle.
bool sweepRests (BbdChorus& c, const ModeTargets& target) noexcept
{
    const auto& rest = restingSweepOf (c, target);
    return rest.rests && insideCycle (c.phase1) && (! rest.second || insideCycle (c.phase2));
}

// The gliding sweep runs only for a moment after a change of mode: out of
// line, it leaves the registers of the code every resting run goes through
// as they were.
__attribute__ ((noinline)) SweepSummary glidingSweepRun (BbdChorus& c, const ModeTargets& target, int count, RunArrays& a) noexcept
{
    return sweepRun<SweepKind::gliding> (c, target, count, a);
}

SweepSummary sweepRun (BbdChorus& c, const ModeTargets& target, int count, RunArrays& a) noexcept
{
    if (! sweepRests (c, target))
        return glidingSweepRun (c, target, count, a);
    return c.rate2 > 0.0 ? sweepRun<SweepKind::twoLfos> (c, target, count, a) : sweepRun<SweepKind::oneLfo> (c, target, count, a);
}

#if TYVESSA_CHORUS_SSE2
inline __m128 finiteMask (__m128 v) noexcept
{
    return _mm_cmple_ps (_mm_andnot_ps (_mm_set1_ps (-0.0f), v), _mm_set1_ps (FLT_MAX));
}
#endif

#if TYVESSA_CHORUS_AVX2
inline __m256 finiteMask8 (__m256 v) noexcept
{
    return _mm256_cmp_ps (_mm256_andnot_ps (_mm256_set1_ps (-0.0f), v), _mm256_set1_ps (FLT_MAX), _CMP_LE_OS);
}
#endif

// The line positions a run's reads need.
struct ReadRange
{
    double nearest, farthest; // the delays (in samples) the run can take
    int length;
    double msToSamples;

    ReadRange (const BbdChorus& c, int n) noexcept
        : nearest (2.0), farthest ((double) (c.lineLength - n - 2)), length (c.lineLength), msToSamples (0.001 * c.sampleRate)
    {
    }

    // Whether depths held still over the run keep every delay inside the
    // range: the LFOs stay within +-0.984, so +-1 bounds the offset with a
    // margin far above the rounding of the delay's arithmetic.
    bool holds (double depth, double depth2) const noexcept
    {
        const double most = std::abs (depth) + std::abs (depth2);
        return (BbdChorus::centreDelayMs - most) * msToSamples >= nearest * 1.000001
               && (BbdChorus::centreDelayMs + most) * msToSamples * 1.000001 <= farthest;
    }
};

#if TYVESSA_CHORUS_SSE2
// The reads' positions over a run, two samples at a time in double lanes,
// each lane with exactly the scalar arithmetic of lfoValue and
// catmullRomRead. The plain pass leaves out catmullRomRead's guard for a
// position that rounds up to the line's length: it checks that every read
// lies clear of the line's ends instead (which no guarded position can
// fail), and a run that does not goes through the careful pass, which keeps
// the guard. Only the plain pass checks the delays' range, and only when
// the depths moved or might reach out of it.
template <bool careful, bool checkRange>
void positionLanes (const BbdChorus& c, const ReadRange& range, int32_t firstWrite, int lanesCount,
                    const SweepSummary& sweep, RunArrays& a, bool& safe, bool& interior) noexcept
{
    // Read once: the loop's stores could otherwise be taken to change them.
    const bool sameEntries = sweep.sameEntries, anySecond = sweep.anySecond, resting = a.sweepResting;
    const double* table = c.lfoTable;
    const auto entries = [table] (int at) {
        return std::pair<double, double> { table[at], table[nextEntry (at)] };
    };
    const auto first1 = entries (entryOf (a.cycle1[0])), first2 = anySecond ? entries (entryOf (a.cycle2[0])) : first1;
    const __m128d here1 = _mm_set1_pd (first1.first), step1 = _mm_set1_pd (first1.second - first1.first);
    const __m128d here2 = _mm_set1_pd (first2.first), step2 = _mm_set1_pd (first2.second - first2.first);
    const __m128d tableSize = _mm_set1_pd ((double) BbdChorus::lfoTableSize);
    // lfoPointInCycle in lanes: the cycles lie in 0 .. 1, where truncation
    // is the integer conversion.
    const auto lfo = [&] (const double* cycle, __m128d sameHere, __m128d sameStep) {
        const __m128d pos = _mm_mul_pd (_mm_loadu_pd (cycle), tableSize);
        const __m128i at = _mm_cvttpd_epi32 (pos);
        const __m128d t = _mm_sub_pd (pos, _mm_cvtepi32_pd (at));
        if (sameEntries)
            return _mm_add_pd (sameHere, _mm_mul_pd (sameStep, t));
        const auto e0 = entries (_mm_cvtsi128_si32 (at)), e1 = entries (_mm_cvtsi128_si32 (_mm_shuffle_epi32 (at, 1)));
        const __m128d here = _mm_setr_pd (e0.first, e1.first), next = _mm_setr_pd (e0.second, e1.second);
        return _mm_add_pd (here, _mm_mul_pd (_mm_sub_pd (next, here), t));
    };

    const __m128d restingDepth = _mm_set1_pd (a.restingDepth), restingDepth2 = _mm_set1_pd (a.restingDepth2);
    const __m128d centre = _mm_set1_pd (BbdChorus::centreDelayMs), scale = _mm_set1_pd (range.msToSamples);
    const __m128d zero = _mm_setzero_pd(), two = _mm_set1_pd (2.0);
    const __m128d nearestDelay = _mm_set1_pd (range.nearest), farthestDelay = _mm_set1_pd (range.farthest);
    const __m128d size = _mm_set1_pd ((double) range.length);
    const int32_t secondWrite = firstWrite + 1 >= range.length ? 0 : firstWrite + 1;
    __m128d w = _mm_setr_pd ((double) firstWrite, (double) secondWrite);
    __m128d inRange = _mm_cmpeq_pd (zero, zero);
    __m128d lowest = size, highest = zero;
    for (int k = 0; k < lanesCount; k += 2)
    {
        const __m128d lfo1 = lfo (a.cycle1 + k, here1, step1);
        const __m128d lfo2 = anySecond ? _mm_and_pd (lfo (a.cycle2 + k, here2, step2), _mm_loadu_pd ((const double*) (a.second + k)))
                                       : zero;
        const __m128d depth = resting ? restingDepth : _mm_loadu_pd (a.depth + k);
        const __m128d depth2 = resting ? restingDepth2 : _mm_loadu_pd (a.depth2 + k);
        const __m128d offset = _mm_add_pd (_mm_mul_pd (depth2, lfo2), _mm_mul_pd (depth, lfo1));
        for (int ch = 0; ch < 2; ++ch)
        {
            const __m128d delay = _mm_mul_pd (ch == 0 ? _mm_add_pd (centre, offset) : _mm_sub_pd (centre, offset), scale);
            if constexpr (checkRange)
                inRange = _mm_and_pd (inRange, _mm_and_pd (_mm_cmpge_pd (delay, nearestDelay), _mm_cmple_pd (delay, farthestDelay)));

            // pos + 0 is pos: w - delay is never -0.
            __m128d pos = _mm_sub_pd (w, delay);
            pos = _mm_add_pd (pos, _mm_and_pd (_mm_cmplt_pd (pos, zero), size));
            if constexpr (careful)
                pos = _mm_and_pd (pos, _mm_and_pd (_mm_cmpge_pd (pos, zero), _mm_cmplt_pd (pos, size)));
            else
            {
                lowest = _mm_min_pd (lowest, pos);
                highest = _mm_max_pd (highest, pos);
            }

            const __m128i at = _mm_cvttpd_epi32 (pos);
            _mm_storel_epi64 ((__m128i*) (a.readAt[ch] + k), at);
            _mm_storel_pi ((__m64*) (a.fraction[ch] + k), _mm_cvtpd_ps (_mm_sub_pd (pos, _mm_cvtepi32_pd (at))));
        }
        w = _mm_add_pd (w, two);
        w = _mm_sub_pd (w, _mm_and_pd (_mm_cmpge_pd (w, size), size));
    }
    if constexpr (checkRange)
        safe = _mm_movemask_pd (inRange) == 3;
    // A position that is not a number has a delay that is not one either,
    // which the range check or the depths' bound has turned away.
    if constexpr (! careful)
        interior = _mm_movemask_pd (_mm_and_pd (_mm_cmpge_pd (lowest, _mm_set1_pd (1.0)),
                                                _mm_cmplt_pd (highest, _mm_set1_pd ((double) (range.length - 2)))))
                   == 3;
}

// Whether a resting run's reads may take the straight pass: the depths keep
// each delay within the range, the run's writes do not wrap around the
// line's end, and the longest delay from its first write still lands a
// sample clear of the line's start. Then every read lies inside the line
// and none wraps.
// (The parts that hold for every run come from the resting sweep's record.)
bool straightReads (const BbdChorus::RestingSweep& rest, const ReadRange& range, int32_t firstWrite, int lanesCount) noexcept
{
    return rest.straight && rest.reach <= range.farthest && firstWrite + lanesCount <= range.length
           && (double) (firstWrite - 1) >= rest.reach;
}

// The sweep and the reads' positions of a resting run that straightRun
// admits, in one pass: no LFO wraps over the run's lanes, so each phase is
// the running sum of its steps, as sweepRun forms it; the entries past the
// last wet sample run on (their reads are dropped, and stay inside the
// line). With positions known to lie inside the line, neither the wrap nor
// the bounds are needed. With one table entry throughout, each LFO's entry
// and its neighbour are fixed and the fraction is the position past that
// entry. With one LFO the second one's term is left out: its depth is
// finite (the range holds it) and its value 0, and a zero added to the
// offset leaves the delays as they are.
template <bool second, bool sameEntries>
void straightPositions (BbdChorus& c, const ReadRange& range, int32_t firstWrite, int count, double step1, double step2,
                        RunArrays& a) noexcept
{
    const double* table = c.lfoTable;
    struct Lfo
    {
        double phase, step;
        __m128d at, here, rise; // the table entry at the first sample, its value and the rise to the next
    };
    const auto lfoOf = [table] (double phase, double step) {
        const int at = entryOf (phase + step);
        const double here = table[at];
        return Lfo { phase, step, _mm_set1_pd ((double) at), _mm_set1_pd (here), _mm_set1_pd (table[nextEntry (at)] - here) };
    };
    Lfo lfo1 = lfoOf (c.phase1, step1);
    Lfo lfo2 = second ? lfoOf (c.phase2, step2) : lfo1;
    const int lanesCount = roundUpToFour (count);
#if TYVESSA_CHORUS_AVX2
    // Four samples a step, each lane with the arithmetic of the pairs below
    // (the cycles are the same running sums, in the same order).
    const auto lfoQuad = [table] (Lfo& lfo, double* cycle) {
        const double c0 = lfo.phase + lfo.step;
        const double c1 = c0 + lfo.step;
        const double c2 = c1 + lfo.step;
        lfo.phase = c2 + lfo.step;
        const __m256d cycles = _mm256_setr_pd (c0, c1, c2, lfo.phase);
        _mm256_storeu_pd (cycle, cycles);
        const __m256d pos = _mm256_mul_pd (cycles, _mm256_set1_pd ((double) BbdChorus::lfoTableSize));
        if constexpr (sameEntries)
            return _mm256_add_pd (_mm256_set_m128d (lfo.here, lfo.here),
                                  _mm256_mul_pd (_mm256_set_m128d (lfo.rise, lfo.rise), _mm256_sub_pd (pos, _mm256_set_m128d (lfo.at, lfo.at))));
        const __m128i at = _mm256_cvttpd_epi32 (pos);
        const int at0 = _mm_cvtsi128_si32 (at), at1 = _mm_extract_epi32 (at, 1);
        const int at2 = _mm_extract_epi32 (at, 2), at3 = _mm_extract_epi32 (at, 3);
        const __m256d here = _mm256_setr_pd (table[at0], table[at1], table[at2], table[at3]);
        const __m256d next = _mm256_setr_pd (table[nextEntry (at0)], table[nextEntry (at1)], table[nextEntry (at2)], table[nextEntry (at3)]);
        return _mm256_add_pd (here, _mm256_mul_pd (_mm256_sub_pd (next, here), _mm256_sub_pd (pos, _mm256_cvtepi32_pd (at))));
    };
    {
        const __m256d depth = _mm256_set1_pd (c.depth), depth2 = _mm256_set1_pd (c.depth2);
        const __m256d centre = _mm256_set1_pd (BbdChorus::centreDelayMs), scale = _mm256_set1_pd (range.msToSamples);
        __m256d w = _mm256_setr_pd ((double) firstWrite, (double) (firstWrite + 1), (double) (firstWrite + 2), (double) (firstWrite + 3));
        const __m256d four = _mm256_set1_pd (4.0);
        for (int k = 0; k < lanesCount; k += 4)
        {
            __m256d offset = _mm256_mul_pd (depth, lfoQuad (lfo1, a.cycle1 + k));
            if constexpr (second)
                offset = _mm256_add_pd (_mm256_mul_pd (depth2, lfoQuad (lfo2, a.cycle2 + k)), offset);
            for (int ch = 0; ch < 2; ++ch)
            {
                const __m256d delay = _mm256_mul_pd (ch == 0 ? _mm256_add_pd (centre, offset) : _mm256_sub_pd (centre, offset), scale);
                const __m256d pos = _mm256_sub_pd (w, delay);
                const __m128i at = _mm256_cvttpd_epi32 (pos);
                _mm_storeu_si128 ((__m128i*) (a.readAt[ch] + k), at);
                _mm_storeu_ps (a.fraction[ch] + k, _mm256_cvtpd_ps (_mm256_sub_pd (pos, _mm256_cvtepi32_pd (at))));
            }
            w = _mm256_add_pd (w, four);
        }
    }
#else
    const __m128d tableSize = _mm_set1_pd ((double) BbdChorus::lfoTableSize);
    // The LFO's value at its next two samples, their cycles kept.
    const auto lfoPair = [table, tableSize] (Lfo& lfo, double* cycle) {
        const double first = lfo.phase + lfo.step;
        lfo.phase = first + lfo.step;
        const __m128d cycles = _mm_setr_pd (first, lfo.phase);
        _mm_storeu_pd (cycle, cycles);
        const __m128d pos = _mm_mul_pd (cycles, tableSize);
        if constexpr (sameEntries)
            return _mm_add_pd (lfo.here, _mm_mul_pd (lfo.rise, _mm_sub_pd (pos, lfo.at)));
        const __m128i at = _mm_cvttpd_epi32 (pos);
        const int at0 = _mm_cvtsi128_si32 (at), at1 = _mm_cvtsi128_si32 (_mm_shuffle_epi32 (at, 1));
        const __m128d here = _mm_setr_pd (table[at0], table[at1]);
        const __m128d next = _mm_setr_pd (table[nextEntry (at0)], table[nextEntry (at1)]);
        return _mm_add_pd (here, _mm_mul_pd (_mm_sub_pd (next, here), _mm_sub_pd (pos, _mm_cvtepi32_pd (at))));
    };
    const __m128d depth = _mm_set1_pd (c.depth), depth2 = _mm_set1_pd (c.depth2);
    const __m128d centre = _mm_set1_pd (BbdChorus::centreDelayMs), scale = _mm_set1_pd (range.msToSamples);
    __m128d w = _mm_setr_pd ((double) firstWrite, (double) (firstWrite + 1));
    const __m128d two = _mm_set1_pd (2.0);
    for (int k = 0; k < lanesCount; k += 2)
    {
        __m128d offset = _mm_mul_pd (depth, lfoPair (lfo1, a.cycle1 + k));
        if constexpr (second)
            offset = _mm_add_pd (_mm_mul_pd (depth2, lfoPair (lfo2, a.cycle2 + k)), offset);
        for (int ch = 0; ch < 2; ++ch)
        {
            const __m128d delay = _mm_mul_pd (ch == 0 ? _mm_add_pd (centre, offset) : _mm_sub_pd (centre, offset), scale);
            const __m128d pos = _mm_sub_pd (w, delay);
            const __m128i at = _mm_cvttpd_epi32 (pos);
            _mm_storel_epi64 ((__m128i*) (a.readAt[ch] + k), at);
            _mm_storel_pi ((__m64*) (a.fraction[ch] + k), _mm_cvtpd_ps (_mm_sub_pd (pos, _mm_cvtepi32_pd (at))));
        }
        w = _mm_add_pd (w, two);
    }
#endif

    c.phase1 = a.cycle1[count - 1];
    if constexpr (second)
        c.phase2 = a.cycle2[count - 1];
    a.sweepResting = true;
    a.restingDepth = c.depth;
    a.restingDepth2 = c.depth2;
    a.restingGain = c.gain;
}

// Whether a run rests and its reads may go straight, and if so its sweep
// and positions. The last lane's phase is bounded from above with a margin
// far beyond the rounding of the sums; below 1 no LFO wraps, and with the
// first sample's table entry there every sample reads that entry.
bool straightRun (BbdChorus& c, const ModeTargets& target, int32_t firstWrite, int n, int count, RunArrays& a) noexcept
{
    const ReadRange range (c, n);
    const int lanesCount = roundUpToFour (count);
    const BbdChorus::RestingSweep& rest = restingSweepOf (c, target);
    const bool second = rest.second;
    if (! (rest.rests && insideCycle (c.phase1) && (! second || insideCycle (c.phase2))
           && straightReads (rest, range, firstWrite, lanesCount)))
        return false;
    const double step1 = rest.step1, step2 = rest.step2;
    const double last1 = c.phase1 + step1 * lanesCount + 1.0e-12, last2 = c.phase2 + step2 * lanesCount + 1.0e-12;
    if (! (last1 < 1.0 && (! second || last2 < 1.0)))
        return false;
    const bool sameEntries = entryOf (c.phase1 + step1) == entryOf (last1)
                             && (! second || entryOf (c.phase2 + step2) == entryOf (last2));
    if (sameEntries)
        second ? straightPositions<true, true> (c, range, firstWrite, count, step1, step2, a)
               : straightPositions<false, true> (c, range, firstWrite, count, step1, step2, a);
    else
        second ? straightPositions<true, false> (c, range, firstWrite, count, step1, step2, a)
               : straightPositions<false, false> (c, range, firstWrite, count, step1, step2, a);
    return true;
}
#else
// Without the lanes every run takes the sweep and positions as they come.
bool straightRun (BbdChorus&, const ModeTargets&, int32_t, int, int, RunArrays&) noexcept
{
    return false;
}
#endif

// Where the reads of the run's wet samples fall. Returns false when some
// delay comes nearer than two samples, reaches into the run's later writes
// or is not a number. `interior` tells whether every read's four samples
// lie inside the line without wrapping around its end.
bool readPositions (const BbdChorus& c, int32_t firstWrite, int n, int count, const SweepSummary& sweep, RunArrays& a,
                    bool& interior) noexcept
{
    const ReadRange range (c, n);
    const int lanesCount = roundUpToFour (count);
    interior = false;
#if TYVESSA_CHORUS_SSE2
    bool safe = true;
    if (a.sweepResting && c.lfoTable == sharedTable && range.holds (a.restingDepth, a.restingDepth2))
        positionLanes<false, false> (c, range, firstWrite, lanesCount, sweep, a, safe, interior);
    else
        positionLanes<false, true> (c, range, firstWrite, lanesCount, sweep, a, safe, interior);
    if (safe && ! interior)
        positionLanes<true, false> (c, range, firstWrite, lanesCount, sweep, a, safe, interior);
    return safe;
#else
    const int length = range.length;
    const auto lfo = [&c] (double cycle) {
        const LfoPoint p = lfoPointInCycle (cycle);
        const double here = c.lfoTable[p.at];
        return here + (c.lfoTable[nextEntry (p.at)] - here) * p.t;
    };
    bool safe = true;
    int32_t w = firstWrite;
    for (int k = 0; k < lanesCount; ++k)
    {
        const double lfo1 = lfo (a.cycle1[k]);
        const double lfo2 = sweep.anySecond && a.second[k] != 0 ? lfo (a.cycle2[k]) : 0.0;
        const double depth = a.sweepResting ? a.restingDepth : a.depth[k];
        const double depth2 = a.sweepResting ? a.restingDepth2 : a.depth2[k];
        const double offset = depth2 * lfo2 + depth * lfo1;
        for (int ch = 0; ch < 2; ++ch)
        {
            const double delay = (ch == 0 ? BbdChorus::centreDelayMs + offset : BbdChorus::centreDelayMs - offset) * range.msToSamples;
            safe = safe && delay >= range.nearest && delay <= range.farthest;
            double pos = (double) w - delay;
            if (pos < 0.0)
                pos += length;
            if (! (pos >= 0.0 && pos < (double) length))
                pos = 0.0;
            const int i = (int) pos;
            a.readAt[ch][k] = i;
            a.fraction[ch][k] = (float) (pos - (double) i);
        }
        w = w + 1 >= length ? 0 : w + 1;
    }
    return safe;
#endif
}

// The run's inputs, a non-finite one taken as silence in place, into the
// lines from firstWrite on. Returns the next write position.
int32_t enterRun (BbdChorus& c, float* inL, float* inR, int n, int32_t firstWrite) noexcept
{
    // Straight into the lines when the run fits before their end; otherwise
    // through a buffer, in stretches up to the end (a run longer than the
    // line writes over its own start, as sample by sample).
    const int32_t length = c.lineLength;
    const bool fits = n <= length - firstWrite;
    float bufferL[runLength], bufferR[runLength];
    float* intoL = fits ? c.lineL.data() + firstWrite : bufferL;
    float* intoR = fits ? c.lineR.data() + firstWrite : bufferR;
    int k = 0;
#if TYVESSA_CHORUS_AVX2
    // Both channels of four samples in one register, the left in the low
    // half: the mono sum takes each channel with the other's half, and the
    // sum is the same either way round.
    const __m256 half = _mm256_set1_ps (0.5f), quarter = _mm256_set1_ps (0.25f), kept = _mm256_set1_ps (0.75f);
    for (; k + 4 <= n; k += 4)
    {
        __m256 lr = _mm256_set_m128 (_mm_loadu_ps (inR + k), _mm_loadu_ps (inL + k));
        lr = _mm256_and_ps (finiteMask8 (lr), lr);
        _mm_storeu_ps (inL + k, _mm256_castps256_ps128 (lr));
        _mm_storeu_ps (inR + k, _mm256_extractf128_ps (lr, 1));
        const __m256 mono = _mm256_mul_ps (_mm256_mul_ps (_mm256_add_ps (lr, _mm256_permute2f128_ps (lr, lr, 1)), half), quarter);
        const __m256 into = _mm256_add_ps (_mm256_mul_ps (kept, lr), mono);
        const __m256 entries = _mm256_and_ps (finiteMask8 (into), into);
        _mm_storeu_ps (intoL + k, _mm256_castps256_ps128 (entries));
        _mm_storeu_ps (intoR + k, _mm256_extractf128_ps (entries, 1));
    }
#elif TYVESSA_CHORUS_SSE2
    const __m128 half = _mm_set1_ps (0.5f), quarter = _mm_set1_ps (0.25f), kept = _mm_set1_ps (0.75f);
    for (; k + 4 <= n; k += 4)
    {
        __m128 l = _mm_loadu_ps (inL + k), r = _mm_loadu_ps (inR + k);
        l = _mm_and_ps (finiteMask (l), l);
        r = _mm_and_ps (finiteMask (r), r);
        _mm_storeu_ps (inL + k, l);
        _mm_storeu_ps (inR + k, r);
        const __m128 mono = _mm_mul_ps (_mm_mul_ps (_mm_add_ps (l, r), half), quarter);
        const __m128 toL = _mm_add_ps (_mm_mul_ps (kept, l), mono), toR = _mm_add_ps (_mm_mul_ps (kept, r), mono);
        _mm_storeu_ps (intoL + k, _mm_and_ps (finiteMask (toL), toL));
        _mm_storeu_ps (intoR + k, _mm_and_ps (finiteMask (toR), toR));
    }
#endif
    for (; k < n; ++k)
    {
        if (! std::isfinite (inL[k]))
            inL[k] = 0.0f;
        if (! std::isfinite (inR[k]))
            inR[k] = 0.0f;
        lineEntries (inL[k], inR[k], intoL[k], intoR[k]);
    }

    if (fits)
        return n == length - firstWrite ? 0 : firstWrite + n;

    int32_t w = firstWrite;
    for (int done = 0; done < n;)
    {
        const int chunk = std::min (n - done, (int) (length - w));
        std::copy (bufferL + done, bufferL + done + chunk, c.lineL.begin() + w);
        std::copy (bufferR + done, bufferR + done + chunk, c.lineR.begin() + w);
        done += chunk;
        w = w + chunk >= length ? 0 : w + chunk;
    }
    return w;
}

#if TYVESSA_CHORUS_SSE2
// The four line samples around a read: one load, unless they wrap around
// the line's end.
template <bool interior>
inline __m128 readFour (const float* line, int length, int i) noexcept
{
    if (interior || (i >= 1 && i + 2 < length))
        return _mm_loadu_ps (line + i - 1);
    const int before = i == 0 ? length - 1 : i - 1;
    const int next = i + 1 >= length ? i + 1 - length : i + 1;
    const int after = i + 2 >= length ? i + 2 - length : i + 2;
    return _mm_setr_ps (line[before], line[i], line[next], line[after]);
}

// curveRead in lanes: each lane does exactly the scalar arithmetic (no fused
// multiply-add).
inline __m128 curveLanes (__m128 a, __m128 b, __m128 c, __m128 d, __m128 t) noexcept
{
    const __m128 half = _mm_set1_ps (0.5f);
    const __m128 c1 = _mm_mul_ps (half, _mm_sub_ps (c, a));
    const __m128 c2 = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (a, _mm_mul_ps (_mm_set1_ps (2.5f), b)), _mm_mul_ps (_mm_set1_ps (2.0f), c)),
                                  _mm_mul_ps (half, d));
    const __m128 c3 = _mm_add_ps (_mm_mul_ps (_mm_set1_ps (1.5f), _mm_sub_ps (b, c)), _mm_mul_ps (half, _mm_sub_ps (d, a)));
    const __m128 read = _mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (c3, t), c2), t), c1), t), b);
    const __m128 x = _mm_mul_ps (_mm_set1_ps (1.08f), _mm_and_ps (finiteMask (read), read));
    const __m128 x2 = _mm_mul_ps (x, x);
    const __m128 c27 = _mm_set1_ps (27.0f);
    return _mm_div_ps (_mm_mul_ps (x, _mm_add_ps (c27, x2)), _mm_add_ps (c27, _mm_mul_ps (_mm_set1_ps (9.0f), x2)));
}

// One line's curves for four samples. The sweep moves the reads far less
// than a sample a sample, so four reads in a row nearly always fall on four
// line samples in a row: then the lanes' neighbours come in four loads.
template <bool interior>
inline __m128 curveFour (const float* line, int length, const int32_t* at, const float* fraction) noexcept
{
    if constexpr (interior)
    {
        const __m128i apart = _mm_sub_epi32 (_mm_loadu_si128 ((const __m128i*) at), _mm_set1_epi32 (at[0]));
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (apart, _mm_setr_epi32 (0, 1, 2, 3))) == 0xffff)
        {
            const float* p = line + at[0];
            return curveLanes (_mm_loadu_ps (p - 1), _mm_loadu_ps (p), _mm_loadu_ps (p + 1), _mm_loadu_ps (p + 2),
                               _mm_loadu_ps (fraction));
        }
    }
    __m128 a = readFour<interior> (line, length, at[0]), b = readFour<interior> (line, length, at[1]);
    __m128 c = readFour<interior> (line, length, at[2]), d = readFour<interior> (line, length, at[3]);
    _MM_TRANSPOSE4_PS (a, b, c, d);
    return curveLanes (a, b, c, d, _mm_loadu_ps (fraction));
}

#if TYVESSA_CHORUS_AVX2
// The four line samples around each of four reads, one register per
// neighbour (curveFour's loads, without the curve).
template <bool interior>
inline void neighboursFour (const float* line, int length, const int32_t* at, __m128 (&v)[4]) noexcept
{
    if constexpr (interior)
    {
        const __m128i apart = _mm_sub_epi32 (_mm_loadu_si128 ((const __m128i*) at), _mm_set1_epi32 (at[0]));
        if (_mm_movemask_epi8 (_mm_cmpeq_epi32 (apart, _mm_setr_epi32 (0, 1, 2, 3))) == 0xffff)
        {
            const float* p = line + at[0];
            v[0] = _mm_loadu_ps (p - 1);
            v[1] = _mm_loadu_ps (p);
            v[2] = _mm_loadu_ps (p + 1);
            v[3] = _mm_loadu_ps (p + 2);
            return;
        }
    }
    v[0] = readFour<interior> (line, length, at[0]);
    v[1] = readFour<interior> (line, length, at[1]);
    v[2] = readFour<interior> (line, length, at[2]);
    v[3] = readFour<interior> (line, length, at[3]);
    _MM_TRANSPOSE4_PS (v[0], v[1], v[2], v[3]);
}

// Whether each line's four reads fall on four line samples in a row.
inline bool bothInRow (const int32_t* atL, const int32_t* atR) noexcept
{
    const __m256i at = _mm256_set_m128i (_mm_loadu_si128 ((const __m128i*) atR), _mm_loadu_si128 ((const __m128i*) atL));
    const __m256i apart = _mm256_sub_epi32 (at, _mm256_set_m128i (_mm_set1_epi32 (atR[0]), _mm_set1_epi32 (atL[0])));
    return _mm256_movemask_epi8 (_mm256_cmpeq_epi32 (apart, _mm256_setr_epi32 (0, 1, 2, 3, 0, 1, 2, 3))) == -1;
}

// curveLanes over both lines' four samples at once (the left line's in the
// low half): every lane does exactly the same arithmetic.
inline __m256 curveLanes8 (__m256 a, __m256 b, __m256 c, __m256 d, __m256 t) noexcept
{
    const __m256 half = _mm256_set1_ps (0.5f);
    const __m256 c1 = _mm256_mul_ps (half, _mm256_sub_ps (c, a));
    const __m256 c2 = _mm256_sub_ps (
        _mm256_add_ps (_mm256_sub_ps (a, _mm256_mul_ps (_mm256_set1_ps (2.5f), b)), _mm256_mul_ps (_mm256_set1_ps (2.0f), c)),
        _mm256_mul_ps (half, d));
    const __m256 c3 = _mm256_add_ps (_mm256_mul_ps (_mm256_set1_ps (1.5f), _mm256_sub_ps (b, c)), _mm256_mul_ps (half, _mm256_sub_ps (d, a)));
    const __m256 read = _mm256_add_ps (_mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (c3, t), c2), t), c1), t), b);
    const __m256 x = _mm256_mul_ps (_mm256_set1_ps (1.08f), _mm256_and_ps (finiteMask8 (read), read));
    const __m256 x2 = _mm256_mul_ps (x, x);
    const __m256 c27 = _mm256_set1_ps (27.0f);
    return _mm256_div_ps (_mm256_mul_ps (x, _mm256_add_ps (c27, x2)), _mm256_add_ps (c27, _mm256_mul_ps (_mm256_set1_ps (9.0f), x2)));
}
#endif

template <bool interior>
void curveLanesRun (const BbdChorus& c, int count, RunArrays& a) noexcept
{
    const int length = c.lineLength;
#if TYVESSA_CHORUS_AVX2
    const float *lineL = c.lineL.data(), *lineR = c.lineR.data();
    for (int k = 0; k < count; k += 4)
    {
        const __m256 fractions = _mm256_set_m128 (_mm_loadu_ps (a.fraction[1] + k), _mm_loadu_ps (a.fraction[0] + k));
        const int32_t atL = a.readAt[0][k], atR = a.readAt[1][k];
        __m256 curves;
        if (interior && bothInRow (a.readAt[0] + k, a.readAt[1] + k))
        {
            // Each neighbour of both lines' reads in one load per line.
            const float *pL = lineL + atL, *pR = lineR + atR;
            curves = curveLanes8 (_mm256_loadu2_m128 (pR - 1, pL - 1), _mm256_loadu2_m128 (pR, pL), _mm256_loadu2_m128 (pR + 1, pL + 1),
                                  _mm256_loadu2_m128 (pR + 2, pL + 2), fractions);
        }
        else
        {
            __m128 l[4], r[4];
            neighboursFour<interior> (lineL, length, a.readAt[0] + k, l);
            neighboursFour<interior> (lineR, length, a.readAt[1] + k, r);
            curves = curveLanes8 (_mm256_set_m128 (r[0], l[0]), _mm256_set_m128 (r[1], l[1]), _mm256_set_m128 (r[2], l[2]),
                                  _mm256_set_m128 (r[3], l[3]), fractions);
        }
        const __m128 left = _mm256_castps256_ps128 (curves), right = _mm256_extractf128_ps (curves, 1);
        _mm_storeu_ps (a.curved + 2 * k, _mm_unpacklo_ps (left, right));
        _mm_storeu_ps (a.curved + 2 * k + 4, _mm_unpackhi_ps (left, right));
    }
#else
    for (int k = 0; k < count; k += 4)
    {
        const __m128 left = curveFour<interior> (c.lineL.data(), length, a.readAt[0] + k, a.fraction[0] + k);
        const __m128 right = curveFour<interior> (c.lineR.data(), length, a.readAt[1] + k, a.fraction[1] + k);
        _mm_storeu_ps (a.curved + 2 * k, _mm_unpacklo_ps (left, right));
        _mm_storeu_ps (a.curved + 2 * k + 4, _mm_unpackhi_ps (left, right));
    }
#endif
}
#endif

// Both lines' reads and overload curve for the run's wet samples, four
// samples at a time where the target has SSE2.
void curveRun (const BbdChorus& c, int count, bool interior, RunArrays& a) noexcept
{
#if TYVESSA_CHORUS_SSE2
    if (interior)
        curveLanesRun<true> (c, count, a);
    else
        curveLanesRun<false> (c, count, a);
#else
    (void) interior;
    const int length = c.lineLength;
    for (int k = 0; k < count; ++k)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const float* line = ch == 0 ? c.lineL.data() : c.lineR.data();
            const int i = a.readAt[ch][k];
            const int before = i == 0 ? length - 1 : i - 1;
            const int next = i + 1 >= length ? i + 1 - length : i + 1;
            const int after = i + 2 >= length ? i + 2 - length : i + 2;
            const float read = catmullRom (line[before], line[i], line[next], line[after], a.fraction[ch][k]);
            a.curved[2 * k + ch] = overload (std::isfinite (read) ? read : 0.0f);
        }
    }
#endif
}

#if TYVESSA_CHORUS_SSE2
// The filters' states in lanes, the peak's two channels in lanes 0 and 1 and
// the low-pass's in lanes 2 and 3: one step works the peak of a sample and
// the low-pass of the sample before it, so that the two biquads share every
// instruction. The DC blocker follows the low-pass, in lanes 2 and 3 of its
// own register (lanes 0 and 1 carry values that nothing reads).
struct FilterLanes
{
    __m128 s1, s2, dc;

    // Each state array holds a channel's two values side by side.
    static FilterLanes of (const BbdChorus& c) noexcept
    {
        const __m128 peak = _mm_loadu_ps (&c.peakState[0][0]), lowPass = _mm_loadu_ps (&c.lowPassState[0][0]);
        return { _mm_shuffle_ps (peak, lowPass, _MM_SHUFFLE (2, 0, 2, 0)), _mm_shuffle_ps (peak, lowPass, _MM_SHUFFLE (3, 1, 3, 1)),
                 _mm_loadh_pi (_mm_setzero_ps(), (const __m64*) c.dcState) };
    }

    void into (BbdChorus& c) const noexcept
    {
        _mm_storeu_ps (&c.peakState[0][0], _mm_unpacklo_ps (s1, s2));
        _mm_storeu_ps (&c.lowPassState[0][0], _mm_unpackhi_ps (s1, s2));
        _mm_storeh_pi ((__m64*) c.dcState, dc);
    }

    bool finite() const noexcept
    {
        const __m128 states = _mm_and_ps (finiteMask (s1), finiteMask (s2));
        return _mm_movemask_ps (states) == 15 && (_mm_movemask_ps (finiteMask (dc)) & 12) == 12;
    }
};

// The filters over a run: each lane does exactly runBiquad's arithmetic and
// the DC blocker's. With `guarded` each step also clears a state or an
// output that is no longer finite, as the scalar code does. Without it the
// masks are left out: a value that is not finite never turns finite again
// in these recursions (a product with it, even by 0, is not finite either),
// so a run whose final states are all finite never met one, and the guards
// would have changed nothing. The first step works the peak alone and the
// last the low-pass alone; their other lanes' results are dropped.
template <bool guarded>
void filterLanes (const BbdChorus& c, FilterLanes& s, int count, const float* curved, float* wetSignal) noexcept
{
    const BbdChorus::Biquad &pk = c.peak, &lp = c.lowPass;
    const __m128 b0 = _mm_setr_ps (pk.b0, pk.b0, lp.b0, lp.b0), b1 = _mm_setr_ps (pk.b1, pk.b1, lp.b1, lp.b1);
    const __m128 b2 = _mm_setr_ps (pk.b2, pk.b2, lp.b2, lp.b2), a1 = _mm_setr_ps (pk.a1, pk.a1, lp.a1, lp.a1);
    const __m128 a2 = _mm_setr_ps (pk.a2, pk.a2, lp.a2, lp.a2), dcStep = _mm_set1_ps (c.dcCoeff);
    __m128 s1 = s.s1, s2 = s.s2, dc = s.dc;
    const auto biquads = [&] (__m128 x, __m128& n1, __m128& n2) {
        const __m128 y = _mm_add_ps (_mm_mul_ps (b0, x), s1);
        n1 = _mm_add_ps (_mm_sub_ps (_mm_mul_ps (b1, x), _mm_mul_ps (a1, y)), s2);
        n2 = _mm_sub_ps (_mm_mul_ps (b2, x), _mm_mul_ps (a2, y));
        if constexpr (! guarded)
            return y;
        const __m128 keep = _mm_and_ps (finiteMask (n1), finiteMask (n2));
        n1 = _mm_and_ps (keep, n1);
        n2 = _mm_and_ps (keep, n2);
        return _mm_and_ps (finiteMask (y), y);
    };
    const auto blockDc = [&] (__m128 y, float* out) {
        dc = _mm_add_ps (dc, _mm_mul_ps (_mm_sub_ps (y, dc), dcStep));
        if constexpr (guarded)
            dc = _mm_and_ps (finiteMask (dc), dc);
        _mm_storeh_pi ((__m64*) out, _mm_sub_ps (y, dc));
    };
    const auto samplePair = [curved] (int k) { return _mm_loadl_pi (_mm_setzero_ps(), (const __m64*) (curved + 2 * k)); };

    __m128 n1, n2;
    __m128 y = biquads (samplePair (0), n1, n2);
    s1 = _mm_shuffle_ps (n1, s1, _MM_SHUFFLE (3, 2, 1, 0));
    s2 = _mm_shuffle_ps (n2, s2, _MM_SHUFFLE (3, 2, 1, 0));
    for (int k = 1; k < count; ++k)
    {
        y = biquads (_mm_movelh_ps (samplePair (k), y), n1, n2);
        s1 = n1;
        s2 = n2;
        blockDc (y, wetSignal + 2 * (k - 1));
    }
    y = biquads (_mm_movelh_ps (_mm_setzero_ps(), y), n1, n2);
    s1 = _mm_shuffle_ps (s1, n1, _MM_SHUFFLE (3, 2, 1, 0));
    s2 = _mm_shuffle_ps (s2, n2, _MM_SHUFFLE (3, 2, 1, 0));
    blockDc (y, wetSignal + 2 * (count - 1));
    s = { s1, s2, dc };
}
#endif

// The run's filters: the peak, the low-pass and the DC blocker of each
// channel, true recursions, sample by sample.
void filterRun (BbdChorus& c, int count, RunArrays& a) noexcept
{
#if TYVESSA_CHORUS_SSE2
    const FilterLanes before = FilterLanes::of (c);
    FilterLanes s = before;
    filterLanes<false> (c, s, count, a.curved, a.wetSignal);
    if (! s.finite())
    {
        s = before;
        filterLanes<true> (c, s, count, a.curved, a.wetSignal);
    }
    s.into (c);
#else
    for (int k = 0; k < count; ++k)
        for (int ch = 0; ch < 2; ++ch)
            a.wetSignal[2 * k + ch] = wetChannel (c, ch, a.curved[2 * k + ch]);
#endif
}

// The wet samples' blend with the dry signal, in place.
void mixRun (const RunArrays& a, float* inL, float* inR, int count) noexcept
{
    int k = 0;
#if TYVESSA_CHORUS_AVX2
    // Both channels of four samples in one register, the left in the low
    // half. Read once: the stores to the samples could otherwise be taken to
    // change them.
    const bool sweepResting = a.sweepResting, wetResting = a.wetResting;
    const __m256 wetShare = _mm256_set1_ps (0.85f), one = _mm256_set1_ps (1.0f);
    const __m256 restingGain = _mm256_set1_ps (a.restingGain), restingWet = _mm256_set1_ps (a.restingWet);
    const __m256i leftsThenRights = _mm256_setr_epi32 (0, 2, 4, 6, 1, 3, 5, 7);
    for (; k + 4 <= count; k += 4)
    {
        const __m256 w = _mm256_permutevar8x32_ps (_mm256_loadu_ps (a.wetSignal + 2 * k), leftsThenRights);
        const __m256 gain = sweepResting ? restingGain : _mm256_broadcast_ps ((const __m128*) (a.gains + k));
        const __m256 wet = wetResting ? restingWet : _mm256_broadcast_ps ((const __m128*) (a.wets + k));
        const __m256 dry = _mm256_set_m128 (_mm_loadu_ps (inR + k), _mm_loadu_ps (inL + k));
        const __m256 out = _mm256_add_ps (_mm256_mul_ps (_mm256_mul_ps (_mm256_add_ps (_mm256_mul_ps (wetShare, w), dry), gain), wet),
                                          _mm256_mul_ps (_mm256_sub_ps (one, wet), dry));
        const __m256 kept = _mm256_and_ps (finiteMask8 (out), out);
        _mm_storeu_ps (inL + k, _mm256_castps256_ps128 (kept));
        _mm_storeu_ps (inR + k, _mm256_extractf128_ps (kept, 1));
    }
#elif TYVESSA_CHORUS_SSE2
    // Read once: the stores to the samples could otherwise be taken to
    // change them.
    const bool sweepResting = a.sweepResting, wetResting = a.wetResting;
    const __m128 wetShare = _mm_set1_ps (0.85f), one = _mm_set1_ps (1.0f);
    const __m128 restingGain = _mm_set1_ps (a.restingGain), restingWet = _mm_set1_ps (a.restingWet);
    for (; k + 4 <= count; k += 4)
    {
        const __m128 w01 = _mm_loadu_ps (a.wetSignal + 2 * k), w23 = _mm_loadu_ps (a.wetSignal + 2 * k + 4);
        const __m128 gain = sweepResting ? restingGain : _mm_loadu_ps (a.gains + k);
        const __m128 wet = wetResting ? restingWet : _mm_loadu_ps (a.wets + k);
        const __m128 dryShare = _mm_sub_ps (one, wet);
        const auto mix = [&] (__m128 w, float* io) {
            const __m128 dry = _mm_loadu_ps (io);
            const __m128 out = _mm_add_ps (_mm_mul_ps (_mm_mul_ps (_mm_add_ps (_mm_mul_ps (wetShare, w), dry), gain), wet),
                                           _mm_mul_ps (dryShare, dry));
            _mm_storeu_ps (io, _mm_and_ps (finiteMask (out), out));
        };
        mix (_mm_shuffle_ps (w01, w23, _MM_SHUFFLE (2, 0, 2, 0)), inL + k);
        mix (_mm_shuffle_ps (w01, w23, _MM_SHUFFLE (3, 1, 3, 1)), inR + k);
    }
#endif
    for (; k < count; ++k)
    {
        const float gain = a.sweepResting ? a.restingGain : a.gains[k];
        const float wet = a.wetResting ? a.restingWet : a.wets[k];
        const float l = blend (a.wetSignal[2 * k], inL[k], gain, wet);
        const float r = blend (a.wetSignal[2 * k + 1], inR[k], gain, wet);
        inL[k] = std::isfinite (l) ? l : 0.0f;
        inR[k] = std::isfinite (r) ? r : 0.0f;
    }
}
} // namespace

// BbdChorus::processBlock's work: a run at a time, in stages, once the
// chorus is prepared.
void runBlock (BbdChorus& c, float* left, float* right, int numSamples, int mode) noexcept
{
    if (left == nullptr || right == nullptr || numSamples <= 0)
        return;

    const bool prepared = c.lineLength >= 4 && (int32_t) c.lineL.size() >= c.lineLength && (int32_t) c.lineR.size() >= c.lineLength;
    if (! prepared)
    {
        for (int k = 0; k < numSamples; ++k)
            c.process (left[k], right[k], mode);
        return;
    }

    const ModeTargets& target = modeTargets[std::clamp (mode, 0, 3)];
    const float wetTarget = mode > 0 ? 1.0f : 0.0f;
    RunArrays a;

    for (int start = 0; start < numSamples; start += runLength)
    {
        const int n = std::min (runLength, numSamples - start);
        float* inL = left + start;
        float* inR = right + start;

        // The glides and the sweep run ahead over the run's wet samples. A
        // sweep that reaches too near the run's own writes (or is not a
        // number) takes the run back and goes sample by sample instead.
        // (Only the wet glide has moved when the straight pass turns a run
        // down, so the rest of what a run moves is kept only then.)
        const float wetBefore = c.wet;
        const int count = glideWet (c, wetTarget, n, a);
        bool interior = true;
        if (! (count > 0 && straightRun (c, target, c.writeIndex, n, count, a)))
        {
            SweepState saved = SweepState::of (c);
            saved.wet = wetBefore;
            interior = false;
            const SweepSummary sweep = count > 0 ? sweepRun (c, target, count, a) : SweepSummary {};
            if (count < 0 || (count > 0 && ! readPositions (c, c.writeIndex, n, count, sweep, a, interior)))
            {
                saved.into (c);
                for (int k = 0; k < n; ++k)
                    c.process (inL[k], inR[k], mode);
                continue;
            }
        }

        c.writeIndex = enterRun (c, inL, inR, n, c.writeIndex);
        if (count == 0)
            continue;

        curveRun (c, count, interior, a);
        filterRun (c, count, a);
        mixRun (a, inL, inR, count);
    }
}
} // namespace TYVESSA_CHORUS_ISA
} // namespace bbdchorus
