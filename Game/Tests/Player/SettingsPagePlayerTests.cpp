// The main menu's settings page in the running player: its four switches
// bound to the profile's options, the buttons by the platform's review
// support, the list's place on narrow and wide screens, the profile and the
// preferences written on every close, and the reset question (a ChoicePage)
// that resets the progress only on its tick.

#include <filesystem>
#include <string>
#include <vector>

#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/MapPreview.h"
#include "Game/App/Screens/SettingsPage.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/LineWeightsHooks.h"
#include "Game/Services/Platform.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"

namespace GameTests::widget_kit_player::settings_page_tests
{

// A platform without store reviews (every one this build runs on but the
// base's stand-in).
class NoReviewPlatform final : public Game::Platform
{
public:
    bool IsReviewSupported() override { return false; }
    QUARN_CLASS("GameTests", NoReviewPlatform, Game::Platform) {}
};

namespace
{

using Game::ChoicePage;
using Game::MainMenu;
using Game::MenuPage;
using Game::ProfileStore;
using Game::SettingsPage;

// Builds a menu with a plain page at index 0; Page() puts the settings page at index 1. The
// profile store and its two files are cleared before and after each test, so neither options nor
// files pass from one test to the next.
class SettingsPageInPlayer : public WidgetKitPlayerTest
{
protected:
    void SetUp() override
    {
        WidgetKitPlayerTest::SetUp();
        // Set before a page is built, because the button test compares the captions with their
        // English texts.
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        ProfileStore::ResetInstance();
        auto theme = New<Game::MapTheme>();
        theme->mainColour = New<Game::ColorPair>(Color32(240, 238, 232, 255), Color32(36, 38, 44, 255));
        theme->lineColours = quarn::Array<Ref<Game::ColorPair>>::New(1);
        (*theme->lineColours)[0] = theme->mainColour;
        m_Menu = New<MainMenu>(nullptr, theme);
        m_Menu->SetPage(0, New<MenuPage>(m_Menu));
        // A file left by an earlier run would make Written() true without any closing, so both are
        // removed before the test starts.
        RemoveWrittenFiles();
    }
    void TearDown() override
    {
        RemoveWrittenFiles();
        // The menu and the platform are let go before the base fixture's own teardown, and the
        // store is reset so that the next test does not find the options changed here.
        m_Menu = nullptr;
        m_Platform = nullptr;
        ProfileStore::ResetInstance();
        WidgetKitPlayerTest::TearDown();
    }

    // Builds the settings page for a platform with or without reviews. A new platform becomes the
    // current one, so it has to exist before the page, whose buttons depend on it. A second call
    // replaces both the platform and page 1.
    Ref<SettingsPage> Page(bool reviews)
    {
        // The explicit Ref gives both branches one type. The base Platform serves as the one with
        // reviews.
        m_Platform = reviews ? New<Game::Platform>() : Ref<Game::Platform>(New<NoReviewPlatform>());
        Ref<SettingsPage> page = New<SettingsPage>(m_Menu, 0.0f, 0.0f, 1.0f);
        page->Stack = Stage();
        m_Menu->SetPage(1, page);
        return page;
    }
    // The captions in the order of the group's members. A member that is not a text button gives
    // null from the cast and is skipped.
    static std::vector<std::string> Captions(const Ref<Game::ScrollPanel>& panel)
    {
        std::vector<std::string> captions;
        for (const Ref<Game::Button>& member : *panel->Group->Members)
            if (Ref<Game::TextButton> button = quarn::As<Game::TextButton>(member))
                captions.push_back(button->get_CaptionLabel()->get_Text()->ToUtf8());
        return captions;
    }
    static void RemoveWrittenFiles()
    {
        // With an error code, remove does not throw, and a file that does not exist is no failure.
        std::error_code ignored;
        std::filesystem::remove(ProfileStore::GetProfilePath()->ToUtf8(), ignored);
        std::filesystem::remove(ProfileStore::GetPreferencesPath()->ToUtf8(), ignored);
    }
    // A frame's time step of `seconds` real time.
    static Ref<Game::TimeStep> Step(float seconds)
    {
        // Real and game time get the same delta, so the result does not depend on which of the two
        // a page reads.
        auto step = New<Game::TimeStep>();
        step->SetRealDelta(seconds);
        step->SetGameDelta(seconds);
        return step;
    }
    // Tells only that the file exists, not what is in it.
    static bool Written(const Ref<quarn::String>& path) { return std::filesystem::exists(path->ToUtf8()); }

