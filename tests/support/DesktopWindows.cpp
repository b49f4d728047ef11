// Real windows driven through the X server, kept apart from the other helpers:
// Xlib's header defines macros (None, Bool, Status) that clash with JUCE names.
#include "GuiTestSupport.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// Xlib's event-type macro would replace juce::KeyPress.
#undef KeyPress

#include <array>
#include <vector>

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

void deactivateWindows()
{
    if (auto* display = testDisplay())
    {
        XSetInputFocus (display, DefaultRootWindow (display), RevertToPointerRoot, CurrentTime);
        XSync (display, False);
        pumpFor (100);
    }
}

namespace
{
    // The key code JUCE gives a key symbol on X (Tab, Return, Escape and
    // Backspace plain, other function keys flagged as extended).
    int juceKeyCode (KeySym symbol)
    {
        if ((symbol & 0xff00) != 0xff00)
            return (int) symbol;
        const auto low = (int) (symbol & 0xff);
        if (symbol == XK_Tab || symbol == XK_Return || symbol == XK_Escape || symbol == XK_BackSpace)
            return low;
        return low | 0x10000000;
    }
}

bool windowKeyPress (juce::Component& component, const juce::String& combination)
{
    auto* display = testDisplay();
    auto* peer = component.getPeer();
    if (display == nullptr || peer == nullptr)
        return false;

    auto tokens = juce::StringArray::fromTokens (combination, "+", "");
    const auto symbol = XStringToKeysym (tokens[tokens.size() - 1].toRawUTF8());
    tokens.remove (tokens.size() - 1);
    const auto keycode = symbol != NoSymbol ? XKeysymToKeycode (display, symbol) : 0;
    if (keycode == 0)
        return false;

    std::vector<KeyCode> modifiers;
    for (const auto& token : tokens)
    {
        const KeySym modifier = token == "shift" ? XK_Shift_L : token == "ctrl" ? XK_Control_L : token == "alt" ? XK_Alt_L : NoSymbol;
        if (modifier == NoSymbol)
            return false;
        modifiers.push_back (XKeysymToKeycode (display, modifier));
    }

    // Keys go to the window with the X input focus: give it to this one, and let
    // JUCE take in the activation first, as it does when the user clicks the window.
    const auto window = (Window) (juce::pointer_sized_uint) peer->getNativeHandle();
    Window focused = 0;
    int revert = 0;
    XGetInputFocus (display, &focused, &revert);
    if (focused != window)
    {
        XSetInputFocus (display, window, RevertToParent, CurrentTime);
        XSync (display, False);
        pumpFor (100);
    }

    for (auto modifier : modifiers)
        XTestFakeKeyEvent (display, modifier, True, CurrentTime);
    XTestFakeKeyEvent (display, keycode, True, CurrentTime);
    XSync (display, False);
    // JUCE notes a key as down in the same step that dispatches its press.
    const auto code = juceKeyCode (symbol);
    const bool pressed = pumpUntil ([code] { return juce::KeyPress::isKeyCurrentlyDown (code); });

    XTestFakeKeyEvent (display, keycode, False, CurrentTime);
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        XTestFakeKeyEvent (display, *it, False, CurrentTime);
    XSync (display, False);
    const bool released = pumpUntil ([code] { return ! juce::KeyPress::isKeyCurrentlyDown (code); });
    return pressed && released;
}
}
