#pragma once
// ShapeDrawNode: a node bound to one draw order (a render group number of
// its stage's renderer) that holds the shapes issued to it during a frame,
// as its children; Clear drops them all. The code that issues shapes adds
// them on the node's draw order. Main thread only.

#include <cstdint>

#include "Game/Scene2D/Nodes/SceneContainer.h"

namespace Game
{

class ShapeDrawNode final : public SceneContainer
{
public:
    std::int32_t drawOrder = 0;

    explicit ShapeDrawNode(std::int32_t order) : drawOrder(order) {}

    std::int32_t get_DrawOrder() { return drawOrder; }
    // Every shape taken off the node (and off the stage).
    void Clear() { RemoveAllChildren(); }

    QUARN_CLASS("Game", ShapeDrawNode, SceneContainer)
    {
        QUARN_FIELD(drawOrder);
        QUARN_METHOD(get_DrawOrder);
        QUARN_METHOD(Clear);
    }
};

}  // namespace Game
