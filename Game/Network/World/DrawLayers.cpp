/*
 * Looks up a draw layer's index through g_DrawLayerIndexQuery, and throws with the layer's number
 * in the message while that pointer is null.
 */
#include "Game/Network/World/DrawLayers.h"

#include <string>

namespace Game
{

std::int32_t DrawLayers::IndexOf(std::int32_t name)
{
    if (!g_DrawLayerIndexQuery)
        quarn::Throw<quarn::InvalidOperationException>("Draw layer " + std::to_string(name) +
                                                       " was asked for before the application made its layers");
    return g_DrawLayerIndexQuery(name);
}

}  // namespace Game

QUARN_DEFINE(Game::DrawLayers);
