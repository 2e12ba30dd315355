#pragma once
// SymbolAtlasGrid: the ten station symbols laid out as the symbol atlas holds
// them, one MeshObjectNode per kind of the SymbolOrder: cell i of a texture w
// wide with `columns` columns is w / columns square, its centre at
// (cell / 2 + cell * (i mod columns), cell / 2 + cell * (i div columns)).
// Each node draws the kind's small filled outline from the shape library on the
// render group in DrawLayer, scaled by the symbol scale.
//
// Contract:
// - A null texture raises NullReferenceException; columns below 1 raise
//   ArgumentOutOfRangeException (no cell size). Nothing is built then.
// - The nodes are children in the order's order.
// Main thread only.

#include <cstdint>

#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace Game
{

class SymbolAtlasGrid final : public SceneContainer
{
public:
    // The render group the grid's nodes draw on (the atlas baker's layer).
    static inline std::int32_t DrawLayer = 0;

    SymbolAtlasGrid(quarn::Ref<OmbraEngine::Texture> texture, std::int32_t columns, float scale);

    QUARN_CLASS("Game", SymbolAtlasGrid, SceneContainer) { QUARN_STATIC_FIELD(DrawLayer); }
};

}  // namespace Game
