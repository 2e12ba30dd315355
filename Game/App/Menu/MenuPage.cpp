/*
 * Gives menu pages their corner button and the placing of a page on the map. The stored page index
 * links the two halves of the button: setting it builds or clears the icon, and a press reads it
 * back. The placing calls end in one formula, which uses the page's rotation and scale of that
 * moment.
 */
#include "Game/App/Menu/MenuPage.h"

#include "Game/App/Menu/MainMenu.h"
#include "Game/Foundation/VectorMath.h"
#include "Game/Simulation/Stations/Station.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::Ref;

void MenuPage::QuarnDescribe(quarn::ClassBuilder<MenuPage>& quarnBuilder)
{
    using quarn::FieldFlags;
    using quarn::MethodFlags;
    QUARN_FIELD(Selection, FieldFlags::Private);
    QUARN_FIELD(Menu, FieldFlags::Private);
    QUARN_FIELD(CornerTarget, FieldFlags::Private);
    QUARN_METHOD(Dispose, MethodFlags::Virtual);
    QUARN_METHOD(Enter, MethodFlags::Virtual);
    QUARN_METHOD(Arrive, MethodFlags::Virtual);
    QUARN_METHOD(Leave, MethodFlags::Virtual);
    QUARN_METHOD(SetPeerState, MethodFlags::Virtual);
    QUARN_METHOD(LateUpdate, MethodFlags::Virtual);
    QUARN_METHOD(ApplyTheme, MethodFlags::Virtual);
    QUARN_METHOD(OnProfileChanged, MethodFlags::Virtual);
    QUARN_METHOD(OnOrientationChanged, MethodFlags::Virtual);
    QUARN_METHOD(GetPeerState, MethodFlags::Virtual);
    QUARN_METHOD(LocalToMap);
    QUARN_METHOD(StationToMap);
    QUARN_METHOD(GetMainMenu);
    QUARN_METHOD(SetCornerTarget);
    QUARN_METHOD(GetCornerTarget);
    QUARN_METHOD(LocalToPage);
    QUARN_METHOD(PlaceAtStation);
}

MenuPage::MenuPage(Ref<MainMenu> menu) : TwinLayerPanel(menu->GetTheme()), Menu(menu) {}

void MenuPage::SetCornerTarget(std::int32_t page, std::int32_t iconKind, std::int32_t key)
{
    CornerTarget = page;
    // The index is stored before this branch, so a press that arrives after removal finds -1 and
    // goes nowhere.
    if (page == -1)
    {
        SetCornerIcon(-1);
        return;
    }
    BuildCorner(iconKind, key, 0, -1.0f);
}

void MenuPage::OnCornerPressed()
{
    if (CornerTarget != -1)
        Menu->GoToPage(CornerTarget);
}

// With scale 2 and no rotation, (10, 5) and (3, 0) give (16, 5): the offset is turned and scaled,
// the base point is not.
Vector2 MenuPage::LocalToPage(float a, float b, float c, float d)
{
    return Vector2(a, b) + VectorMath::RotateDegrees(c, d, -GetRotation()) * GetScaleX();
}

Vector2 MenuPage::StationToMap(Ref<Station> station, float localX, float localY)
{
    const Vector2 origin = station ? station->GetPosition() : Vector2(0.0f, 0.0f);
    return LocalToPage(origin.x, origin.y, localX, localY);
}

// Set rotation and scale first: the position is worked out once here and does not follow later
// changes to them.
void MenuPage::PlaceAtStation(Ref<Station> station, float x, float y)
{
    const Vector2 at = StationToMap(station, x, y);
    SetPosition(at.x, at.y);
}

}  // namespace Game

QUARN_DEFINE(Game::MenuPage);
