/*
 * Records every accepted block into a ring and, while a cell asks for a shift, replaces the audio
 * with what a read head finds in that ring. Both entry points start with beginBlock, which refuses
 * unusable blocks and sets the two-bar window; a resting engine with a neutral lane then takes the
 * short path through recordRestingBlock, and anything else runs the per-sample loop in process.
 * There `wet` sets the mix of shifted and delayed sound, `engaged` blends that result with the
 * direct input, and writePos, readPos and `filled` carry over between blocks. prepare has to come
 * first, because without an allocated ring every block is refused.
 */
#include "Engine/PitchEngine.h"

#include "Engine/BatchedHeadOutputs.h"
#include "Engine/LaneBlock.h"
#include "Engine/SincInterpolator.h"
#include "Engine/StepPlayer.h"
#include "Patterns/LaneSnapshot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
int wrapIndex (int index, int length) noexcept
{
    // Indices here are differences of two positions in the ring: one turn off at most.
    if (index >= 0 && index < length)
        return index;
    if (index < 0 && index >= -length)
        return index + length;

    index %= length;
    // The remainder keeps the sign of the index: with length 10, -23 becomes -3 and then 7.
    return index < 0 ? index + length : index;
}

// Whole semitones of a pitch-lane value; anything unreadable counts as no shift.
float wholeSemitones (float value) noexcept
{
    // Rounding goes away from zero at the half, so 0.5 gives 1 and -0.5 gives -1. The neutral test
    // in process uses the same threshold of one half, and the two must agree.
    return std::isfinite (value) ? std::round (std::clamp (value, -12.0f, 12.0f)) : 0.0f;
}
} // namespace

void PitchEngine::prepare (double newSampleRate, int maxBlockSize, int channels)
{
    // A NaN rate fails the comparison too and becomes 1.
    sampleRate = newSampleRate >= 1.0 ? newSampleRate : 1.0;

    LaneBlock::allocateRecordingRing (ring, ringPages, sampleRate, maxBlockSize, channels);

    for (int i = 0; i < ratioTableSize; ++i)
    {
        // Entry 0 is -12 semitones (ratio 0.5) and entry 255 is +12 (ratio 2). No shift falls
        // halfway between entries 127 and 128.
        const float semitones = (float) i * 24.0f / 255.0f - 12.0f;
        ratioTable[i] = std::pow (2.0f, semitones / 12.0f);
    }

    slowCoeff = LaneBlock::onePoleCoefficient (sampleRate, 20.0);
    fastCoeff = LaneBlock::onePoleCoefficient (sampleRate, 1.5);
    // Twelve milliseconds: 576 samples at 48 kHz. The lower bound of 1 keeps the division by this
    // length in process valid at tiny rates.
    crossfadeLength = std::max (1, (int) std::lround (sampleRate * 0.012));

    // Comes last because the latency, the fill threshold and the window are derived from the rate,
    // the crossfade length and the ring set up above.
    resetState();
}

void PitchEngine::reset() noexcept
{
    resetState();
}

void PitchEngine::resetState() noexcept
{
    writePos = 0;
    filled = 0;
    readPos = 0.0;
    started = false;
    wet = 0.0f;
    engaged = 0.0f;
    silenceGain = 1.0f;
    oldReadPos = 0.0;
    crossfadeCount = 0;
    silent = false;
    lastStep = -1;
    lastPitch = 0.0f;
    ringLength = windowLength = ring.getNumSamples();
    // NaN compares unequal to every tempo, so the next block works the window out afresh.
    windowBpm = std::numeric_limits<double>::quiet_NaN();
    // At 48 kHz this is 1728 samples. Three crossfade lengths let a new head outlast its own fade,
    // during which its distance is not checked: at ratio 2 it gains one sample per sample, so 576
    // samples later it is still about 1152 behind.
    latency = reportedLatency = std::max (512, 3 * crossfadeLength);
    // At 48 kHz this is 3840 samples, so the head starts with well over its latency of recorded
    // audio behind it.
    minFill = std::max ((int) (sampleRate * 0.080), 2 * latency);
    ratio = oldRatio = 1.0;
}

