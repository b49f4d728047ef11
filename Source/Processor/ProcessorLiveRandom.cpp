// The 100 ms poll on the message thread: deferred slot-bank refills, the next
// bar's live-random variations and the live shuffle.

#include "Processor/TrellumAudioProcessor.h"

#include "Patterns/LiveRandom.h"
#include "Processor/Parameters.h"

void TrellumAudioProcessor::pollLiveRandom()
{
    // Three states run this flag: 1 asks for a refill, 2 marks one in progress, 0 is idle. A load
    // that stores 1 during the refill makes the exchange back to 0 fail, so its request survives
    // for the next poll.
    juce::uint8 expected = 1;
    if (deferredSlotSync.compare_exchange_strong (expected, 2, std::memory_order_acq_rel))
    {
        try
        {
            syncSlotBankFromLibrary();
        }
        catch (...)
        {
        }
        expected = 2;
        deferredSlotSync.compare_exchange_strong (expected, 0, std::memory_order_acq_rel);
    }

    // A refill is still owed, so the bar's variations wait, and a shuffle request stays set until
    // a later poll.
    if (deferredSlotSync.load (std::memory_order_acquire) != 0)
        return;

    const auto bar = barIndex.load (std::memory_order_acquire);
    const bool playing = hostPlaying.load (std::memory_order_acquire);
    try
    {
        slotBank.advanceLiveRandom (bar, playing);
    }
    catch (...)
    {
    }

    // The exchange uses the request up even when the conditions below then decline it. With 4
    // shuffle bars, bars 4 and 8 shuffle, bar 6 does not.
    if (! shuffleRequest.exchange (false, std::memory_order_acq_rel))
        return;

    const auto* seqOn = parameters.getParameter (ParameterIds::stepSequencerEnabled);
    const auto* live = parameters.getParameter (ParameterIds::sequencerLiveEnabled);
    if (seqOn != nullptr && seqOn->getValue() > 0.5f && live != nullptr && live->getValue() > 0.5f && playing
        && bar % getShuffleBars() == 0)
        randomizeStepPatterns();
}

int TrellumAudioProcessor::getBarsUntilLiveChange (int slot) const
{
    return barsUntilLiveChange (slotBank.getIntervalBars (slot), barIndex.load (std::memory_order_acquire),
                                barPhase.load (std::memory_order_acquire));
}
