/*
 * Turns a live input into overlapping grains read back from a ring buffer of recent sound, and
 * mixes them with the dry signal at equal power. Each call records its input in the ring, even
 * while idle, so a grain can reach back into sound that came before it started. renderLane walks a
 * block, cuts it where the lane's amount changes and hands the pieces by way of processLaneChunk
 * to processChunk, which smooths levels, spawns voices and sums them through renderGrains. Ring
 * positions derive from writeCount, so input has to be recorded, and owed samples settled, before
 * a grain is spawned or read. prepare must run first, since it allocates the ring and derives the
 * length limits.
 */
#include "Engine/GrainEngine.h"

#include "Engine/SincInterpolator.h"
#include "Engine/StepSequencer.h"
#include "Engine/ZeroPageBuffer.h"
#include "Patterns/PatternLanes.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define TRELLUM_GRAIN_SSE 1
#endif

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr double fixedOne = 4294967296.0; // 2^32, one sample in 32.32 fixed point

// Rates beyond this are far more than any host uses; the cap keeps the ring's
// allocation bounded for nonsense input.
constexpr double maxSampleRate = 1536000.0;

// Hann, triangle and flat grain windows over 1025 points, shared by all engines.
struct WindowTable
{
    // The table has one point more than its size, so a phase of exactly 1 still has an entry,
    // index 1024.
    static constexpr int size = 1024;
    float rows[3][size + 1];

    WindowTable() noexcept
    {
        for (int i = 0; i <= size; ++i)
        {
            const double x = (double) i / (double) size;
            // The first two rows start and end at 0 and peak at index 512. At index 128, x is
            // 0.125: the Hann row holds about 0.146 and the triangle 0.25.
            rows[0][i] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * x));
            rows[1][i] = (float) (1.0 - std::abs (2.0 * x - 1.0));
            rows[2][i] = 1.0f;
        }
    }
};

const WindowTable& windowTable() noexcept
{
    // A function-local static is filled on the first call, and the language makes that
    // initialisation thread-safe. The constructor and prepare both call this, so the cosines are
    // not left for the first render.
    static const WindowTable table;
    return table;
}

float finiteOr (float value, float fallback) noexcept
{
    return std::isfinite (value) ? value : fallback;
}

// Non-finite settings fall back to the lane defaults so that one bad value can
// neither poison the smoothed levels nor stall the spawn loop.
// Every cell the lane reads (laneValueAt) gives an amount of 0.
bool laneSilent (const PlayerState& player) noexcept
{
    const int cells = std::clamp ((int) player.snapshot->stepCount, 1, LaneSnapshot::maxSteps);
    // The summary counts only if it covers the same number of cells; otherwise the grain cells
    // themselves are scanned. The snapshot must not be null here, which renderLane checks first.
    if (player.summary != nullptr && player.summary->cells == cells)
        return ! player.summary->grainSounds;
    return ! LaneBlock::anyAboveZero (player.snapshot->grain, cells);
}

// A non-finite amount becomes 0 rather than a default, so it silences the grains. Times and
// density are only made finite here: spawnGrain limits lengths and delays, and processChunk spawns
// nothing unless density times amount is above 0.
GrainParams sanitise (const GrainParams& p) noexcept
{
    const GrainParams d;
    GrainParams s;
    s.amount = std::clamp (finiteOr (p.amount, 0.0f), 0.0f, 1.0f);
    s.mix = std::clamp (finiteOr (p.mix, d.mix), 0.0f, 1.0f);
    s.grainMs = finiteOr (p.grainMs, d.grainMs);
    s.density = finiteOr (p.density, d.density);
    s.delayMs = finiteOr (p.delayMs, d.delayMs);
    s.delayJitterMs = finiteOr (p.delayJitterMs, d.delayJitterMs);
    s.densityJitter = std::clamp (finiteOr (p.densityJitter, d.densityJitter), 0.0f, 1.0f);
    s.pitch = std::clamp (finiteOr (p.pitch, d.pitch), -24.0f, 24.0f);
    s.spread = std::clamp (finiteOr (p.spread, d.spread), 0.0f, 1.0f);
    s.window = std::clamp (p.window, 0, 2);
    return s;
}
} // namespace

GrainEngine::GrainEngine()
{
    windowTable();
}

