/*
 * Builds a two-row strip of flat text buttons with a preset label, and passes clicks on through
 * std::function hooks. The constructor sets up styles, icons, tooltips and click handlers; no
 * preset or undo logic lives here. The owner pushes state in through setPresetInfo and
 * setUndoRedoEnabled. The last source and name are kept so that applyThemeColours can rebuild the
 * label, and resized lays out both rows from the width alone.
 */
#include "UI/Layout/ToolbarButtons.h"

#include "UI/Theme/ButtonProperties.h"
#include "UI/Theme/ThemeColours.h"
#include "UI/Theme/ThemeFonts.h"

namespace
{
    constexpr int rowHeight = 20;
    constexpr int secondRowY = 24;
    constexpr int squareButton = 20;

    juce::Colour buttonTextColour()
    {
        // 0xe6 is 230 of 255, about 90% opacity; the cast picks the overload that takes a byte,
        // not a 0 to 1 fraction.
        return Theme::Colours::text.withAlpha ((juce::uint8) 0xe6);
    }
}

ToolbarButtons::ToolbarButtons()
{
    styleButton (browserButton, "Browser");
    styleButton (initButton, "Init");
    styleButton (previousButton, "<");
    styleButton (nextButton, ">");
    styleButton (undoButton, "Undo");
    styleButton (redoButton, "Redo");

    setButtonIcon (previousButton, "chevron-left", true);
    setButtonIconSize (previousButton, 7.0f);
    setButtonIcon (nextButton, "chevron-right", true);
    setButtonIconSize (nextButton, 7.0f);
    setButtonIcon (undoButton, "undo-2", true);
    setButtonIconSize (undoButton, 9.0f);
    setButtonIcon (redoButton, "redo-2", true);
    setButtonIconSize (redoButton, 9.0f);
    setButtonIcon (browserButton, "folder-search", false);
    setButtonIconSize (browserButton, 9.0f);
    browserButton.getProperties().set ("buttonIconSpacing", 8.0);

    initButton.setTooltip ("Load the Default preset.");
    browserButton.setTooltip ("Open the preset browser.");
    previousButton.setTooltip ("Previous preset.");
    nextButton.setTooltip ("Next preset.");
    undoButton.setTooltip ("Undo the last edit.");
    redoButton.setTooltip ("Redo the last edit.");

    presetLabel.setText ({}, juce::dontSendNotification);
    presetLabel.setColour (juce::Label::textColourId, Theme::Colours::textTertiary);
    presetLabel.setJustificationType (juce::Justification::centredLeft);
    presetLabel.setMinimumHorizontalScale (0.9f);
    presetLabel.setBorderSize ({ 0, 0, 0, 0 });
    presetLabel.setFont (Theme::getFont (10.0f, false));

    for (auto* button : { &browserButton, &initButton, &previousButton, &nextButton, &undoButton, &redoButton })
        addAndMakeVisible (button);
    addAndMakeVisible (presetLabel);

    // The hook is tested at click time, so hooks may be set after construction and an unset one
    // makes the click do nothing.
    auto fire = [] (const std::function<void()>& hook)
    {
        if (hook)
            hook();
    };
    browserButton.onClick = [this, fire] { fire (onBrowser); };
    initButton.onClick = [this, fire] { fire (onInit); };
    previousButton.onClick = [this, fire] { fire (onPrevious); };
    nextButton.onClick = [this, fire] { fire (onNext); };
    undoButton.onClick = [this, fire] { fire (onUndo); };
    redoButton.onClick = [this, fire] { fire (onRedo); };
}

void ToolbarButtons::styleButton (juce::TextButton& button, const juce::String& text)
{
    button.setButtonText (text);
    button.setColour (juce::TextButton::buttonColourId, juce::Colours::transparentBlack);
    button.setColour (juce::TextButton::textColourOffId, buttonTextColour());
    button.setColour (juce::TextButton::textColourOnId, buttonTextColour());
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // A click leaves the keyboard focus where it was: Return must not press the button again.
    button.setMouseClickGrabsKeyboardFocus (false);
}

// Keeps both strings even when the name is empty, so a later applyThemeColours call repeats the
// same result.
void ToolbarButtons::setPresetInfo (const juce::String& newSource, const juce::String& newName)
{
    source = newSource;
    name = newName;
    if (name.isEmpty())
    {
        presetLabel.setText ({}, juce::dontSendNotification);
        presetLabel.setTooltip ({});
        presetLabel.setColour (juce::Label::textColourId, Theme::Colours::textTertiary);
        return;
    }
    presetLabel.setText (name, juce::dontSendNotification);
    presetLabel.setTooltip (source.isNotEmpty() ? source + " | " + name : name);
    presetLabel.setColour (juce::Label::textColourId, Theme::Colours::accentText);
}

void ToolbarButtons::setUndoRedoEnabled (bool canUndo, bool canRedo)
{
    // The cursor is set together with the enabled state, so the hand shows only over a button that
    // can be clicked.
    undoButton.setEnabled (canUndo);
    undoButton.setMouseCursor (canUndo ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    redoButton.setEnabled (canRedo);
    redoButton.setMouseCursor (canRedo ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void ToolbarButtons::applyThemeColours()
{
    for (auto* button : { &browserButton, &initButton, &previousButton, &nextButton, &undoButton, &redoButton })
    {
        button->setColour (juce::TextButton::textColourOffId, buttonTextColour());
        button->setColour (juce::TextButton::textColourOnId, buttonTextColour());
    }
    // The label's colour depends on whether a name is set, so setPresetInfo runs again with the
    // stored strings to choose it.
    setPresetInfo (source, name);
}

void ToolbarButtons::resized()
{
    const int W = getWidth();
    // 96 is the rest of the row: 8 gap, 40 Init, 4 gap, 20 Undo, 4 gap, 20 Redo. At W = 200
    // Browser gets 104 and Redo ends at 200.
    int browserWidth = W - 96;
    int initWidth = 40;
    if (browserWidth < 64)
    {
        // A narrow toolbar takes up to 12 pixels from "Init" for "Browser".
        const int taken = juce::jmin (64 - browserWidth, 12);
        // Both widths change by the same amount, so the row still ends at W: for W = 150, 54 and
        // 40 become 64 and 30.
        initWidth -= taken;
        browserWidth += taken;
    }
    // This floor takes effect only below W = 116, where 20 + 12 gives exactly 32.
    browserWidth = juce::jmax (browserWidth, 32);

    browserButton.setBounds (0, 0, browserWidth, rowHeight);
    initButton.setBounds (browserWidth + 8, 0, initWidth, rowHeight);
    undoButton.setBounds (browserWidth + initWidth + 12, 0, squareButton, rowHeight);
    redoButton.setBounds (browserWidth + initWidth + 36, 0, squareButton, rowHeight);

    previousButton.setBounds (0, secondRowY, squareButton, rowHeight);
    nextButton.setBounds (24, secondRowY, squareButton, rowHeight);
    // Below 52 pixels the label's width is held at zero instead of going negative.
    presetLabel.setBounds (52, secondRowY, juce::jmax (W - 52, 0), rowHeight);
}
