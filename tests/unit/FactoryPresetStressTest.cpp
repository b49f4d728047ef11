// The process-wide factory catalogue and its state cache used from several
// threads at once, from the very first call of the process on.

#include "Patterns/PatternLibrary.h"
#include "Presets/FactoryPresetCatalogue.h"
#include "Presets/FactoryPresetState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
    constexpr int numFactoryPresets = 53;
}

// Must stay the first test: it races the catalogue's construction. Every
// thread must find the catalogue complete, and the state trees they build and
// cache at the same time, each thread asking in its own order, must all equal
// a tree built alone afterwards.
TEST (FactoryPresetStress, FirstCallsFromSeveralThreadsSeeTheWholeCatalogueAndAgreeOnEveryState)
{
    constexpr int numThreads = 4;
    std::atomic<int> ready { 0 };
    std::vector<std::vector<juce::ValueTree>> states (numThreads, std::vector<juce::ValueTree> (numFactoryPresets));
    std::vector<size_t> recordsSeen (numThreads), idsSeen (numThreads), ordersSeen (numThreads);

    std::vector<std::thread> threads;
    for (int t = 0; t < numThreads; ++t)
        threads.emplace_back ([&, t]
        {
            ready.fetch_add (1);
            while (ready.load() < numThreads) {}

            auto& catalogue = getFactoryPresetCatalogue();
            recordsSeen[(size_t) t] = catalogue.presets.size();
            idsSeen[(size_t) t] = (size_t) catalogue.ids.size();
            ordersSeen[(size_t) t] = (size_t) catalogue.displayOrders.size();

            for (int k = 0; k < numFactoryPresets; ++k)
            {
                const int index = (k * (2 * t + 1) + 7 * t) % numFactoryPresets;
                states[(size_t) t][(size_t) index] = catalogue.getPresetState (index);
            }
        });

    for (auto& thread : threads)
        thread.join();

    auto& catalogue = getFactoryPresetCatalogue();
    const PatternLibrary factory;

    for (int t = 0; t < numThreads; ++t)
    {
        EXPECT_EQ (recordsSeen[(size_t) t], (size_t) numFactoryPresets) << "thread " << t;
        EXPECT_EQ (idsSeen[(size_t) t], (size_t) numFactoryPresets) << "thread " << t;
        EXPECT_EQ (ordersSeen[(size_t) t], (size_t) numFactoryPresets) << "thread " << t;
    }

    for (int index = 0; index < numFactoryPresets; ++index)
    {
        const auto& preset = catalogue.presets[(size_t) index];
        const auto alone = createFactoryPresetState (preset, preset.pack.isEmpty() ? "Factory" : preset.pack, factory,
                                                     catalogue.displayOrders[index], catalogue.displayIds[index]);
        for (int t = 0; t < numThreads; ++t)
            EXPECT_TRUE (states[(size_t) t][(size_t) index].isEquivalentTo (alone)) << "thread " << t << ", preset " << index;
    }
}

TEST (FactoryPresetStress, ConcurrentRequestsForOnePresetAgree)
{
    constexpr int index = 44;
    juce::ValueTree results[4];
    std::vector<std::thread> threads;

    for (auto& result : results)
        threads.emplace_back ([&result] { result = getFactoryPresetCatalogue().getPresetState (index); });

    for (auto& t : threads)
        t.join();

    for (const auto& result : results)
    {
        ASSERT_TRUE (result.isValid());
        EXPECT_TRUE (result.isEquivalentTo (results[0]));
    }
}
