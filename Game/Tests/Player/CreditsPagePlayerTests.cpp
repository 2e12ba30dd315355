// The main menu's credits page in the running player: the translation
// groups the build lists and the ones it keeps, the column a group goes to,
// one column or two by the layout and the number of groups, the centring of
// a group's lines under its heading, the hidden button from the second
// showing on, the one-minute roll and its stop, and the corner button.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Game/App/AppMain.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Screens/CreditsPage.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"
#include "Game/UI/Tween/TweenManager.h"

namespace GameTests::widget_kit_player::credits_page_tests
{
namespace
{

using Game::CreditsPage;
using Game::MainMenu;
using Game::MenuPage;
using Game::ScrollPanel;
using Game::TranslationCredit;

// The tests change state that outlives them: the loaded locales, the layout mode and
// CreditsPage::OpenCount. SetUp saves the first two and zeroes the count, and TearDown puts
// everything back, so the tests can run in any order.
class CreditsPageInPlayer : public WidgetKitPlayerTest
{
protected:
    void SetUp() override
    {
        WidgetKitPlayerTest::SetUp();
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        // A copy, not a second reference to the manager's list: KeepLocales and the tests edit
        // that list in place, and a shared reference would lose the same entries.
        auto locales = New<quarn::List<Ref<Game::LocaleInfo>>>();
        for (const Ref<Game::LocaleInfo>& locale : *Game::LocalisationManager::GetInstance()->locales)
            locales->Add(locale);
        m_Locales = locales;
        m_LayoutMode = Game::AppMain::GetInstance()->layoutMode;
        auto theme = New<Game::MapTheme>();
        theme->mainColour = New<Game::ColorPair>(Color32(240, 238, 232, 255), Color32(36, 38, 44, 255));
        theme->lineColours = quarn::Array<Ref<Game::ColorPair>>::New(1);
        (*theme->lineColours)[0] = theme->mainColour;
        m_Menu = New<MainMenu>(nullptr, theme);
        m_Menu->SetPage(0, New<MenuPage>(m_Menu.Get()));
        // The count is static. Left above 0 by an earlier test, it would make the hidden button
        // show on a page's first Enter.
        CreditsPage::OpenCount = 0;
    }
    // The manager keeps its own list object, which is emptied and refilled from the copy. That
    // also drops the locales a test added.
    void TearDown() override
    {
        Ref<Game::LocalisationManager> manager = Game::LocalisationManager::GetInstance();
        manager->locales->Clear();
        for (const Ref<Game::LocaleInfo>& locale : *m_Locales.Get())
            manager->locales->Add(locale);
        Game::AppMain::GetInstance()->layoutMode = m_LayoutMode;
        CreditsPage::OpenCount = 0;
        m_Menu.Reset();
        m_Locales.Reset();
        WidgetKitPlayerTest::TearDown();
    }

    // Locales and layout must be set before this call, since the page's columns are already
    // settled when it returns. A second call puts a new page in the same menu slot.
    Ref<CreditsPage> Page()
    {
        Ref<CreditsPage> page = New<CreditsPage>(m_Menu.Get(), 0.0f, 0.0f, 1.0f);
        page->Stack = Stage();
        m_Menu->SetPage(MainMenu::kCreditsPage, page);
        return page;
    }
    // Only the named languages stay loaded.
    static void KeepLocales(const std::vector<std::string>& names)
    {
        Ref<Game::LocalisationManager> manager = Game::LocalisationManager::GetInstance();
        // Runs from the end, so that RemoveAt does not shift an entry not yet looked at. "en", the
        // language SetUp selects, stays even when it is not named.
        for (std::int32_t i = manager->locales->Count() - 1; i >= 0; --i)
        {
            const std::string name = (*manager->locales)[i]->GetName()->ToUtf8();
            if (name != "en" && std::find(names.begin(), names.end(), name) == names.end())
                manager->locales->RemoveAt(i);
        }
    }
    // Keeps the order of the groups, so comparing the result checks their order as well as their
    // presence.
    static std::vector<std::string> Languages(const Ref<CreditsPage::CreditList>& groups)
    {
        std::vector<std::string> names;
        for (const Ref<TranslationCredit>& group : *groups)
            names.push_back(group->Language->ToUtf8());
        return names;
    }