// Allocates, so it does not belong on the audio thread. A rate that is not finite becomes 1, and
// one out of range is clamped.
void GrainEngine::prepare (double newSampleRate, int numChannels)
{
    windowTable();

    channels = numChannels < 2 ? 1 : 2;
    sampleRate = std::isfinite (newSampleRate) ? std::clamp (newSampleRate, 1.0, maxSampleRate) : 1.0;

    // The ring holds at least eight seconds, rounded up to a power of two so that a bit mask can
    // wrap positions. At 48000 Hz, 384048 samples are needed and the size becomes 524288.
    const auto needed = (int64_t) std::ceil (sampleRate * 8.0) + 48;
    int64_t size = 1;
    while (size < needed)
        size <<= 1;

    ringSize = (int32_t) size;
    ringMask = ringSize - 1;
    // Delays stay within half the ring and a grain's source span within half the longest delay. At
    // 48000 Hz that gives a maxDelay of 72000 samples and a maxGrainLength of 36000.
    maxDelay = std::min ((int32_t) (sampleRate * 1.5), ringSize / 2);
    maxGrainLength = std::min ((int32_t) (sampleRate * 4.0), maxDelay / 2);
    margin = 40;
    // One-pole coefficients for time constants of 20 ms and 10 ms, worked out for a step of 32
    // samples. They are applied once per processChunk call whatever its length, so shorter chunks
    // make the levels settle in fewer samples.
    wetCoeff = (float) (1.0 - std::exp (-32.0 / (sampleRate * 0.02)));
    normCoeff = (float) (1.0 - std::exp (-32.0 / (sampleRate * 0.01)));

    // How far behind the write position a grain with the default delay and jitter can read, plus
    // the margin and the sinc reader's length. takeOwedSamples fetches no more than this, and
    // recordWhileIdle requires the upstream ring to hold it.
    const GrainParams lane;
    laneReach = (int32_t) std::ceil ((double) (lane.delayMs + lane.delayJitterMs) * 0.001 * sampleRate)
                + margin + SincKernels::longTaps;

    // One block holds both sides, hence twice the size. If the allocation fails, a ringSize of 0
    // marks the engine as without a ring, and processChunk then passes the dry signal through.
    if (ZeroPageBuffer::allocate (ringPages, 2 * ringSize) == nullptr)
        ringSize = ringMask = 0;
    reset();
}

void GrainEngine::reset() noexcept
{
    writeCount = 0;
    // The ring's samples are not cleared. With filled at 0, no grain starts until minFill new
    // samples have been recorded.
    filled = 0;
    activeCount = 0;

    for (auto& g : grains)
        g = GrainVoice {};

    spawnCountdown = 0.0;
    wet = 0.0f;
    normGain = 1.0f;
    // The seed must not be zero, because nextRandom would then return zero for ever. A fixed seed
    // makes the random sequence repeat after each reset.
    rng = 0x9e3779b9u;
    nextSerial = 1;
    fadeOutRequested = false;
    fadeGain = 1.0f;
    owed = 0;
}

// Fetches the samples that recordWhileIdle counted but did not write. They end at the current
// writeCount, so this must run before the next writeInput moves it. The debt is cleared whether or
// not upstream has a ring to copy from.
void GrainEngine::takeOwedSamples (const UpstreamRecording* upstream, int numSamples) noexcept
{
    if (owed == 0)
        return;

    const int count = std::min (owed, laneReach);
    owed = 0;

    if (upstream == nullptr || upstream->recording.ring == nullptr)
        return;

    const auto end = (int) (writeCount & (uint64_t) ringMask);
    LaneBlock::copyRecorded (upstream->recording, 0, numSamples, ringLeft(), ringSize, end, count);
    LaneBlock::copyRecorded (upstream->recording, 1, numSamples, ringRight(), ringSize, end, count);
}

void GrainEngine::requestFadeOut() noexcept
{
    // With no active grain there is nothing to fade, and a pending request would keep isIdle from
    // returning true.
    if (activeCount > 0)
        fadeOutRequested = true;
}

bool GrainEngine::isIdle() const noexcept
{
    // All of this must hold before a caller may skip rendering. The ring test sends an engine
    // without a ring through processChunk and its dry path instead.
    return activeCount == 0 && ! fadeOutRequested && wet <= idleLevel && ringSize > 0;
}

float GrainEngine::nextRandom() noexcept
{
    // A xorshift generator: three shifts and xors, with no lock or table.
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    // The largest states round up to 2^32 when converted to float, so the result can be exactly 1.
    return (float) rng * 2.3283064365386963e-10f; // 2^-32
}

void GrainEngine::writeInput (const float* left, const float* right, int numSamples) noexcept
{
    if (left == nullptr || ringSize <= 0 || numSamples <= 0)
        return;

    if (channels < 2 || right == nullptr)
        right = left;

    // Of a block longer than the ring only the last ringSize samples would survive, so the earlier
    // ones are skipped. writeCount still moves past them, which keeps each sample at the position
    // its count implies.
    int skip = 0;
    if (numSamples > ringSize)
    {
        skip = numSamples - ringSize;
        writeCount += (uint64_t) skip;
    }

    const int count = numSamples - skip;
    int pos = (int) (writeCount & (uint64_t) ringMask);
    int done = 0;

    while (done < count)
    {
        // Copies up to the ring's end, then goes on from its start. In a ring of 8 with pos at 6,
        // five samples go in as two at 6 and 7 and three at 0 to 2.
        const int run = std::min (count - done, ringSize - pos);
        std::copy (left + skip + done, left + skip + done + run, ringLeft() + pos);
        std::copy (right + skip + done, right + skip + done + run, ringRight() + pos);
        done += run;
        pos = (pos + run) & ringMask;
    }

    writeCount += (uint64_t) count;
    filled = (int32_t) std::min<int64_t> (ringSize, (int64_t) filled + numSamples);
}

