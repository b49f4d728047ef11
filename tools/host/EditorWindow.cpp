// Xlib's header defines macros (None, Bool, Status) that clash with JUCE
// names: JUCE comes first and Xlib is used only in this file.
#include "EditorWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <vector>

namespace
{
    // Xlib ignores the returned value. A failed request then shows only in the result of its own
    // call, which is why the callers test for zero and null.
    int ignoreXError (Display*, XErrorEvent*)
    {
        return 0;
    }

    // The host's own connection for captures and input; lives until the process ends.
    Display* hostDisplay()
    {
        // The connection is opened on first use, and a failed attempt is kept too: once null, this
        // stays null for the rest of the process.
        static Display* const display = XOpenDisplay (nullptr);
        return display;
    }

    bool sameImages (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return false;
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;
        return true;
    }

    // Counts the zero bits below a channel's mask, so 0xff0000 gives 16 and 0xff gives 0. An empty
    // mask gives 0 instead of looping forever.
    int channelShift (unsigned long mask)
    {
        auto shift = 0;
        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }
        return shift;
    }
}

void EditorWindow::prepareDisplay()
{
    // This has to run before any other Xlib call in the process, the one in hostDisplay included.
    XInitThreads();
    XSetErrorHandler (ignoreXError);

    // JUCE reads a key's text with XLookupString in the locale the environment names.
    const auto* ctype = std::setlocale (LC_CTYPE, "");
    // LC_ALL outranks the other locale variables, so a later setlocale with an empty name picks up
    // UTF-8 whatever they say.
    if (ctype == nullptr || std::strcmp (nl_langinfo (CODESET), "UTF-8") != 0)
        setenv ("LC_ALL", "C.UTF-8", 1);
    // The locale was switched only to ask for its character set. The choice lives on in the
    // environment, not in this process's current LC_CTYPE.
    std::setlocale (LC_CTYPE, "C");
}

std::unique_ptr<EditorWindow> EditorWindow::open (juce::AudioPluginInstance& plugin, juce::String& error,
                                                  juce::Point<int> position)
{
    if (hostDisplay() == nullptr)
    {
        error = "no X display (run under xvfb-run)";
        return nullptr;
    }

    // The caller owns the editor that JUCE returns, so it goes straight into a unique_ptr.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
    if (editor == nullptr)
    {
        error = "the plug-in made no editor";
        return nullptr;
    }

    // A window mapped under the pointer gets an enter and a move, and the editor's
    // hover help shows after its delay: the pointer waits in the screen's far
    // corner until a journey moves it.
    auto* display = hostDisplay();
    // Screen coordinates start at 0, so the far corner of a 1280 by 800 screen is (1279, 799).
    // XSync waits until the server has moved the pointer, which must happen before the window is
    // mapped.
    const auto screen = DefaultScreen (display);
    XTestFakeMotionEvent (display, screen, DisplayWidth (display, screen) - 1, DisplayHeight (display, screen) - 1,
                          CurrentTime);
    XSync (display, False);

    editor->setTopLeftPosition (position);
    editor->addToDesktop (0);
    editor->setVisible (true);
    return std::unique_ptr<EditorWindow> (new EditorWindow (std::move (editor)));
}

EditorWindow::EditorWindow (std::unique_ptr<juce::AudioProcessorEditor> e) : editor (std::move (e)) {}

EditorWindow::~EditorWindow()
{
    // The order matters: the editor goes first, the pump lets the messages of its teardown run,
    // and only then do the spare keys lose their symbols. A close() made earlier does no harm,
    // since resetting an empty pointer does nothing.
    close();
    pump (20);
    releaseSpareKeys();
}

void EditorWindow::close()
{
    editor.reset();
}

unsigned long EditorWindow::windowId() const
{
    auto* peer = editor->getPeer();
    // Zero stands for "no native window yet", and the callers treat it as a failure.
    return peer != nullptr ? (unsigned long) (juce::pointer_sized_uint) peer->getNativeHandle() : 0;
}