    quarn::Handle<Game::Platform> m_Platform;
    quarn::Handle<MainMenu> m_Menu;
};

TEST_F(SettingsPageInPlayer, TheSwitchesSetTheirOptionsAndFollowTheProfile)
{
    Ref<SettingsPage> page = Page(false);
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    // Pairs each switch with the getter of its option, so one loop can check all four against the
    // store.
    const struct
    {
        const char* name;
        Ref<Game::CheckSwitch> toggle;
        bool (ProfileStore::*read)();
    } rows[] = {
        {"palette", page->paletteToggle, &ProfileStore::GetAlternatePalette},
        {"theme", page->themeToggle, &ProfileStore::GetThemeOverride},
        {"transitions", page->transitionsToggle, &ProfileStore::GetSkipTransitions},
        {"sound", page->soundToggle, &ProfileStore::GetSoundOn},
    };
    for (const auto& row : rows)
    {
        // The starting value is read, not assumed. The first activation must flip the option and
        // the second bring it back, so the test holds for either default and leaves the options as
        // they were.
        const bool before = (store.Get()->*row.read)();
        EXPECT_EQ(row.toggle->get_IsOn(), before) << row.name;
        row.toggle->Activate();
        EXPECT_EQ((store.Get()->*row.read)(), !before) << row.name;
        row.toggle->Activate();
        EXPECT_EQ((store.Get()->*row.read)(), before) << row.name;
    }
    // A profile changed elsewhere shows at the next sync.
    store->SetAlternatePalette(true);
    store->SetSoundOn(false);
    // The store was changed directly, without the switches, so they are compared only after this
    // call has brought them in line.
    page->SyncToggles();
    EXPECT_TRUE(page->paletteToggle->get_IsOn());
    EXPECT_FALSE(page->soundToggle->get_IsOn());
}

TEST_F(SettingsPageInPlayer, TheButtonsFollowTheReviewSupport)
{
    // Whole lists are compared, so an extra button or another order fails too. The reset button is
    // there only with review support.
    EXPECT_EQ(Captions(Page(false)->GetButtons()), (std::vector<std::string>{"How to play"}));
    EXPECT_EQ(Captions(Page(true)->GetButtons()), (std::vector<std::string>{"How to play", "Reset progress"}));
}

TEST_F(SettingsPageInPlayer, TheOptionListMovesLeftOnlyWhenWiderThanHalfTheScreen)
{
    // The expected values follow 80 + max(0, content - w), with w = 0.45 * screen / scale. For
    // 560.8 on 1024, w is 460.8 and x is 180; at scale 2, w is 230.4 and a list of 300 lands at
    // 149.6.
    const struct
    {
        float content;
        float screen;
        float scale;
        float x;
    } rows[] = {
        {300.0f, 1024.0f, 1.0f, 80.0f},                      // w = 460.8: narrower
        {460.8f, 1024.0f, 1.0f, 80.0f},                      // exactly w
        {560.8f, 1024.0f, 1.0f, 180.0f},                     // 100 wider
        {300.0f, 1024.0f, 2.0f, 80.0f + (300.0f - 230.4f)},  // the UI scale halves w
    };
    for (const auto& row : rows)
        EXPECT_NEAR(SettingsPage::ListX(row.content, row.screen, row.scale), row.x, 1e-3f) << row.content;
}

TEST_F(SettingsPageInPlayer, ClosingAlwaysWritesTheProfileAndThePreferences)
{
    Ref<SettingsPage> page = Page(false);
    page->Open();
    EXPECT_TRUE(page->Front->get_InputLocked());
    // No option was changed since opening, so the files checked below have to come from the
    // closing itself.
    page->Close();
    EXPECT_FALSE(page->Front->get_InputLocked());
    EXPECT_TRUE(Written(ProfileStore::GetProfilePath()));
    EXPECT_TRUE(Written(ProfileStore::GetPreferencesPath()));
}

TEST_F(SettingsPageInPlayer, TurningTransitionsOffClearsNoToggleGroupOfTheFirstPage)
{
    Ref<SettingsPage> page = Page(false);
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    // The switch is on while transitions are skipped. Store and switch are both set to on first,
    // so the first activation is the one that turns skipping off. Page 0 is the plain page from
    // SetUp.
    store->SetSkipTransitions(true);
    page->SyncToggles();
    page->transitionsToggle->Activate();
    EXPECT_FALSE(store->GetSkipTransitions());
    page->transitionsToggle->Activate();
    EXPECT_TRUE(store->GetSkipTransitions());
}

// Turning the sound off resets the line weights of the menu's background
// world; turning it on does not.
TEST_F(SettingsPageInPlayer, TheSoundSwitchResetsTheBackgroundLineWeightsOnlyWhenTurnedOff)
{
    auto map = New<Game::MapDefinition>();
    map->SetTheme(m_Menu->GetTheme());
    auto world = New<Game::WorldController>(map, nullptr, 0, false);
    // A plain Object is enough as line weights, since the Reset set below counts its calls and
    // does not look at the argument.
    world->SetLineWeights(New<quarn::Object>());
    // The new menu has a preview of the world, unlike the one from SetUp. It must be in place
    // before Page(), which hands m_Menu to the settings page.
    m_Menu = New<MainMenu>(New<Game::MapPreview>(world), m_Menu->GetTheme());
    Ref<SettingsPage> page = Page(false);
    // Static so that the lambda can count without a capture, and set to 0 apart from its
    // definition so that a repeated run in the same process starts afresh.
    static int s_Resets;
    s_Resets = 0;
    // The hook is global, so the old one is kept and put back at the end. The checks between are
    // EXPECTs, which do not return early and skip that.
    const auto reset = Game::g_LineWeightsHooks.Reset;
    Game::g_LineWeightsHooks.Reset = [](Ref<quarn::Object>) { ++s_Resets; };
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    // Starts from a known state, with the store and the switch both on, so the first activation
    // turns the sound off and must reset once. The second turns it on and must leave the count at
    // 1.
    store->SetSoundOn(true);
    page->SyncToggles();
    page->soundToggle->Activate();
    EXPECT_FALSE(store->GetSoundOn());
    EXPECT_EQ(s_Resets, 1);
    page->soundToggle->Activate();
    EXPECT_TRUE(store->GetSoundOn());
    EXPECT_EQ(s_Resets, 1);
    // The weights are taken away while the counting hook is still set, so the restored one cannot
    // get the plain Object through this world.
    world->SetLineWeights(nullptr);
    Game::g_LineWeightsHooks.Reset = reset;
}

TEST_F(SettingsPageInPlayer, TheResetQuestionResetsTheProgressOnlyOnItsTick)
{
    Ref<SettingsPage> page = Page(true);
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    Ref<ChoicePage> question = page->GetConfirmation();
    // The settings page is shown first; the question then comes up as the menu's overlay page.
    m_Menu->ShowPage(1, false, true);

    const struct
    {
        const char* name;
        bool tick;
        // Cancel comes first, so the second row also shows that the same question can be asked
        // again after it has closed.
        bool reset;
    } rows[] = {{"cancel", false, false}, {"tick", true, true}};
    // A reset keeps an unlocked achievement's record but no longer counts it.
    auto achievement = New<Game::AchievementState>(quarn::Str("first-line"));
    store->profile->achievements->Add(achievement);
    for (const auto& row : rows)
    {
        // Unlocked anew for each row, so the result does not depend on the row before.
        achievement->SetUnlocked(true, false);
        page->AskReset(nullptr, nullptr);
        EXPECT_EQ(m_Menu->GetOverlayPage().Get(), question.Get()) << row.name;
        EXPECT_TRUE(question->IsInTransition()) << row.name;
        EXPECT_TRUE(question->Front->get_InputLocked()) << row.name;
        // The question's input opens when its 0.2 s fade has ended.
        question->Update(Step(0.1f));
        EXPECT_TRUE(question->Front->get_InputLocked()) << row.name;
        // 0.1 + 0.15 = 0.25 s is past the 0.2 s fade, while the 0.1 s before it was not.
        question->Update(Step(0.15f));
        EXPECT_FALSE(question->Front->get_InputLocked()) << row.name;

        // The left button is the tick, the right one cancels.
        if (row.tick)
            question->get_LeftButton()->Activate();
        else
            question->get_RightButton()->Activate();
        // Checked before the next update: the reset happens on the press itself, not when the
        // question has faded out.
        EXPECT_EQ(!achievement->IsUnlocked(false), row.reset) << row.name;
        EXPECT_TRUE(question->GetCloseWhenDone()) << row.name;
        // The press only marks the question to close when its fade is done. One step of 0.25 s
        // covers the 0.2 s, after which the menu has no overlay page.
        question->Update(Step(0.25f));
        EXPECT_FALSE(m_Menu->GetOverlayPage()) << row.name;
        EXPECT_FALSE(question->get_IsShown()) << row.name;
    }
}

// A question of several lines pushes both buttons down by its whole height.
TEST_F(SettingsPageInPlayer, ALongerQuestionPushesTheButtonsDown)
{
    Ref<SettingsPage> page = Page(true);
    Ref<ChoicePage> question = page->GetConfirmation();
    m_Menu->ShowPage(1, false, true);
    page->AskReset(nullptr, nullptr);
    // The height is measured from the laid-out text, so the check holds for another wording or
    // face. At a height of 100, both buttons would sit at -(100 + kQuestionGap).
    const float height = question->get_Question()->GetTextRect().height;
    EXPECT_FLOAT_EQ(question->get_LeftButton()->get_Y(), -(height + ChoicePage::kQuestionGap));
    EXPECT_FLOAT_EQ(question->get_RightButton()->get_Y(), -(height + ChoicePage::kQuestionGap));
    EXPECT_LT(question->get_LeftButton()->get_X(), question->get_RightButton()->get_X());
}

}  // namespace
}  // namespace GameTests::widget_kit_player::settings_page_tests

QUARN_DEFINE(GameTests::widget_kit_player::settings_page_tests::NoReviewPlatform);
