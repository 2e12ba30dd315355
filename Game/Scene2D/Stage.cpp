/*
 * Builds a root container with its own renderer and matrices, then forwards dirty marks and queue
 * numbering to that renderer. A dirty mark goes to the renderer first and then raises the flag
 * that asks the next redraw for a full rebuild.
 */
#include "Game/Scene2D/Stage.h"

#include "Game/Scene2D/FacetRenderer.h"
#include "Game/Scene2D/SceneFramework.h"

namespace Game
{

using quarn::Ref;

void Stage::QuarnDescribe(quarn::ClassBuilder<Stage>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(nextDepth);
    QUARN_FIELD(index);
    QUARN_FIELD(name);
    QUARN_FIELD(identityMatrix);
    QUARN_FIELD(needsFullRedraw);
    QUARN_FIELD(renderer);
    QUARN_FIELD(transforms, quarn::FieldFlags::Private);
    QUARN_METHOD(get_Name);
    QUARN_METHOD(GetInnermostTransform);
    QUARN_METHOD(MarkKeyDirty);
    QUARN_METHOD(AssignRenderQueues);
    QUARN_METHOD(get_ConcatenatedMatrix, MethodFlags::Virtual);
    QUARN_METHOD(get_InverseConcatenatedMatrix, MethodFlags::Virtual);
    QUARN_METHOD(get_ScreenConcatenatedMatrix, MethodFlags::Virtual);
    QUARN_METHOD(get_ScreenInverseConcatenatedMatrix, MethodFlags::Virtual);
}

Stage::Stage(Ref<quarn::String> stageName) : name(stageName), identityMatrix(quarn::New<Matrix2D>())
{
    stage = this;
    // The renderer is handed this stage before the three matrices below are assigned, so its
    // constructor can't count on them.
    renderer = quarn::New<FacetRenderer>(this);
    inverseMatrix = quarn::New<Matrix2D>();
    globalMatrix = quarn::New<Matrix2D>();
    globalInverseMatrix = quarn::New<Matrix2D>();
}

Ref<OmbraEngine::Transform> Stage::GetInnermostTransform()
{
    if (!transforms)
    {
        auto chain = quarn::Array<Ref<OmbraEngine::Transform>>::New(3);
        Ref<OmbraEngine::Transform> parent;
        if (SceneFramework::instance)
            parent = SceneFramework::instance->get_gameObject()->get_transform();
        for (std::int32_t i = 0; i < 3; ++i)
        {
            auto holder = quarn::New<OmbraEngine::GameObject>(Ref<quarn::String>());
            (*chain)[i] = holder->get_transform();
            // Without a framework instance the first holder keeps no parent.
            if (parent)
                (*chain)[i]->set_parent(parent);
            parent = (*chain)[i];
        }
        // Stored once complete; later calls return the same innermost transform.
        transforms = chain;
    }
    return (*transforms)[2];
}

void Stage::MarkKeyDirty(std::int32_t groupNumber, FacetKey key)
{
    renderer->MarkKeyDirty(groupNumber, key);
    needsFullRedraw = true;
}

void Stage::AssignRenderQueues()
{
    // Stage 0 starts at 0 and stage 3 at 30000, leaving 10000 numbers between neighbouring stages.
    renderer->AssignRenderQueues(index * 10000);
}

}  // namespace Game
