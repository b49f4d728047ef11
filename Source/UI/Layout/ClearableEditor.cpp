/*
 * Whether the control shows is worked out afresh from the editor's state on each query, and its
 * area, hit testing and painting all follow from that answer. Only the hover flag is stored. Text,
 * enablement and clearable changes lead to refreshClearControl, which brings the border, cursor
 * and picture back in line.
 */
#include "UI/Layout/ClearableEditor.h"

#include "UI/Theme/ThemeFonts.h"
#include "UI/Theme/ThemeManager.h"
#include "UI/Theme/ThemePalette.h"

ClearableEditor::ClearableEditor()
{
    // The editor listens to itself, so edits that notify reach textEditorTextChanged.
    addListener (this);
    refreshClearControl();
}

ClearableEditor::~ClearableEditor()
{
    removeListener (this);
}

void ClearableEditor::setClearable (bool shouldBeClearable)
{
    clearable = shouldBeClearable;
    refreshClearControl();
}

bool ClearableEditor::isClearControlShowing() const
{
    return clearable && ! isReadOnly() && isEnabled() && ! isEmpty();
}

juce::Rectangle<int> ClearableEditor::getClearControlArea() const
{
    if (! isClearControlShowing())
        return {};
    // At 200 by 24 the area is x 158, y 2, 40 wide and 20 high; in an editor under 4 pixels wide
    // the width clamps to 0.
    const int side = juce::jmin (getWidth(), clearControlWidth);
    return { getWidth() - side + 2, 2, juce::jmax (side - 4, 0), juce::jmax (getHeight() - 4, 0) };
}

void ClearableEditor::refreshClearControl()
{
    const int right = isClearControlShowing() ? clearControlWidth : 0;
    if (getBorder().getRight() != right)
        setBorder ({ 0, 0, 0, right });
    // The control can vanish under a resting pointer, with no mouse move to reset the hover and
    // cursor.
    if (! isClearControlShowing() && clearHovered)
    {
        clearHovered = false;
        setMouseCursor (juce::MouseCursor::IBeamCursor);
    }
    repaint();
}

void ClearableEditor::mouseMove (const juce::MouseEvent& e)
{
    const bool over = getClearControlArea().contains (e.getPosition());
    if (over != clearHovered)
    {
        clearHovered = over;
        repaint();
    }
    setMouseCursor (over ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::IBeamCursor);
    juce::TextEditor::mouseMove (e);
}

void ClearableEditor::mouseExit (const juce::MouseEvent& e)
{
    if (std::exchange (clearHovered, false))
        repaint();
    juce::TextEditor::mouseExit (e);
}

void ClearableEditor::mouseDown (const juce::MouseEvent& e)
{
    // A hidden control has an empty area, which contains no point, so the click falls through to
    // normal editing.
    if (getClearControlArea().contains (e.getPosition()))
    {
        setText ({}, true);
        // The text change notification arrives later, so the border is updated here at once.
        refreshClearControl();
        grabKeyboardFocus();
        return;
    }
    juce::TextEditor::mouseDown (e);
}

void ClearableEditor::paintOverChildren (juce::Graphics& g)
{
    juce::TextEditor::paintOverChildren (g);

    const auto area = getClearControlArea();
    if (area.isEmpty())
        return;
    Theme::Manager::getInstance();
    const auto& palette = Theme::getPalette();
    g.setColour (palette[clearHovered ? Theme::Palette::text : Theme::Palette::textMuted]);
    g.setFont (Theme::getFont (10.0f, false));
    g.drawFittedText ("Clear", area, juce::Justification::centred, 1, 0.8f);
}

void ClearableEditor::enablementChanged()
{
    juce::TextEditor::enablementChanged();
    refreshClearControl();
}

void ClearableEditor::textEditorTextChanged (juce::TextEditor&)
{
    refreshClearControl();
}
