#include "Game/Network/World/WorldController.h"

namespace Game
{

WorldController::WorldController(quarn::Ref<MapDefinition> worldMap, quarn::Ref<SeededRandom> source,
                                 std::int32_t renderVariant, bool preset)
    : map(worldMap), presetMode(preset), variant(renderVariant), view(quarn::New<MapView>()),
      random(source ? source : quarn::New<SeededRandom>())
{
}

}  // namespace Game

QUARN_DEFINE(Game::WorldController);
