/*
 * Carries an item's icon across the overlay stage in a straight line. The static factories turn a
 * button, icon or global position into HUD layer coordinates and pass it to Init, which builds the
 * icon, joins the overlay stack and registers Update as the per-frame callback. Update counts
 * remaining down from kFlightSeconds and derives position and scale from it, with toHud choosing
 * between the two branches.
 */
#include "Game/App/Screens/AssetFlight.h"

#include <algorithm>

#include "Game/App/Control/GameController.h"
#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "Game/UI/Tween/TweenConfig.h"
#include "Game/UI/Tween/TweenManager.h"
#include "ScriptingApi/Player/Time.h"

namespace Game
{

using OmbraEngine::Vector2;
using quarn::New;
using quarn::Ref;

void AssetFlight::QuarnDescribe(quarn::ClassBuilder<AssetFlight>& quarnBuilder)
{
    QUARN_FIELD(controller);
    QUARN_FIELD(icon);
    QUARN_FIELD(hudNumber);
    QUARN_FIELD(start);
    QUARN_FIELD(remaining);
    QUARN_FIELD(mapTarget);
    QUARN_FIELD(toHud);
    QUARN_FIELD(countdown);
    QUARN_FIELD(countdownFired);
    QUARN_FIELD(fading);
    QUARN_METHOD(Init);
    QUARN_FIELD(target);
    QUARN_METHOD(FlyToMap);
    QUARN_METHOD(FlyToHudFrom);
    QUARN_METHOD(GetTargetButton);
    QUARN_METHOD(Update);
    QUARN_METHOD(get_Icon);
    QUARN_METHOD(get_Remaining);
}

Ref<SceneContainer> AssetFlight::HudLayer()
{
    return ShapeLibrary::Layers()->GetOverlayStack();
}

void AssetFlight::Init(Ref<GameController> game, std::int32_t kind, float x, float y, float size)
{
    controller = game;
    icon = New<AssetIcon>(game->GetWorld(), kind, 1, size > 0.0f, size);
    AddChild(icon);
    SetPosition(x, y);
    HudLayer()->AddChild(Ref<AssetFlight>(this));
    remaining = kFlightSeconds;
    SetUpdateCallback(quarn::MakeDelegate(Ref<AssetFlight>(this), &AssetFlight::Update));
    if (kind == 1)
        hudNumber = game->GetKindTally()->GetCount(1);
}

Ref<AssetFlight> AssetFlight::FlyToMap(Ref<GameController> game, Ref<KindButton> button, float x, float y)
{
    auto flight = New<AssetFlight>();
    flight->start = HudLayer()->GlobalToLocal(button->GetGlobalPosition());
    // Init has to come first because it creates the icon that the scale and the countdown entry
    // use. Update calls countdown without a null test on this branch, so the entry must be there
    // before the first frame.
    flight->Init(game, button->get_Kind(), flight->start.x, flight->start.y, 0.0f);
    flight->icon->set_Scale(button->get_ScaleX());
    flight->mapTarget = Vector2(x, y);
    flight->toHud = false;
    flight->countdown = New<CountdownEntry>(flight->icon);
    return flight;
}

Ref<AssetFlight> AssetFlight::FlyToHud(Ref<GameController> game, Ref<AssetIcon> source)
{
    return FlyToHud(game, source, game->FindKindButton(source->GetKind()));
}

Ref<AssetFlight> AssetFlight::FlyToHud(Ref<GameController> game, Ref<AssetIcon> source, Ref<KindButton> button)
{
    return FlyToHudFrom(game, source->GetKind(), source->LocalToGlobal(Vector2(0.0f, 0.0f)), button);
}

Ref<AssetFlight> AssetFlight::FlyToHudFrom(Ref<GameController> game, std::int32_t kind, Vector2 globalPoint,
                                           Ref<KindButton> button)
{
    auto flight = New<AssetFlight>();
    flight->start = HudLayer()->GlobalToLocal(globalPoint);
    flight->toHud = true;
    flight->target = button;
    flight->Init(game, kind, flight->start.x, flight->start.y, 0.0f);
    // A null button still gives a flight: its first Update finds no target and drops the callback,
    // which leaves the icon at its start point.
    if (button)
        button->SetHighlighted(true);
    return flight;
}

void AssetFlight::Update()
{
    const float dt = OmbraEngine::Time::get_deltaTime();
    if (toHud)
    {
        if (!target || !target->get_Container())
        {
            // The button went away: the flight stops where it is and waits
            // for its owner.
            ClearUpdateCallback();
            return;
        }
        // Tested before the step, so the frame that brings remaining to 0 still draws the icon on
        // the button, and the removal follows one frame later.
        if (remaining <= 0.0f)
        {
            RemoveFromContainer();
            ClearUpdateCallback();
            target->SetHighlighted(false);
            return;
        }
        // With 0.3 s left and a frame of 0.1 s, remaining becomes 0.2 and f is 1/3: a third of the
        // way, scale about 0.83, alpha 212. The clamp at 0 keeps f from passing 1 on a long frame.
        remaining = std::max(0.0f, remaining - dt);
        const Vector2 to = HudLayer()->GlobalToLocal(target->GetGlobalPosition());
        const float f = (kFlightSeconds - remaining) / kFlightSeconds;
        const Vector2 at = start + (to - start) * f;
        SetPosition(at.x, at.y);
        icon->set_Scale(1.0f - f * 0.5f);
        icon->set_Alpha(static_cast<std::int32_t>(255.0f - f * 128.0f));
        return;
    }
    countdown->Update(dt);
    remaining = std::max(0.0f, remaining - dt);
    Ref<SceneContainer> mapLayer = controller->GetWorld()->GetView()->GetLayer(0);
    // Worked out anew each frame, so the flight still ends on the map point when the map view
    // moves under it.
    const Vector2 target = HudLayer()->GlobalToLocal(mapLayer->LocalToGlobal(mapTarget));
    const float f = (kFlightSeconds - remaining) / kFlightSeconds;
    const Vector2 at = start + (target - start) * f;
    SetPosition(at.x, at.y);
    icon->set_Scale(1.0f - f * 0.5f);
    if (remaining <= kCountdownAt && !countdownFired)
    {
        countdownFired = true;
        countdown->Restart(false, 1);
    }
    // Update keeps running after the landing and holds the icon on the map point while it fades;
    // the flag lets the tween start only once.
    if (remaining <= 0.0f && !fading)
    {
        fading = true;
        Ref<TweenConfig> config =
            New<TweenConfig>()->AddIntProperty(quarn::Str("Alpha"), 0, false)->SetDelay(kFadeDelay);
        TweenManager::To(icon, kFadeSeconds, config);
    }
}

}  // namespace Game

QUARN_DEFINE(Game::AssetFlight);
