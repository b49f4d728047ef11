/*
 * Ties the tab list, page resolution and tab index together for both update states: a requested
 * page resolves to a shown one, whose tab must lead back to that page and carry its caption.
 */
#include "UI/Layout/InfoPages.h"

#include <gtest/gtest.h>

TEST (InfoPages, TabsFollowTheUpdate)
{
    EXPECT_EQ (getInfoTabs (false), juce::StringArray ("Settings", "About"));
    EXPECT_EQ (getInfoTabs (true), juce::StringArray ("Update", "Settings", "About"));
}

TEST (InfoPages, PageAndTabMapping)
{
    struct Case
    {
        InfoPage requested;
        bool update;
        InfoPage resolved;
        int tab;
    };

    // firstTab resolves to whichever page leads, and update falls back to settings when there is
    // no update. An update shifts the other tabs by one, so about moves from 1 to 2.
    const Case cases[] = {
        { InfoPage::firstTab, false, InfoPage::settings, 0 },
        { InfoPage::firstTab, true, InfoPage::update, 0 },
        { InfoPage::update, false, InfoPage::settings, 0 },
        { InfoPage::update, true, InfoPage::update, 0 },
        { InfoPage::settings, false, InfoPage::settings, 0 },
        { InfoPage::settings, true, InfoPage::settings, 1 },
        { InfoPage::about, false, InfoPage::about, 1 },
        { InfoPage::about, true, InfoPage::about, 2 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (resolveInfoPage (c.requested, c.update), c.resolved) << (int) c.requested << " " << c.update;
        EXPECT_EQ (getInfoTabIndex (c.requested, c.update), c.tab) << (int) c.requested << " " << c.update;
        // The round trip yields the resolved page, not the requested one: firstTab without an
        // update gives tab 0, which comes back as settings.
        EXPECT_EQ (getInfoPageOfTab (c.tab, c.update), c.resolved) << c.tab << " " << c.update;
        EXPECT_EQ (getInfoTabs (c.update)[c.tab],
                   juce::String (c.resolved == InfoPage::update ? "Update" : c.resolved == InfoPage::settings ? "Settings" : "About"));
    }

    // Indices past the last tab mean About.
    EXPECT_EQ (getInfoPageOfTab (2, false), InfoPage::about);
    EXPECT_EQ (getInfoPageOfTab (7, true), InfoPage::about);
}
