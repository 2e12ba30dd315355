/*
 * Owns one MainMenu and passes the application's screen calls on to it. The constructor and Resize
 * both build the menu through OpenMenu, and Close drops it, which is why the forwarding methods
 * test the reference first.
 */
#include "Game/App/Screens/MainMenuScreen.h"

#include "Game/App/AppMain.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Services/NoticeFeed.h"
#include "Game/Services/Platform.h"

namespace Game
{

using quarn::Ref;

void MainMenuScreen::QuarnDescribe(quarn::ClassBuilder<MainMenuScreen>& quarnBuilder)
{
    QUARN_IMPLEMENTS(AppScreen);
    QUARN_FIELD(menu);
    QUARN_METHOD(GetMenu);
}

MainMenuScreen::MainMenuScreen(Ref<quarn::Object> game)
{
    if (Ref<Platform> platform = Platform::GetCurrent())
        platform->set_KeepAwake(false);
    OpenMenu(game);
    SoundDirector::GetInstance()->SetTimeScale(TimeScale::get_Normal());
    if (Ref<Platform> platform = Platform::GetCurrent())
        platform->SetPresence(quarn::Str(AppMain::kMenuStatusText));
    NoticeFeed::GetInstance()->Arm();
}

// Replaces the held reference without closing an earlier menu, so a caller that may hold one runs
// Close first, as Resize does.
void MainMenuScreen::OpenMenu(Ref<quarn::Object> game)
{
    menu = quarn::New<MainMenu>();
    AppMain::GetInstance()->GetStageLayers()->GetMainStack()->AddChild(menu->GetPreview()->GetRoot());
    menu->Open(game);
}

void MainMenuScreen::Close()
{
    if (menu)
        menu->Close();
    // With the reference cleared, a second Close or a late Update finds null and does nothing.
    menu = nullptr;
}

void MainMenuScreen::Update(float dt)
{
    if (menu)
        menu->Update(dt);
}

void MainMenuScreen::FrameworkLateUpdate(float dt)
{
    if (menu)
        menu->LateUpdate(dt);
}

void MainMenuScreen::ApplyAppearance()
{
    if (menu)
        menu->ApplyTheme();
}

void MainMenuScreen::OnProfileChanged()
{
    if (!menu)
        return;
    // A slot of the page list may be empty, hence the test for each page.
    for (const Ref<MenuPage>& page : *menu->Pages)
        if (page)
            page->OnProfileChanged();
}

void MainMenuScreen::OnOrientationChanged()
{
    if (!menu)
        return;
    for (const Ref<MenuPage>& page : *menu->Pages)
        if (page)
            page->OnOrientationChanged();
}

void MainMenuScreen::Resize(std::int32_t, std::int32_t)
{
    // The size arguments are not read: the whole menu is rebuilt instead of being laid out again.
    Close();
    OpenMenu(nullptr);
    menu->ShowPage(MainMenu::kRebuiltPage, false, true);
}

}  // namespace Game

QUARN_DEFINE(Game::MainMenuScreen);
