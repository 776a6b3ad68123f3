#pragma once

#include "effects/PlateReverb.h"

#include "dsp/lanes/WideLanes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

// PlateReverb::processBlock's runs, built once per instruction set: the file
// that includes this header decides which (see FloatLanes.h). Every build
// gives the same bits.
namespace platereverbruns
{
// The longest run taken stage by stage; shorter where a line or a tap is.
constexpr int longestRun = 128;

// The longest runs a block may take (multiples of four): anywhere, and where
// the taps shorter than the run and their lines' writes lie in one piece in
// the lines (see longestStagedRuns).
struct RunLengths
{
    int anywhere = 0, inPlace = 0;
};

// The runs of a block built for AVX2 (PlateReverbRunsAvx2.cpp).
void runWithAvx2 (PlateReverb& r, float* left, float* right, int numSamples, const int (&taps)[8], RunLengths longest) noexcept;

// A run of n samples whose two sweeps both step on a grid (Sweeps::gridOf):
// the k-th phase of a sweep (k from 1) is its start + k * its grid, and the
// lanes past the run repeat the run's last. The delays are each sweep's
// sine (the second's a quarter turn on) times depth, plus its centre.
struct SweptDelays
{
    double startA, gridA, startB, gridB;
    int n;
    float depth, centreA, centreB;
    float nearest, farthestA, farthestB; // the delays' range
};

// The AVX2 runs' sweep delays once more with AVX-512's eight doubles to a
// register (PlateReverbSweepsAvx512.cpp): count (a multiple of four) delays
// of each sweep, with room for a whole last group of eight. Returns whether
// every one lies in the range.
bool sweptDelaysWithAvx512 (const SweptDelays& s, int count, float* delaysA, float* delaysB) noexcept;

inline namespace TYVESSA_LANES_ISA
{
using lanes::F4;
using lanes::M4;
using lanes::U4;

// One line's storage and write position over a run. The lines only ever
// hold their position inside them.
struct LineView
{
    float* data;
    int size;
    int position;

    explicit LineView (PlateReverb::Line& line) noexcept
        : data (line.data.data()), size (line.size()), position (line.position)
    {
        if (position < 0 || position >= size)
            position = 0;
    }

    int wrapped (int index) const noexcept { return index >= size ? index - size : (index < 0 ? index + size : index); }

    // count samples (at most the line's length) from index start on: in
    // place where they do not come round the end, else gathered in spare.
    const float* stretch (int start, int count, float* spare) const noexcept
    {
        if (start + count <= size)
            return data + start;
        const int first = size - start;
        std::copy (data + start, data + size, spare);
        std::copy (data, data + (count - first), spare + first);
        return spare;
    }

    // What a run's steps find at the write position before they write.
    const float* oldest (int count, float* spare) const noexcept { return stretch (position, count, spare); }

    // What a tap offset back reads after each step's write.
    const float* tap (int offset, int count, float* spare) const noexcept
    {
        return stretch (wrapped (position + 1 - offset), count, spare);
    }

    // Where a run's n new samples go: straight into the line where they
    // fill whole groups of four before its end, else into the run's array
    // for take() to copy in.
    float* destination (int n, float* array) const noexcept
    {
        return n % 4 == 0 && position + n <= size ? data + position : array;
    }

    void take (const float* written, int n) noexcept
    {
        if (written == data + position)
            position = wrapped (position + n);
        else
            write (written, n);
    }

    void write (const float* values, int n) noexcept
    {
        const int first = std::min (n, size - position);
        std::copy (values, values + first, data + position);
        std::copy (values + first, values + n, data);
        position = wrapped (position + n);
    }
};

// The run's arrays, every one long enough for its last group of four: the
// lanes past the run compute harmless values that nothing keeps.
struct RunArrays
{
    static constexpr int length = longestRun;
    float delaysA[length], delaysB[length], readsA[length], readsB[length];
    float inL[length], inR[length], stateL[length], stateR[length];
    float writtenL1[length], writtenL2[length], writtenR1[length], writtenR2[length];
    float feedA[length], feedB[length], wA[length], wB[length], kA[length], kB[length];
    float outL[length], outR[length];
    float spares[16][length];
    double phasesA[length], phasesB[length];
};

// The two sweeps' phases over a run, stepped as process() steps them.
struct Sweeps
{
    double phaseA, phaseB;
    const double stepA, stepB;

    // n steps of a phase p by step, where they all land inside p's binade
    // [top / 2, top) (top at most 1, so none wraps): there every sum rounds
    // to the binade's grid and p lies on it, so each step adds the same q,
    // the step rounded to the grid (provided that is no tie), and the k-th
    // phase is exactly p + k * q (a point of the grid below top, which a
    // double holds). offset is added to each phase as stored, in whole
    // groups of four (out holds them). Returns the last phase in p; false,
    // having changed nothing, elsewhere.
    static bool inOneBinade (double& p, double step, int n, double offset, double* out) noexcept
    {
        double q;
        if (! gridOf (p, step, n, q))
            return false;
        static constexpr double firstSteps[4] = { 1.0, 2.0, 3.0, 4.0 };
        const lanes::D4 start = lanes::splatD (p), grid = lanes::splatD (q), shift = lanes::splatD (offset);
        lanes::D4 steps = lanes::loadD (firstSteps);
        for (int k = 0; k < n; k += 4, steps = steps + lanes::splatD (4.0))
            lanes::storeD ((start + steps * grid) + shift, out + k);
        p += (double) n * q;
        return true;
    }

    // Whether n steps of p by step all land inside p's binade (see
    // inOneBinade), and the grid's step q there.
    static bool gridOf (double p, double step, int n, double& q) noexcept
    {
        if (! (p >= 2.0 * step && p < 1.0 && step > 0.0))
            return false;
        uint64_t bits;
        std::memcpy (&bits, &p, sizeof bits);
        const uint64_t exponent = bits & 0x7ff0000000000000ull;
        const uint64_t topBits = exponent + (1ull << 52), halfSpacingBits = exponent - (53ull << 52);
        double top, halfSpacing;
        std::memcpy (&top, &topBits, sizeof top);
        std::memcpy (&halfSpacing, &halfSpacingBits, sizeof halfSpacing);
        q = (p + step) - p; // exact: the sum is at most twice p
        return ! (std::abs (step - q) == halfSpacing || ! (p + (double) n * q < top));
    }

    // The phases of a run of n samples, count (a multiple of four) of them:
    // the lanes from the run's end on repeat its last, and the second
    // sweep's are a quarter turn on, for its cosine. The phases step in
    // locals, in a loop of their own: they are running sums.
    void over (int n, int count, double* a, double* b) noexcept
    {
        double pa = phaseA, pb = phaseB;
        double lastA = pa, lastB = pb;
        if (inOneBinade (lastA, stepA, n, 0.0, a) && inOneBinade (lastB, stepB, n, 0.25, b))
        {
            pa = lastA;
            pb = lastB;
        }
        else
            for (int k = 0; k < n; ++k)
            {
                pa += stepA;
                if (pa >= 1.0)
                    pa -= 1.0;
                pb += stepB;
                if (pb >= 1.0)
                    pb -= 1.0;
                a[k] = pa;
                b[k] = pb + 0.25;
            }
        for (int k = n; k < count; ++k)
        {
            a[k] = pa;
            b[k] = pb + 0.25;
        }
        phaseA = pa;
        phaseB = pb;
    }
};

// fastmath::sinTwoPi's series below its highest term (1/19! down to 1/3!,
// signs alternating), which every width of the sweeps' sines steps through.
inline constexpr double sineTerms[] = { 8.2206352466243295e-18,  -2.8114572543455206e-15, 7.6471637318198164e-13,
                                        -1.6059043836821613e-10, 2.5052108385441720e-08,  -2.7557319223985893e-06,
                                        1.9841269841269841e-04,  -8.3333333333333333e-03, 1.6666666666666666e-01 };

#if defined(TYVESSA_LANES_AVX2)
// fastmath::sinTwoPi of four phases in one register, operation for
// operation, as float.
inline __m128 sinesWideOf (__m256d phase) noexcept;
inline __m128 sinesWide (const double* phases) noexcept
{
    return sinesWideOf (_mm256_loadu_pd (phases));
}

// The same for four phases in a register.
inline __m128 sinesWideOf (__m256d phase) noexcept
{
    const __m256d shift = _mm256_set1_pd (6755399441055744.0), sign = _mm256_set1_pd (-0.0);
    const __m256d t = _mm256_sub_pd (phase, _mm256_sub_pd (_mm256_add_pd (phase, shift), shift));
    const __m256d negative = _mm256_and_pd (_mm256_cmp_pd (t, _mm256_setzero_pd(), _CMP_LT_OQ), sign);
    const __m256d a = _mm256_xor_pd (t, negative);
    const __m256d u = _mm256_min_pd (a, _mm256_sub_pd (_mm256_set1_pd (0.5), a));
    const __m256d x = _mm256_mul_pd (_mm256_set1_pd (6.283185307179586), u);
    const __m256d x2 = _mm256_mul_pd (x, x);
    __m256d p = _mm256_set1_pd (-1.9572941063391263e-20);
    for (double term : sineTerms)
        p = _mm256_add_pd (_mm256_mul_pd (p, x2), _mm256_set1_pd (term));
    const __m256d s = _mm256_sub_pd (x, _mm256_mul_pd (_mm256_mul_pd (x, x2), p));
    return _mm256_cvtpd_ps (_mm256_xor_pd (s, negative));
}

// The delays of SweptDelays over count lanes (a multiple of four), as the
// stored phases, their sines and the delays' pass give them, with the
// phases made and used in registers. Returns whether every delay lies in
// the range.
inline bool sweptDelays (const SweptDelays& s, int count, float* delaysA, float* delaysB) noexcept
{
    const __m256d startA = _mm256_set1_pd (s.startA), gridA = _mm256_set1_pd (s.gridA);
    const __m256d startB = _mm256_set1_pd (s.startB), gridB = _mm256_set1_pd (s.gridB);
    const __m256d quarter = _mm256_set1_pd (0.25), last = _mm256_set1_pd ((double) s.n), four = _mm256_set1_pd (4.0);
    const __m128 depth = _mm_set1_ps (s.depth), centreA = _mm_set1_ps (s.centreA), centreB = _mm_set1_ps (s.centreB);
    const __m128 nearest = _mm_set1_ps (s.nearest), farthestA = _mm_set1_ps (s.farthestA);
    const __m128 farthestB = _mm_set1_ps (s.farthestB);
    __m128 clear = _mm_castsi128_ps (_mm_set1_epi32 (-1));
    __m256d steps = _mm256_setr_pd (1.0, 2.0, 3.0, 4.0);
    for (int k = 0; k < count; k += 4, steps = _mm256_add_pd (steps, four))
    {
        // The first sweep's stored phases added 0, which changes no
        // positive phase.
        const __m256d m = _mm256_min_pd (steps, last);
        const __m256d a = _mm256_add_pd (startA, _mm256_mul_pd (m, gridA));
        const __m256d b = _mm256_add_pd (_mm256_add_pd (startB, _mm256_mul_pd (m, gridB)), quarter);
        const __m128 dA = _mm_add_ps (_mm_mul_ps (sinesWideOf (a), depth), centreA);
        const __m128 dB = _mm_add_ps (_mm_mul_ps (sinesWideOf (b), depth), centreB);
        clear = _mm_and_ps (clear, _mm_and_ps (_mm_and_ps (_mm_cmpge_ps (dA, nearest), _mm_cmple_ps (dA, farthestA)),
                                               _mm_and_ps (_mm_cmpge_ps (dB, nearest), _mm_cmple_ps (dB, farthestB))));
        _mm_storeu_ps (delaysA + k, dA);
        _mm_storeu_ps (delaysB + k, dB);
    }
    return _mm_movemask_ps (clear) == 15;
}

// The sines of count phases (a multiple of four) of both sweeps, as float:
// side by side, so that the two long chains of operations overlap.
inline void sinesAt (const double* phasesA, const double* phasesB, int count, float* outA, float* outB) noexcept
{
    for (int k = 0; k < count; k += 4)
    {
        const __m128 a = sinesWide (phasesA + k), b = sinesWide (phasesB + k);
        _mm_storeu_ps (outA + k, a);
        _mm_storeu_ps (outB + k, b);
    }
}
#elif TYVESSA_FLOAT_LANES_SSE2
// fastmath::sinTwoPi of two phases, operation for operation: the signs and
// the fold go by masks rather than by the lanes' general select.
inline __m128d sinTwoPiPair (__m128d phase) noexcept
{
    const __m128d shift = _mm_set1_pd (6755399441055744.0), sign = _mm_set1_pd (-0.0);
    const __m128d t = _mm_sub_pd (phase, _mm_sub_pd (_mm_add_pd (phase, shift), shift));
    const __m128d negative = _mm_and_pd (_mm_cmplt_pd (t, _mm_setzero_pd()), sign);
    const __m128d a = _mm_xor_pd (t, negative);
    const __m128d u = _mm_min_pd (a, _mm_sub_pd (_mm_set1_pd (0.5), a)); // a where a < 0.5 - a
    const __m128d x = _mm_mul_pd (_mm_set1_pd (6.283185307179586), u);
    const __m128d x2 = _mm_mul_pd (x, x);
    __m128d p = _mm_set1_pd (-1.9572941063391263e-20);
    for (double term : sineTerms)
        p = _mm_add_pd (_mm_mul_pd (p, x2), _mm_set1_pd (term));
    const __m128d s = _mm_sub_pd (x, _mm_mul_pd (_mm_mul_pd (x, x2), p));
    return _mm_xor_pd (s, negative);
}

// The sines of count phases (a multiple of four), as float.
inline void sinesAt (const double* phases, int count, float* out) noexcept
{
    for (int k = 0; k < count; k += 4)
    {
        const __m128 lo = _mm_cvtpd_ps (sinTwoPiPair (_mm_loadu_pd (phases + k)));
        const __m128 hi = _mm_cvtpd_ps (sinTwoPiPair (_mm_loadu_pd (phases + k + 2)));
        _mm_storeu_ps (out + k, _mm_movelh_ps (lo, hi));
    }
}
#else
inline void sinesAt (const double* phases, int count, float* out) noexcept
{
    for (int k = 0; k < count; k += 4)
        lanes::store (lanes::toFloat (lanes::sinTwoPi (lanes::loadD (phases + k))), out + k);
}
#endif

#if ! defined(TYVESSA_LANES_AVX2)
inline void sinesAt (const double* phasesA, const double* phasesB, int count, float* outA, float* outB) noexcept
{
    sinesAt (phasesA, count, outA);
    sinesAt (phasesB, count, outB);
}
#endif

#if TYVESSA_FLOAT_LANES_SSE2
// Positive x as its whole part (truncated) and what is left over.
inline void splitWhole (F4 x, U4& whole, F4& fraction) noexcept
{
    whole.v = _mm_cvttps_epi32 (x.v);
    fraction = x - F4 { _mm_cvtepi32_ps (whole.v) };
}

// Four rows of four as four columns.
inline void transpose (F4& a, F4& b, F4& c, F4& d) noexcept
{
    _MM_TRANSPOSE4_PS (a.v, b.v, c.v, d.v);
}
#else
inline void transpose (F4& a, F4& b, F4& c, F4& d) noexcept
{
    float v[4][4];
    lanes::store (a, v[0]);
    lanes::store (b, v[1]);
    lanes::store (c, v[2]);
    lanes::store (d, v[3]);
    a = lanes::make (v[0][0], v[1][0], v[2][0], v[3][0]);
    b = lanes::make (v[0][1], v[1][1], v[2][1], v[3][1]);
    c = lanes::make (v[0][2], v[1][2], v[2][2], v[3][2]);
    d = lanes::make (v[0][3], v[1][3], v[2][3], v[3][3]);
}

inline void splitWhole (F4 x, U4& whole, F4& fraction) noexcept
{
    float v[4];
    lanes::store (x, v);
    const int32_t w[4] = { (int32_t) v[0], (int32_t) v[1], (int32_t) v[2], (int32_t) v[3] };
    whole = lanes::loadI (w);
    fraction = x - lanes::make ((float) w[0], (float) w[1], (float) w[2], (float) w[3]);
}
#endif

// catmullRom's arithmetic, term for term, a result that is not finite read
// as 0.
template <typename V>
inline V curve (V ym1, V y0, V y1, V y2, V t) noexcept
{
    using L = lanes::Wide<V>;
    const V half = L::splat (0.5f);
    const V c1 = half * (y1 - ym1);
    const V c2 = ym1 - L::splat (2.5f) * y0 + L::splat (2.0f) * y1 - half * y2;
    const V c3 = L::splat (1.5f) * (y0 - y1) + half * (y2 - ym1);
    const V read = ((c3 * t + c2) * t + c1) * t + y0;
    return lanes::select (lanes::isFinite (read), read, L::splat (0.0f));
}

#if defined(TYVESSA_LANES_AVX2)
// transpose() in both halves of the registers at once.
inline void transposeHalves (lanes::F8& a, lanes::F8& b, lanes::F8& c, lanes::F8& d) noexcept
{
    const __m256 ab0 = _mm256_unpacklo_ps (a.v, b.v), ab1 = _mm256_unpackhi_ps (a.v, b.v);
    const __m256 cd0 = _mm256_unpacklo_ps (c.v, d.v), cd1 = _mm256_unpackhi_ps (c.v, d.v);
    a.v = _mm256_shuffle_ps (ab0, cd0, _MM_SHUFFLE (1, 0, 1, 0));
    b.v = _mm256_shuffle_ps (ab0, cd0, _MM_SHUFFLE (3, 2, 3, 2));
    c.v = _mm256_shuffle_ps (ab1, cd1, _MM_SHUFFLE (1, 0, 1, 0));
    d.v = _mm256_shuffle_ps (ab1, cd1, _MM_SHUFFLE (3, 2, 3, 2));
}

// Eight of modulatedReads' reads at once (from k on), where all their delays
// round up to one whole number and their neighbours lie inside the line, as
// the sweep nearly always leaves them: the same arithmetic, lane for lane.
// Returns false, having written nothing, for the rest.
using lanes::F8;

inline bool eightInARow (const LineView& line, const float* delays, float* out, int k) noexcept
{
    const __m256 x = _mm256_loadu_ps (delays + k);
    const __m256i whole = _mm256_cvttps_epi32 (x);
    const __m256 fraction = _mm256_sub_ps (x, _mm256_cvtepi32_ps (whole));
    const __m256 between = _mm256_cmp_ps (fraction, _mm256_setzero_ps(), _CMP_GT_OQ);
    const __m256i back = _mm256_sub_epi32 (whole, _mm256_castps_si256 (between)); // the delay rounded up
    const int back0 = _mm256_cvtsi256_si32 (back);
    if (_mm256_movemask_epi8 (_mm256_cmpeq_epi32 (back, _mm256_set1_epi32 (back0))) != -1)
        return false;
    int first = line.position + k - back0;
    first += first < 0 ? line.size : (first >= line.size ? -line.size : 0);
    if (first < 1 || first > line.size - 10)
        return false;
    const F8 t { _mm256_and_ps (between, _mm256_sub_ps (_mm256_set1_ps (1.0f), fraction)) };
    const float* d = line.data + first;
    const F8 ym1 { _mm256_loadu_ps (d - 1) }, y0 { _mm256_loadu_ps (d) };
    const F8 y1 { _mm256_loadu_ps (d + 1) }, y2 { _mm256_loadu_ps (d + 2) };
    lanes::Wide<F8>::store (curve (ym1, y0, y1, y2, t), out + k);
    return true;
}
#endif

// The modulated reads of a run (count a multiple of four), where
// catmullRomRead finds them for delays (at least 2) that lie inside the
// line. There the read position, the write index less the delay, is exact
// in double, so its whole part and fraction come as well from the delay's
// own in float. While the delays of a group round up to one whole number
// away from the line's ends, as they nearly always do (the sweep moves far
// slower than a sample a sample), the group's reads sit one sample apart
// and their neighbours come in four loads.
inline void modulatedReads (const LineView& line, const float* delays, float* out, int count) noexcept
{
    static constexpr int32_t stepsI[4] = { 0, 1, 2, 3 };
    const U4 apart = lanes::loadI (stepsI), size = lanes::splatU ((uint32_t) line.size);
    const U4 none = lanes::splatU (0u), one = lanes::splatU (1u);
    const F4 zero = lanes::splat (0.0f), unit = lanes::splat (1.0f);
    const float* d = line.data;
    const int lineSize = line.size, position = line.position;
    const auto four = [&] (int k) noexcept {
        U4 whole;
        F4 fraction;
        splitWhole (lanes::load (delays + k), whole, fraction);
        const M4 between = fraction > zero;
        const F4 t = lanes::select (between, unit - fraction, zero);
        const U4 back = whole + lanes::select (between, one, none); // the delay rounded up

        int32_t backs[4];
        lanes::storeI (back, backs);
        int first = position + k - backs[0];
        first += first < 0 ? lineSize : (first >= lineSize ? -lineSize : 0);
        F4 ym1, y0, y1, y2;
        if (first >= 1 && first <= lineSize - 6 && lanes::all (lanes::equal (back, lanes::splatU ((uint32_t) backs[0]))))
        {
            ym1 = lanes::load (d + first - 1);
            y0 = lanes::load (d + first);
            y1 = lanes::load (d + first + 1);
            y2 = lanes::load (d + first + 2);
        }
        else
        {
            U4 writeIndex = lanes::splatU ((uint32_t) (position + k)) + apart;
            writeIndex = lanes::select (lanes::lessSigned (writeIndex, size), writeIndex, writeIndex - size);
            U4 index = writeIndex - back;
            index = lanes::select (lanes::lessSigned (index, none), index + size, index);
            int32_t i[4];
            lanes::storeI (index, i);
            const auto at = [&line, d] (int j) { return d[line.wrapped (j)]; };
            ym1 = lanes::make (at (i[0] - 1), at (i[1] - 1), at (i[2] - 1), at (i[3] - 1));
            y0 = lanes::make (d[i[0]], d[i[1]], d[i[2]], d[i[3]]);
            y1 = lanes::make (at (i[0] + 1), at (i[1] + 1), at (i[2] + 1), at (i[3] + 1));
            y2 = lanes::make (at (i[0] + 2), at (i[1] + 2), at (i[2] + 2), at (i[3] + 2));
        }
        lanes::store (curve (ym1, y0, y1, y2, t), out + k);
    };
    int k = 0;
#if defined(TYVESSA_LANES_AVX2)
    for (; k + 8 <= count; k += 8)
        if (! eightInARow (line, delays, out, k))
        {
            four (k);
            four (k + 4);
        }
#endif
    for (; k < count; k += 4)
        four (k);
}

// n samples (1 .. longestStagedRuns) stage by stage: the sweep, the
// modulated reads and everything fed forward across the run in lanes, the
// one-pole memories sample by sample. Returns false, having changed nothing,
// where a modulated read lies too near the run's own writes or beyond its
// line: those runs go sample by sample.
inline bool runStaged (PlateReverb& r, RunArrays& x, float* left, float* right, const int (&taps)[8], int n) noexcept
{
    const int count = (n + 3) & ~3;

    LineView l1 (r.inputL1), l2 (r.inputL2), r1 (r.inputR1), r2 (r.inputR2);
    LineView mA (r.modDelayA), apA (r.allpassA), dlA (r.delayA), mB (r.modDelayB), apB (r.allpassB), dlB (r.delayB);

    // The modulated delays: behind every write of the run, and not so far
    // back that a read comes round to them.
    Sweeps sweeps { r.lfoPhaseA, r.lfoPhaseB, 0.72 / r.sampleRate, 0.95 / r.sampleRate };
#if defined(TYVESSA_LANES_AVX2)
    SweptDelays swept { sweeps.phaseA, 0.0, sweeps.phaseB, 0.0, n, r.depth, r.modCentreA, r.modCentreB,
                        (float) (n + 2), (float) (mA.size - 2), (float) (mB.size - 2) };
    if (Sweeps::gridOf (swept.startA, sweeps.stepA, n, swept.gridA) && Sweeps::gridOf (swept.startB, sweeps.stepB, n, swept.gridB))
    {
        // The sweeps stepping on their grids: the phases, their sines and
        // the delays in one pass.
        sweeps.phaseA += (double) n * swept.gridA;
        sweeps.phaseB += (double) n * swept.gridB;
 #if TYVESSA_HAS_AVX512_KERNELS
        const bool clear = lanes::kernelsInUse() == lanes::Kernels::avx512
                               ? sweptDelaysWithAvx512 (swept, count, x.delaysA, x.delaysB)
                               : sweptDelays (swept, count, x.delaysA, x.delaysB);
 #else
        const bool clear = sweptDelays (swept, count, x.delaysA, x.delaysB);
 #endif
        if (! clear)
            return false;
    }
    else
#endif
    {
        const F4 depth = lanes::splat (r.depth), centreA = lanes::splat (r.modCentreA), centreB = lanes::splat (r.modCentreB);
        const F4 nearest = lanes::splat ((float) (n + 2));
        const F4 farthestA = lanes::splat ((float) (mA.size - 2)), farthestB = lanes::splat ((float) (mB.size - 2));
        sweeps.over (n, count, x.phasesA, x.phasesB);
        sinesAt (x.phasesA, x.phasesB, count, x.delaysA, x.delaysB);
        M4 clear = nearest <= nearest;
        for (int k = 0; k < count; k += 4)
        {
            const F4 dA = lanes::load (x.delaysA + k) * depth + centreA;
            const F4 dB = lanes::load (x.delaysB + k) * depth + centreB;
            clear = clear & (dA >= nearest) & (dA <= farthestA) & (dB >= nearest) & (dB <= farthestB);
            lanes::store (dA, x.delaysA + k);
            lanes::store (dB, x.delaysB + k);
        }
        if (! lanes::all (clear))
            return false;
    }
    modulatedReads (mA, x.delaysA, x.readsA, count);
    modulatedReads (mB, x.delaysB, x.readsB, count);

    // The samples in and out, the run's last group filled out where it is
    // short of four.
    const float* inL = left;
    const float* inR = right;
    float* outL = left;
    float* outR = right;
    if (count != n)
    {
        std::copy (left, left + n, x.inL);
        std::copy (right, right + n, x.inR);
        std::fill (x.inL + n, x.inL + count, 0.0f);
        std::fill (x.inR + n, x.inR + count, 0.0f);
        inL = x.inL;
        inR = x.inR;
        outL = x.outL;
        outR = x.outR;
    }

    // A non-finite input sample is kept out of the tank: eight at a time,
    // then the last four.
    const auto keepFinite = [&] (int k, auto zero) {
        using L = lanes::Wide<decltype (zero)>;
        const auto l = L::load (inL + k), rr = L::load (inR + k);
        L::store (lanes::select (lanes::isFinite (l), l, zero), x.stateL + k);
        L::store (lanes::select (lanes::isFinite (rr), rr, zero), x.stateR + k);
    };
    int finiteFrom = 0;
    for (; finiteFrom + 8 <= count; finiteFrom += 8)
        keepFinite (finiteFrom, lanes::Wide<lanes::F8>::splat (0.0f));
    if (finiteFrom < count)
        keepFinite (finiteFrom, lanes::splat (0.0f));

    // What the run reads of the lines, all of it written before the run.
    const float* oldestL1 = l1.oldest (count, x.spares[0]);
    const float* oldestL2 = l2.oldest (count, x.spares[1]);
    const float* oldestR1 = r1.oldest (count, x.spares[2]);
    const float* oldestR2 = r2.oldest (count, x.spares[3]);
    const float* t = dlB.stretch (dlB.wrapped (dlB.position + 1), count, x.spares[4]); // each half's oldest but one
    const float* o = dlA.stretch (dlA.wrapped (dlA.position + 1), count, x.spares[5]);
    const float* oldestA = apA.oldest (count, x.spares[6]);
    const float* oldestB = apB.oldest (count, x.spares[7]);
    const LineView* tapLines[8] = { &mA, &apA, &dlA, &mB, &mB, &apB, &dlB, &mA };
    const float* tapped[8];
    for (int i = 0; i < 8; ++i)
        tapped[i] = tapLines[i]->tap (taps[i], count, x.spares[8 + i]);

    // Where the run's new samples go. Each group reads what it overwrites
    // first, and no read of a later group lands on an earlier group's writes.
    float* const writtenL1 = l1.destination (n, x.writtenL1);
    float* const writtenL2 = l2.destination (n, x.writtenL2);
    float* const writtenR1 = r1.destination (n, x.writtenR1);
    float* const writtenR2 = r2.destination (n, x.writtenR2);
    float* const feedsA = mA.destination (n, x.feedA);
    float* const feedsB = mB.destination (n, x.feedB);
    float* const allpassA = apA.destination (n, x.wA);
    float* const allpassB = apB.destination (n, x.wB);
    float* const delayA = dlA.destination (n, x.kA);
    float* const delayB = dlB.destination (n, x.kB);

    float smoothedMix = r.smoothedMix;
    F4 memories = lanes::make (r.inputStateL, r.inputStateR, r.dampStateA, r.dampStateB);
    const F4 memoryCoeffs = lanes::make (r.bandwidthCoeff, r.bandwidthCoeff, r.damping, r.damping);
    const auto fourSteps = [] (float& state, const float* in, float coeff) {
        const float s0 = state += (in[0] - state) * coeff;
        const float s1 = state += (in[1] - state) * coeff;
        const float s2 = state += (in[2] - state) * coeff;
        const float s3 = state += (in[3] - state) * coeff;
        return lanes::make (s0, s1, s2, s3);
    };
    // The run's last group, short of four: its lanes past the run stay 0.
    const auto someSteps = [] (float& state, const float* in, float coeff, int steps) {
        float s[4] = {};
        for (int j = 0; j < steps; ++j)
            s[j] = state += (in[j] - state) * coeff;
        return lanes::load (s);
    };
    const float mixTarget[4] = { r.mix, r.mix, r.mix, r.mix };
    // A mix that has come to rest (its step no longer moves it) stays there.
    const auto bits = [] (float v) {
        uint32_t b;
        std::memcpy (&b, &v, sizeof b);
        return b;
    };
    const bool mixAtRest = bits (smoothedMix + (r.mix - smoothedMix) * r.mixSmoothCoeff) == bits (smoothedMix);
    const float mixCoeff = r.mixSmoothCoeff, bandwidth = r.bandwidthCoeff, damping = r.damping;
    const float crossGain = 0.70710677f * r.size, sizeGain = r.size;
    int emptied = n;
    float mixWhereEmptied = 0.0f;

    // Everything a group's memories feed, its width of samples from k on, in
    // lanes; false where a sample of it overflowed the tank (emptied then
    // says which, and the group's output up to it is written).
    const auto feedForward = [&] (int k, auto mixes, auto stateL, auto stateR, auto dampA,
                                  auto dampB) __attribute__ ((always_inline)) {
        using V = decltype (mixes);
        using L = lanes::Wide<V>;
        // The input diffusers.
        const auto diffuse = [k] (const float* oldest, float* written, V v, V gain) {
            const V d = L::load (oldest + k);
            const V w = v - gain * d;
            L::store (w, written + k);
            return gain * w + d;
        };
        const V g1 = L::splat (0.75f), g2 = L::splat (0.625f);
        const V a = diffuse (oldestL2, writtenL2, diffuse (oldestL1, writtenL1, stateL, g1), g2);
        const V b = diffuse (oldestR2, writtenR2, diffuse (oldestR1, writtenR1, stateR, g1), g2);

        // The tank: the cross-feed, then the damped reads through the allpasses.
        const V cross = L::splat (crossGain), size = L::splat (sizeGain), g = L::splat (0.7f);
        const V tk = L::load (t + k), ok = L::load (o + k);
        const V feedA = cross * (tk - ok) + a;
        const V feedB = cross * (ok + tk) + b;
        const V dA = L::load (oldestA + k), dB = L::load (oldestB + k);
        const V wA = dA * g + dampA * size;
        const V kA = dA - g * wA;
        const V wB = dB * g + dampB * size;
        const V kB = dB - g * wB;
        L::store (feedA, feedsA + k);
        L::store (feedB, feedsB + k);
        L::store (wA, allpassA + k);
        L::store (kA, delayA + k);
        L::store (wB, allpassB + k);
        L::store (kB, delayB + k);
        // The output taps read what the lines held before the run.
        const auto at = [k, &tapped] (int i) { return L::load (tapped[i] + k); };
        const V level = L::splat (0.4f), wet = L::splat (1.25f), dry = L::splat (0.35f), one = L::splat (1.0f);
        const V wetL = (at (1) + at (0) - at (2) + at (3)) * level;
        const V wetR = (at (5) + at (4) - at (6) + at (7)) * level;
        const V mixedL = wetL * wet * mixes + (one - dry * mixes) * L::load (inL + k);
        const V mixedR = wetR * wet * mixes + (one - dry * mixes) * L::load (inR + k);

        // Whatever goes into the tank circulates for ever: a sample that is
        // not finite empties the reverb, and the run ends before it (the
        // lanes past the run do not count).
        const V guard = feedA + feedB + wA + wB + kA + kB + stateL + stateR;
        if (! lanes::all (lanes::isFinite (guard)))
        {
            constexpr int width = L::width;
            float guards[8], samplesL[8], samplesR[8], mixLanes[8]; // width at most 8
            L::store (guard, guards);
            int j = 0;
            while (j < width && k + j < n && std::isfinite (guards[j]))
                ++j;
            if (j < width && k + j < n)
            {
                L::store (mixedL, samplesL);
                L::store (mixedR, samplesR);
                L::store (mixes, mixLanes);
                std::copy (samplesL, samplesL + j, outL + k);
                std::copy (samplesR, samplesR + j, outR + k);
                emptied = k + j;
                mixWhereEmptied = mixLanes[j];
                return false;
            }
        }
        L::store (mixedL, outL + k);
        L::store (mixedR, outR + k);
        return true;
    };

    // The memories step through the samples one by one, and everything they
    // feed goes in lanes while the next group steps. The four memories fed
    // from the run's arrays step side by side, one to a lane: the input's
    // two, then the tank's two.
    const auto step = [&memories, memoryCoeffs] (F4 in) { return memories = memories + (in - memories) * memoryCoeffs; };
    int k = 0;
#if defined(TYVESSA_LANES_AVX2)
    // Eight samples at a time: the rows of four are transposed in both
    // halves of a register at once, samples k .. k + 3 in the low halves.
    for (; k + 8 <= n; k += 8)
    {
        using lanes::F8;
        const auto joined = [] (F4 low, F4 high) { return F8 { _mm256_set_m128 (high.v, low.v) }; };
        F8 mixes { _mm256_set1_ps (smoothedMix) };
        if (! mixAtRest)
        {
            const F4 first = fourSteps (smoothedMix, mixTarget, mixCoeff);
            mixes = joined (first, fourSteps (smoothedMix, mixTarget, mixCoeff));
        }
        F8 in0 { _mm256_loadu_ps (x.stateL + k) }, in1 { _mm256_loadu_ps (x.stateR + k) };
        F8 in2 { _mm256_loadu_ps (x.readsA + k) }, in3 { _mm256_loadu_ps (x.readsB + k) };
        transposeHalves (in0, in1, in2, in3);
        const auto low = [] (F8 v) { return F4 { _mm256_castps256_ps128 (v.v) }; };
        const auto high = [] (F8 v) { return F4 { _mm256_extractf128_ps (v.v, 1) }; };
        const F4 s0 = step (low (in0)), s1 = step (low (in1)), s2 = step (low (in2)), s3 = step (low (in3));
        const F4 s4 = step (high (in0)), s5 = step (high (in1)), s6 = step (high (in2)), s7 = step (high (in3));
        F8 stateL = joined (s0, s4), stateR = joined (s1, s5), dampA = joined (s2, s6), dampB = joined (s3, s7);
        transposeHalves (stateL, stateR, dampA, dampB);
        if (! feedForward (k, mixes, stateL, stateR, dampA, dampB))
            break;
        // Short of registers in this loop, GCC would park the memories on
        // the stack from one group to the next, and their store and reload
        // would lengthen the chain of steps that sets the loop's pace. An
        // empty statement that needs them in a register here keeps them in
        // one; it emits nothing and leaves every bit as it is.
        __asm__ ("" : "+x" (memories.v));
    }
#endif
    for (; k < count && emptied == n; k += 4)
    {
        F4 mixes, stateL, stateR, dampA, dampB;
        if (k + 4 <= n)
        {
            mixes = mixAtRest ? lanes::splat (smoothedMix) : fourSteps (smoothedMix, mixTarget, mixCoeff);
            F4 in0 = lanes::load (x.stateL + k), in1 = lanes::load (x.stateR + k);
            F4 in2 = lanes::load (x.readsA + k), in3 = lanes::load (x.readsB + k);
            transpose (in0, in1, in2, in3);
            stateL = step (in0);
            stateR = step (in1);
            dampA = step (in2);
            dampB = step (in3);
            transpose (stateL, stateR, dampA, dampB);
        }
        else
        {
            mixes = someSteps (smoothedMix, mixTarget, mixCoeff, n - k);
            float m[4];
            lanes::store (memories, m);
            stateL = someSteps (m[0], x.stateL + k, bandwidth, n - k);
            stateR = someSteps (m[1], x.stateR + k, bandwidth, n - k);
            dampA = someSteps (m[2], x.readsA + k, damping, n - k);
            dampB = someSteps (m[3], x.readsB + k, damping, n - k);
            memories = lanes::load (m);
        }
        if (! feedForward (k, mixes, stateL, stateR, dampA, dampB))
            break;
    }
    if (outL != left)
    {
        std::copy (outL, outL + emptied, left);
        std::copy (outR, outR + emptied, right);
    }

    if (emptied < n)
    {
        // As process() does it: the sample that overflowed leaves the tank
        // empty and the sweep at rest, and the rest of the run follows from
        // there one by one.
        r.reset();
        r.smoothedMix = mixWhereEmptied;
        left[emptied] *= 1.0f - 0.35f * r.smoothedMix;
        right[emptied] *= 1.0f - 0.35f * r.smoothedMix;
        for (int i = emptied + 1; i < n; ++i)
            r.process (left[i], right[i]);
        return true;
    }

    l1.take (writtenL1, n);
    l2.take (writtenL2, n);
    r1.take (writtenR1, n);
    r2.take (writtenR2, n);
    mA.take (feedsA, n);
    apA.take (allpassA, n);
    dlA.take (delayA, n);
    mB.take (feedsB, n);
    apB.take (allpassB, n);
    dlB.take (delayB, n);
    r.inputL1.position = l1.position;
    r.inputL2.position = l2.position;
    r.inputR1.position = r1.position;
    r.inputR2.position = r2.position;
    r.modDelayA.position = mA.position;
    r.allpassA.position = apA.position;
    r.delayA.position = dlA.position;
    r.modDelayB.position = mB.position;
    r.allpassB.position = apB.position;
    r.delayB.position = dlB.position;
    r.smoothedMix = smoothedMix;
    float m[4];
    lanes::store (memories, m);
    r.inputStateL = m[0];
    r.inputStateR = m[1];
    r.dampStateA = m[2];
    r.dampStateB = m[3];
    r.lfoPhaseA = sweeps.phaseA;
    r.lfoPhaseB = sweeps.phaseB;
    return true;
}

// Whether a run of n samples finds the taps shorter than it, and their lines'
// writes, in one piece in the lines, so that those taps read the run's own
// writes as its groups make them.
inline bool tapsInPlace (const PlateReverb& r, const int (&taps)[8], int n) noexcept
{
    const PlateReverb::Line* lines[8] = { &r.modDelayA, &r.allpassA, &r.delayA, &r.modDelayB,
                                          &r.modDelayB, &r.allpassB, &r.delayB, &r.modDelayA };
    if (n % 4 != 0)
        return false;
    for (int i = 0; i < 8; ++i)
    {
        const int position = lines[i]->position, size = lines[i]->size();
        if (taps[i] <= n && (position < 0 || position + n > size || position + 1 < taps[i]))
            return false;
    }
    return true;
}

// A block in runs (4 .. longestRun samples, from longestStagedRuns with its
// taps); a run that cannot go stage by stage goes sample by sample.
inline void run (PlateReverb& r, float* left, float* right, int numSamples, const int (&taps)[8], RunLengths longest) noexcept
{
    RunArrays arrays;
    for (int i = 0; i < numSamples;)
    {
        int n = std::min (longest.inPlace, numSamples - i);
        if (n > longest.anywhere && ! tapsInPlace (r, taps, n))
            n = std::min (longest.anywhere, numSamples - i);
        if (! runStaged (r, arrays, left + i, right + i, taps, n))
            for (int k = i; k < i + n; ++k)
                r.process (left[k], right[k]);
        i += n;
    }
}
} // namespace TYVESSA_LANES_ISA
} // namespace platereverbruns
