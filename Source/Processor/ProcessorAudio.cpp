// The audio callback: transport tracking, step players, the six lanes (split at
// sequencer-step boundaries), ducking, limiter, the latency-compensated bypass
// and the stereo capture. Never allocates, never waits, never locks.

#include "Processor/TrellumAudioProcessor.h"

#include "Engine/RestingLanes.h"
#include "Engine/SampleRange.h"
#include "Processor/Parameters.h"

#include <cmath>

namespace
{
    constexpr double defaultTempo = 120.0;
    constexpr int maxViewChannels = 16;
    // Positions are sums of block lengths: a position that lands on a step
    // boundary or a bar line up to rounding belongs to what begins there.
    constexpr double onBoundary = 1.0e-9;

    // An amplitude of 0.00001 is -100 dB relative to full scale.
    constexpr float silenceLevel = 0.00001f;
    // Fewer near-silent samples in a row are a quiet stretch of a signal (a
    // sine's zero crossing fed one sample a block), not silence.
    constexpr int minSilentRun = 32;

    bool isBufferSilent (const juce::AudioBuffer<float>& buffer) noexcept
    {
        if (buffer.hasBeenCleared())
            return true;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            if (findMagnitude (buffer, ch, buffer.getNumSamples()) >= silenceLevel)
                return false;
        return true;
    }

    // isBufferSilent, keeping every channel's peak for the limiter; none kept
    // for a block holding a NaN, which the limiter then scans itself.
    bool isBufferSilent (const juce::AudioBuffer<float>& buffer, TrellumAudioProcessor::ChannelPeaks& peaks) noexcept
    {
        // Zero means no usable peaks. It is set before any return, and the real count is stored
        // only after every channel was scanned, so a scan cut short by a NaN cannot pass off a
        // half-filled array as complete.
        peaks.channels = 0;
        if (buffer.hasBeenCleared() || buffer.getNumChannels() > TrellumAudioProcessor::ChannelPeaks::maxChannels)
            return isBufferSilent (buffer);

        bool silent = true;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto peak = findPeakMagnitude (buffer.getReadPointer (ch), buffer.getNumSamples());
            if (std::isnan (peak))
                return isBufferSilent (buffer);
            peaks.peaks[ch] = peak;
            silent = silent && peak < silenceLevel;
        }
        peaks.channels = buffer.getNumChannels();
        return silent;
    }

    // Takes a request flag set by another thread. Most blocks find it clear:
    // a plain load then spares the locked exchange.
    bool takeRequest (std::atomic<bool>& flag) noexcept
    {
        // The flag is cleared before the caller does the work, so a request raised meanwhile stays
        // set for the next block.
        return flag.load (std::memory_order_acquire) && flag.exchange (false, std::memory_order_acq_rel);
    }
}

// Returns BlockTransport's initial values when the host gives no play head or no position. Values
// the host does give are made finite and clamped here, because the step and bar arithmetic later
// divides by the tempo and the denominator.
TrellumAudioProcessor::BlockTransport TrellumAudioProcessor::readTransport (double sampleRate) noexcept
{
    BlockTransport t;
    // Asked for every block, never kept: a host may withdraw its play head and destroy it.
    auto* head = getPlayHead();
    if (head == nullptr)
        return t;

    const auto position = head->getPosition();
    if (! position.hasValue())
        return t;

    if (const auto bpm = position->getBpm())
        t.bpm = ! std::isfinite (*bpm) ? defaultTempo : juce::jlimit (20.0, 999.0, *bpm);

    if (const auto sig = position->getTimeSignature())
    {
        t.numerator = juce::jlimit (1, 32, sig->numerator);
        t.denominator = juce::jlimit (1, 32, sig->denominator);
    }

    auto cleanSeconds = [] (double seconds) { return std::isfinite (seconds) && seconds >= 0.0 ? seconds : 0.0; };

    // The musical position wins; the sample or time position stands in for a
    // host that gives none.
    if (const auto ppq = position->getPpqPosition(); ppq && std::isfinite (*ppq) && t.bpm > 0.0)
    {
        // The musical position counts quarter notes, so 8 at 120 bpm becomes 8 * 60 / 120 = 4
        // seconds. This is the time at the current tempo, not the time elapsed: the same position
        // at 60 bpm is 8 seconds.
        t.hostPosition = cleanSeconds (*ppq * 60.0 / t.bpm);
        t.hostPositionValid = true;
    }
    else if (const auto samples = position->getTimeInSamples())
    {
        t.hostPosition = cleanSeconds ((double) *samples / sampleRate);
        t.hostPositionValid = true;
    }
    else if (const auto seconds = position->getTimeInSeconds())
    {
        t.hostPosition = cleanSeconds (*seconds);
        t.hostPositionValid = true;
    }

    t.playing = position->getIsPlaying();
    return t;
}

