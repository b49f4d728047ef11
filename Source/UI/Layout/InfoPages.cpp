/*
 * Maps between pages and tab positions, which shift by one when the Update tab is present.
 */
#include "UI/Layout/InfoPages.h"

juce::StringArray getInfoTabs (bool updateAvailable)
{
    juce::StringArray tabs;
    if (updateAvailable)
        tabs.add ("Update");
    tabs.add ("Settings");
    tabs.add ("About");
    return tabs;
}

InfoPage resolveInfoPage (InfoPage requested, bool updateAvailable)
{
    if (requested == InfoPage::firstTab || requested == InfoPage::update)
        return updateAvailable ? InfoPage::update : InfoPage::settings;

    return requested;
}

int getInfoTabIndex (InfoPage page, bool updateAvailable)
{
    // Update, Settings and About are 0, 1 and 2 with an update; without one, Settings and About
    // are 0 and 1.
    const auto offset = updateAvailable ? 1 : 0;

    switch (resolveInfoPage (page, updateAvailable))
    {
        case InfoPage::update:   return 0;
        case InfoPage::about:    return offset + 1;
        case InfoPage::settings:
        case InfoPage::firstTab: break;
    }

    return offset;
}

InfoPage getInfoPageOfTab (int tabIndex, bool updateAvailable)
{
    // Renumbered as if Update were there: without an update, tab 0 becomes 1 (Settings) and tab 1
    // becomes 2 (About).
    const auto index = updateAvailable ? tabIndex : tabIndex + 1;

    if (index <= 0)
        return updateAvailable ? InfoPage::update : InfoPage::settings;

    return index == 1 ? InfoPage::settings : InfoPage::about;
}
