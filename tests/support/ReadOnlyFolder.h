#pragma once

#include <juce_core/juce_core.h>

// Makes a folder refuse new, renamed and removed entries for its lifetime, so
// that writes into it fail. Tests run as root, for whom permission bits mean
// nothing, so the folder is made immutable (chattr +i) where the file system
// and the process allow it, and read-only by mode otherwise. Files already in
// the folder stay readable.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (const juce::File& folder);
    ~ReadOnlyFolder();

    ReadOnlyFolder (const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator= (const ReadOnlyFolder&) = delete;

    // True when creating a file in the folder really fails (tried, not assumed).
    bool refusesWrites() const;

    // What a test that needs such a folder says when it skips: ctest reports it
    // as skipped (SKIP_REGULAR_EXPRESSION), with this line in its output.
    static constexpr const char* skipReason =
        "failed writes NOT tested: this folder still takes writes (as root, setting the immutable flag "
        "needs CAP_LINUX_IMMUTABLE and a file system that has the flag, such as ext4, xfs or btrfs)";

private:
    juce::File folder;
    bool madeImmutable = false;
    bool madeReadOnly = false;
};
