/*
 * Builds the browser's alert, confirmation and name-entry boxes as option sets and passes them to
 * modalHost, whose callback turns a result number into the caller's answer. OK is tied to 1 and
 * Cancel to 0, and the callbacks compare with 1, so the buttons, the default and cancel results
 * and these tests must change together. Without a host the alert is dropped, while the other two
 * answer at once as if cancelled.
 */
#include "UI/Browser/PresetBrowser.h"

#include "UI/Browser/PresetNameLimit.h"
#include "UI/Layout/EmbeddedModal.h"

namespace
{
    EmbeddedModal::Button okButton()
    {
        return { "OK", 1, true, false };
    }

    EmbeddedModal::Button cancelButton()
    {
        return { "Cancel", 0, false, false };
    }
}

void PresetBrowser::showAlert (const juce::String& title, const juce::String& message)
{
    if (modalHost == nullptr)
        return;

    EmbeddedModal::Options options;
    options.title = title;
    options.message = message;
    options.buttons.add (okButton());
    options.defaultResult = 1;
    options.cancelResult = 1;
    modalHost->show (options, [] (int, const juce::StringPairArray&) {});
}

void PresetBrowser::showConfirm (const juce::String& title, const juce::String& message, std::function<void (bool)> answer)
{
    if (modalHost == nullptr)
    {
        // The caller still gets its answer, and gets it before this call returns.
        if (answer != nullptr)
            answer (false);
        return;
    }

    EmbeddedModal::Options options;
    options.title = title;
    options.message = message;
    options.buttons.add (cancelButton());
    options.buttons.add (okButton());
    options.defaultResult = 1;
    options.cancelResult = 0;
    modalHost->show (options, [answer = std::move (answer)] (int result, const juce::StringPairArray&)
    {
        // Calling an empty std::function throws, so a caller that passes no answer is tolerated
        // here too.
        if (answer != nullptr)
            answer (result == 1);
    });
}

void PresetBrowser::showNameDialog (const juce::String& title, const juce::String& message,
                                    const juce::String& initialText, std::function<void (const juce::String&)> answer,
                                    const juce::String& fieldLabel)
{
    if (modalHost == nullptr)
    {
        if (answer != nullptr)
            answer ({});
        return;
    }

    EmbeddedModal::Field field;
    // The callback looks the typed text up under this same key.
    field.name = "name";
    field.label = fieldLabel;
    field.text = limitPresetName (initialText, presetNameMaxChars);
    field.maxLength = presetNameMaxChars;

    EmbeddedModal::Options options;
    options.title = title;
    options.message = message;
    options.fields.add (field);
    options.buttons.add (cancelButton());
    options.buttons.add (okButton());
    options.defaultResult = 1;
    options.cancelResult = 0;
    modalHost->show (options, [answer = std::move (answer)] (int result, const juce::StringPairArray& values)
    {
        if (answer == nullptr)
            return;

        // An empty string stands for cancel, so a caller cannot tell it from OK on an empty field.
        // The length limit is applied to the returned text as well as to the initial one.
        answer (result == 1 ? limitPresetName (values.getValue ("name", {}), presetNameMaxChars) : juce::String());
    });
}