// Chooses the position, in seconds, at which this block starts. While playing, a host that moves
// on is followed; one that repeats its position is bridged by adding block lengths to the last
// position. The result is stored for the next call, so this must run once per block.
double TrellumAudioProcessor::resolvePosition (const BlockTransport& t, bool started, double blockSeconds, double sampleRate) noexcept
{
    const auto tolerance2 = 2.0 / sampleRate;
    // While playing, the limit of one microsecond lets ordinary progress count as a jump, so the
    // host's position is taken. A 512-sample block at 48 kHz moves it by about 10.7 ms. Only a
    // repeated position stays under the limit.
    const auto jumpLimit = t.playing ? 0.000001 : tolerance2;
    double p;

    if (t.hostPositionValid)
    {
        // A host that repeats one position while playing must not make the clock
        // stutter, so a jump is judged against the host's own previous position.
        const bool jumped = lastHostPosition < 0.0 || std::abs (t.hostPosition - lastHostPosition) > jumpLimit;

        // When stopped, the clock holds still while the host moves by no more than four blocks,
        // about 42.7 ms for 512 samples at 48 kHz. A larger move is a seek and is followed. The
        // comparison is with the host's previous block, so slow creep does not add up to a seek.
        if (! t.playing && lastHostPosition >= 0.0 && lastPosition >= 0.0
            && std::abs (t.hostPosition - lastHostPosition) <= juce::jmax (4.0 * blockSeconds, tolerance2))
            p = lastPosition;
        else if (t.playing && ! started && ! jumped && lastPosition >= 0.0)
            p = lastPosition + blockSeconds;
        else
            p = t.hostPosition;
    }
    else if (! t.playing)
    {
        p = juce::jmax (lastPosition, 0.0);
    }
    else
    {
        // Without any host position the clock runs freely, resuming where it was held during the
        // stop, or from zero the first time.
        p = lastPosition >= 0.0 ? lastPosition + blockSeconds : 0.0;
    }

    // Keeps the stored position at zero or above, since a negative one means that none is known
    // yet.
    if (! std::isfinite (p) || p < 0.0)
        p = 0.0;

    transportPosition = p;
    lastPosition = p;
    if (t.hostPositionValid)
        lastHostPosition = t.hostPosition;
    return p;
}

// Bar length in seconds, worked out again only when the signature or tempo differs from the cached
// one. For 6/8 at 120 bpm it is 6 * 4 / 8 = 3 quarter notes of 0.5 s, so 1.5 s. The lower bound
// keeps the caller's division by it valid.
double TrellumAudioProcessor::barLengthFor (const BlockTransport& t) noexcept
{
    auto& cached = cachedBarLength;
    if (t.numerator != cached.numerator || t.denominator != cached.denominator || t.bpm != cached.bpm)
        cached = { t.numerator, t.denominator, t.bpm,
                   juce::jmax (t.numerator * 4.0 / juce::jmax (t.denominator, 1) * 60.0 / juce::jmax (t.bpm, 1.0), 0.000001) };
    return cached.seconds;
}

