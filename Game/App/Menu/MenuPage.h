#pragma once
// MenuPage: the base of every page of the main menu, a twin-layer panel in
// the main menu's theme that knows its menu. The menu calls the virtual
// operations below as pages become current and leave; the base's do
// nothing.
//
// - The corner button (SetCornerTarget): a page index and the corner icon
//   and key; pressing it (or its key) shows that page of the menu
//   (MainMenu::GoToPage). -1 removes the button.
// - LocalToPage (a, b, c, d): (a, b) + (c, d) rotated by minus the page's
//   rotation, times the page's x scale: a page-local offset as a map point.
// - PlaceAtStation (station or null, x, y): the page moves to LocalToPage of
//   the station's position (the origin without a station) and (x, y).
// Main thread only.

#include <cstdint>

#include "Game/App/Data/MapTheme.h"
#include "Game/UI/Widgets/Panels/TwinLayerPanel.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class MainMenu;
class Station;

class MenuPage : public TwinLayerPanel
{
public:
    using Vector2 = OmbraEngine::Vector2;

    std::int32_t Selection = -1;
    quarn::Ref<MainMenu> Menu;
    // The page the corner button shows; -1: none.
    std::int32_t CornerTarget = -1;

    explicit MenuPage(quarn::Ref<MainMenu> menu);

    // ---- Virtual operations the menu calls ----
    virtual void Dispose() {}
    virtual void Enter(quarn::Ref<MenuPage> /*previous*/) {}
    virtual void Arrive() {}
    virtual void Leave(quarn::Ref<MenuPage> /*next*/) {}
    virtual void SetPeerState(std::int32_t /*state*/) {}
    virtual void LateUpdate(quarn::Ref<TimeStep> /*step*/) {}
    virtual void ApplyTheme(quarn::Ref<MapTheme> /*theme*/) {}
    virtual void OnProfileChanged() {}
    virtual void OnOrientationChanged() {}
    // What the current page asks of the page in that slot (SetPeerState).
    virtual std::int32_t GetPeerState(std::int32_t /*page*/) { return 0; }

    quarn::Ref<MainMenu> GetMainMenu() { return Menu; }
    void SetCornerTarget(std::int32_t page, std::int32_t iconKind, std::int32_t key);
    std::int32_t GetCornerTarget() { return CornerTarget; }
    void OnCornerPressed() override;

    Vector2 LocalToPage(float a, float b, float c, float d);
    Vector2 LocalToMap(float x, float y, float localX, float localY) { return LocalToPage(x, y, localX, localY); }
    Vector2 StationToMap(quarn::Ref<Station> station, float localX, float localY);
    void PlaceAtStation(quarn::Ref<Station> station, float x, float y);

    QUARN_CLASS("Game", MenuPage, TwinLayerPanel);
};

}  // namespace Game