    // Held where the collector sees them.
    quarn::Handle<quarn::List<Ref<Game::LocaleInfo>>> m_Locales;
    std::int32_t m_LayoutMode = 0;
    quarn::Handle<MainMenu> m_Menu;
};

TEST_F(CreditsPageInPlayer, EveryListedLanguageHasAGroupAndOnlyLoadedOnesAreKept)
{
    // The build's loaded languages besides the base one.
    EXPECT_EQ(Languages(CreditsPage::BuildTranslationCredits()), (std::vector<std::string>{"ar", "pl", "zh_CN"}));

    // With every listed language loaded (and named), all 36 groups come, in
    // order, with the lines of their kinds.
    Ref<Game::LocalisationManager> manager = Game::LocalisationManager::GetInstance();
    // The codes are in alphabetical order. The loop below appends the missing ones after ar, pl
    // and zh_CN, which are already loaded, so the comparison also shows that groups follow the
    // build's own order and not the order of loading.
    const std::vector<std::string> listed = {"ar", "bg", "ca", "cs", "da", "de", "el", "es",    "et",
                                             "fi", "fr", "he", "hr", "hu", "id", "it", "ja",    "ko",
                                             "lt", "lv", "ms", "nb", "nl", "pl", "pt", "pt_BR", "ro",
                                             "ru", "sk", "sl", "sr", "sv", "th", "tr", "uk",    "zh_CN"};
    for (const std::string& name : listed)
        if (!manager->FindLocale(quarn::Str(name)))
        {
            auto locale = New<Game::LocaleInfo>(quarn::Str(name));
            locale->displayName = quarn::Str(name + " name");
            manager->locales->Add(locale);
        }
    Ref<CreditsPage::CreditList> groups = CreditsPage::BuildTranslationCredits();
    EXPECT_EQ(Languages(groups), listed);
    std::int32_t baseLines = 0;
    std::int32_t ownLines = 0;
    std::int32_t pairs = 0;
    for (const Ref<TranslationCredit>& group : *groups)
    {
        const std::int32_t lines = group->Lines->Count();
        EXPECT_GE(lines, 1) << group->Language->ToUtf8();
        EXPECT_LE(lines, 7) << group->Language->ToUtf8();
        for (const Ref<Game::ICreditLine>& line : *group->Lines)
        {
            // The pair test has to come first, as only the other lines are cast to CreditTextLine.
            // Text lines are then sorted by whether their text belongs to the default locale,
            // compared by identity.
            if (line->IsPair())
                ++pairs;
            else if (quarn::Cast<Game::CreditTextLine>(line)->Text.locale.Get() == manager->GetDefaultLocale().Get())
                ++baseLines;
            else
                ++ownLines;
        }
    }
    // The three tallies add up to 71 + 2 + 21 = 94 lines over the 36 groups. Adding or removing a
    // credit line changes one of them.
    EXPECT_EQ(baseLines, 71);
    EXPECT_EQ(ownLines, 2);
    EXPECT_EQ(pairs, 21);
}

TEST_F(CreditsPageInPlayer, AGroupGoesToTheShorterColumn)
{
    struct Row
    {
        std::vector<float> cursors;
        std::int32_t column;
    };
    const Row rows[] = {
        {{0.0f}, 0},          {{0.0f, 0.0f}, 0},  // a tie: the first
        {{120.0f, 40.0f}, 1}, {{40.0f, 120.0f}, 0}, {{80.0f, 80.0f, 10.0f}, 2},
    };
    for (const Row& row : rows)
    {
        auto columns = New<CreditsPage::PanelList>();
        for (float cursor : row.cursors)
        {
            auto panel = New<ScrollPanel>(nullptr, true, nullptr, 0.0f);
            // The cursor stands for the height already filled, so the panels need no content. For
            // 80, 80 and 10 the answer is index 2.
            panel->SetCursor(cursor);
            columns->Add(panel);
        }
        EXPECT_EQ(CreditsPage::ShortestColumn(columns), row.column) << row.cursors.size() << " columns";
    }
}

TEST_F(CreditsPageInPlayer, OneColumnOrTwoByTheLayoutAndTheGroups)
{
    struct Row
    {
        const char* name;
        std::vector<std::string> languages;
        std::int32_t layout;
        std::int32_t columns;
    };
    // Two columns need both the tablet layout and more than a single group; either one alone
    // leaves one column.
    const Row rows[] = {
        {"three groups on a tablet", {"ar", "pl", "zh_CN"}, Game::LayoutModes::kTablet, 2},
        {"three groups on a phone", {"ar", "pl", "zh_CN"}, Game::LayoutModes::kPhone, 1},
        {"one group on a tablet", {"pl"}, Game::LayoutModes::kTablet, 1},
        {"one group on a phone", {"pl"}, Game::LayoutModes::kPhone, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The full list comes back before each row, because the row before has removed languages.
        // Without this, a row that names ar after one that kept only pl would not find it.
        Game::LocalisationManager::GetInstance()->locales->Clear();
        for (const Ref<Game::LocaleInfo>& locale : *m_Locales.Get())
            Game::LocalisationManager::GetInstance()->locales->Add(locale);
        KeepLocales(row.languages);
        Game::AppMain::GetInstance()->layoutMode = row.layout;
        Ref<CreditsPage> page = Page();
        EXPECT_EQ(page->GetColumns()->Count(), row.columns);
    }
}

TEST_F(CreditsPageInPlayer, TwoColumnsTakeTheGroupsInTurnByHeight)
{
    Game::AppMain::GetInstance()->layoutMode = Game::LayoutModes::kTablet;
    Ref<CreditsPage> page = Page();
    ASSERT_EQ(page->GetColumns()->Count(), 2);
    // ar (four lines) fills the first column; pl (three) then goes to the
    // empty second; zh_CN (two) to the second too, which is still shorter.
    Ref<ScrollPanel> first = (*page->GetColumns())[0];
    Ref<ScrollPanel> second = (*page->GetColumns())[1];
    // Together the two checks put the second cursor between one and two times the first: with 100
    // in the first, the second lies between 100 and 200. Taking turns blindly would put ar and
    // zh_CN in the first column and fail the second check.
    EXPECT_LT(second->GetCursor() - first->GetCursor(), first->GetCursor());
    EXPECT_GT(second->GetCursor(), first->GetCursor());
    // Each lies as far from its side of the screen as the other.
    const float stage = Game::SceneFramework::ScreenManager->width;
    // The sum takes x as the panel's middle and the stage as running from -width/2 to width/2. On
    // a stage 1024 wide, a left edge at -462 gives a gap of 50.
    const float leftGap = first->get_X() - first->get_Bounds().width / 2.0f + stage / 2.0f;
    const float rightGap = stage / 2.0f - second->get_X() - second->get_Bounds().width / 2.0f;
    EXPECT_NEAR(leftGap, rightGap, 0.01f);
}

TEST_F(CreditsPageInPlayer, AGroupCentresItsLinesUnderItsHeading)
{
    // One pair line: shifted by minus half the difference of its widths.
    auto alone = New<ScrollPanel>(nullptr, true, nullptr, 0.0f);
    auto line = New<Game::CreditPairLine>("Review", "A much longer second text");
    const float offset = line->AddToPanel(alone, true);
    const float firstX = (*line->Nodes)[0]->get_X();
    const float secondX = (*line->Nodes)[1]->get_X();
    // An offset of 0 would make the shifted and unshifted positions equal, and the comparisons
    // below would prove nothing.
    ASSERT_GT(offset, 0.0f);

    // The same two texts in a fresh line and panel, so the positions can differ from the first
    // ones only by the group's shift. With an offset of 90, both nodes must stand 90 further left.
    auto panel = New<ScrollPanel>(nullptr, true, nullptr, 0.0f);
    auto group = New<TranslationCredit>(quarn::Str("pl"));
    auto centred = New<Game::CreditPairLine>("Review", "A much longer second text");
    group->AddLine(centred);
    group->AddToPanel(panel);
    EXPECT_NEAR((*centred->Nodes)[0]->get_X(), firstX - offset, 0.01f);
    EXPECT_NEAR((*centred->Nodes)[1]->get_X(), secondX - offset, 0.01f);

    // Text lines alone are centred rows: nothing to shift.
    auto textPanel = New<ScrollPanel>(nullptr, true, nullptr, 0.0f);
    auto textGroup = New<TranslationCredit>(quarn::Str("pl"));
    auto text = New<Game::CreditTextLine>(std::string("Translator"));
    textGroup->AddLine(text);
    auto reference = New<ScrollPanel>(nullptr, true, nullptr, 0.0f);
    // The same text added straight to a panel, without a group, gives the x to expect when no
    // shift is applied.
    Ref<Game::TextLabel> plain = reference->AddCentredText(text->Text);
    textGroup->AddToPanel(textPanel);
    EXPECT_FLOAT_EQ(text->Node->get_X(), plain->get_X());
}

TEST_F(CreditsPageInPlayer, TheHiddenButtonShowsFromTheSecondShowing)
{
    Ref<CreditsPage> page = Page();
    Ref<Game::EmblemButton> button = page->GetHiddenButton();
    EXPECT_EQ(button->GetPosition(), Vector2(CreditsPage::kHiddenButtonX, CreditsPage::kHiddenButtonY));
    EXPECT_EQ(button->get_Rotation(), CreditsPage::kHiddenButtonRotation);
    EXPECT_FALSE(button->get_IsVisible());
    // The first Enter brings the count to 1 and the button stays hidden; the second brings it to 2
    // and shows it.
    page->Enter(nullptr);
    EXPECT_FALSE(button->get_IsVisible());
    page->Enter(nullptr);
    EXPECT_TRUE(button->get_IsVisible());
    // The count belongs to the process, not to one page.
    Ref<CreditsPage> another = Page();
    // This page's first Enter is the third overall, so its button shows at once.
    another->Enter(nullptr);
    EXPECT_TRUE(another->GetHiddenButton()->get_IsVisible());
    EXPECT_EQ(CreditsPage::OpenCount, 3);
}

TEST_F(CreditsPageInPlayer, TheRollTakesAMinuteFromTheTopAndStopsOnLeaving)
{
    Ref<CreditsPage> page = Page();
    page->Enter(nullptr);
    page->Arrive();
    Ref<Game::SnapScroller> scroller = page->GetScroller();
    EXPECT_FLOAT_EQ(scroller->get_Fraction(), 0.0f);
    auto step = New<Game::TimeStep>();
    step->SetRealDelta(1.0f);
    step->SetGameDelta(1.0f);
    // Time is driven by hand: each turn gives the page one second and then moves the tweens by one
    // second, so no player frames are needed.
    for (int second = 0; second < 30; ++second)
    {
        page->Update(step);
        Game::TweenManager::RunPass(Game::TweenPass::Frame, 1.0f);
    }
    const float halfway = scroller->get_Fraction();
    // Half of the minute has passed. The bounds are wide, so the check holds for an eased roll as
    // well as for an even one, which would stand at 0.5.
    EXPECT_GT(halfway, 0.2f);
    EXPECT_LT(halfway, 0.8f);
    page->Leave(nullptr);
    // Time goes on for the page and the tweens after Leave, so an unchanged fraction means that
    // the roll itself has stopped.
    for (int second = 0; second < 5; ++second)
    {
        page->Update(step);
        Game::TweenManager::RunPass(Game::TweenPass::Frame, 1.0f);
    }
    EXPECT_FLOAT_EQ(scroller->get_Fraction(), halfway);

    // Arriving again starts over from the top and reaches the end.
    page->Arrive();
    EXPECT_FLOAT_EQ(scroller->get_Fraction(), 0.0f);
    // One second more than the roll's 60, so that it has finished when the fraction is read.
    for (int second = 0; second < 61; ++second)
    {
        page->Update(step);
        Game::TweenManager::RunPass(Game::TweenPass::Frame, 1.0f);
    }
    EXPECT_NEAR(scroller->get_Fraction(), 1.0f, 1e-4f);
}

// Checks only what the page answers for its corner button, the target page and the icon. No key is
// pressed and the menu does not change pages.
TEST_F(CreditsPageInPlayer, EscapeLeadsBackToTheFirstPage)
{
    Ref<CreditsPage> page = Page();
    EXPECT_EQ(page->GetCornerTarget(), MainMenu::kRootPage);
    EXPECT_EQ(page->get_CornerIcon(), CreditsPage::kCornerIcon);
}

}  // namespace
}  // namespace GameTests::widget_kit_player::credits_page_tests
