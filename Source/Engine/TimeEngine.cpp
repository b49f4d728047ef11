/*
 * Plays recorded audio back at a speed set per pattern cell and mixes it with a dry tap that lies
 * a fixed latency behind the input. prepare has to run first, because blocks are turned away while
 * the ring is empty. An accepted block passes beginBlock and then goes either to
 * recordRestingBlock, which leaves the audio alone, or to processEngaged, which moves the read
 * head sample by sample. Both paths carry writePos, writeCount and filled on by the block's
 * length, so either can follow the other.
 */
#include "Engine/TimeEngine.h"

#include "Engine/BatchedHeadOutputs.h"
#include "Engine/LaneBlock.h"
#include "Engine/SincInterpolator.h"
#include "Engine/StepPlayer.h"
#include "Patterns/LaneSnapshot.h"

#include <algorithm>
#include <cmath>

namespace
{
// A time-lane value in 0..1; anything unreadable counts as neutral.
float timeValue (float value) noexcept
{
    return std::isfinite (value) ? std::clamp (value, 0.0f, 1.0f) : 0.5f;
}
} // namespace

void TimeEngine::prepare (double newSampleRate, int maxBlockSize, int channels)
{
    sampleRate = newSampleRate >= 1.0 ? newSampleRate : 1.0;

    const int length = LaneBlock::allocateRecordingRing (ring, ringPages, sampleRate, maxBlockSize, channels);

    // At 48000 Hz the window is 3840 samples, the latency 2880 if the ring holds at least 23040,
    // and the crossfade 576.
    const int window = std::max (1024, (int) (sampleRate * 0.080));
    latency = std::max (512, std::min ({ window - 256, (int) std::lround (sampleRate * 0.060), length / 8 }));
    // Being at least latency + 256, this makes sure that a head anchored latency samples back on
    // engaging lands on audio that has been recorded.
    minFill = std::max (window, latency + 256);
    crossfadeLength = std::max (1, (int) (sampleRate * 0.012));

    wetCoeff = LaneBlock::onePoleCoefficient (sampleRate, 20.0);
    releaseCoeff = LaneBlock::onePoleCoefficient (sampleRate, 15.0);
    speedCoeff = LaneBlock::onePoleCoefficient (sampleRate, 10.0);

    reset();
}

void TimeEngine::reset() noexcept
{
    lastStep = -1;
    writePos = 0;
    filled = 0;
    writeCount = 0;
    readPos = oldReadPos = 0.0;
    crossfadeCount = 0;
    engaged = 0.0f;
    started = silent = false;
    lastValue = 0.5f;
    speed = targetSpeed = 1.0f;
    wet = 0.0f;
    owed = 0;
}

void TimeEngine::takeOwedSamples (const UpstreamRecording* upstream, int numSamples, int channels) noexcept
{
    if (owed == 0)
        return;

    // A head anchors latency samples behind the write head and only moves
    // forward from there, reading a kernel around it: older owed samples are
    // never read.
    const int count = std::min (owed, latency + 2 * SincKernels::longTaps);
    owed = 0;

    if (upstream == nullptr || upstream->recording.ring == nullptr)
        return;

    // The upstream ring already holds the current block, so the owed samples end numSamples before
    // its end, which is writePos in this ring.
    for (int ch = 0; ch < channels; ++ch)
        LaneBlock::copyRecorded (upstream->recording, ch, numSamples, ring.getWritePointer (ch), ring.getNumSamples(), writePos, count);
}

int TimeEngine::getLatency() const noexcept
{
    // These are the thresholds below which processEngaged leaves the input as it is, so the
    // reported delay matches what is heard.
    return (wet <= 0.001f && engaged <= 1.0e-4f) ? 0 : latency;
}

int TimeEngine::getMaxLag() const noexcept
{
    // The write head moves on by crossfadeLength samples while an old head fades out, and the
    // kernel needs room around its position; both margins are taken off the ring length.
    return ring.getNumSamples() - crossfadeLength - 2 * SincKernels::longTaps;
}

double TimeEngine::startCrossfade (int step) noexcept
{
    // Saved before readPos moves, since the fade still needs the old place. Callers wait until
    // crossfadeCount is 0, as a second call would replace a head that is still fading.
    oldReadPos = readPos;
    crossfadeCount = 1;
    lastStep = step;
    readPos = (double) (writeCount - latency);
    return readPos;
}