void EditorWindow::pump (int milliseconds)
{
    // The editor runs on this same message loop, so the waits below pump instead of sleeping: a
    // plain sleep would keep it from painting or reading input. Call it on the message thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool EditorWindow::waitUntilShown (int timeoutMs)
{
    auto* display = hostDisplay();
    const auto window = (Window) windowId();
    if (display == nullptr || window == 0)
        return false;

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < end)
    {
        XWindowAttributes attributes {};
        // IsViewable also requires the window's ancestors to be mapped, which a mapped state alone
        // does not tell.
        if (XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable)
            return true;
        pump (10);
    }
    return false;
}

bool EditorWindow::waitUntilPainted (int timeoutMs)
{
    // Looks at every fourth pixel in both directions, one in sixteen, to keep polling cheap.
    // Detail that falls between those points is missed and the window counts as unpainted for that
    // round.
    const auto isOneColour = [] (const juce::Image& image)
    {
        const auto first = image.getPixelAt (0, 0);
        for (int y = 0; y < image.getHeight(); y += 4)
            for (int x = 0; x < image.getWidth(); x += 4)
                if (image.getPixelAt (x, y) != first)
                    return false;
        return true;
    };

    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < end)
    {
        const auto image = capture();
        if (image.isValid() && ! isOneColour (image))
            return true;
        pump (20);
    }
    return false;
}

juce::Image EditorWindow::capture() const
{
    auto* display = hostDisplay();
    const auto window = (Window) windowId();
    const auto width = editor->getWidth();
    const auto height = editor->getHeight();
    if (display == nullptr || window == 0 || width <= 0 || height <= 0)
        return {};

    // Lets the server finish this connection's earlier requests, so the picture is not taken ahead
    // of them.
    XSync (display, False);
    // XGetImage fails for an unmapped window or one that reaches off the screen. Because
    // ignoreXError swallows the error, that arrives here as null.
    auto* ximage = XGetImage (display, window, 0, 0, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    if (ximage == nullptr)
        return {};

    // The masks say where the server keeps each colour: with red 0xff0000, green 0xff00 and blue
    // 0xff, pixel 0x336699 splits into 0x33, 0x66 and 0x99. The casts below assume channels of
    // eight bits.
    const auto redShift = channelShift (ximage->red_mask);
    const auto greenShift = channelShift (ximage->green_mask);
    const auto blueShift = channelShift (ximage->blue_mask);

    juce::Image image (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const auto p = XGetPixel (ximage, x, y);
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) ((p & ximage->red_mask) >> redShift),
                                                  (juce::uint8) ((p & ximage->green_mask) >> greenShift),
                                                  (juce::uint8) ((p & ximage->blue_mask) >> blueShift)));
        }
    }
    // Frees the pixel data along with the structure, so it has to follow the last XGetPixel.
    XDestroyImage (ximage);
    return image;
}

bool EditorWindow::writePng (const juce::File& file) const
{
    const auto image = capture();
    if (! image.isValid())
        return false;

    // FileOutputStream appends to an existing file, which would leave the old picture in front of
    // the new one.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

bool EditorWindow::moveTo (juce::Point<int> position)
{
    auto* display = hostDisplay();
    const auto window = (Window) windowId();
    if (display == nullptr || window == 0)
        return false;

    // XTest moves the pointer in screen coordinates. For a window at (100, 50), position (10, 20)
    // becomes (110, 70), and the loop below visits (111, 70) and then (110, 70).
    int rootX = 0, rootY = 0;
    Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), position.x, position.y, &rootX, &rootY, &child);

    // The plug-in reads its X connection when the socket becomes readable. A motion
    // event that its Xlib took off the socket during a round trip of its own (a
    // repaint) waits in Xlib's queue until the next event arrives, which a real mouse
    // sends at once and a single synthetic move never does. So the pointer lands a
    // pixel beside the target first: the second move brings any stranded first one in.
    for (const auto x : { rootX + 1, rootX })
    {
        XTestFakeMotionEvent (display, DefaultScreen (display), x, rootY, CurrentTime);
        XFlush (display);
        pump (15);
    }
    return true;
}

