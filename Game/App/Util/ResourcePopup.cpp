/*
 * Builds the flight for a bonus item from the item's position, kind and scale as they are at
 * construction, and stores no reference to the item.
 */
#include "Game/App/Util/ResourcePopup.h"

#include "Game/App/Control/GameController.h"

namespace Game
{

using quarn::Ref;

void BonusItem::QuarnDescribe(quarn::ClassBuilder<BonusItem>& quarnBuilder)
{
    QUARN_FIELD(resourceKind);
    QUARN_FIELD(sizeFactor);
    QUARN_METHOD(GetResourceKind);
    QUARN_METHOD(GetSizeFactor);
}

void ResourcePopup::QuarnDescribe(quarn::ClassBuilder<ResourcePopup>& quarnBuilder)
{
    QUARN_FIELD(valueA);
    QUARN_FIELD(valueB);
    QUARN_FIELD(shown);
    QUARN_FIELD(content);
}

ResourcePopup::ResourcePopup(Ref<GameController> game, Ref<BonusItem> item, float a, float b)
{
    const OmbraEngine::Vector2 origin = item->LocalToGlobal(OmbraEngine::Vector2(0.0f, 0.0f));
    // The y scale plays no part: an x scale of 0.5 with a size factor of 1.2 gives 0.6.
    Init(game, item->GetResourceKind(), origin.x, origin.y, item->get_ScaleX() * item->GetSizeFactor());
    valueA = a;
    valueB = b;
    shown = false;
    content = quarn::New<SceneContainer>();
}

}  // namespace Game

QUARN_DEFINE(Game::BonusItem);
QUARN_DEFINE(Game::ResourcePopup);
