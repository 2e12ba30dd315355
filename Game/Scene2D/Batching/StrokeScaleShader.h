#pragma once
// StrokeScaleShader: the scene shader of meshes with a constant-width fringe.
// Its vertices move by their normal × "_StrokeScale", so the hook sets that
// property on every layer's material to the framework's points per pixel
// divided by the scale the layer is drawn at: the product of the x scales of
// the key's transform node and its containers, or of the layer's stage and
// its containers when the key has no transform node.
//
// Contract: the constructor finds the engine shader by name (the base
// constructor refuses a missing one) and takes the property id once. Main
// thread only.

#include <cstdint>

#include "Game/Scene2D/Batching/SceneShader.h"

namespace Game
{

class StrokeScaleShader final : public SceneShader
{
public:
    std::int32_t strokeScaleId = -1;

    StrokeScaleShader(quarn::Ref<quarn::String> shaderName, quarn::Ref<quarn::String> engineShaderName,
                      std::int32_t shaderIndex);

    void UpdateLayer(quarn::Ref<RenderLayer> layer) override;

    QUARN_CLASS("Game", StrokeScaleShader, SceneShader);
};

}  // namespace Game
