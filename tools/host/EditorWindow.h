#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <memory>

// The plug-in's editor in a real top-level window on the X display, as a host
// shows it: JUCE's VST3 hosting embeds the plug-in's own view. The window can
// be captured as an image and clicked with the X server's test extension, so
// the editor is driven like a user would.
//
// Call prepareDisplay once before JUCE opens the display.
class EditorWindow
{
public:
    // Makes Xlib thread-safe and X errors non-fatal (no window manager runs
    // under Xvfb, and Xlib's default handler would end the process). JUCE does
    // this only for a JUCEApplication. Also makes the process's locale one of
    // UTF-8: Xlib turns the keys JUCE reads into text only in the locale's
    // character set.
    static void prepareDisplay();

    // Opens the plug-in's editor with its top left at `position` on the screen;
    // null when the plug-in has none or no display is there.
    static std::unique_ptr<EditorWindow> open (juce::AudioPluginInstance& plugin, juce::String& error,
                                               juce::Point<int> position = {});

    ~EditorWindow();

    // Closes the editor now, as a host does when its window closes (the
    // destructor does it otherwise); nothing else may be called after.
    void close();

    juce::AudioProcessorEditor& getEditor() noexcept { return *editor; }

    // Waits until the X server shows the window; false on time-out.
    bool waitUntilShown (int timeoutMs);

    // Waits until the editor has drawn into the window: a window not yet painted
    // is one colour (black), and would pass for a settled one. False on time-out.
    bool waitUntilPainted (int timeoutMs);

    // Lets the host's message loop (which also runs the plug-in's editor) work for a while.
    static void pump (int milliseconds);

    // The window's pixels as the X server shows them, the embedded view included.
    juce::Image capture() const;

    // Presses and releases the left button at a point of the window (window
    // coordinates), clicks times in quick succession.
    bool click (juce::Point<int> position, int clicks = 1);

    // Presses and releases the right button at a point of the window.
    bool rightClick (juce::Point<int> position);

    // Presses at one point, moves through the path and releases at its end.
    bool drag (juce::Point<int> from, juce::Point<int> to, int steps = 12);

    // Moves the pointer just outside the window, so that no hover help shows.
    bool movePointerAway();

    // Moves the pointer to a point of the window without pressing anything.
    bool hover (juce::Point<int> position);

    // Presses and releases a key through the X server, with modifiers held:
    // an X key name with optional "ctrl+", "shift+" and "alt+" before it
    // ("Return", "Escape", "BackSpace", "ctrl+a", "shift+Tab"). False for an
    // unknown key.
    bool pressKey (const juce::String& combination);

    // Types text key by key: ASCII with the keyboard's own keys (shift where it
    // needs it), any other character on a spare key given that character for
    // the moment. False for a control character.
    bool typeText (const juce::String& text);

    // Pumps until two captures in a row, `intervalMs` apart, are identical, so a
    // gesture's effects have reached the screen; false when the window still
    // changed after `timeoutMs`.
    bool waitUntilSettled (int timeoutMs = 3000, int intervalMs = 40);

    // Pumps until an area of the window differs from `before` (a capture of
    // the whole window); false on time-out.
    bool waitForChange (const juce::Image& before, juce::Rectangle<int> area, int timeoutMs);

    bool writePng (const juce::File& file) const;

private:
    explicit EditorWindow (std::unique_ptr<juce::AudioProcessorEditor> editor);

    bool moveTo (juce::Point<int> position);
    bool button (bool down, unsigned int number = 1);
    bool key (unsigned int keycode, bool down);
    // A keycode that types `character`, given it on first use; 0 when none is free.
    unsigned int spareKeyFor (juce::juce_wchar character);
    void releaseSpareKeys();
    unsigned long windowId() const;

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::map<juce::juce_wchar, unsigned int> spareKeys;
};
