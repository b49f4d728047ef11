#pragma once

#include <juce_core/juce_core.h>

// The pages of the information modal and their tabs: "Update" (only while a
// newer version is known), "Settings", "About".
enum class InfoPage
{
    update,
    settings,
    about,
    firstTab // a request for the first tab: update while one is known, else settings
};

juce::StringArray getInfoTabs (bool updateAvailable);

// firstTab becomes update or settings; update without an update becomes settings.
InfoPage resolveInfoPage (InfoPage requested, bool updateAvailable);

// The tab index of a resolved page.
int getInfoTabIndex (InfoPage page, bool updateAvailable);

// The page of a tab index; indices past the last tab mean about.
InfoPage getInfoPageOfTab (int tabIndex, bool updateAvailable);