void GrainEngine::processChunk (const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                int numSamples, const GrainParams& rawParams) noexcept
{
    if (numSamples <= 0 || inLeft == nullptr || outLeft == nullptr || outRight == nullptr)
        return;

    // Samples beyond maxChunk are neither read nor written, so a longer block has to be split by
    // the caller, as process and renderLane do.
    const int m = std::min (numSamples, maxChunk);
    const float* sourceRight = (channels < 2 || inRight == nullptr) ? inLeft : inRight;

    // The outputs may be the same arrays as the inputs, as they are in processLaneChunk, so the
    // dry signal is copied before anything is written.
    float dryLeft[maxChunk];
    float dryRight[maxChunk];
    std::copy (inLeft, inLeft + m, dryLeft);
    std::copy (sourceRight, sourceRight + m, dryRight);

    if (ringSize <= 0)
    {
        std::copy (dryLeft, dryLeft + m, outLeft);
        std::copy (dryRight, dryRight + m, outRight);
        return;
    }

    const GrainParams params = sanitise (rawParams);
    windowType = params.window;

    float peak = 0.0f;
    for (int k = 0; k < m; ++k)
        peak = std::max (peak, std::max (std::abs (dryLeft[k]), std::abs (dryRight[k])));

    const bool silent = peak < silenceThreshold;

    if (silent)
    {
        // The count stops at the largest value instead of overflowing during a long silence.
        if (silentChunks < std::numeric_limits<int32_t>::max())
            ++silentChunks;
        // After 32 silent chunks in a row the remaining grains are faded out, so that the engine
        // can become idle again.
        if (silentChunks >= 32 && activeCount > 0)
            fadeOutRequested = true;
    }
    else
    {
        // Input at or above the threshold withdraws a fade in progress, and the recovery branch
        // below then raises fadeGain from where it stood.
        fadeOutRequested = false;
        silentChunks = 0;
    }

    // Output fade: falls while a fade-out is requested, recovers towards 1 afterwards.
    const float fadeStart = fadeGain;
    float fadeRampStep = 0.0f;
    bool fadeRamp = false;
    // The share of the fade left after m samples, with a time constant of 20 ms. At 48000 Hz and m
    // of 32 it is about 0.967, so a fade from 1 falls below 0.01 after roughly 92 ms.
    const float fadeFactor = (float) std::exp (-(double) m / (sampleRate * 0.02));

    if (fadeOutRequested)
    {
        const float g1 = fadeStart * fadeFactor;

        // Below one hundredth the grains are dropped at once. Clearing filled makes later grains
        // wait for fresh input, and fadeGain returns to 1 so that those do not start faded.
        if (g1 < 0.01f)
        {
            for (auto& g : grains)
                g.active = false;

            activeCount = 0;
            fadeOutRequested = false;
            fadeGain = 1.0f;
            filled = 0;
            wet = 0.0f;
        }
        else
        {
            fadeGain = g1;
            fadeRampStep = (g1 - fadeStart) / (float) m;
            fadeRamp = true;
        }
    }
    else if (fadeStart < 1.0f)
    {
        // Closes the same share of the distance to 1 in each chunk. From 0.5 with a factor of
        // 0.967 the next value is about 0.516; above 0.999 it snaps to 1, which ends the recovery.
        const float g1 = (1.0f - fadeFactor) * (1.0f - fadeStart) + fadeStart;
        fadeGain = g1 > 0.999f ? 1.0f : g1;
        fadeRampStep = (fadeGain - fadeStart) / (float) m;
        fadeRamp = true;
    }

    const float u = params.amount;
    // Grains wait for 80 ms of recorded input, 3840 samples at 48000 Hz, or for maxDelay if that
    // is shorter.
    const int32_t minFill = std::min ((int32_t) (sampleRate * 80.0 * 0.001), maxDelay);
    // The sine pairs with the square root in the final mix to keep the power constant. An amount
    // of 0.5 with a mix of 1 gives about 0.707 for the wet side, which leaves about 0.707 for the
    // dry.
    const float target = (u > 0.0f && filled >= minFill)
                             ? (float) std::sin ((double) u * pi * 0.5 * (double) params.mix)
                             : 0.0f;

    // Nothing is audible or due to become so, so the chunk is recorded and passed on dry without
    // running the voices or the smoothers.
    if (target <= idleLevel && wet <= idleLevel && activeCount == 0)
    {
        writeInput (dryLeft, dryRight, m);
        std::copy (dryLeft, dryLeft + m, outLeft);
        std::copy (dryRight, dryRight + m, outRight);
        return;
    }

    const int32_t filledBefore = filled;
    // Recording comes before spawning because a new grain's position is measured back from the
    // writeCount that already includes this chunk.
    writeInput (dryLeft, dryRight, m);

    if (! silent && ! fadeOutRequested && filledBefore >= minFill && params.density * u > 0.0f)
    {
        spawnCountdown -= m;

        if (spawnCountdown <= 0.0)
        {
            // The mean distance between grains in samples: at 48000 Hz, a density of 20 and an
            // amount of 0.5 give 4800.
            const double interval = sampleRate / ((double) params.density * (double) u);

            // Bounded so that absurd densities cannot stall the audio thread; what
            // is left stays due for the next chunk.
            for (int attempt = 0; attempt < maxVoices && spawnCountdown <= 0.0 && activeCount < maxVoices; ++attempt)
            {
                spawnGrain (params);
                const float r = nextRandom();
                // The factor lies between 1 - densityJitter and 1 + densityJitter, so a jitter of
                // 0.5 turns 4800 into 2400 to 7200. Adding to the countdown, rather than setting
                // it, carries the overshoot into the next interval. It also moves on when
                // spawnGrain creates no grain.
                spawnCountdown += ((2.0 * r - 1.0) * params.densityJitter + 1.0) * interval;
            }
        }
    }

    // Left and right sums side by side, sample by sample.
    float accumulated[2 * maxChunk] = {};
    renderGrains (accumulated, m);

    // Up to three active grains keep unity gain; beyond that the sum falls with the square root of
    // their number, so 12 grains aim at 0.5. The count is taken after rendering, so grains that
    // ended in this chunk no longer weigh in.
    const float normTarget = 1.0f / std::sqrt (std::max ((float) activeCount / 3.0f, 1.0f));
    normGain += (normTarget - normGain) * normCoeff;

    for (int k = 0; k < 2 * m; ++k)
        accumulated[k] *= normGain;

    if (fadeRamp)
    {
        for (int k = 0; k < m; ++k)
        {
            // Using k + 1 makes the last sample land on fadeGain, where the next chunk's ramp
            // starts.
            const float g = fadeStart + (float) (k + 1) * fadeRampStep;
            accumulated[2 * k] *= g;
            accumulated[2 * k + 1] *= g;
        }
    }

    // The smoother snaps onto its target once within the idle level or once a
    // float step no longer moves it, so a full amount really removes the dry
    // signal instead of leaving it a rounding step short (about -57 dB).
    const float w0 = wet;
    float w1 = w0 + (target - w0) * wetCoeff;
    if (w1 == w0 || std::abs (target - w1) <= idleLevel)
        w1 = target;
    wet = w1;

    const float wetStep = (w1 - w0) / (float) m;

    for (int k = 0; k < m; ++k)
    {
        const float w = w0 + (float) (k + 1) * wetStep;
        // The dry gain follows from the wet one so that their squares add up to 1. The lower bound
        // keeps a rounding error just above 1 from giving the square root of a negative number.
        const float d = std::sqrt (std::max (1.0f - w * w, 0.0f));
        outLeft[k] = d * dryLeft[k] + w * accumulated[2 * k];
        outRight[k] = d * dryRight[k] + w * accumulated[2 * k + 1];
    }
}

