#pragma once
// BonusItem: an item on the map that grants a resource of one kind; its
// popup is drawn at the item's size factor times its scale.
// ResourcePopup: the flight that shows what a bonus item gave: an asset
// flight of the item's resource kind that starts on the item.
//
// Contract: the popup is set up as AssetFlight::Init sets a flight up (the
// icon at the item's origin in stage coordinates, on the HUD layer, 0.3 s to
// go), at the item's x scale times its size factor; it keeps the two values
// it was given and starts not shown, with an empty content container. Main
// thread only.

#include <cstdint>

#include "Game/App/Screens/AssetFlight.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class GameController;

class BonusItem : public SceneContainer
{
public:
    std::int32_t resourceKind = 0;
    float sizeFactor = 1.0f;

    BonusItem(std::int32_t kind, float size) : resourceKind(kind), sizeFactor(size) {}

    std::int32_t GetResourceKind() { return resourceKind; }
    float GetSizeFactor() { return sizeFactor; }

    QUARN_CLASS("Game", BonusItem, SceneContainer);
};

class ResourcePopup final : public AssetFlight
{
public:
    float valueA = 0.0f;
    float valueB = 0.0f;
    bool shown = false;
    quarn::Ref<SceneContainer> content;

    ResourcePopup(quarn::Ref<GameController> game, quarn::Ref<BonusItem> item, float a, float b);

    QUARN_CLASS("Game", ResourcePopup, AssetFlight);
};

}  // namespace Game