// Renders one block in a fixed order: take in requests and posted patterns, settle position, bar
// and step, push patterns to the players, then run the lanes, ducker, limiter, bypass and
// analysis. The lanes work in place, so whatever needs the incoming audio must copy or record it
// before them.
void TrellumAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    if (takeRequest (grainResetRequest))
        grainEngine.reset();
    if (takeRequest (transportResetRequest))
    {
        // With lastBar at -1 the next bar counts as new, and with seekBar at -1 the seek check
        // below is skipped, so the first position after a reset is not mistaken for a jump.
        resetTransportTracking();
        lastBar = -1;
        seekBar = -1;
    }

    library.commitSnapshots();
    sequencer.commitMailboxes();
    if (pendingEditWrites.takeNew())
        for (auto& preview : pendingEditMailboxes)
            preview.mailbox.commit();

    const auto sampleRate = cachedSampleRate > 0.0 ? cachedSampleRate : getSampleRate();
    const auto inputs = cachedInputChannels > 0 ? cachedInputChannels : getTotalNumInputChannels();
    const auto outputs = cachedOutputChannels > 0 ? cachedOutputChannels : getTotalNumOutputChannels();
    const auto n = buffer.getNumSamples();

    // JUCE does not promise silence in output channels that have no input. They are cleared before
    // the early return below, so stale samples do not reach the host from a block that is not
    // rendered.
    if (! buffer.hasBeenCleared())
        for (int ch = inputs; ch < juce::jmin (outputs, buffer.getNumChannels()); ++ch)
            buffer.clear (ch, 0, n);

    // Returning here leaves wasPlaying and lastSequencerEnabled as they were, so a start, stop or
    // toggle is still noticed by the next block that renders.
    if (! std::isfinite (sampleRate) || sampleRate <= 0.0 || n < 1 || outputs < 1 || buffer.getNumChannels() < 1)
        return;

    const auto blockSeconds = n / sampleRate;
    const bool bypassOn = Parameters::readBool (raw.globalBypass, false);

    // Dry copy for the bypass path; the history ring is written when the block is rendered.
    const auto dryChannels = juce::jmin (buffer.getNumChannels(), dryBuffer.getNumChannels());
    const bool dryFits = n <= dryBuffer.getNumSamples();
    // The copy has to be made before the lanes overwrite the buffer. It is also made with bypass
    // off while the fade back to the processed signal is still running.
    if (dryFits && (bypassOn || bypassLevel > 0.0001f))
        for (int ch = 0; ch < dryChannels; ++ch)
        {
            if (buffer.hasBeenCleared())
                dryBuffer.clear (ch, 0, n);
            else
                dryBuffer.copyFrom (ch, 0, buffer, ch, 0, n);
        }

    const auto t = readTransport (sampleRate);
    hostPlaying.store (t.playing, std::memory_order_release);
    lastBlockMs.store (millisecondClock.load (std::memory_order_acquire)(), std::memory_order_release);

    const bool seqOn = Parameters::readBool (raw.stepSequencerEnabled, false);
    const bool seqToggled = seqOn != lastSequencerEnabled;
    const bool started = t.playing && ! wasPlaying;
    const bool stopped = ! t.playing && wasPlaying;
    // An offline render counts as running even if the host reports that it is not playing. Only a
    // stopped realtime host is idle: its lanes do not advance, and step changes get a tolerance of
    // 1 ms.
    const bool idle = ! t.playing && ! isNonRealtime();
    const double tolerance = idle ? 0.001 : 0.0;
    bool advance = ! idle;

    if (stopped)
        grainEngine.requestFadeOut();
    if (started || stopped)
        analysis.requestReset();

    // Clock.
    // Each setter ignores a change below 0.0001 and refreshes the cycle lengths itself.
    sequencer.setCycleBeats (t.numerator * 4.0 / t.denominator);
    sequencer.setTempo (t.bpm);
    hostTempo.store (t.bpm, std::memory_order_release);
    timeSigNumerator.store (t.numerator, std::memory_order_release);
    timeSigDenominator.store (t.denominator, std::memory_order_release);

    const auto swing = Parameters::readUnitFloat (raw.swing, 0.5f);
    sequencer.setSwing (swing);
    const auto divisionType = seqOn ? Parameters::readChoice (raw.stepTimeDivision, 0, 3) : 2;

    // Position and bar.
    const auto p = resolvePosition (t, started, blockSeconds, sampleRate);
    const auto barLength = barLengthFor (t);
    // With 2-second bars, a position of 3.9999999999 belongs to bar 2, because the small allowance
    // lifts it over the line. The clamp keeps the conversion to int defined for huge positions.
    const auto bar = (int) juce::jlimit (-2.0e9, 2.0e9, std::floor ((p + onBoundary) / barLength));
    // Just before a bar line the fraction rounds to 1 as a float.
    const auto phaseInBar = juce::jlimit (0.0f, 0.9999f, (float) (p / barLength - bar));

    // A move of three bars or more since the previous block, in either direction, is a seek, and
    // the engines drop their old audio. From bar 4, bar 6 keeps it and bar 7 resets. The
    // subtraction is done in 64 bits so that distant bars cannot overflow it.
    if (seekBar >= 0 && std::abs ((juce::int64) bar - seekBar) >= 3)
    {
        // The reset restarts the pitch engine's recording, which still holds the history owed.
        takeOwedHistory (0);
        pitchEngine.reset();
        timeEngine.reset();
        grainEngine.reset();
    }
    seekBar = bar;

    // Live-random variations scheduled for this bar, and the live shuffle.
    const bool anyLive = slotBank.isAnyLiveRandomActive();
    const bool liveShuffle = seqOn && Parameters::readBool (raw.sequencerLiveEnabled, false);
    // Without live random only a new bar has anything to do.
    if (anyLive || bar != lastBar)
        enterBar (bar, anyLive, liveShuffle);

    barIndex.store (bar, std::memory_order_release);
    barPhase.store (phaseInBar, std::memory_order_release);

    // Step players.
    int step = 0;
    if (seqOn)
    {
        const auto oldStep = currentStep.load (std::memory_order_relaxed);
        const auto newStep = updateCurrentStep (oldStep, p, t.bpm, t.numerator, t.denominator, divisionType, swing, idle, tolerance);
        currentStep.store (newStep, std::memory_order_release);
        // Both players are phased to the current position before the deferred change is applied to
        // the step just left, which is no longer the one about to sound.
        if (newStep != oldStep)
        {
            sequencer.rephase (oldStep, p, t.bpm);
            sequencer.rephase (newStep, p, t.bpm);
            applyDeferredStep (oldStep);
        }
        step = newStep;
    }
    else
    {
        // With the sequencer off, player 0 carries the active pattern. The slot is noted as
        // applied only once the push succeeded, so a refused push is tried again in the next
        // block.
        const auto slot = Parameters::readSlot (raw.activePattern);
        if (slot != appliedActiveSlot.load (std::memory_order_acquire) && tryPushStepPattern (0, slot))
            appliedActiveSlot.store (slot, std::memory_order_release);
    }

    // Set by enterBar when its push failed. The flag is cleared only on success, so the push is
    // repeated block after block until it goes through.
    if (retryLivePush.load (std::memory_order_acquire))
    {
        if (pushLiveRandomSteps())
            retryLivePush.store (false, std::memory_order_release);
        sequencer.commitMailboxes();
    }
    // The request is taken before the attempt and raised again if that fails, so one arriving from
    // another thread during the attempt is not lost. The resync below works the same way.
    if (takeRequest (repushRequest) && ! repushAllSteps())
        repushRequest.store (true, std::memory_order_release);
    if (takeRequest (resyncRequest) && ! resyncSteps (seqOn))
        resyncRequest.store (true, std::memory_order_release);

    flushPendingSteps();

    // Players pushed in this block sound in this block.
    sequencer.commitMailboxes();

    renderStep.store (step, std::memory_order_release);
    // Comes after the commit, so a player replaced in this block is phased too. The result is kept
    // for the phase shortcut further down.
    const bool phaseResyncs = sequencer.rephase (step, p, t.bpm);

    const auto mix = Parameters::readUnitFloat (raw.globalVolume, 1.0f);
    gateWidthPan.setMix (mix);
    const bool duckEnabled = Parameters::readBool (raw.sidechainEnabled, false);
    const auto duckRate = Parameters::readChoice (raw.sidechainRate, 2, 3);
    const auto duckAmount = Parameters::readUnitFloat (raw.sidechainAmount, 1.0f);

    if (started || seqToggled)
        gateWidthPan.snapToPlayer (sequencer, step, buffer.getNumChannels());

    bool split = seqOn && ! seqToggled;
    if (split)
    {
        const auto timing = computeStepTiming (divisionType, t.numerator, t.denominator, t.bpm, swing);
        // Splitting pays only if the block reaches the next step: a 10.7 ms block is split for a
        // step 8 ms away, but not for one 20 ms away. With unusable timing the flag stays set, and
        // renderSequencedBlock then declines the block.
        if (std::isfinite (timing.stepSeconds) && timing.stepSeconds > 0.0)
            split = blockSeconds >= secondsToNextStep (p, timing).seconds;
    }
    if (idle)
    {
        split = false;
        advance = false;
    }

    // A live-random variation starts on its bar line's own sample: a block
    // that crosses the line is rendered in two spans, the variation swapped
    // in between.
    int barSplit = 0;
    if (anyLive && advance && buffer.getNumChannels() <= maxViewChannels)
    {
        const auto toBarLine = (double) (bar + 1) * barLength - p;
        // Rounds up to the first sample on or after the bar line. A distance of 240.00005 samples
        // gives 240, not 241, because the small deduction absorbs rounding error. The minimum of 1
        // keeps the first span from being empty, and the test against n does so for the second.
        const auto samples = juce::jmax (1.0, std::ceil (toBarLine * sampleRate - 1.0e-4));
        if (samples < (double) n)
            barSplit = (int) samples;
    }

    bool rendered = false;
    if (barSplit > 0)
    {
        // Records the whole input once, before either span is processed in place.
        recordHistory (buffer, false);
        // Renders part of the buffer through a view on the same samples. If the sequencer is off
        // or declines the span, the lanes run over it in one piece with the block's step.
        const auto renderSpan = [&] (int start, int length, double position)
        {
            float* channels[maxViewChannels];
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                channels[ch] = buffer.getWritePointer (ch) + start;
            juce::AudioBuffer<float> span (channels, buffer.getNumChannels(), length);
            if (! (seqOn && renderSequencedBlock (span, position, t.bpm, sampleRate, t.numerator, t.denominator,
                                                  divisionType, swing, idle, tolerance, advance)))
            {
                sequencer.rephase (step, position, t.bpm);
                gateWidthPan.process (span, sequencer, step, advance);
                renderPitchTimeGrain (span, step, position, t.bpm, t.numerator, t.denominator, mix, advance);
            }
        };
        renderSpan (0, barSplit, p);
        // Must run between the two spans: the first still plays the old variation, the second the
        // new one. It also moves lastBar on, so the next block does not count the same bar as new.
        // With n = 512 and a split at 240, the spans hold 240 and 272 samples.
        enterBar (bar + 1, anyLive, liveShuffle);
        barIndex.store (bar + 1, std::memory_order_release);
        barPhase.store (0.0f, std::memory_order_release);
        renderSpan (barSplit, n - barSplit, p + barSplit / sampleRate);
        rendered = true;
    }
    else if (split)
    {
        recordHistory (buffer, false);
        rendered = renderSequencedBlock (buffer, p, t.bpm, sampleRate, t.numerator, t.denominator, divisionType,
                                         swing, idle, tolerance, advance);
    }
    // The peaks the lanes' silence check found stay the buffer's own while
    // every stage after it leaves the audio untouched: the limiter takes them.
    ChannelPeaks peaks;
    bool peaksHold = false;
    if (! rendered)
    {
        // The plan is made before rendering because recordHistory needs to know whether these
        // lanes will change the audio, and must see the buffer before they do.
        const auto plan = gateWidthPan.plan (buffer.getNumChannels(), n, sequencer, step, advance);
        // If either split was attempted the block is already in the history. Recording it again
        // after a declined split would move the write position twice.
        if (! split && barSplit == 0)
            recordHistory (buffer, plan.untouched);
        // At unity the lanes only move the phase on, and the re-sync that
        // follows sets it again from the same position: skip the move when
        // that re-sync is sure to land and the move would change nothing else.
        const bool phaseOnlyMoves = plan.path == GateWidthPanEngine::Plan::Path::unity && phaseResyncs
                                    && std::abs (gateWidthPan.getSampleRate() - sequencer.getSampleRate()) <= 0.1;
        gateWidthPan.render (plan, buffer, sequencer, step, advance && ! phaseOnlyMoves);
        peaksHold = renderPitchTimeGrain (buffer, step, p, t.bpm, t.numerator, t.denominator, mix, advance, &peaks);
    }

    // A true result means the ducker changed the audio, so the peaks measured earlier no longer
    // describe it.
    if (ducker.process (duckingCurve, buffer, p, sampleRate, t.bpm, duckEnabled, duckRate, duckAmount, advance))
        peaksHold = false;

    if (raw.limiterEnabled == nullptr || Parameters::readBool (raw.limiterEnabled, true))
        limiter.process (buffer, peaksHold && peaks.channels == buffer.getNumChannels() ? peaks.peaks : nullptr);

    // Runs after the ducker and limiter, so the bypassed signal passes through neither. The
    // analysis below is then fed the final output, bypass included.
    applyBypassCrossfade (buffer, n, bypassOn, dryFits);

    if (analysisEnabled.load (std::memory_order_acquire))
        analysis.feed (buffer);

    lastSequencerEnabled = seqOn;
    wasPlaying = t.playing;
}

