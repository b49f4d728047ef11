#pragma once

#include <juce_events/juce_events.h>

namespace Theme
{
// The process-wide theme object. Open editors listen to it and re-apply the theme
// on a change message; the palette is fixed, so nothing sends one today.
class Manager : public juce::ChangeBroadcaster
{
public:
    static Manager& getInstance();

private:
    Manager() = default;
};
}
