// The main menu's challenge page drawn by the running player on OpenGL ES
// (llvmpipe) in three states of the weekly challenge service: loading (the
// spinner), today's board unavailable (the platform's panel, play enabled)
// and ready (the values, the play and leaderboard buttons), at the stage's
// centre.
//
// The pictures are Data/ChallengePage-<state>.png, compared within one level
// per channel. To draw them anew (after a deliberate change of what the page
// draws), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='ChallengePageOnGLES.*'
// in Game/Tests, then look at the pictures before committing them.

#include <string>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Menu/RemoteFetch.h"
#include "Game/App/Screens/ChallengePage.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Services/NoticeFeed.h"
#include "Game/Services/Platform.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/SmallEngineFaces.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"

namespace GameTests::widget_kit_player::challenge_page_gles_tests
{
namespace
{

using Game::ChallengePage;
using Game::PlatformState;
using Game::RemoteFetch;

// A 512 x 384 screen: the stage's 1024 x 768 units at half a pixel each.
class ChallengePageOnGLES : public GLESPlayerTest<WidgetKitPlayerTest>
{
protected:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 384;

    ChallengePageOnGLES() : GLESPlayerTest(kWidth, kHeight)
    {
        m_ScreenWidth = kWidth;
        m_ScreenHeight = kHeight;
    }
    void SetUp() override
    {
        GLESPlayerTest::SetUp();
        if (IsSkipped())
            return;
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        RemoteFetch::SetSettingsOverride(Game::RemoteFetchSettings{});
        RemoteFetch::ResetInstance();
        UseSmallEngineFaces();
    }
    void TearDown() override
    {
        RemoteFetch::ResetInstance();
        RemoteFetch::SetSettingsOverride(std::nullopt);
        GLESPlayerTest::TearDown();
    }

    // The page in the fetch state over a platform in its state, drawn and
    // compared with the state's picture.
    void Draw(std::int32_t fetchState, PlatformState platformState, const char* picture)
    {
        const Ref<Game::Platform> platform = New<Game::Platform>();
        platform->set_State(platformState);
        Ref<RemoteFetch> fetch = RemoteFetch::GetInstance();
        if (fetchState >= 5)
        {
            fetch->SetHasSchedule(true);
            fetch->SetGameMode(0);
            fetch->titles->Set(Game::LocalisationManager::GetInstance()->GetCurrentLocaleName(),
                               quarn::Str("Harbour loop"));
            // Six hours and a half and 30 s: the page counts whole minutes
            // (390), which stay so for 30 s however slowly the test runs (at
            // the half hour exactly a second's tick gave 389 on a loaded
            // machine).
            fetch->endTime = Game::NoticeFeed::GetUnixTime() + 6 * 3600 + 1800 + 30;
        }
        auto theme = New<Game::MapTheme>();
        theme->mainColour = New<Game::ColorPair>(Color32(240, 238, 232, 255), Color32(36, 38, 44, 255));
        theme->lineColours = quarn::Array<Ref<Game::ColorPair>>::New(1);
        (*theme->lineColours)[0] = theme->mainColour;
        auto menu = New<Game::MainMenu>(nullptr, theme);
        auto page = New<ChallengePage>(menu, -700.0f, 0.0f, 1.0f);
        page->Stack = Stage();
        page->SetShown(true);
        page->get_Front()->set_InputLocked(false);
        fetch->set_State(fetchState);
        // A quarter of the spinner's turn.
        auto step = New<Game::TimeStep>();
        step->SetGameDelta(1.25f);
        page->Update(step);
        RunFrames(3);
        Image image;
        ReadBack(image);
        png_file_test_support::ExpectMatchesGoldenPNG(image, std::string("Player/Data/") + picture);
        page->SetShown(false);
        page->Detach();
    }
};

TEST_F(ChallengePageOnGLES, LoadingShowsTheSpinner)
{
    Draw(1, PlatformState::None, "ChallengePage-loading.png");
}

TEST_F(ChallengePageOnGLES, AnUnavailableBoardShowsThePlatformPanel)
{
    Draw(2, PlatformState::SignedOut, "ChallengePage-unavailable.png");
}

TEST_F(ChallengePageOnGLES, AReadyChallengeShowsItsValuesAndButtons)
{
    Draw(6, PlatformState::SignedIn, "ChallengePage-ready.png");
}

}  // namespace
}  // namespace GameTests::widget_kit_player::challenge_page_gles_tests