// Does the work due at a bar line: swaps in the variations scheduled for it and, on a new bar,
// raises the shuffle request. The change count goes up once even if both happen. With live random
// on it is called every block, so everything except the swap depends on the bar having changed.
void TrellumAudioProcessor::enterBar (int bar, bool anyLive, bool liveShuffle) noexcept
{
    const bool swapped = slotBank.swapScheduledVariations (bar);
    const bool newBar = bar != lastBar;
    if (newBar)
        lastBar = bar;
    if (newBar && liveShuffle)
        shuffleRequest.store (true, std::memory_order_release);
    if (swapped || (newBar && liveShuffle))
        liveChangeCount.fetch_add (1, std::memory_order_acq_rel);

    if (swapped && anyLive)
    {
        // A failed push is left to the retry in processBlock. For a call made at the start of a
        // block that retry follows in the same block; for one made between two spans it comes in
        // the next.
        if (pushLiveRandomSteps())
            sequencer.commitMailboxes();
        else
            retryLivePush.store (true, std::memory_order_release);
    }
}

// Renders a block in segments that each belong to one step's player. Every false return comes
// before any audio or lane state is touched, so the caller can still render the block in one
// piece.
bool TrellumAudioProcessor::renderSequencedBlock (juce::AudioBuffer<float>& buffer, double position, double bpm,
                                                  double sampleRate, int numerator, int denominator, int divisionType,
                                                  float swing, bool idle, double tolerance, bool advance) noexcept
{
    const auto n = buffer.getNumSamples();
    if (buffer.getNumChannels() < 1 || n < 1 || sampleRate <= 0.0)
        return false;

    const auto timing = computeStepTiming (juce::jlimit (0, 3, divisionType), juce::jlimit (1, 32, numerator),
                                           juce::jlimit (1, 32, denominator), bpm, swing);
    if (! std::isfinite (timing.stepSeconds) || timing.stepSeconds <= 0.0)
        return false;

    gateWidthPan.beginSplit();

    const auto mix = gateWidthPan.getMix();
    const auto viewChannels = juce::jmin (buffer.getNumChannels(), maxViewChannels);
    auto countdown = secondsToNextStep (position + onBoundary, timing);
    auto player = countdown.step;
    double q = position;
    int done = 0;

    for (;;)
    {
        // The segment ends at the first sample on or after the next step. With 512 samples and a
        // step 100.3 samples ahead, it takes 101 and leaves 411 for the following rounds. At least
        // one sample is taken each time, so the loop is sure to end.
        const auto length = juce::jmin (n - done, juce::jmax (1, (int) std::ceil (countdown.seconds * sampleRate - 1.0e-4)));
        sequencer.rephase (player, q, bpm);
        gateWidthPan.processSplitSegment (buffer, done, length, sequencer, player);

        float* channels[maxViewChannels];
        for (int ch = 0; ch < viewChannels; ++ch)
            channels[ch] = buffer.getWritePointer (ch) + done;
        juce::AudioBuffer<float> view (channels, viewChannels, length);
        renderPitchTimeGrain (view, player, q, bpm, numerator, denominator, mix, advance);

        done += length;
        q += length / sampleRate;
        if (done >= n)
            break;

        countdown = secondsToNextStep (q + onBoundary, timing);
        // At the boundary the next player is phased to the exact position where its segment
        // begins, and only then does the finished one receive its deferred change.
        if (countdown.step != player)
        {
            sequencer.rephase (countdown.step, q, bpm);
            applyDeferredStep (player);
        }
        player = countdown.step;
    }

    gateWidthPan.endSplit();

    // Publishes the step of the last sample, not of the block's end. If a step begins exactly with
    // the next block, that block still sees the step change and handles it.
    const auto last = position + (n - 1) / sampleRate;
    currentStep.store (idle ? stepIndexWithTolerance (last, timing, currentStep.load (std::memory_order_relaxed), tolerance)
                            : stepIndexAt (last, timing),
                       std::memory_order_release);
    return true;
}

