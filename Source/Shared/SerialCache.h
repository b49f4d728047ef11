#pragma once

#include <juce_core/juce_core.h>

// A value worked out from an input that a serial names (equal serials, equal
// inputs), kept for the serial in the cache and process-wide, so that the
// next owner with the same serial (another plug-in instance) takes it
// instead of working it out again. One process-wide value per Owner type.
// Any thread.
template <typename Value, typename Owner>
class SerialCache
{
public:
    // The value for the serial; make() works it out when neither this cache
    // nor the process-wide one holds it.
    template <typename Make>
    Value get (juce::uint64 serial, Make&& make)
    {
        const juce::ScopedLock sl (lock);
        if (! own.holds (serial))
        {
            auto& last = lastMade();
            const juce::ScopedLock sharedLock (last.lock);
            if (! last.entry.holds (serial))
                last.entry = { true, serial, make() };

            own = last.entry;
        }
        return own.value;
    }

private:
    struct Entry
    {
        bool known = false;
        juce::uint64 serial = 0;
        Value value {};

        bool holds (juce::uint64 s) const noexcept { return known && serial == s; }
    };

    struct Shared
    {
        juce::CriticalSection lock;
        Entry entry;
    };

    static Shared& lastMade()
    {
        static Shared last;
        return last;
    }

    juce::CriticalSection lock;
    Entry own;
};
