#pragma once
// AssetFlight: an item's icon flying for 0.3 s between a HUD button and the
// map, on the HUD's layer (the overlay stage).
//
// Two flights: onto the map, which a kind button starts when its count
// falls after a placement (FlyToMap), and into the HUD, from where a
// received item was shown to the kind's button (FlyToHud).
//
// Contract (into the HUD):
// - Starts at the source's position on the HUD layer; the target button
//   is highlighted. Each frame the flight moves linearly to the button's
//   position, the icon's scale falls from 1 to 0.5 and its alpha from 255
//   to 127; after 0.3 s it leaves its container and the button's
//   highlight is cleared.
// - A target button that is gone (null, or off its container) stops the
//   flight where it is: its per-frame callback ends and the icon stays
//   until its owner removes it.
//
// Contract (onto the map):
// - Starts at the button's position on the HUD layer at the button's
//   scale, with its own countdown entry; each frame the countdown advances
//   by the frame time, the flight moves linearly from the start to the map
//   point (through the world's map view into the HUD layer) and the icon's
//   scale falls from 1 to 0.5; 0.1 s before the end the countdown pulses
//   once, and at the end the icon fades out (0.8 s after a 0.4 s delay).
// - The flight is a container on the overlay stage; its owner removes it.
//   A resource popup (ResourcePopup) is a flight of its own.
// Main thread only.

#include <cstdint>

#include "Game/Hud/AssetIcon.h"
#include "Game/Hud/KindButton.h"
#include "Game/Scene2D/Nodes/CountdownEntry.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class GameController;

class AssetFlight : public SceneContainer
{
public:
    static constexpr float kFlightSeconds = 0.3f;
    static constexpr float kCountdownAt = 0.1f;
    static constexpr float kFadeDelay = 0.4f;
    static constexpr float kFadeSeconds = 0.8f;

    quarn::Ref<GameController> controller;
    quarn::Ref<AssetIcon> icon;
    std::int32_t hudNumber = 0;
    OmbraEngine::Vector2 start;
    float remaining = 0.0f;
    OmbraEngine::Vector2 mapTarget;
    bool toHud = false;
    quarn::Ref<CountdownEntry> countdown;
    bool countdownFired = false;
    bool fading = false;
    quarn::Ref<KindButton> target;

    AssetFlight() = default;

    // The icon (count 1) at (x, y) on the HUD layer, 0.3 s to go, and the
    // per-frame update registered.
    void Init(quarn::Ref<GameController> game, std::int32_t kind, float x, float y, float size);
    // A flight from the button to the map point.
    static quarn::Ref<AssetFlight> FlyToMap(quarn::Ref<GameController> game, quarn::Ref<KindButton> button, float x,
                                            float y);
    // A flight from the source icon into the HUD button of its kind (the
    // game's HUD finds it), or into the given button.
    static quarn::Ref<AssetFlight> FlyToHud(quarn::Ref<GameController> game, quarn::Ref<AssetIcon> source);
    static quarn::Ref<AssetFlight> FlyToHud(quarn::Ref<GameController> game, quarn::Ref<AssetIcon> source,
                                            quarn::Ref<KindButton> button);
    // A flight of the kind's icon from a global point (where a dragged
    // item was let go) into the button.
    static quarn::Ref<AssetFlight> FlyToHudFrom(quarn::Ref<GameController> game, std::int32_t kind,
                                                OmbraEngine::Vector2 globalPoint, quarn::Ref<KindButton> button);
    quarn::Ref<KindButton> GetTargetButton() { return target; }
    void Update();

    quarn::Ref<AssetIcon> get_Icon() { return icon; }
    float get_Remaining() { return remaining; }

    QUARN_CLASS("Game", AssetFlight, SceneContainer);

private:
    // The HUD layer: the overlay stage of the layer registry.
    static quarn::Ref<SceneContainer> HudLayer();
};

}  // namespace Game