// Runs the pitch, time and grain lanes in series, in place. True means the audio came out as it
// went in, so peaks taken here still describe it. Callers rendering segments pass no peaks and
// ignore the result.
bool TrellumAudioProcessor::renderPitchTimeGrain (juce::AudioBuffer<float>& buffer, int player, double position, double bpm,
                                                  int numerator, int denominator, float mix, bool advance,
                                                  ChannelPeaks* peaks) noexcept
{
    if (buffer.getNumSamples() < 1 || buffer.getNumChannels() < 1)
        return false;

    const bool blockSilent = peaks != nullptr ? isBufferSilent (buffer, *peaks) : isBufferSilent (buffer);
    // Counts near-silent samples across calls: one-sample blocks need 32 in a row, while a single
    // silent block of 64 is enough. The cap keeps the count from growing without limit, and one
    // louder block sets it back to zero.
    silentRun = blockSilent ? juce::jmin (silentRun + buffer.getNumSamples(), minSilentRun) : 0;
    const bool silent = blockSilent && silentRun >= minSilentRun;
    sequencer.rephase (player, position, bpm);

    PlayerState state;
    const bool valid = sequencer.getPlayerState (player, state);
    const auto swing = sequencer.getSwing();
    const LaneSnapshot* snapshot = valid ? state.snapshot : nullptr;

    if (valid && RestingLanes::rest (state, pitchEngine, timeEngine, grainEngine))
        return RestingLanes::record (pitchEngine, timeEngine, grainEngine, buffer, bpm, numerator, denominator, &silent);

    pitchEngine.process (buffer, snapshot, state.phase, state.cycleLength, state.cellCount, swing, mix, bpm,
                         numerator, denominator, advance, &silent, state.summary);
    // The time and grain engines keep no copy of their own of what the pitch
    // engine recorded while it reaches them unchanged.
    UpstreamRecording upstream { pitchEngine.getRecording(), pitchEngine.leftLastBlockUntouched() };
    timeEngine.process (buffer, snapshot, state.phase, state.cycleLength, state.cellCount, swing, mix, bpm,
                        numerator, denominator, advance, &silent, &upstream, state.summary);
    // The grain engine may rely on the pitch engine's recording only if the time engine, which
    // runs in between, also left the block alone.
    upstream.blockAsRecorded = upstream.blockAsRecorded && timeEngine.leftLastBlockUntouched();

    return grainEngine.renderLane (buffer.getWritePointer (0), buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr,
                                   buffer.getNumSamples(), valid ? state : PlayerState {}, swing, mix, advance, &upstream)
           && upstream.blockAsRecorded;
}