bool TimeEngine::beginBlock (const juce::AudioBuffer<float>& buffer, const bool* silence, bool& isSilent) noexcept
{
    const int numSamples = buffer.getNumSamples();
    lastBlockUntouched = false;

    // A ring that was never allocated ends here too. isSilent then keeps the caller's value, and
    // lastBlockUntouched is already false.
    if (buffer.getNumChannels() < 1 || ring.getNumChannels() < 1 || numSamples < 1 || ring.getNumSamples() < 2)
        return false;

    isSilent = LaneBlock::isSilent (buffer, numSamples, silence);

    // The first silent block after the release empties the recording, so sound
    // that follows engages only once enough of it has been recorded.
    if (isSilent && wet <= 0.001f && engaged <= 1.0e-4f && ! silent)
    {
        // The silent flag limits this to once per run of silence; the silent blocks after it count
        // towards filled again.
        engaged = 0.0f;
        filled = 0;
        started = false;
        silent = true;
    }
    else if (! isSilent)
    {
        silent = false;
    }
    return true;
}

void TimeEngine::recordRestingBlock (const juce::AudioBuffer<float>& buffer, const UpstreamRecording* upstream) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int length = ring.getNumSamples();
    const int channels = std::min (buffer.getNumChannels(), ring.getNumChannels());

    // writePos is writeCount mod length: the positions ahead of it need a
    // division only when they wrap.
    const auto wrapped = [length] (juce::int64 index) { return (int) (index < length ? index : index % length); };
    // The copy can be put off only when both rings have the same length and end at the same index,
    // because the owed samples are fetched later by position.
    const bool upstreamHoldsBlock = upstream != nullptr && upstream->blockAsRecorded && upstream->recording.ring != nullptr
                                    && upstream->recording.ring->getNumSamples() == length
                                    && upstream->recording.ring->getNumChannels() >= channels
                                    && upstream->recording.end == wrapped ((juce::int64) writePos + numSamples);

    if (upstreamHoldsBlock)
    {
        owed = (int) std::min ((juce::int64) length, (juce::int64) owed + numSamples);
    }
    else
    {
        // The owed samples go in first: they belong directly before writePos, which moves on
        // below.
        takeOwedSamples (upstream, numSamples, channels);
        LaneBlock::writeToRing (ring, buffer, channels, writePos, numSamples);
    }

    writeCount += numSamples;
    writePos = wrapped ((juce::int64) writePos + numSamples);
    // The next value away from neutral then differs from lastValue, which makes processEngaged
    // work out targetSpeed afresh.
    lastValue = 0.5f;
    filled = std::min (length, filled + numSamples);
    wet = engaged = 0.0f;
    started = false;
    crossfadeCount = 0;

    // The glide stops changing once it reaches its fixed point.
    for (int n = 0; n < numSamples; ++n)
    {
        // Stepped once per sample with the same formula as in processEngaged, so speed does not
        // depend on which path a neutral block took.
        const float next = speed + (1.0f - speed) * speedCoeff;

        if (next == speed)
            break;

        speed = next;
    }

    lastBlockUntouched = true;
}

void TimeEngine::recordWhileResting (const juce::AudioBuffer<float>& buffer, const bool* silence,
                                     const UpstreamRecording* upstream) noexcept
{
    bool isSilent = false;
    if (beginBlock (buffer, silence, isSilent))
        recordRestingBlock (buffer, upstream);
}

void TimeEngine::process (juce::AudioBuffer<float>& buffer, const LaneSnapshot* snapshot, float phase,
                          float cycleLength, int stepCount, float swing, float mix, double, int, int,
                          bool clockRunning, const bool* silence, const UpstreamRecording* upstream,
                          const LaneSummary* summary) noexcept
{
    bool isSilent = false;
    if (! beginBlock (buffer, silence, isSilent))
        return;

    const bool valid = snapshot != nullptr && stepCount > 0 && std::isfinite (cycleLength) && cycleLength > 0.0f;
    bool neutral = true;

    // timeValue is 0.5 for 0.5 and for anything unreadable.
    if (valid)
    {
        const int scanned = std::min (std::max (stepCount, 1), LaneSnapshot::maxSteps);
        // The summary is used only when it covers exactly the cells being played; otherwise the
        // lane itself is scanned.
        neutral = summary != nullptr && summary->cells == scanned ? ! summary->timeMoves
                                                                  : ! LaneBlock::anyFiniteNotHalf (snapshot->time, scanned);
    }

    // A neutral lane is not enough: the envelopes and a running crossfade must have died away too,
    // or the output would jump from delayed to direct audio.
    if (neutral && isResting())
    {
        recordRestingBlock (buffer, upstream);
        return;
    }

    // Summed in double precision, as the pitch engine sums it.
    const double increment = (valid && clockRunning) ? 1.0 / (double) cycleLength : 0.0;
    const double p = std::isfinite (phase) ? (double) std::clamp (phase, 0.0f, StepPlayer::maxPhase) : 0.0;
    const int cells = std::min (stepCount, LaneSnapshot::maxSteps);
    const int channels = std::min (buffer.getNumChannels(), ring.getNumChannels());

    processEngaged (buffer, snapshot, valid, p, increment, cells, swing, mix, isSilent, channels, upstream);
}

