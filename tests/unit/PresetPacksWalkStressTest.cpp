#include "Presets/PresetFileWalk.h"
#include "Presets/PresetFolders.h"

#include "TemporaryDataRoot.h"

#include <gtest/gtest.h>

// A walk of the packs folder runs on the list loader's thread, which the
// editor stops when it closes: the walk ends at once when its thread is asked
// to stop, whatever the folder holds, and what it found by then is dropped.
TEST (PresetPacksWalkStress, AWalkAskedToStopEndsWithNothing)
{
    TemporaryDataRoot data;
    for (int i = 0; i < 20; ++i)
    {
        const auto file = getPacksFolder().getChildFile ("P" + juce::String (i) + "/Sub/p.preset");
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithText ("<PARAMETERS presetId=\"id." + juce::String (i) + "\" presetPack=\"x\"/>"));
    }

    struct Walk : juce::Thread
    {
        explicit Walk (bool stopFirst) : juce::Thread ("walk"), stop (stopFirst) {}
        void run() override
        {
            if (stop)
                signalThreadShouldExit();
            found = findPresetFilesBelow (getPacksFolder()).size();
        }
        const bool stop;
        int found = -1;
    };

    Walk walk (false), stopped (true);
    for (auto* thread : { &walk, &stopped })
    {
        ASSERT_TRUE (thread->startThread());
        EXPECT_TRUE (thread->waitForThreadToExit (10000));
    }

    EXPECT_EQ (walk.found, 20);
    EXPECT_EQ (stopped.found, 0);
}