void TrellumAudioProcessor::recordHistory (const juce::AudioBuffer<float>& buffer, bool untouchedByLanes) noexcept
{
    const auto n = buffer.getNumSamples();
    const auto ringLength = historyRing.getNumSamples();
    const auto channels = juce::jmin (buffer.getNumChannels(), dryBuffer.getNumChannels(), historyRing.getNumChannels());

    // A block the gate, width and pan lanes leave untouched is recorded by the
    // pitch engine exactly as it came in: the history takes it from there when
    // a crossfade needs it.
    const auto recording = pitchEngine.getRecording();
    // Recording can be put off only if the pitch engine's ring has room for everything a crossfade
    // might read back plus this block, and holds as many channels.
    const bool pitchHoldsBlock = untouchedByLanes && ! buffer.hasBeenCleared() && ringLength > 1 && n < ringLength
                                 && recording.ring->getNumChannels() >= channels
                                 && recording.ring->getNumSamples() >= historyReach() + n;

    if (pitchHoldsBlock)
    {
        // The write position moves on as if the block had been written, leaving a gap that
        // takeOwedHistory fills later. The debt is capped at the ring's length, as older samples
        // would be overwritten anyway.
        historyOwed = juce::jmin (ringLength, historyOwed + n);
        historyWritePos = (juce::jlimit (0, ringLength - 1, historyWritePos) + n) % ringLength;
        return;
    }

    // Owed samples belong just before the write position, so they are filled in before a direct
    // copy moves it further.
    takeOwedHistory (0);

    if (ringLength > 1 && n < ringLength)
    {
        const auto w = juce::jlimit (0, ringLength - 1, historyWritePos);
        // The copy wraps at the end of the ring: with length 1000, position 900 and 256 samples,
        // 100 go to the end and 156 to the start.
        const auto first = juce::jmin (n, ringLength - w);
        for (int ch = 0; ch < channels; ++ch)
        {
            if (buffer.hasBeenCleared())
            {
                historyRing.clear (ch, w, first);
                historyRing.clear (ch, 0, n - first);
            }
            else
            {
                historyRing.copyFrom (ch, w, buffer, ch, 0, first);
                historyRing.copyFrom (ch, 0, buffer, ch, first, n - first);
            }
        }
        historyWritePos = (w + n) % ringLength;
    }
}

