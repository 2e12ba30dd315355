/*
 * Keeps a fringe's width constant on screen by writing a scale-dependent stroke factor into each
 * layer's material. The constructor resolves the engine shader and the property id, and the
 * per-frame hook then uses that id.
 */
#include "Game/Scene2D/Batching/StrokeScaleShader.h"

#include "Game/Scene2D/Batching/RenderLayer.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Nodes/SceneNode.h"
#include "Game/Scene2D/Nodes/Stage.h"

namespace Game
{

using quarn::Ref;

void StrokeScaleShader::QuarnDescribe(quarn::ClassBuilder<StrokeScaleShader>& quarnBuilder)
{
    QUARN_FIELD(strokeScaleId, quarn::FieldFlags::Private);
    QUARN_METHOD(UpdateLayer, quarn::MethodFlags::Virtual);
}

StrokeScaleShader::StrokeScaleShader(Ref<quarn::String> shaderName, Ref<quarn::String> engineShaderName,
                                     std::int32_t shaderIndex)
    : SceneShader(shaderName, FindEngineShader(engineShaderName), shaderIndex),
      strokeScaleId(OmbraEngine::Shader::PropertyToID(quarn::Str(kStrokeScaleProperty)))
{
}

void StrokeScaleShader::UpdateLayer(Ref<RenderLayer> layer)
{
    const FacetKey& key = layer->key;
    // The node's (or the stage's) x scale times those of its containers.
    const float scale =
        key.transformNode ? key.transformNode->get_ConcatenatedScale() : layer->GetStage()->get_ConcatenatedScale();
    // Divides so that the node's scale cancels out: with 0.5 points per pixel and a scale of 2 the
    // factor is 0.25. Each layer has its own material, so layers at different scales don't
    // overwrite each other's value.
    layer->GetMaterial()->SetFloat(strokeScaleId, SceneFramework::pointsPerPixel / scale);
}

}  // namespace Game

QUARN_DEFINE(Game::StrokeScaleShader);
