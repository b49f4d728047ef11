/*
 * Works one PatternLibrary from three threads to show that the audio side reads whole snapshots.
 * The main thread stores patterns, a second thread commits and checks snapshots as an audio
 * callback would, and a third reads working and saved patterns while marking them saved. Each
 * stored pattern is built from a single number, so the checker can recognise a mix of two writes
 * without knowing which write it sees.
 */
#include "Patterns/PatternLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    // Every value of a marked pattern derives from one marker, so a torn snapshot shows.
    VolumePattern markedPattern (int marker)
    {
        VolumePattern p (marker % 2 == 0 ? 16 : 32, "x");
        const float v = (float) marker / 1000.0f;
        p.steps.fill (v);
        p.widthSteps.fill (2.0f * v);
        p.panSteps.fill (-v);
        p.timeSteps.fill (1.0f - v);
        p.grainSteps.fill (v);
        return p;
    }

    // The marker is recovered from the first gate: 0.869 gives 869, which is odd, so 32 steps are
    // expected. Exact comparison works because both sides do the same float arithmetic.
    bool isConsistent (const LaneSnapshot& s)
    {
        const float v = s.gate[0];
        const int marker = (int) std::lround (v * 1000.0f);
        if (s.stepCount != (marker % 2 == 0 ? 16 : 32))
            return false;

        for (int i = 0; i < s.stepCount; ++i)
            if (s.gate[i] != v || s.width[i] != 2.0f * v || s.pan[i] != -v || s.time[i] != 1.0f - v || s.grain[i] != v)
                return false;

        return true;
    }
}

TEST (PatternLibraryStress, AudioSideNeverSeesATornSnapshot)
{
    PatternLibrary library;
    for (int slot = 0; slot < PatternLibrary::numSlots; ++slot)
        library.setPattern (slot, markedPattern (slot));
    // The factory patterns don't follow the marker rule, so marked ones have to be current before
    // the checking thread starts.
    library.commitSnapshots();

    std::atomic<bool> stop { false };
    std::atomic<int> torn { 0 };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        while (! stop.load (std::memory_order_acquire))
        {
            library.commitSnapshots();
            for (int slot = 0; slot < PatternLibrary::numSlots; ++slot)
                if (! isConsistent (library.getCurrentSnapshot (slot)))
                    torn.fetch_add (1, std::memory_order_relaxed);
            blocks.fetch_add (1, std::memory_order_relaxed);
        }
    });

    std::thread reader ([&]
    {
        while (! stop.load (std::memory_order_acquire))
        {
            VolumePattern working, saved;
            library.getPatternWithSaved (5, working, saved);
            EXPECT_TRUE (working.isValid());
            library.markAllSaved();
        }
    });

    for (int n = 0; n < 100000; ++n)
        library.setPattern (n % PatternLibrary::numSlots, markedPattern (n % 1001));

    // Makes sure at least 100 rounds were checked even if the writer finishes first.
    while (blocks.load (std::memory_order_relaxed) < 100)
        std::this_thread::yield();

    stop.store (true, std::memory_order_release);
    audio.join();
    reader.join();

    EXPECT_EQ (torn.load(), 0);

    library.commitSnapshots();
    for (int slot = 0; slot < PatternLibrary::numSlots; ++slot)
    {
        // 100000 is a multiple of 32, so the last write to a slot was n = 99968 + slot; for slot 0
        // the marker is 99968 % 1001 = 869.
        const auto expected = markedPattern ((100000 - PatternLibrary::numSlots + slot) % 1001);
        EXPECT_EQ (library.getCurrentSnapshot (slot).gate[0], expected.steps[0]) << slot;
    }
}