int TrellumAudioProcessor::historyReach() const noexcept
{
    // The crossfade reads a block delayed by at most both engines' latency.
    return pitchEngine.getEngagedLatency() + timeEngine.getEngagedLatency() + dryBuffer.getNumSamples();
}

void TrellumAudioProcessor::takeOwedHistory (int skip) noexcept
{
    if (historyOwed == 0)
        return;

    const auto recording = pitchEngine.getRecording();
    // Only as much as a crossfade can reach back is copied; older owed samples are dropped because
    // nothing will read them.
    const auto count = juce::jmin (historyOwed, historyReach(), historyRing.getNumSamples());
    historyOwed = 0;

    for (int ch = 0; ch < juce::jmin (historyRing.getNumChannels(), recording.ring->getNumChannels()); ++ch)
        LaneBlock::copyRecorded (recording, ch, skip, historyRing.getWritePointer (ch), historyRing.getNumSamples(),
                                 historyWritePos, count);
}

void TrellumAudioProcessor::applyBypassCrossfade (juce::AudioBuffer<float>& buffer, int n, bool bypassOn, bool dryFits) noexcept
{
    if (! dryFits || ! (bypassOn || bypassLevel > 0.0001f))
        return;

    // By now the pitch engine has recorded this block as well, so the history is complete up to
    // the write position before it is read.
    takeOwedHistory (0);

    const auto target = bypassOn ? 1.0f : 0.0f;
    const auto ringLength = historyRing.getNumSamples();
    // The dry signal is delayed by the reported bypass latency, so it lines up with the processed
    // one during the fade.
    const auto delay = ringLength > 1 ? juce::jlimit (0, ringLength - 1, getBypassLatencySamples()) : 0;
    const auto channels = juce::jmin (buffer.getNumChannels(), dryBuffer.getNumChannels(), historyRing.getNumChannels());
    auto level = bypassLevel;

    for (int ch = 0; ch < channels; ++ch)
    {
        // Each channel starts from the same stored level, so all fade alike; the level is stored
        // only after the last one.
        level = bypassLevel;
        auto* out = buffer.getWritePointer (ch);
        if (ringLength >= 1)
        {
            const auto* ring = historyRing.getReadPointer (ch);
            // The write position lies just past this block, so reading starts the delay plus one
            // block before it. With length 1000, position 56, delay 100 and 256 samples that is
            // -300, which wraps to 700. The remainder keeps its negative sign in C++, hence the
            // correction.
            auto read = (historyWritePos - delay - n) % ringLength;
            if (read < 0)
                read += ringLength;
            for (int i = 0; i < n; ++i)
            {
                // Moves a fixed share of the remaining distance per sample: with a coefficient of
                // 0.01 the level goes 0, 0.01, 0.0199 and so on towards 1.
                level += (target - level) * bypassCoefficient;
                out[i] = (1.0f - level) * out[i] + level * ring[read];
                if (++read >= ringLength)
                    read = 0;
            }
        }
        else
        {
            const auto* dry = dryBuffer.getReadPointer (ch);
            for (int i = 0; i < n; ++i)
            {
                level += (target - level) * bypassCoefficient;
                out[i] = (1.0f - level) * out[i] + level * dry[i];
            }
        }
    }
    bypassLevel = level;
}