void GrainEngine::spawnGrain (const GrainParams& params) noexcept
{
    auto slot = std::find_if (grains.begin(), grains.end(), [] (const GrainVoice& g) { return ! g.active; });
    if (slot == grains.end())
        return;

    // Twelve semitones double the speed: a pitch of 12 gives 2, and -12 gives 0.5.
    const double rate = std::pow (2.0, (double) params.pitch / 12.0);

    double len = (double) params.grainMs * 0.001 * sampleRate;
    if (len < 16.0)
        len = 16.0;
    else
        len = std::min (len, (double) std::max (maxGrainLength, 16));

    // A fast grain covers rate * len samples of the ring, so its length is cut to keep that span
    // within maxGrainLength. At 48000 Hz a 500 ms grain at pitch 24 would cover 4 * 24000 samples,
    // so its length drops to 9000.
    if (rate * len > (double) maxGrainLength)
        len = (double) maxGrainLength / rate;

    // A grain faster than the input gains rate - 1 samples on the write position with each sample.
    // Starting that much further back leaves it the margin at its end: at rate 2 and 4800 samples
    // the least delay is 4840.
    const double minDelay = rate > 1.0 ? (double) margin + (rate - 1.0) * len : (double) margin;
    if (minDelay >= (double) maxDelay)
        return;

    const double r1 = nextRandom();
    double delay = (2.0 * r1 - 1.0) * (double) params.delayJitterMs * 0.001 * sampleRate
                   + (double) params.delayMs * 0.001 * sampleRate;

    // The delay is held to what has been recorded, less the margin, and to maxDelay, but never
    // below minDelay. With 5000 samples filled at rate 1, a wanted delay of 9600 becomes 4960.
    if (minDelay <= delay)
        delay = std::min ({ delay, (double) maxDelay, std::max ((double) filled - (double) margin, minDelay) });
    else
        delay = minDelay;

    const double r2 = nextRandom();
    // A spread of 0 gives a quarter of pi, so both sides get about 0.707. A spread of 1 reaches
    // from 0, fully left, to half of pi, fully right.
    const double angle = ((2.0 * r2 - 1.0) * (double) params.spread + 1.0) * pi * 0.25;

    // At least eight samples, so that length / 4 below cannot be zero as a divisor.
    const int32_t length = std::max ((int32_t) len, 8);

    GrainVoice& g = *slot;
    g.gainLeft = (float) std::cos (angle);
    g.gainRight = (float) std::sin (angle);
    g.remaining = length;
    // The whole sample number goes into the upper 32 bits. Bits lost at the top do no harm,
    // because the ring's size divides 2^32. The delay's fraction is dropped, so a new grain starts
    // exactly on a sample.
    g.readPosition = (writeCount - (uint64_t) (int64_t) delay) << 32;
    g.increment = (uint64_t) (rate * fixedOne);
    g.windowPhase = 0.0f;
    g.windowStep = 1.0f / (float) length;
    g.fade = 0.0f;
    // The fade-in lasts a quarter of the grain but at most 64 samples. The flat window needs it,
    // since it starts at 1.
    g.fadeStep = 1.0f / (float) std::min (length / 4, 64);
    g.rate = (float) rate;
    g.serial = nextSerial++;
    g.active = true;
    ++activeCount;
}

namespace
{
    // The rings are read at a 32.32 fixed-point position: a four-point cubic at
    // speed 1 or slower, the windowed-sinc reader above that.
    struct RingReader
    {
        const float* left;
        const float* right;
        int32_t size;
        int32_t mask;
        const SincKernels& kernels;

