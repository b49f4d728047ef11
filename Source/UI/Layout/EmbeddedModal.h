#pragma once

#include "UI/Layout/ClearableEditor.h"
#include "UI/Layout/LeftOnlyTextButton.h"
#include "UI/Layout/WrappedLabel.h"
#include "UI/Theme/DebugForegroundLayer.h"
#include "UI/Theme/DebugOverlay.h"
#include "UI/Theme/DebugRectProvider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// The editor's only dialog mechanism: a layer over the whole editor that dims it
// and shows one dialog as a centred card (header band with title and tabs, message,
// text fields, optional content, detail text, a right-aligned row of buttons).
// show() returns at once; the answer arrives later through the callback, on the
// message thread, exactly once per dialog shown.
//
// While a dialog shows, the keyboard focus stays inside it: Tab cycles its own
// controls, Return presses the focused button (else answers the default result),
// Escape dismisses, and focus that lands behind the dialog is taken back. When it
// closes, the focus goes back to where it was before, or nowhere.
class EmbeddedModal : public juce::Component,
                      public DebugRectProvider,
                      public DebugForegroundLayer,
                      private juce::FocusChangeListener
{
public:
    struct Field
    {
        juce::String name;     // key of this field's text in the callback's values
        juce::String label;    // placeholder shown while the field is empty
        juce::String text;     // initial text
        bool password = false; // characters shown as "*"
        bool readOnly = false;
        int maxLength = 0;     // 0 or less means 512
    };

    struct Button
    {
        juce::String label;
        int result = 0;        // handed to the callback when this button is clicked
        bool primary = false;
        bool destructive = false;
    };

    using ResultCallback = std::function<void (int result, const juce::StringPairArray& fieldValues)>;

    struct Options
    {
        juce::String title;
        juce::String message;
        juce::String detail;
        juce::Array<Field> fields;
        juce::Array<Button> buttons;
        int defaultResult = 1;          // Return and confirm()
        int cancelResult = 0;           // Escape, dismiss() and being replaced
        bool escapeDismisses = true;
        bool returnConfirms = true;
        std::function<std::unique_ptr<juce::Component>()> contentFactory;
        int contentHeight = 0;
        juce::StringArray tabs;         // drawn at the right end of the header band
        int selectedTab = 0;
        std::function<void (int)> onTabSelected; // a click on a tab that is not selected
    };

    EmbeddedModal();
    ~EmbeddedModal() override;

    // Opens a dialog. A dialog already up is answered first with its dismiss result,
    // and so is any dialog that its callback opens, before anything of the new one exists.
    void show (const Options& options, ResultCallback callback);

    // Swaps the dialog that is up for another without closing it; field texts typed so
    // far carry over to fields of the same name (ignoring case). The old callback is
    // dropped without being called. Meant for use while a dialog is up.
    void replaceContent (const Options& options, ResultCallback callback);

    // Closes the dialog and answers `result`; nothing while no dialog is up.
    void finish (int result);
    void dismiss();
    void confirm();

    // defaultResult when a button has it, else the last button's result, 0 without buttons.
    int getDefaultResult() const;
    // cancelResult when a button has it, else getDefaultResult().
    int getDismissResult() const;

    // Re-reads the palette into the labels, fields and buttons.
    void applyColours();

    // Told true when a dialog becomes visible and false when it is gone.
    std::function<void (bool)> onVisibilityChanged;

    juce::Rectangle<int> getCardBounds() const { return card; }
    juce::Rectangle<int> getHeaderBounds() const { return header; }
    const juce::Array<juce::Rectangle<int>>& getTabBounds() const { return tabAreas; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;
    void focusOfChildComponentChanged (FocusChangeType cause) override;

    void getDebugRects (juce::Array<juce::Rectangle<int>>& rects) const override;

private:
    juce::StringPairArray collectFieldValues() const;
    void loadOptions (const Options& newOptions, ResultCallback newCallback);
    void buildFields();
    void buildButtons();
    void buildContent();
    int tabIndexAt (juce::Point<int> position) const;

    void globalFocusChanged (juce::Component* focusedComponent) override;
    void takeFocusInside();
    void keepFocusInside();
    void giveFocusBack();

    Options options;
    ResultCallback callback;

    WrappedLabel titleLabel, messageLabel, detailLabel;
    juce::OwnedArray<ClearableEditor> fieldEditors;
    juce::OwnedArray<LeftOnlyTextButton> buttonComponents;
    juce::StringPairArray keptFieldValues { true };
    std::unique_ptr<juce::Component> content;

    juce::Rectangle<int> card, header;
    juce::Array<juce::Rectangle<int>> tabAreas;

    // Set from show() to finish(): focus found behind the dialog is taken back.
    bool holdingFocus = false;
    juce::WeakReference<juce::Component> focusBeforeDialog;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EmbeddedModal)
};
