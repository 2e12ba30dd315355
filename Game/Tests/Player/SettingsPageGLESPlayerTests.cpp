// The main menu's settings page drawn by the running player on OpenGL ES
// (llvmpipe): its four switches in the profile's states and its tutorial
// button, on a platform without reviews, at the stage's centre.
//
// The picture is Data/SettingsPage-en.png, compared within one level per
// channel. To draw it anew (after a deliberate change of what the page
// draws), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='SettingsPageOnGLES.*'
// in Game/Tests, then look at the picture before committing it.

#include <string>

#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Screens/SettingsPage.h"
#include "Game/Services/Platform.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/SmallEngineFaces.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"

namespace GameTests::widget_kit_player::settings_page_gles_tests
{

class PictureNoReviewPlatform final : public Game::Platform
{
public:
    bool IsReviewSupported() override { return false; }
    QUARN_CLASS("GameTests", PictureNoReviewPlatform, Game::Platform) {}
};

namespace
{

using Game::SettingsPage;

// On the panels' half-scale screen.
class SettingsPageOnGLES : public HalfScaleGLESTest<WidgetKitPlayerTest>
{
protected:
    void SetUp() override
    {
        GLESPlayerTest::SetUp();
        if (IsSkipped())
            return;
        Game::ProfileStore::ResetInstance();
        Game::LocalisationManager::GetInstance()->SetLocale(quarn::Str("en"));
        UseSmallEngineFaces();
    }
    void TearDown() override
    {
        Game::ProfileStore::ResetInstance();
        GLESPlayerTest::TearDown();
    }
};

TEST_F(SettingsPageOnGLES, TheSwitchesAndTheTutorialButton)
{
    const Ref<Game::Platform> platform = New<PictureNoReviewPlatform>();
    ASSERT_EQ(Game::Platform::GetCurrent().Get(), platform.Get());
    Game::ProfileStore::GetInstance()->SetAlternatePalette(true);
    auto theme = New<Game::MapTheme>();
    theme->mainColour = New<Game::ColorPair>(Color32(240, 238, 232, 255), Color32(36, 38, 44, 255));
    theme->lineColours = quarn::Array<Ref<Game::ColorPair>>::New(1);
    (*theme->lineColours)[0] = theme->mainColour;
    auto menu = New<Game::MainMenu>(nullptr, theme);
    auto page = New<SettingsPage>(menu, 0.0f, 0.0f, 1.0f);
    page->SetPosition(0.0f, 0.0f);
    page->Stack = Stage();
    page->SetShown(true);
    page->Front->set_InputLocked(false);
    RunFrames(3);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/SettingsPage-en.png");
    page->SetShown(false);
}

}  // namespace
}  // namespace GameTests::widget_kit_player::settings_page_gles_tests

QUARN_DEFINE(GameTests::widget_kit_player::settings_page_gles_tests::PictureNoReviewPlatform);