bool EditorWindow::movePointerAway()
{
    // Eight pixels past the bottom right corner: an 800 by 600 editor sends the pointer to (808,
    // 608) in window coordinates.
    return moveTo ({ editor->getWidth() + 8, editor->getHeight() + 8 });
}

bool EditorWindow::button (bool down, unsigned int number)
{
    auto* display = hostDisplay();
    if (display == nullptr)
        return false;
    // The event carries no position and acts wherever the pointer is, so callers run moveTo first.
    // Button 1 is the left one and 3 the right one.
    XTestFakeButtonEvent (display, number, down ? True : False, CurrentTime);
    XFlush (display);
    pump (15);
    return true;
}

bool EditorWindow::hover (juce::Point<int> position)
{
    return moveTo (position);
}

bool EditorWindow::key (unsigned int keycode, bool down)
{
    auto* display = hostDisplay();
    // XKeysymToKeycode answers 0 for a symbol the keyboard lacks, so callers may pass its result
    // on unchecked and get false.
    if (display == nullptr || keycode == 0)
        return false;
    XTestFakeKeyEvent (display, keycode, down ? True : False, CurrentTime);
    XFlush (display);
    pump (15);
    return true;
}

bool EditorWindow::pressKey (const juce::String& combination)
{
    auto* display = hostDisplay();
    if (display == nullptr)
        return false;

    // "ctrl+shift+Tab" splits into three tokens, of which the last is the key and the rest are
    // modifiers. The plus key itself has to be written by its X name, "plus".
    auto tokens = juce::StringArray::fromTokens (combination, "+", "");
    const auto name = tokens[tokens.size() - 1];
    tokens.remove (tokens.size() - 1);
    const auto keycode = XKeysymToKeycode (display, XStringToKeysym (name.toRawUTF8()));
    if (keycode == 0)
        return false;

    // All modifiers are resolved before the first press, so an unknown one returns without leaving
    // a key held down.
    std::vector<unsigned int> modifiers;
    for (const auto& token : tokens)
    {
        const auto modifier = token == "ctrl" ? XK_Control_L : token == "shift" ? XK_Shift_L : token == "alt" ? XK_Alt_L : 0;
        if (modifier == 0)
            return false;
        modifiers.push_back (XKeysymToKeycode (display, (KeySym) modifier));
    }

    // key() stands on the left of each && so that it still runs after an earlier failure. Every
    // modifier is therefore released, in the reverse order of pressing.
    auto ok = true;
    for (auto modifier : modifiers)
        ok = key (modifier, true) && ok;
    ok = key (keycode, true) && key (keycode, false) && ok;
    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
        ok = key (*it, false) && ok;
    pump (30);
    return ok;
}

bool EditorWindow::typeText (const juce::String& text)
{
    auto* display = hostDisplay();
    if (display == nullptr)
        return false;

    const auto shift = XKeysymToKeycode (display, XK_Shift_L);
    for (auto character : text)
    {
        // Rejects the control ranges 0x00 to 0x1f and 0x7f to 0x9f. Characters before the rejected
        // one have already been typed.
        if (character < 0x20 || (character >= 0x7f && character < 0xa0))
            return false;
        if (character > 0x7e)
        {
            const auto spare = spareKeyFor (character);
            if (spare == 0 || ! key (spare, true) || ! key (spare, false))
                return false;
            continue;
        }
        // Printable ASCII characters are their own X key symbols.
        const auto symbol = (KeySym) character;
        const auto keycode = XKeysymToKeycode (display, symbol);
        if (keycode == 0)
            return false;
        // Level 0 is what the key gives without shift. For "A" that is "a", which differs, so
        // shift is held; for "a" it matches and shift stays up.
        const auto shifted = XkbKeycodeToKeysym (display, keycode, 0, 0) != symbol;
        if (shifted)
            key (shift, true);
        key (keycode, true);
        key (keycode, false);
        if (shifted)
            key (shift, false);
    }
    pump (30);
    return true;
}

