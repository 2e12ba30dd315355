// The game controller's side of asset placement: the drags the HUD and the
// lines' vehicles start, the hovers the map's elements report while one is
// held, and what the game does after a drop.

#include "Game/App/Control/GameController.h"
#include "Game/App/Screens/AssetFlight.h"
#include "Game/Hud/ShapeCountButton.h"
#include "Game/Network/Editor/LineEditHints.h"
#include "Game/Network/Hud/LineButton.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/World/MapView.h"

namespace Game
{

using quarn::Ref;

void GameController::BeginItemDrag(std::int32_t kind, std::int32_t variant, float x, float y)
{
    if (!assetDrag->StartDrag(kind, variant, nullptr, x, y))
        return;
    // The HUD's touch now moves the item: nothing a map touch left behind
    // (a press waiting for travel, a hovered element) takes part in it.
    pressedElement = nullptr;
    hoverElement = nullptr;
    pendingPress = nullptr;
    pressStation = nullptr;
}

void GameController::MoveItemDrag(float x, float y)
{
    if (!assetDrag->IsDragging() || gameEnded || menuOpen)
        return;
    Vector2 at(x, y);
    if (touchOffsetOn)
        at = at + GetTouchOffset();
    DragMap(at.x, at.y);
}

void GameController::DropItemDrag(float x, float y)
{
    if (!assetDrag->IsDragging())
        return;
    hoverElement = nullptr;
    EndEdgePanning();
    Vector2 at(x, y);
    if (touchOffsetOn)
        at = at + GetTouchOffset();
    const std::int32_t kind = assetDrag->GetAction()->GetKind();
    const Vector2 from = assetDrag->GetIcon()->LocalToGlobal(Vector2(0.0f, 0.0f));
    if (assetDrag->Release(at))
    {
        // The item left its button: an icon row shows no icon leaving.
        if (Ref<ShapeCountButton> row = quarn::As<ShapeCountButton>(FindKindButton(kind)))
            row->MarkItemTaken();
        return;
    }
    // Let go where nothing takes it, the item flies back into its button.
    if (Ref<KindButton> button = FindKindButton(kind))
        AssetFlight::FlyToHudFrom(Ref<GameController>(this), kind, from, button);
}

void GameController::CancelItemDrag()
{
    if (!assetDrag->IsDragging())
        return;
    hoverElement = nullptr;
    EndEdgePanning();
    assetDrag->CancelDrag();
}

void GameController::BeginVehicleDrag(std::int32_t kind, Ref<Carriage> vehicle, float x, float y)
{
    Ref<MapView> view = world->GetView();
    const Vector2 stagePoint = view ? view->MapToScreen(x, y) : Vector2(x, y);
    assetDrag->StartDrag(kind, 0, vehicle, stagePoint.x, stagePoint.y);
}

// While an asset is held the stations are its targets; otherwise a drag
// over them belongs to the line editor.
void GameController::OnStationHoverEnter(Ref<Station> station)
{
    if (assetDrag->IsDragging())
        assetDrag->OnStationEnter(station);
    else
        lineEditor->DragOverStation(station);
}

void GameController::OnStationHoverExit(Ref<Station> station)
{
    if (assetDrag->IsDragging())
        assetDrag->OnStationExit(station);
    else
        lineEditor->StationGone(station);
}

void GameController::OnLineHoverEnter(Ref<TransitLine> line)
{
    assetDrag->OnLineEnter(line);
}

void GameController::OnLineHoverExit(Ref<TransitLine> line)
{
    assetDrag->OnLineExit(line);
}

// Without a HUD (a game where no scene framework runs) there is no kind
// button to press or fly to.
Ref<KindButton> GameController::FindKindButton(std::int32_t kind)
{
    Ref<PanelGroup> panels = hud ? hud->get_Panels() : nullptr;
    return panels ? panels->FindKindButton(kind) : nullptr;
}

void GameController::OnTallyChanged(std::int32_t kind)
{
    if (Ref<PanelGroup> panels = hud ? hud->get_Panels() : nullptr)
        panels->OnTallyChanged(kind);
}

void GameController::SetKindButtonPressed(std::int32_t kind, bool pressed)
{
    if (Ref<KindButton> button = FindKindButton(kind))
        button->SetPressed(pressed);
}

// A drag starts from a HUD that stands still: whatever its panels were
// animating ends at once where it was going.
void GameController::FinishHudAnimations()
{
    if (Ref<PanelGroup> panels = hud ? hud->get_Panels() : nullptr)
        panels->FinishAnimations();
}

namespace
{
void SelectLineButton(const Ref<HudScreen>& hud, const Ref<TransitLine>& line, bool on)
{
    Ref<PanelGroup> panels = hud ? hud->get_Panels() : nullptr;
    if (Ref<LineButton> button = panels && line ? panels->FindLineButton(line->GetIndex()) : nullptr)
        button->set_IsSelected(on);
}
}  // namespace

void GameController::HighlightLineButton(Ref<TransitLine> line)
{
    SelectLineButton(hud, line, true);
}

void GameController::UnhighlightLineButton(Ref<TransitLine> line)
{
    SelectLineButton(hud, line, false);
}

// A train let go over a line that refused it teaches why, once; a placed
// train or item retires the tip that teaches it.
void GameController::OnAssetRefused(Ref<TransitLine>)
{
    hintController->OnItemDropped();
}

void GameController::OnAssetPlaced(std::int32_t kind)
{
    if (AssetAction::IsVehicleKind(kind))
        hintController->OnTipBDone();
    else
        hintController->OnTipCDone();
}

namespace
{
Ref<HintController> HintsOf(const Ref<quarn::Object>& game)
{
    Ref<GameController> controller = quarn::As<GameController>(game);
    return controller ? controller->GetHintController() : nullptr;
}

// The line editor's notes reach the game's hints: the first line drawn
// retires the tip that teaches drawing one.
const bool s_LineEditHintsInstalled = [] {
    g_LineEditHints.NoteLineStarted = [](Ref<quarn::Object> game) {
        if (Ref<HintController> hints = HintsOf(game))
        {
            hints->OnTipADone();
            hints->OnEditAction(HintController::kLineStarted);
        }
    };
    g_LineEditHints.NoteLineExtended = [](Ref<quarn::Object> game) {
        if (Ref<HintController> hints = HintsOf(game))
            hints->OnEditAction(HintController::kLineExtended);
    };
    g_LineEditHints.ShowRefusalHint = [](Ref<quarn::Object> game) {
        if (Ref<HintController> hints = HintsOf(game))
            hints->OnEditAction(HintController::kEditRefused);
    };
    return true;
}();
}  // namespace

}  // namespace Game