int PitchEngine::getLatency() const noexcept
{
    // The same limits as the idle branch in process, where the output is the undelayed input.
    return (wet <= 0.001f && engaged <= 1.0e-4f) ? 0 : latency;
}

double PitchEngine::ratioForSemitones (float semitones) const noexcept
{
    const float s = std::isfinite (semitones) ? std::clamp (semitones, -12.0f, 12.0f) : 0.0f;
    // Maps -12..12 onto 0..255: 7 semitones give 201.875, so the result lies seven eighths of the
    // way from entry 201 to entry 202.
    const double x = (double) (s + 12.0f) / 24.0 * 255.0;
    const int k = std::clamp ((int) std::floor (x), 0, ratioTableSize - 1);
    const double low = ratioTable[k];
    // At +12 semitones k is already the last entry, and the bound keeps the read inside the table.
    const double high = ratioTable[std::min (k + 1, ratioTableSize - 1)];
    return low + (high - low) * (x - k);
}

int PitchEngine::anchoredHead() const noexcept
{
    // In process this runs after the current sample is stored but before writePos moves on, so the
    // result is exactly `latency` samples older than the current input.
    return wrapIndex (writePos - latency, ring.getNumSamples());
}

void PitchEngine::copyBlockToRing (const juce::AudioBuffer<float>& buffer, int channels, int numSamples) noexcept
{
    const int capacity = ring.getNumSamples();

    // Most blocks end before the ring does: one run per channel, with the
    // next block's run (as long as this one) hinted for writing.
    if (numSamples < capacity - writePos)
    {
        // The hint stops at the end of the ring when less than another whole run remains.
        const int ahead = std::min (numSamples, capacity - writePos - numSamples);
        for (int ch = 0; ch < channels; ++ch)
        {
            const float* in = buffer.getReadPointer (ch);
            float* dest = ring.getWritePointer (ch) + writePos;
            std::copy (in, in + numSamples, dest);
            LaneBlock::prefetchForWriting (dest + numSamples, ahead);
        }

        // No wrap is needed, as the strict comparison above leaves this below the capacity.
        writePos += numSamples;
        return;
    }

    LaneBlock::writeToRing (ring, buffer, channels, writePos, numSamples);
    // A block that ends exactly at the ring's end lands here and wraps to 0. The 64-bit sum cannot
    // overflow; with capacity 1000, position 900 and 300 samples the result is 200.
    writePos = (int) (((juce::int64) writePos + numSamples) % capacity);
}

bool PitchEngine::beginBlock (const juce::AudioBuffer<float>& buffer, double bpm, int numerator, int denominator,
                              const bool* silence, bool& isSilent) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int capacity = ring.getNumSamples();
    // Cleared before the checks, so a refused block, which is not recorded, does not count as
    // recorded and untouched.
    lastBlockUntouched = false;

    if (buffer.getNumChannels() < 1 || ring.getNumChannels() < 1 || numSamples < 1 || capacity < 2)
        return false;

    // The window the read head may lag behind the write head: two bars. The
    // recording itself always spans the whole allocated ring, so a tempo change
    // only moves the bound; a head now lagging beyond it is re-anchored through
    // the usual crossfade, and nothing it reads was overwritten.
    if (bpm != windowBpm || numerator != windowNumerator || denominator != windowDenominator)
    {
        const double tempo = std::isfinite (bpm) ? std::clamp (bpm, 20.0, 400.0) : 120.0;
        const double beatsPerBar = std::max (numerator, 1) * 4.0 / std::max (denominator, 1);
        const double barSeconds = beatsPerBar * 60.0 / tempo;
        // For 4/4 at 120 BPM and 48 kHz, a bar lasts 2 s and the window is 192000 samples. The
        // capacity is applied last, so it wins over the 4096 minimum.
        windowLength = std::min (std::max ((int) std::lround (std::max (barSeconds, 0.05) * sampleRate * 2.0), 4096), capacity);
        windowBpm = bpm;
        windowNumerator = numerator;
        windowDenominator = denominator;
    }
    ringLength = windowLength;

    isSilent = LaneBlock::isSilent (buffer, numSamples, silence);
    // `silent` marks that the fill count was already restarted for the current silence; sound
    // re-arms it.
    if (! isSilent)
        silent = false;
    return true;
}

