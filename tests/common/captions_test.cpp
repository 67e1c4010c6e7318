/*
 * Checks captions loaded from the shell into globals, the lookup of single interface texts by key,
 * and the building of help topic addresses. A MapShell filled by hand supplies the translations.
 */
#include "common/captions.h"
#include "support/recorders.h"
#include "common/help.h"
#include "common/messages.h"
#include "common/shell_services.h"

#include <gtest/gtest.h>

#include <QTextBrowser>

TEST(Captions, LoadCaptionsFillsEveryGlobalFromTheShell) {
    MapShell shell;
    shell.Captions.insert("Flat", QStringLiteral("Квартира"));
    shell.Captions.insert("YearWhen", QStringLiteral("ГОДА"));
    shell.Captions.insert("Add", QStringLiteral("Добавить"));
    SetShell(&shell);
    // No short form is stored, yet кв. is expected, and ГОДА must come back as года, so loading
    // does more than copy.
    LoadCaptions();
    // The shell is a local object, so it is detached before it goes out of scope; the checks below
    // show that the captions stay readable without it.
    SetShell(nullptr);
    EXPECT_EQ(CapAdd, QStringLiteral("Добавить"));
    EXPECT_EQ(CapFlat, QStringLiteral("Квартира"));
    EXPECT_EQ(CapFlatShort, QStringLiteral("кв."));
    EXPECT_EQ(CapYearWhen, QStringLiteral("года"));
    EXPECT_EQ(Cap9months, "9months");  // untranslated keys show the key
    EXPECT_EQ(CapTotal, "Total");
    EXPECT_EQ(kCaptionCount, 119);
    ClearCaptions();
    EXPECT_TRUE(CapAdd.isEmpty());
    EXPECT_TRUE(CapFlatShort.isEmpty());
}

TEST(Captions, LangKeysLoseAmpersandsAndKeepTheirTrailingPunctuation) {
    MapShell shell;
    shell.Captions.insert("noaccess", QStringLiteral("Нет доступа"));
    struct Case { const char* item; const char* def; QString want; };
    // The key matches without ampersands, letter case or end punctuation, and the punctuation is
    // put back. A non-empty default wins even over a stored translation.
    const Case cases[] = {
        {"NoAccess!!!", "", QStringLiteral("Нет доступа!!!")},
        {"&No&Access :", "", QStringLiteral("Нет доступа :")},
        {"Unknown?", "", "Unknown?"},
        {"NoAccess", "given", "given"},
        {"", "", ""},
        {"...", "", "..."},
    };
    for (const auto& c : cases) EXPECT_EQ(shell.GetLangItem(c.item, c.def), c.want) << c.item;
}

TEST(Help, TopicAddressesFollowTheHelpFileRules) {
    struct Case { const char* file; const char* topic; const char* url; };
    // Backslashes turn into slashes only when a topic is given; spaces become %20 either way.
    const Case cases[] = {
        {"C:\\My Prog\\mvq.chm", "mvqmain.htm", "mk:@MSITStore:C:/My%20Prog/mvq.chm::/mvqmain.htm"},
        {"C:\\My Prog\\mvq.chm", "", "mk:@MSITStore:C:\\My%20Prog\\mvq.chm::/"},
        {"C:\\My Prog\\mvq.chm", "sub dir\\a b.htm", "mk:@MSITStore:C:/My%20Prog/mvq.chm::/sub%20dir/a%20b.htm"},
        {"", "x.htm", "::/x.htm"},
    };
    for (const auto& c : cases) {
        TChm chm(c.file);
        EXPECT_EQ(TChm::TopicUrl(chm.BaseUrl(), c.topic), c.url) << c.topic;
    }
    EXPECT_EQ(TChm::MakeBaseUrl(""), "");
}