void TimeEngine::processEngaged (juce::AudioBuffer<float>& buffer, const LaneSnapshot* snapshot, bool valid, double p,
                                 double increment, int cells, float swing, float mix, bool isSilent, int channels,
                                 const UpstreamRecording* upstream) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int length = ring.getNumSamples();

    // This has to come before the loop: the heads and the dry tap read the ring's past, and
    // writePos still marks where the owed samples end.
    takeOwedSamples (upstream, numSamples, channels);

    const float m = std::isfinite (mix) ? std::clamp (mix, 0.0f, 1.0f) : 1.0f;
    const int maxLag = getMaxLag();
    const SwingWarp warp = LaneBlock::laneWarp (cells, swing);
    bool touched = false;
    // When the whole block stays in one cell, the lookup per sample is saved; -1 sends each sample
    // through swungCell.
    const int blockCell = valid ? LaneBlock::uniformCell (p, increment, numSamples, cells, warp) : -1;

    // How a stereo sample is written once its head reads are evaluated.
    struct PendingOutput
    {
        int sample, newSlot, oldSlot, dryIndex;
        float newWeight, oldWeight, wet, engagement;
    };

    BatchedHeadOutputs<PendingOutput> headReads (ring.getReadPointer (0), ring.getReadPointer (channels - 1), length);

    const auto writeOutput = [&buffer, this] (const PendingOutput& out, float firstNew, float secondNew,
                                              float firstOld, float secondOld)
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            float heads = (ch == 0 ? firstNew : secondNew) * out.newWeight;

            if (out.oldSlot >= 0)
                heads += (ch == 0 ? firstOld : secondOld) * out.oldWeight;

            // The input is still in the buffer at this point, because a stereo sample is
            // overwritten only here. wet mixes the heads with the equally delayed dry tap, and
            // engagement fades that mix against the undelayed input.
            const float input = buffer.getSample (ch, out.sample);
            const float dry = ring.getSample (ch, out.dryIndex);
            buffer.setSample (ch, out.sample, ((1.0f - out.wet) * dry + out.wet * heads) * out.engagement + (1.0f - out.engagement) * input);
        }
    };

    for (int n = 0; n < numSamples; ++n)
    {
        int cell = -1;
        float v = 0.5f;

        if (valid)
        {
            cell = blockCell >= 0 ? blockCell : LaneBlock::swungCell ((float) p, cells, warp);
            v = timeValue (snapshot->time[cell]);
        }

        // Silence, too short a recording and a value within 0.001 of neutral all release the
        // engine alike, through the envelopes below and not by a cut.
        const bool active = ! isSilent && filled >= minFill && std::abs (v - 0.5f) >= 0.001f;

        // The power is computed only when the value changes: 0.75 gives 2^0.5, about 1.41. An old
        // target does no harm at neutral, where the speed glides to 1 instead.
        if (v != lastValue)
            targetSpeed = std::pow (2.0f, 2.0f * (v - 0.5f));

        speed += ((active ? targetSpeed : 1.0f) - speed) * speedCoeff;
        wet += ((active ? m : 0.0f) - wet) * (active ? wetCoeff : releaseCoeff);

        // The release only creeps towards 0, so its tail is cut off here.
        if (! active && wet < 0.001f)
            wet = 0.0f;

        engaged += ((active ? 1.0f : 0.0f) - engaged) * wetCoeff;

        // The block is processed in place, so the input must be recorded before the output
        // replaces it.
        for (int ch = 0; ch < channels; ++ch)
            ring.setSample (ch, writePos, buffer.getSample (ch, n));

        // Both envelopes must be down before the heads are dropped. Clearing started makes the
        // next engagement anchor a new head.
        if (wet <= 0.001f && engaged <= 1.0e-4f)
        {
            started = false;
            crossfadeCount = 0;
            engaged = 0.0f;
        }
        else
        {
            if (! started)
            {
                // The first engaged sample needs no crossfade, since no earlier head is sounding.
                // The anchor is the same ring position as the dry tap, so at speed 1 the two stay
                // aligned.
                started = true;
                crossfadeCount = 0;
                readPos = (double) (writeCount - latency);
                lastStep = cell;
            }
            else
            {
                // A head slower than real time falls further behind on every sample;
                // it is re-anchored, while silent too, before the fading head could
                // reach audio the ring has already overwritten.
                const bool tooFarBehind = (double) writeCount - readPos > (double) maxLag;

                if (! isSilent)
                {
                    // Entering a cell with practically the same value does not count as a change,
                    // so equal neighbours play on without a new anchor.
                    const bool change = cell >= 0 && cell != lastStep && std::abs (v - lastValue) >= 0.001f;

                    // At a steady speed of 2 the head gains one sample per sample, so from a
                    // latency of 2880 it comes within 256 of the write head after 2624 samples. A
                    // cell change during a running fade starts no second one, and lastStep still
                    // moves on.
                    if (crossfadeCount == 0 && (change || readPos >= (double) (writeCount - 256) || tooFarBehind))
                        startCrossfade (cell);

                    lastStep = cell;
                }
                else if (crossfadeCount == 0 && tooFarBehind)
                {
                    startCrossfade (lastStep);
                }
            }

            float newWeight = 1.0f;
            float oldWeight = 0.0f;

            if (crossfadeCount > 0)
            {
                const float x = (float) crossfadeCount / (float) crossfadeLength;
                // A smooth curve with weights that add up to 1: a quarter of the way in, the new
                // head has 0.156 and the old one 0.844. On the last step x is 1, so the old head
                // is no longer read.
                newWeight = (3.0f - 2.0f * x) * x * x;
                oldWeight = 1.0f - newWeight;

                if (++crossfadeCount > crossfadeLength)
                    crossfadeCount = 0;
            }

            // With writePos 100 and latency 512 the tap lies 412 samples before the end of the
            // ring.
            const int dryIndex = writePos >= latency ? writePos - latency : writePos - latency + length;
            const float e = std::clamp (engaged, 0.0f, 1.0f);
            touched = true;
            if (channels == 2)
            {
                const bool fading = oldWeight > 0.0f;
                headReads.add ({ n, 0, -1, dryIndex, newWeight, oldWeight, wet, e }, *sincKernels, readWrap (readPos, length),
                               fading, fading ? oldReadWrap (oldReadPos, length) : 0.0, speed, writePos, writeOutput);
            }
            else
            {
                // The read positions depend only on the head and the speed, so they are located
                // once and shared by the channels.
                const SincRead newRead = locateRead (*sincKernels, length, readWrap (readPos, length), speed);
                const SincRead oldRead = oldWeight > 0.0f ? locateRead (*sincKernels, length, oldReadWrap (oldReadPos, length), speed)
                                                          : SincRead {};

                for (int ch = 0; ch < channels; ++ch)
                {
                    const float* recorded = ring.getReadPointer (ch);
                    float heads = readAt (recorded, length, newRead) * newWeight;

                    if (oldWeight > 0.0f)
                        heads += readAt (recorded, length, oldRead) * oldWeight;

                    const float input = buffer.getSample (ch, n);
                    buffer.setSample (ch, n, ((1.0f - wet) * recorded[dryIndex] + wet * heads) * e + (1.0f - e) * input);
                }
            }

            if (! isSilent)
                readPos += speed;
        }

        // writePos stays writeCount mod length, counted on instead of divided.
        ++writeCount;
        if (++writePos == length)
            writePos = 0;
        filled = std::min (length, filled + 1);
        lastValue = v;
        p += increment;

        // Taking off the floor removes several whole cycles at once, as when a cycle is shorter
        // than a sample: 2.25 becomes 0.25.
        if (p >= 1.0)
            p = std::isfinite (p) ? p - std::floor (p) : 0.0;
    }

    // Stereo samples still waiting in the batch have to be written before the buffer goes back to
    // the caller.
    headReads.flush (writeOutput);
    lastBlockUntouched = ! touched;
}
