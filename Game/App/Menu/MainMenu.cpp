#include "Game/App/Menu/MainMenu.h"

#include <algorithm>

namespace Game
{

using quarn::Ref;

void MainMenu::QuarnDescribe(quarn::ClassBuilder<MainMenu>& quarnBuilder)
{
    using quarn::FieldFlags;
    QUARN_FIELD(Preview, FieldFlags::Private);
    QUARN_FIELD(Theme, FieldFlags::Private);
    QUARN_FIELD(CurrentPage, FieldFlags::Private);
    QUARN_FIELD(Pages, FieldFlags::Private);
    QUARN_FIELD(InTransition, FieldFlags::Private);
    QUARN_FIELD(ScoresMap, FieldFlags::Private);
    QUARN_METHOD(GetPreview);
    QUARN_METHOD(GetTheme);
    QUARN_METHOD(SetPage);
    QUARN_METHOD(GetPage);
    QUARN_METHOD(GetCurrentPage);
    QUARN_METHOD(GetCurrentPageIndex);
    QUARN_METHOD(ShowPage);
    QUARN_METHOD(GoToPage);
    QUARN_METHOD(IsInTransition);
    QUARN_METHOD(SetInTransition);
    QUARN_METHOD(StartGame);
    QUARN_METHOD(GetModeColour);
    QUARN_METHOD(ShowScores);
    QUARN_METHOD(GetScoresMap);
}

MainMenu::MainMenu(Ref<MapPreview> preview, Ref<MapTheme> theme)
    : Preview(preview), Theme(theme), Pages(quarn::New<PageList>())
{
    if (preview && preview->GetWorld())
        Theme = preview->GetWorld()->GetTheme();
}

void MainMenu::SetPage(std::int32_t index, Ref<MenuPage> page)
{
    while (Pages->Count() <= index)
        Pages->Add(nullptr);
    (*Pages)[index] = page;
}

Ref<MenuPage> MainMenu::GetPage(std::int32_t index)
{
    return (*Pages)[index];
}

Ref<MenuPage> MainMenu::GetCurrentPage()
{
    return CurrentPage >= 0 && CurrentPage < Pages->Count() ? (*Pages)[CurrentPage] : nullptr;
}

void MainMenu::ShowPage(std::int32_t index, bool /*animate*/, bool arrive)
{
    if (index == CurrentPage || index < 0 || index >= Pages->Count() || !(*Pages)[index])
        return;
    Ref<MenuPage> old = GetCurrentPage();
    Ref<MenuPage> next = (*Pages)[index];
    if (old)
        old->Leave(next);
    next->Enter(old);
    if (Preview)
    {
        const OmbraEngine::Vector2 at = next->GetPosition();
        Preview->SetOffset(at.x, at.y);
    }
    next->get_Front()->set_InputLocked(false);
    next->get_Back()->set_InputLocked(false);
    if (old)
    {
        old->get_Front()->ClearToggleGroups(false);
        old->SetPeerState(0);
    }
    if (arrive)
        next->Arrive();
    CurrentPage = index;
}

void MainMenu::StartGame(Ref<quarn::Object> game)
{
    if (game && g_MainMenuHooks.ShowGame)
        g_MainMenuHooks.ShowGame(game);
}

Ref<ColorPair> MainMenu::GetModeColour(std::int32_t mode)
{
    const std::int32_t count = Theme->GetLineColourCount();
    return (*Theme->lineColours)[std::clamp(mode, 0, count - 1)];
}

void MainMenu::ShowScores(Ref<MapDefinition> map)
{
    ScoresMap = map;
    GoToPage(kScoresPage);
}

}  // namespace Game

QUARN_DEFINE(Game::MainMenu);