void PitchEngine::recordRestingBlock (const juce::AudioBuffer<float>& buffer, bool isSilent) noexcept
{
    const int numSamples = buffer.getNumSamples();
    copyBlockToRing (buffer, std::min (buffer.getNumChannels(), ring.getNumChannels()), numSamples);
    filled = std::min (ringLength, filled + numSamples);
    // Resting allows small remainders below the thresholds; they are snapped to zero here, and
    // clearing `started` makes the next shift anchor its head anew.
    wet = engaged = 0.0f;
    started = false;
    lastPitch = 0.0f;

    if (! isSilent)
        silenceGain = 1.0f;
    else if (! silent)
    {
        silent = true;
        // Matches the loop in process, which counts the first silent sample and then zeroes the
        // count, leaving the rest of the block: 511 for a block of 512.
        filled = std::min (ringLength, numSamples - 1);
    }

    lastBlockUntouched = true;
}

void PitchEngine::recordWhileResting (const juce::AudioBuffer<float>& buffer, double bpm, int numerator, int denominator,
                                      const bool* silence) noexcept
{
    bool isSilent = false;
    if (beginBlock (buffer, bpm, numerator, denominator, silence, isSilent))
        recordRestingBlock (buffer, isSilent);
}

void PitchEngine::process (juce::AudioBuffer<float>& buffer, const LaneSnapshot* snapshot, float phase,
                           float cycleLength, int stepCount, float swing, float mix, double bpm,
                           int numerator, int denominator, bool clockRunning, const bool* silence,
                           const LaneSummary* summary) noexcept
{
    bool isSilent = false;
    if (! beginBlock (buffer, bpm, numerator, denominator, silence, isSilent))
        return;

    const int numSamples = buffer.getNumSamples();
    const int capacity = ring.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), ring.getNumChannels());

    const bool valid = snapshot != nullptr && stepCount > 0 && std::isfinite (cycleLength) && cycleLength > 0.0f;
    // Summed in double precision: a single-precision sum of 1 / cycleLength
    // drifts by about a sample every 700 samples near the end of a cycle.
    const double increment = (valid && clockRunning) ? 1.0 / (double) cycleLength : 0.0;
    // An unreadable phase starts at the beginning of the cycle.
    double p = std::isfinite (phase) ? (double) std::clamp (phase, 0.0f, StepPlayer::maxPhase) : 0.0;
    const int cells = std::min (stepCount, LaneSnapshot::maxSteps);

    // Stays true without a usable snapshot, so a sounding engine fades out in the loop and later
    // blocks take the resting path.
    bool neutral = true;

    // A cell is neutral when its whole semitones are 0: unreadable, or rounding to 0.
    if (valid)
    {
        const int scanned = std::min (std::max (stepCount, 1), LaneSnapshot::maxSteps);
        // The summary is trusted only when it covers exactly the cells a scan would; otherwise the
        // lane itself is read.
        neutral = summary != nullptr && summary->cells == scanned ? ! summary->pitchShifts
                                                                  : ! LaneBlock::anyFiniteAtLeastHalf (snapshot->pitch, scanned);
    }

    // A neutral lane alone is not enough: a shift still fading out has to go through the loop.
    if (neutral && isResting())
    {
        recordRestingBlock (buffer, isSilent);
        return;
    }

    const float m = std::isfinite (mix) ? std::clamp (mix, 0.0f, 1.0f) : 1.0f;
    const float c = isSilent ? fastCoeff : slowCoeff;
    // The least distance the head keeps from either end of the window before it is re-anchored:
    // 432 samples for a latency of 1728.
    const int minGap = std::max (latency / 4, 4);
    const SwingWarp warp = LaneBlock::laneWarp (cells, swing);
    // The ratio of the last shifted cell, looked up again only when the shift changes.
    float ratioSemitones = 0.0f;
    // The starting key of 0 never equals a shifted cell's semitones, so the first shifted sample
    // always looks its ratio up.
    double semitoneRatio = 1.0;
    bool touched = false;
    // A result of zero or more serves the whole block and spares the lookup per sample.
    const int blockCell = valid ? LaneBlock::uniformCell (p, increment, numSamples, cells, warp) : -1;

    // How a stereo sample is written once its head reads are evaluated.
    struct PendingOutput
    {
        int sample, newSlot, oldSlot, dryIndex;
        float newWeight, dryGain, wetGain, silenceGain, engagement;
    };

    BatchedHeadOutputs<PendingOutput> headReads (ring.getReadPointer (0), ring.getReadPointer (channels - 1), capacity);

    // May run after the loop has moved past the sample, so every value that changes per sample
    // travels in `out`. The direct input can still be read from the buffer because this is the
    // only writer of stereo samples.
    const auto writeOutput = [&buffer, this] (const PendingOutput& out, float firstHead, float secondHead,
                                              float firstOld, float secondOld)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            float head = ch == 0 ? firstHead : secondHead;

            if (out.oldSlot >= 0)
                head = head * out.newWeight + (ch == 0 ? firstOld : secondOld) * (1.0f - out.newWeight);

            const float input = buffer.getSample (ch, out.sample);
            const float dry = ring.getSample (ch, out.dryIndex);
            // The silence gain acts only on the processed part. At an engagement of 0.25 the
            // output is a quarter processed and three quarters direct input.
            buffer.setSample (ch, out.sample, (out.dryGain * dry + out.wetGain * head) * out.silenceGain * out.engagement
                                                  + (1.0f - out.engagement) * input);
        }
    };

    for (int n = 0; n < numSamples; ++n)
    {
        int cell = -1;
        float semitones = 0.0f;

        if (valid)
        {
            cell = blockCell >= 0 ? blockCell : LaneBlock::swungCell ((float) p, cells, warp);
            semitones = wholeSemitones (snapshot->pitch[cell]);
        }

        const bool shifted = std::abs (semitones) >= 0.001f;
        // The shift waits until minFill samples are recorded and is withdrawn on silence, so wet
        // decays towards 0 in both cases.
        const float targetWet = (shifted && ! isSilent && filled >= minFill) ? m : 0.0f;
        if (shifted && semitones != ratioSemitones)
        {
            ratioSemitones = semitones;
            semitoneRatio = ratioForSemitones (semitones);
        }

        // An unshifted cell holds the current ratio, so the head does not glide in pitch while it
        // fades out.
        const double targetRatio = shifted ? semitoneRatio : ratio;

        wet += (targetWet - wet) * c;

        if (isSilent)
            silenceGain += (0.0f - silenceGain) * fastCoeff;
        else
            silenceGain = 1.0f;

        engaged += ((targetWet > 0.001f ? 1.0f : 0.0f) - engaged) * slowCoeff;
        // Kept for the outgoing head of a pitch jump, since `ratio` has already taken a step
        // towards the new pitch by then.
        const double previousRatio = ratio;
        ratio += (targetRatio - ratio) * c;

        // Recorded before any output is written, because the buffer is processed in place.
        for (int ch = 0; ch < channels; ++ch)
            ring.setSample (ch, writePos, buffer.getSample (ch, n));

        filled = std::min (ringLength, filled + 1);

        if (wet <= 0.001f && engaged <= 1.0e-4f)
        {
            lastPitch = semitones;
            lastStep = cell;
            wet = engaged = 0.0f;
            started = false;
            crossfadeCount = 0;

            if (isSilent && ! silent)
            {
                // Audio from before the silence no longer counts, so a later shift needs minFill
                // samples recorded from here on.
                filled = 0;
                silent = true;
            }
        }
        else
        {
            // Only a change between two shifted cells counts, such as 5 to 7. From 0 to 5 the
            // ratio glides instead.
            const bool jump = shifted && std::abs (lastPitch) >= 0.001f && std::abs (semitones - lastPitch) >= 0.5f;

            if (! started)
            {
                started = true;
                crossfadeCount = 0;
                // No crossfade is needed here, as `engaged` is still near 0 and fades the new head
                // in.
                readPos = anchoredHead();
            }
            else if (cell >= 0 && cell != lastStep && crossfadeCount == 0 && jump)
            {
                // The old head keeps its position and speed while the new one starts at the
                // anchor. A count of 0 means no crossfade, so the fade begins at 1.
                oldReadPos = readPos;
                oldRatio = previousRatio;
                crossfadeCount = 1;
                readPos = anchoredHead();
            }

            lastStep = cell;
            lastPitch = semitones;
            touched = true;

            // At full mix the delayed dry signal is left out altogether and `engaged` alone does
            // the fading; at a mix of 0.5 both gains settle at 0.5.
            const float wetGain = m >= 0.999f ? 1.0f : wet;
            const float dryGain = m >= 0.999f ? 0.0f : 1.0f - wet;
            reportedLatency = latency;
            const int dryIndex = anchoredHead();
            const float e = std::clamp (engaged, 0.0f, 1.0f);

            float newWeight = 1.0f;

            if (crossfadeCount > 0)
            {
                const float x = (float) crossfadeCount / (float) crossfadeLength;
                // Smoothstep from 0 to 1: a quarter of the way through, the new head weighs
                // 0.15625, and halfway 0.5.
                newWeight = (3.0f - 2.0f * x) * x * x;
            }

            if (channels == 2)
            {
                const bool crossfading = crossfadeCount > 0;
                headReads.add ({ n, 0, -1, dryIndex, newWeight, dryGain, wetGain, silenceGain, e }, *sincKernels, readPos,
                               crossfading, oldReadPos, ratio, writePos, writeOutput);
            }
            else
            {
                // The positions are worked out once and shared by all channels of this sample.
                const SincRead newRead = locateRead (*sincKernels, capacity, readPos, ratio);
                const SincRead oldRead = crossfadeCount > 0 ? locateRead (*sincKernels, capacity, oldReadPos, ratio) : SincRead {};

                for (int ch = 0; ch < channels; ++ch)
                {
                    const float* recorded = ring.getReadPointer (ch);
                    float head = readAt (recorded, capacity, newRead);

                    if (crossfadeCount > 0)
                        head = head * newWeight + readAt (recorded, capacity, oldRead) * (1.0f - newWeight);

                    const float input = buffer.getSample (ch, n);
                    buffer.setSample (ch, n, (dryGain * recorded[dryIndex] + wetGain * head) * silenceGain * e + (1.0f - e) * input);
                }
            }

            if (crossfadeCount == 0)
            {
                wrapAdvance (capacity, readPos, ratio);
                const int gap = wrapIndex (writePos - (int) std::floor (readPos), capacity);

                // Ratios above 1 close in on the write head and ratios below 1 fall back towards
                // the far end of the window. Either way a crossfade to the anchor starts with the
                // next sample.
                if (gap < minGap || gap > ringLength - minGap)
                {
                    oldReadPos = readPos;
                    oldRatio = ratio;
                    crossfadeCount = 1;
                    readPos = anchoredHead();
                }
            }
            else
            {
                wrapAdvance (capacity, oldReadPos, oldRatio);

                // The old head can catch up before its fade ends: at ratio 2 a distance of 432 is
                // used up in fewer than 576 samples. It is then held two samples behind the write
                // head, so it does not run into the oldest audio.
                if (wrapIndex (writePos - (int) std::floor (oldReadPos), capacity) < 2)
                    oldReadPos = wrapIndex (writePos - 2, capacity);

                wrapAdvance (capacity, readPos, ratio);

                if (++crossfadeCount >= crossfadeLength)
                    crossfadeCount = 0;
            }
        }

        if (++writePos == capacity)
            writePos = 0;

        p += increment;

        // Subtracting the floor also handles steps above 1: a cycle of 0.4 samples advances the
        // phase by 2.5 each time.
        if (p >= 1.0)
            p = std::isfinite (p) ? p - std::floor (p) : 0.0;
    }

    // Stereo samples still waiting in the batch must be written before the caller sees the buffer.
    headReads.flush (writeOutput);
    lastBlockUntouched = ! touched;
}