unsigned int EditorWindow::spareKeyFor (juce::juce_wchar character)
{
    // A character keeps its key, so repeated use takes up no further spare ones.
    if (const auto found = spareKeys.find (character); found != spareKeys.end())
        return found->second;

    auto* display = hostDisplay();
    int first = 0, last = 0, perKeycode = 0;
    XDisplayKeycodes (display, &first, &last);
    // The map is one flat table with perKeycode symbols for each key. If first is 8 and perKeycode
    // is 7, the symbols of keycode 10 start at index 14.
    auto* map = XGetKeyboardMapping (display, (KeyCode) first, last - first + 1, &perKeycode);
    if (map == nullptr)
        return 0;

    // The highest keycode that carries no symbol at all.
    unsigned int spare = 0;
    for (int keycode = last; keycode >= first && spare == 0; --keycode)
    {
        const auto* symbols = map + (keycode - first) * perKeycode;
        if (std::all_of (symbols, symbols + perKeycode, [] (KeySym s) { return s == NoSymbol; }))
            spare = (unsigned int) keycode;
    }
    XFree (map);
    if (spare == 0)
        return 0;

    // X's key symbol for a Unicode character; Latin-1 characters are their own. The key
    // keeps it until the window closes: Xlib reads a changed map only when it next turns
    // a key into text, so a key changed again before the plug-in read it would type the
    // later character.
    const auto symbol = (KeySym) (character <= 0xff ? character : 0x01000000 | character);
    // The symbol fills both the plain and the shifted column, so the key types the same whether or
    // not shift is down.
    KeySym symbols[] = { symbol, symbol };
    XChangeKeyboardMapping (display, (int) spare, 2, symbols, 1);
    // The server must have taken the new mapping before typeText presses the key.
    XSync (display, False);
    spareKeys[character] = spare;
    return spare;
}

void EditorWindow::releaseSpareKeys()
{
    auto* display = hostDisplay();
    if (display == nullptr)
        return;
    // A key set back to NoSymbol counts as empty again, so a later window can find and use it.
    for (const auto& entry : spareKeys)
    {
        KeySym none[] = { NoSymbol, NoSymbol };
        XChangeKeyboardMapping (display, (int) entry.second, 2, none, 1);
    }
    XSync (display, False);
    spareKeys.clear();
}

bool EditorWindow::waitUntilSettled (int timeoutMs, int intervalMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    // Each capture is compared with the one just before it, not with the first, so a finished
    // animation still settles. Motion slower than intervalMs can pass for stillness.
    auto previous = capture();
    while (juce::Time::getMillisecondCounter() < end)
    {
        pump (intervalMs);
        auto next = capture();
        if (next.isValid() && previous.isValid() && sameImages (previous, next))
            return true;
        previous = next;
    }
    return false;
}

bool EditorWindow::waitForChange (const juce::Image& before, juce::Rectangle<int> area, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < end)
    {
        const auto now = capture();
        // Comparing only the clipped area keeps changes elsewhere in the window from ending the
        // wait. An invalid `before` never counts as a change and runs into the time-out.
        if (now.isValid() && before.isValid()
            && ! sameImages (now.getClippedImage (area), before.getClippedImage (area)))
            return true;
        pump (20);
    }
    return false;
}

bool EditorWindow::click (juce::Point<int> position, int clicks)
{
    if (! moveTo (position))
        return false;
    // Each button call pumps for 15 ms, so one click takes about 30 ms and a second follows at
    // once. With clicks at 0 the pointer only moves.
    for (int i = 0; i < clicks; ++i)
        if (! button (true) || ! button (false))
            return false;
    pump (60);
    return true;
}

bool EditorWindow::rightClick (juce::Point<int> position)
{
    if (! moveTo (position) || ! button (true, 3) || ! button (false, 3))
        return false;
    pump (60);
    return true;
}

bool EditorWindow::drag (juce::Point<int> from, juce::Point<int> to, int steps)
{
    if (! moveTo (from) || ! button (true))
        return false;
    // Multiplying before dividing makes the last step land exactly on `to`. From (0, 0) to (120,
    // 60) in 12 steps, each move adds (10, 5). With no steps the button is released where it was
    // pressed.
    for (int i = 1; i <= steps; ++i)
        moveTo (from + (to - from) * i / steps);
    const auto released = button (false);
    pump (60);
    return released;
}