       #if TRELLUM_GRAIN_SSE
        // Left and right in the two low lanes: each lane does exactly the scalar arithmetic.
        __m128 read (uint64_t position, float rate) const noexcept
        {
            const auto index = (int32_t) ((position >> 32) & (uint64_t) mask);
            const auto fraction = (float) ((double) (position & 0xffffffffu) / fixedOne);

            // Speeds up to 1.01 still use the cubic. One semitone up is already about 1.059 and
            // takes the sinc reader, which is given the rate.
            if (rate > 1.01f && size > 1)
            {
                float l = 0.0f, r = 0.0f;
                readAtPair (left, right, size, locateRead (kernels, size, (double) index + (double) fraction, rate), l, r);
                return _mm_unpacklo_ps (_mm_set_ss (l), _mm_set_ss (r));
            }

            // The mask wraps the neighbours as well: at index 0 the sample before is the last one
            // of the ring.
            const auto pair = [this] (int32_t at) { return _mm_unpacklo_ps (_mm_set_ss (left[at]), _mm_set_ss (right[at])); };
            return cubic (pair ((index - 1) & mask), pair (index), pair ((index + 1) & mask), pair ((index + 2) & mask),
                          _mm_set1_ps (fraction));
        }

        // Four samples of one side from ring[index + 0..3] on, at a fixed
        // fraction (a grain at the input's speed); index - 1 and index + 5 must
        // lie within the ring.
        static __m128 readFour (const float* ring, int32_t index, __m128 fraction) noexcept
        {
            return cubic (_mm_loadu_ps (ring + index - 1), _mm_loadu_ps (ring + index), _mm_loadu_ps (ring + index + 1),
                          _mm_loadu_ps (ring + index + 2), fraction);
        }

        // Each lane does exactly the scalar cubic's arithmetic.
        static __m128 cubic (__m128 a, __m128 b, __m128 c, __m128 d, __m128 f) noexcept
        {
            const auto k = [] (float value) { return _mm_set1_ps (value); };
            // The order of operations mirrors the scalar formula in the other branch. Regrouping
            // the terms here alone would let the two builds round differently.
            const __m128 cubicTerm = _mm_add_ps (_mm_mul_ps (k (1.5f), _mm_sub_ps (b, c)), _mm_mul_ps (k (0.5f), _mm_sub_ps (d, a)));
            const __m128 squareTerm = _mm_sub_ps (_mm_add_ps (_mm_sub_ps (a, _mm_mul_ps (k (2.5f), b)), _mm_mul_ps (k (2.0f), c)),
                                                  _mm_mul_ps (k (0.5f), d));
            const __m128 linearTerm = _mm_mul_ps (k (0.5f), _mm_sub_ps (c, a));
            const __m128 inner = _mm_add_ps (squareTerm, _mm_mul_ps (f, cubicTerm));
            return _mm_add_ps (b, _mm_mul_ps (f, _mm_add_ps (linearTerm, _mm_mul_ps (f, inner))));
        }
       #else
        void read (uint64_t position, float rate, float& l, float& r) const noexcept
        {
            const auto index = (int32_t) ((position >> 32) & (uint64_t) mask);
            const auto fraction = (float) ((double) (position & 0xffffffffu) / fixedOne);

            if (rate > 1.01f && size > 1)
            {
                readAtPair (left, right, size, locateRead (kernels, size, (double) index + (double) fraction, rate), l, r);
                return;
            }

            const auto cubic = [&] (const float* ring)
            {
                const float a = ring[(index - 1) & mask];
                const float b = ring[index];
                const float c = ring[(index + 1) & mask];
                const float d = ring[(index + 2) & mask];
                const float f = fraction;
                // The curve passes through b at fraction 0 and c at fraction 1, with a and d
                // shaping the slopes. For 0, 1, 1, 0 at a fraction of 0.5 it gives 1.125.
                return b + f * (0.5f * (c - a) + f * ((a - 2.5f * b + 2.0f * c - 0.5f * d) + f * (1.5f * (b - c) + 0.5f * (d - a))));
            };

            l = cubic (left);
            r = cubic (right);
        }
       #endif
    };
}

namespace
{
    constexpr int groupSize = 4;
    using GroupLevels = float[groupSize][GrainEngine::maxChunk];

