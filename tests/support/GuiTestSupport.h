#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <vector>

// Helpers shared by the widget tests: render a component without a display,
// write what a test drew as PNG for people to look at, pump the message loop
// until a condition holds, and send synthetic mouse events and key presses to
// real components.
namespace GuiTest
{
    // Call before putting a component on the desktop (addToDesktop) under xvfb-run
    // when JUCE is already initialised: makes Xlib thread-safe and turns X errors
    // into no-ops (ScopedDesktopGui below does this and initialises JUCE).
    void allowDesktopWindows();

    // Lets a test open real windows (addToDesktop) under Xvfb: makes Xlib
    // thread-safe and turns X errors into no-ops, as JUCE only does for a
    // JUCEApplication (without a window manager some requests fail, and Xlib's
    // default handler ends the process). Then initialises JUCE's GUI. Make it the
    // first member of a fixture that uses windows.
    class ScopedDesktopGui
    {
    public:
        ScopedDesktopGui();

    private:
        struct XSetup
        {
            XSetup();
        } xSetup;
        juce::ScopedJuceInitialiser_GUI gui;
    };

    // Renders the component's whole area at the given pixel scale.
    juce::Image snapshot (juce::Component& component, float scale = 1.0f);

    // Writes the image as <name>.png into $TRELLUM_TEST_PNG_DIR when that is set,
    // flattened onto the editor's background; returns the file written, or an
    // empty file.
    juce::File writePngIfRequested (const juce::Image& image, const juce::String& name);

    // Renders and, on request, writes the component in one go.
    juce::Image snapshotAndWrite (juce::Component& component, const juce::String& name, float scale = 1.0f);

    // Renders the component over an opaque background (what shows through a
    // translucent panel in the editor) and, on request, writes it.
    juce::Image snapshotOverBackground (juce::Component& component, juce::Colour background, const juce::String& name,
                                        float scale = 1.0f);

    // Runs the message loop until the condition holds or the time-out passes;
    // returns the condition's last answer.
    bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 3000);

    // Runs the message loop for about the given time (for "nothing happens" checks).
    void pumpFor (int milliseconds);

    // A mouse event at a position in the component's own coordinates.
    juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                                 juce::ModifierKeys modifiers = {}, int numberOfClicks = 1,
                                 juce::Point<float> mouseDownPosition = { -1.0f, -1.0f },
                                 bool wasDragged = false);

    // Press and release at one point: mouseDown then mouseUp (and mouseDoubleClick
    // after the second press when numberOfClicks is 2).
    void click (juce::Component& component, juce::Point<float> position,
                juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier, int numberOfClicks = 1);
    void rightClick (juce::Component& component, juce::Point<float> position);
    void doubleClick (juce::Component& component, juce::Point<float> position);

    // Press at `from`, drag through each point of `path`, release at the last one.
    void drag (juce::Component& component, juce::Point<float> from, std::initializer_list<juce::Point<float>> path,
               juce::ModifierKeys modifiers = juce::ModifierKeys::leftButtonModifier);

    void mouseMove (juce::Component& component, juce::Point<float> position);

    // Sends a key press to the component (and, unconsumed, its parents, as JUCE does).
    bool pressKey (juce::Component& component, const juce::KeyPress& key);

    // The colour of one pixel of an image, as ARGB.
    juce::uint32 pixel (const juce::Image& image, int x, int y);

    // The smallest rectangle holding every pixel for which the predicate holds;
    // empty when there is none.
    juce::Rectangle<int> boundsOfPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& predicate);

    // True when every channel (alpha included) differs by at most `tolerance`.
    bool nearColour (juce::Colour a, juce::Colour b, int tolerance = 2);

    // True when the images have the same size and the same pixels.
    bool sameImage (const juce::Image& a, const juce::Image& b);

    // Puts the component on the desktop at (0, 0) as a window of its own and waits
    // until the X server shows it (needs a ScopedDesktopGui and xvfb-run).
    bool showOnDesktop (juce::Component& component);

    // Records what a component repaints: it lies transparent over the whole of
    // its target as the target's last child, so each paint of the window that
    // touches the target paints it too, clipped to the area repainted. Show the
    // target with showOnDesktop, let the first paint pass (waitForPaint), reset,
    // make the change, then wait for the paint and look at the area.
    class RepaintProbe : public juce::Component
    {
    public:
        explicit RepaintProbe (juce::Component& target);
        ~RepaintProbe() override;

        void reset();
        // Pumps until a paint reached the probe; false when none came.
        bool waitForPaint (int timeoutMs = 2000);
        // The bounds of every area painted since the reset, in the target's coordinates.
        juce::Rectangle<int> getArea() const noexcept { return area; }
        // Areas to look out for: the bounds above cannot tell a frame repainted
        // from its inside. wasPainted answers whether a paint since the reset
        // touched a watched area.
        void watch (juce::Rectangle<int> watchedArea) { watched.push_back ({ watchedArea, false }); }
        bool wasPainted (juce::Rectangle<int> watchedArea) const;

        void paint (juce::Graphics& g) override;
        void parentSizeChanged() override { setBounds (target.getLocalBounds()); }

    private:
        juce::Component& target;
        juce::Rectangle<int> area;
        bool painted = false;
        std::vector<std::pair<juce::Rectangle<int>, bool>> watched;
    };

    // Moves the X pointer to a point of a component shown with showOnDesktop and
    // presses or releases the mouse buttons to match `modifiers`, through the X
    // server's test extension, then pumps until JUCE has dispatched the events: the
    // components get enter, move, down, drag, up and exit in the real order, and
    // mouse listeners of their parents hear them too. False when that did not happen.
    bool windowMouseEvent (juce::Component& component, juce::Point<float> position,
                           juce::ModifierKeys modifiers = {});

    // Presses and releases a key in the window of a component shown with
    // showOnDesktop, through the X server's test extension, as a user types it:
    // JUCE dispatches it to the focused component and its parents and moves the
    // focus on an unused Tab. `combination` is X key names joined by "+", the
    // key last: "Tab", "shift+Tab", "Return", "Escape", "a". The window is given
    // the X input focus first. False when the key did not arrive.
    bool windowKeyPress (juce::Component& component, const juce::String& combination);

    // Takes the X input focus away from every test window, as when the user
    // activates another application; the next windowKeyPress activates its window again.
    void deactivateWindows();
}
