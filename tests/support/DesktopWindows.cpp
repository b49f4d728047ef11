// Real windows driven through the X server, kept apart from the other helpers:
// Xlib's header defines macros (None, Bool, Status) that clash with JUCE names.
#include "GuiTestSupport.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <array>

namespace GuiTest
{
namespace
{
    int ignoreXError (Display*, XErrorEvent*)
    {
        return 0;
    }

    // The tests' own connection, for input and window queries; lives until the process ends.
    Display* testDisplay()
    {
        static Display* const display = XOpenDisplay (nullptr);
        return display;
    }

    // X button numbers of the left, middle and right buttons, and whether the tests hold them.
    constexpr std::array<unsigned int, 3> xButtons { 1, 2, 3 };
    std::array<bool, 3> heldButtons {};

    // Where this process last put the pointer, and whether a button was down.
    juce::Point<int> lastScreen { -1, -1 };
    bool lastAnyDown = false;

    // A window mapped under the pointer gets an enter and a move from the X server,
    // and the editor's hover help shows 250 ms later: a test that left the pointer
    // inside its window would leave help showing in the next test's. The pointer
    // waits in the screen's far corner, outside every test window, until a test moves it.
    void parkPointer (Display* display)
    {
        const auto screen = DefaultScreen (display);
        XTestFakeMotionEvent (display, screen, DisplayWidth (display, screen) - 1, DisplayHeight (display, screen) - 1,
                              CurrentTime);
        XSync (display, False);
        lastScreen = { -1, -1 };
    }

    // Hears what JUCE dispatches in a window, to know when the events have arrived.
    struct DispatchWatcher : juce::MouseListener
    {
        void note (const juce::MouseEvent& e, bool buttonsDown)
        {
            lastScreenPosition = e.getScreenPosition();
            lastButtonsDown = buttonsDown;
        }
        void mouseEnter (const juce::MouseEvent& e) override { note (e, e.mods.isAnyMouseButtonDown()); }
        void mouseExit (const juce::MouseEvent& e) override { note (e, e.mods.isAnyMouseButtonDown()); }
        void mouseMove (const juce::MouseEvent& e) override { note (e, false); }
        void mouseDown (const juce::MouseEvent& e) override { note (e, true); }
        void mouseDrag (const juce::MouseEvent& e) override { note (e, true); }
        void mouseUp (const juce::MouseEvent& e) override { note (e, false); }

        juce::Point<int> lastScreenPosition { -1, -1 };
        bool lastButtonsDown = false;
    };
}

void allowDesktopWindows()
{
    static const bool threadsReady = XInitThreads() != 0;
    juce::ignoreUnused (threadsReady);
    XSetErrorHandler (ignoreXError);
}

ScopedDesktopGui::XSetup::XSetup()
{
    allowDesktopWindows();
}

ScopedDesktopGui::ScopedDesktopGui() = default;

bool showOnDesktop (juce::Component& component)
{
    if (auto* display = testDisplay())
        parkPointer (display);
    component.setTopLeftPosition (0, 0);
    component.addToDesktop (0);
    component.setVisible (true);

    auto* display = testDisplay();
    auto* peer = component.getPeer();
    if (display == nullptr || peer == nullptr)
        return false;
    const auto window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    return pumpUntil ([display, window]
                      {
                          XWindowAttributes attributes {};
                          return XGetWindowAttributes (display, window, &attributes) != 0
                                 && attributes.map_state == IsViewable;
                      });
}

bool windowMouseEvent (juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    auto* display = testDisplay();
    if (display == nullptr || component.getPeer() == nullptr)
        return false;

    // JUCE's screen positions are logical pixels; the X server wants physical ones.
    const auto screen = component.localPointToGlobal (position).roundToInt();
    const auto physical = (component.localPointToGlobal (position) * juce::Desktop::getInstance().getGlobalScaleFactor())
                              .roundToInt();
    const bool anyDown = modifiers.isAnyMouseButtonDown();
    const bool changes = screen != lastScreen || anyDown != lastAnyDown;
    lastScreen = screen;
    lastAnyDown = anyDown;

    auto& window = component.getPeer()->getComponent();
    DispatchWatcher watcher;
    window.addMouseListener (&watcher, true);

    XTestFakeMotionEvent (display, -1, physical.x, physical.y, CurrentTime);

    const std::array<bool, 3> wanted { modifiers.isLeftButtonDown(), modifiers.isMiddleButtonDown(),
                                       modifiers.isRightButtonDown() };
    for (size_t i = 0; i < xButtons.size(); ++i)
    {
        if (wanted[i] != heldButtons[i])
        {
            XTestFakeButtonEvent (display, xButtons[i], wanted[i] ? True : False, CurrentTime);
            heldButtons[i] = wanted[i];
        }
    }
    XSync (display, False);

    // Done once JUCE has read the events from its own connection and dispatched them
    // (nothing arrives when nothing changed).
    const bool arrived = ! changes || pumpUntil ([&watcher, screen, anyDown]
                                                 {
                                                     return watcher.lastScreenPosition.getDistanceFrom (screen) <= 1
                                                            && watcher.lastButtonsDown == anyDown;
                                                 });
    window.removeMouseListener (&watcher);
    return arrived;
}
}