    // The levels of up to four grains over their counts: each grain's window
    // times its fade-in, advanced sample by sample as the grain keeps them.
    void envelopes (const float* window, GrainVoice* const* voices, const int* counts, int numVoices, GroupLevels& level) noexcept
    {
       #if TRELLUM_GRAIN_SSE
        // A lane per grain, each doing exactly the scalar arithmetic; a lane
        // past its grain's count adds nothing more, so it stops where the grain does.
        alignas (16) float phases[groupSize] {}, phaseSteps[groupSize] {}, fades[groupSize] {}, fadeSteps[groupSize] {};
        // Lanes without a grain keep a length of 0, so they never count as live.
        alignas (16) int32_t lengths[groupSize] {};
        int most = 0;
        for (int j = 0; j < numVoices; ++j)
        {
            phases[j] = voices[j]->windowPhase;
            phaseSteps[j] = voices[j]->windowStep;
            fades[j] = voices[j]->fade;
            fadeSteps[j] = voices[j]->fadeStep;
            lengths[j] = counts[j];
            most = std::max (most, counts[j]);
        }

        __m128 phase = _mm_load_ps (phases);
        __m128 fade = _mm_load_ps (fades);
        const __m128 phaseStep = _mm_load_ps (phaseSteps);
        const __m128 fadeStep = _mm_load_ps (fadeSteps);
        const __m128i length = _mm_load_si128 (reinterpret_cast<const __m128i*> (lengths));
        const __m128 tableSize = _mm_set1_ps ((float) WindowTable::size);
        const __m128i lastIndex = _mm_set1_epi32 (WindowTable::size);
        const __m128 one = _mm_set1_ps (1.0f);

        alignas (16) float rows[GrainEngine::maxChunk][groupSize];
        alignas (16) int32_t at[groupSize];

        for (int k = 0; k < most; ++k)
        {
            // std::clamp of the truncated index to 0..size.
            __m128i wi = _mm_cvttps_epi32 (_mm_mul_ps (phase, tableSize));
            // The mask clears lanes that are not above zero, then lanes above the last index are
            // replaced by it. SSE2 has no integer minimum or maximum for 32-bit lanes.
            wi = _mm_and_si128 (wi, _mm_cmpgt_epi32 (wi, _mm_setzero_si128()));
            const __m128i over = _mm_cmpgt_epi32 (wi, lastIndex);
            wi = _mm_or_si128 (_mm_andnot_si128 (over, wi), _mm_and_si128 (over, lastIndex));
            _mm_store_si128 (reinterpret_cast<__m128i*> (at), wi);
            const __m128 w = _mm_setr_ps (window[at[0]], window[at[1]], window[at[2]], window[at[3]]);

            // All ones while k is below the lane's length, zero afterwards, so that a finished
            // lane adds steps of zero. With counts of 32 and 10, the second grain's phase and fade
            // stand still from k = 10 on.
            const __m128 live = _mm_castsi128_ps (_mm_cmpgt_epi32 (length, _mm_set1_epi32 (k)));
            // The phase moves after its window value was read, but the fade moves before it is
            // used. The scalar branch keeps the same order.
            phase = _mm_add_ps (phase, _mm_and_ps (live, phaseStep));
            // minps (1, x) is std::min (x, 1): 1 only where 1 < x.
            fade = _mm_min_ps (one, _mm_add_ps (fade, _mm_and_ps (live, fadeStep)));
            _mm_store_ps (rows[k], _mm_mul_ps (fade, w));
        }

        _mm_store_ps (phases, phase);
        _mm_store_ps (fades, fade);
        for (int j = 0; j < numVoices; ++j)
        {
            voices[j]->windowPhase = phases[j];
            voices[j]->fade = fades[j];
        }

        // The transpose below reads whole groups of four rows, so the missing ones are zeroed:
        // with most at 10, rows 10 and 11. This relies on maxChunk being a multiple of four.
        for (int k = most; k % groupSize != 0; ++k)
            _mm_store_ps (rows[k], _mm_setzero_ps());

        for (int k = 0; k < most; k += groupSize)
        {
            __m128 r0 = _mm_load_ps (rows[k]), r1 = _mm_load_ps (rows[k + 1]), r2 = _mm_load_ps (rows[k + 2]), r3 = _mm_load_ps (rows[k + 3]);
            // Each row holds one sample of four grains; transposed, each register holds four
            // consecutive samples of one grain, as renderVoice reads them.
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_storeu_ps (level[0] + k, r0);
            _mm_storeu_ps (level[1] + k, r1);
            _mm_storeu_ps (level[2] + k, r2);
            _mm_storeu_ps (level[3] + k, r3);
        }
       #else
        for (int j = 0; j < numVoices; ++j)
        {
            GrainVoice& g = *voices[j];
            for (int k = 0; k < counts[j]; ++k)
            {
                const int wi = std::clamp ((int) (g.windowPhase * (float) WindowTable::size), 0, WindowTable::size);
                const float w = window[wi];
                g.windowPhase += g.windowStep;

                g.fade = std::min (g.fade + g.fadeStep, 1.0f);
                level[j][k] = g.fade * w;
            }
        }
       #endif
    }

