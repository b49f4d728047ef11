#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The keyboard's mark on a button: a ring at the button's outer edge, just
// outside the border its role draws, in the palette's text colour. A button
// shows it while it holds the keyboard focus, so that Return never presses a
// button nobody can see. A dialog also marks the one button Return answers
// with ("buttonReturnKey"); that button shows the ring while the focus is in
// its dialog but on no button.
namespace FocusOutline
{
    bool isShownOn (const juce::Button& button);

    // Sets or clears the "buttonReturnKey" property. Does not repaint.
    void setReturnKeyButton (juce::Button& button, bool answersReturn);

    // The ring along the edge of an area: a button's bounds, a switch's chosen segment.
    void draw (juce::Graphics& g, juce::Rectangle<int> bounds);
}
