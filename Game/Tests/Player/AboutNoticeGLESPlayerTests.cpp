// The about page and the notice panel drawn by the running player on OpenGL
// ES (llvmpipe), each alone at the stage's centre: the about page with its
// names, back button, links and info lines; the notice panel shown at once
// (transitions skipped) with its lines and its button.
//
// The pictures are Data/AboutPage-en.png and Data/NoticePanel-en.png,
// compared within one level per channel. To draw them anew (after a
// deliberate change of what they draw), run
//   OMBRA_UPDATE_GOLDEN=1 ../../build/Game/GamePlayerTests --gtest_filter='AboutNoticeOnGLES.*'
// in Game/Tests, then look at the pictures before committing them.

#include <string>

#include "Game/App/AppMain.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Menu/MainMenu.h"
#include "Game/App/Screens/AboutPage.h"
#include "Game/App/Screens/NoticePanel.h"
#include "Game/Services/Platform.h"
#include "Game/Services/Presentation/ScreenOverlay.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/GLESPlayer.h"
#include "Game/Tests/Support/ScreenOverlayOff.h"
#include "Game/Tests/Support/SmallEngineFaces.h"
#include "Game/Tests/Support/WidgetKitPlayer.h"

namespace GameTests::widget_kit_player::about_notice_gles_tests
{
namespace
{

// On the panels' half-scale screen.
class AboutNoticeOnGLES : public HalfScaleGLESTest<WidgetKitPlayerTest>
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
        m_Platform = New<Game::Platform>();
        m_Theme = New<Game::MapTheme>();
        m_Theme->mainColour = New<Game::ColorPair>(Color32(240, 238, 232, 255), Color32(36, 38, 44, 255));
        m_Theme->lineColours = quarn::Array<Ref<Game::ColorPair>>::New(1);
        (*m_Theme->lineColours)[0] = m_Theme->mainColour;
    }
    void TearDown() override
    {
        m_Platform = nullptr;
        Game::ProfileStore::ResetInstance();
        GLESPlayerTest::TearDown();
    }

    quarn::Handle<Game::Platform> m_Platform;
    quarn::Handle<Game::MapTheme> m_Theme;
};

TEST_F(AboutNoticeOnGLES, TheAboutPage)
{
    m_Platform->set_PlayerName(quarn::Str("Offline"));
    auto menu = New<Game::MainMenu>(nullptr, m_Theme);
    auto page = New<Game::AboutPage>(menu);
    page->SetPosition(0.0f, 0.0f);
    page->Stack = Stage();
    page->SetShown(true);
    page->Front->set_InputLocked(false);
    RunFrames(3);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/AboutPage-en.png");
    page->Close();
}

TEST_F(AboutNoticeOnGLES, TheNoticePanel)
{
    Game::ProfileStore::GetInstance()->SetSkipTransitions(true);
    auto panel = New<Game::NoticePanel>(nullptr, m_Theme);
    panel->Build(nullptr);
    const ScreenOverlayOff overlayOff;
    RunFrames(3);
    Image image;
    ReadBack(image);
    png_file_test_support::ExpectMatchesGoldenPNG(image, "Player/Data/NoticePanel-en.png");
    panel->SetShown(false);
}

}  // namespace
}  // namespace GameTests::widget_kit_player::about_notice_gles_tests