    // Adds one grain's reads over its count, at the given levels, to the
    // interleaved sums, and moves its read position on.
    void renderVoice (const RingReader& reader, GrainVoice& g, const float* level, int count, float* accumulated) noexcept
    {
        // The grain's moving values live in locals for the loop: the stores to
        // the accumulators could otherwise alias them and force reloads.
        const float rate = g.rate;
        const uint64_t increment = g.increment;
        uint64_t position = g.readPosition;
        int k = 0;

       #if TRELLUM_GRAIN_SSE
        const __m128 gains = _mm_unpacklo_ps (_mm_set_ss (g.gainLeft), _mm_set_ss (g.gainRight));

        // At the input's own speed the grain reads consecutive samples at one
        // fraction: four at a time while they lie in one run of the ring.
        const auto start = (int32_t) ((position >> 32) & (uint64_t) reader.mask);
        // The cubic reads from start - 1, and the last group of four reaches at most start + count
        // + 1. In a ring of 1024, a count of 32 may therefore start at 990 but not at 991. Grains
        // closer to a seam take the loop below, which wraps each index.
        if (increment == ((uint64_t) 1 << 32) && start >= 1 && start + count + 2 <= reader.size)
        {
            const __m128 fraction = _mm_set1_ps ((float) ((double) (position & 0xffffffffu) / fixedOne));
            const __m128 gainLeft = _mm_set1_ps (g.gainLeft);
            const __m128 gainRight = _mm_set1_ps (g.gainRight);

            for (; k + 4 <= count; k += 4)
            {
                const __m128 levels = _mm_loadu_ps (level + k);
                const __m128 l = _mm_mul_ps (_mm_mul_ps (levels, RingReader::readFour (reader.left, start + k, fraction)), gainLeft);
                const __m128 r = _mm_mul_ps (_mm_mul_ps (levels, RingReader::readFour (reader.right, start + k, fraction)), gainRight);
                float* slot = accumulated + 2 * k;
                // Interleaves the two sides: the low halves give samples 0 and 1 as left, right,
                // left, right, and the high halves give samples 2 and 3.
                _mm_storeu_ps (slot, _mm_add_ps (_mm_loadu_ps (slot), _mm_unpacklo_ps (l, r)));
                _mm_storeu_ps (slot + 4, _mm_add_ps (_mm_loadu_ps (slot + 4), _mm_unpackhi_ps (l, r)));
            }

            // Moves past the samples done in groups, so that the loop below finishes the remaining
            // three at most.
            position += (uint64_t) k << 32;
        }
       #endif

        for (; k < count; ++k)
        {
            float* slot = accumulated + 2 * k;

           #if TRELLUM_GRAIN_SSE
            // (level * side) * gain added to the side's sum, both sides at once.
            const __m128 weighted = _mm_mul_ps (_mm_mul_ps (_mm_set1_ps (level[k]), reader.read (position, rate)), gains);
            // Loads and stores only two floats, so the sums of the next sample stay untouched and
            // nothing is written past the array's end.
            _mm_storel_pi (reinterpret_cast<__m64*> (slot),
                           _mm_add_ps (_mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (slot)), weighted));
           #else
            float left = 0.0f, right = 0.0f;
            reader.read (position, rate, left, right);
            slot[0] += level[k] * left * g.gainLeft;
            slot[1] += level[k] * right * g.gainRight;
           #endif
            position += increment;
        }

        g.readPosition = position;
    }
}

void GrainEngine::renderGrains (float* accumulated, int numSamples) noexcept
{
    // windowType picks one of three rows, and sanitise keeps it within 0 to 2.
    const float* window = windowTable().rows[windowType];
    const RingReader reader { ringLeft(), ringRight(), ringSize, ringMask, *sincKernels };

    // Active grains in slot order, a group at a time, so that each sum adds
    // them in the same order as ever.
    GrainVoice* group[groupSize];
    int counts[groupSize];
    GroupLevels level;
    int grouped = 0;

    const auto renderGroup = [&]
    {
        // The levels for the whole group come first, because envelopes advances the phases and
        // fades of all its grains together. Only then are the grains added one by one.
        envelopes (window, group, counts, grouped, level);
        for (int j = 0; j < grouped; ++j)
        {
            GrainVoice& g = *group[j];
            renderVoice (reader, g, level[j], counts[j], accumulated);
            g.remaining -= counts[j];

            if (g.remaining <= 0)
            {
                g.active = false;
                --activeCount;
            }
        }
        grouped = 0;
    };

    for (auto& g : grains)
    {
        if (! g.active)
            continue;

        group[grouped] = &g;
        // A grain that ends within the chunk is rendered just for the samples it has left; its
        // slot becomes free when its group is done.
        counts[grouped] = std::min (numSamples, (int) g.remaining);
        if (++grouped == groupSize)
            renderGroup();
    }

    if (grouped > 0)
        renderGroup();
}

void GrainEngine::process (const float* inLeft, const float* inRight, float* outLeft, float* outRight, int numSamples) noexcept
{
    if (numSamples <= 0 || inLeft == nullptr || outLeft == nullptr)
        return;

    const float* sourceRight = (channels < 2 || inRight == nullptr) ? inLeft : inRight;

    if (isIdle())
    {
        writeInput (inLeft, sourceRight, numSamples);

        // Rendering in place needs no copy. A mono engine takes the left input as the right
        // source, so its right output is still written.
        if (outLeft != inLeft)
            std::copy (inLeft, inLeft + numSamples, outLeft);
        if (outRight != nullptr && outRight != sourceRight)
            std::copy (sourceRight, sourceRight + numSamples, outRight);
        return;
    }

    const GrainParams finishing;
    // processChunk needs both outputs, so a missing right side is rendered into this scratch
    // array.
    float discard[maxChunk];

    for (int done = 0; done < numSamples; done += maxChunk)
    {
        const int count = std::min (maxChunk, numSamples - done);
        processChunk (inLeft + done, inRight != nullptr ? inRight + done : nullptr,
                      outLeft + done, outRight != nullptr ? outRight + done : discard, count, finishing);
    }
}

// Returns true when the samples were left as they were. numSamples must not exceed maxChunk, the
// size of monoRight.
bool GrainEngine::processLaneChunk (float* left, float* right, int numSamples, float amount, float mix) noexcept
{
    if (amount <= 0.0f && isIdle())
    {
        writeInput (left, right, numSamples);
        return true;
    }

    GrainParams params;
    params.amount = amount;
    params.mix = amount > 0.0f ? mix : 1.0f;

    if (right != nullptr)
    {
        processChunk (left, right, left, right, numSamples, params);
        return false;
    }

    float monoRight[maxChunk];
    processChunk (left, nullptr, left, monoRight, numSamples, params);

    // A mono output is the mean of both rendered sides. The dry part is equal on both and keeps
    // its level, while panned grains from either side are still heard.
    for (int k = 0; k < numSamples; ++k)
        left[k] = 0.5f * (left[k] + monoRight[k]);

    return false;
}

void GrainEngine::recordWhileIdle (const float* left, const float* right, int numSamples, const UpstreamRecording* upstream) noexcept
{
    if (left == nullptr || numSamples <= 0)
        return;

    // The upstream ring must have room for this block and laneReach samples before it, in two
    // channels. Otherwise samples owed now could be overwritten there before they are fetched.
    const bool upstreamHoldsBlock = upstream != nullptr && upstream->blockAsRecorded && right != nullptr
                                    && channels == 2 && upstream->recording.ring != nullptr
                                    && upstream->recording.ring->getNumChannels() >= 2
                                    && upstream->recording.ring->getNumSamples() >= laneReach + numSamples;
    if (upstreamHoldsBlock)
    {
        // The counters move as if the block had been written, so later positions agree with a real
        // recording. This is allowed only while idle, since no grain may read the gap. The limit
        // of ringSize keeps the debt from overflowing.
        owed = (int32_t) std::min<int64_t> (ringSize, (int64_t) owed + numSamples);
        writeCount += (uint64_t) numSamples;
        filled = (int32_t) std::min<int64_t> (ringSize, (int64_t) filled + numSamples);
        return;
    }

    // The older samples go in first, because their end is found from writeCount before the new
    // block moves it.
    takeOwedSamples (upstream, numSamples);
    writeInput (left, right, numSamples);
}

// Returns true only if every sample of the block was left as it was.
bool GrainEngine::renderLane (float* left, float* right, int numSamples, const PlayerState& player,
                              float swing, float mix, bool advance, const UpstreamRecording* upstream) noexcept
{
    if (left == nullptr || numSamples <= 0)
        return true;

    const bool valid = player.snapshot != nullptr && player.cellCount > 0
                       && std::isfinite (player.cycleLength) && player.cycleLength > 0.0f;

    // A lane of zeros on an idle engine only records: one write for the block,
    // or none when the upstream recording holds the block.
    if (valid && isIdle() && laneSilent (player))
    {
        recordWhileIdle (left, right, numSamples, upstream);
        return true;
    }

    // From here on grains may read the ring, so the gap left by idle blocks is filled before any
    // input is written.
    takeOwedSamples (upstream, numSamples);

    if (! valid && right != nullptr)
    {
        // Idle, process only records, unless a mono engine copies the left side to the right.
        const bool untouched = isIdle() && channels == 2;
        process (left, right, left, right, numSamples);
        return untouched;
    }

    const double startPhase = std::isfinite (player.phase) ? (double) player.phase : 0.0;
    // The phase covers one cycle in cycleLength samples, so a length of 96000 moves it by 1/96000
    // per sample. With advance clear it stays put and the whole block reads one cell.
    const double increment = valid && advance ? 1.0 / (double) player.cycleLength : 0.0;
    const int cells = valid ? std::clamp (player.cellCount, 1, LaneSnapshot::maxSteps) : 1;
    const SwingWarp warp (cells, swing);
    // Every cell alike: no chunk can hold a change of value.
    const bool alike = player.summary != nullptr && player.summary->cells == cells && player.summary->grainAlike;
    // Each phase is computed from the block's start rather than summed up, so rounding errors do
    // not build up. The floor wraps it into one cycle: 1.25 becomes 0.25.
    const auto phaseAt = [startPhase, increment] (int offset)
    {
        const double p = startPhase + (double) offset * increment;
        return p - std::floor (p);
    };
    // The lane's value in a cell, as laneValueAt reads it.
    const auto amountIn = [&player] (int cell)
    {
        const float raw = player.snapshot->grain[cell];
        return std::isfinite (raw) ? PatternLanes::clampToRange (PatternLanes::grain, raw) : PatternLanes::neutral[PatternLanes::grain];
    };
    bool untouched = true;

    for (int offset = 0; offset < numSamples;)
    {
        int count = std::min (maxChunk, numSamples - offset);
        float amount = 0.0f;

        // A chunk ends where the lane's value changes, so a new cell starts on
        // its own sample rather than at the next chunk. Within one cell (the
        // warp only grows between the chunk's ends, which lie in one cycle)
        // nothing changes.
        if (valid)
        {
            const double first = phaseAt (offset);
            const int cell = cellIndexAt ((float) first, cells, warp);
            amount = amountIn (cell);

            // This phase is not wrapped, so a value of 1 or more shows that the chunk crosses the
            // cycle's end and has to be scanned sample by sample.
            const double last = first + (double) (count - 1) * increment;
            const bool oneCell = alike || (last < 1.0 && warp.monotonicBetween ((float) first, (float) last)
                                           && cell == cellIndexAt ((float) last, cells, warp));

            // Amounts are compared, not cells, so neighbouring cells of equal value share a chunk.
            // If the value changes at sample 10, this chunk ends after 10 samples and the next one
            // starts there.
            for (int next = 1; ! oneCell && next < count; ++next)
                if (amountIn (cellIndexAt ((float) phaseAt (offset + next), cells, warp)) != amount)
                {
                    count = next;
                    break;
                }
        }

        // The call stands before the && so that it still runs once untouched is false; the other
        // way round, later chunks would be skipped.
        untouched = processLaneChunk (left + offset, right != nullptr ? right + offset : nullptr, count, amount, mix) && untouched;
        offset += count;
    }

    return untouched;
}
