/*
 * Runs one drawing surface from its root node. Each redraw updates the stage's own matrix and
 * alpha, then walks the children; a full one also renumbers depths and rebuilds the renderer's
 * dirty layers around that walk. MarkKeyDirty sets the flag that makes the next redraw full.
 * Position, scale, rotation and pivot feed two parallel results, the matrices and a chain of
 * engine transforms, which UpdateDepthMatrixAlpha refreshes together once GetInnermostTransform
 * has built the chain.
 */
#include "Game/Scene2D/Nodes/Stage.h"

#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Input/TouchManager.h"
#include "Game/Scene2D/Nodes/NodeWalk.h"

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
    QUARN_FIELD(depthOverflowReported, quarn::FieldFlags::Private);
    QUARN_METHOD(AssignRenderQueues);
    QUARN_METHOD(GetRenderer);
    QUARN_METHOD(HandleAddedToFramework);
    QUARN_METHOD(HandleRemovedFromFramework);
    QUARN_METHOD(ResetTransform);
    QUARN_METHOD(get_StageScaleX);
    QUARN_METHOD(set_StageScaleX);
    QUARN_METHOD(get_StageScaleY);
    QUARN_METHOD(set_StageScaleY);
    QUARN_METHOD(Redraw, MethodFlags::Virtual);
    QUARN_METHOD(UpdateDepthMatrixAlpha, MethodFlags::Virtual);
    QUARN_METHOD(get_ConcatenatedMatrix, MethodFlags::Virtual);
    QUARN_METHOD(get_InverseConcatenatedMatrix, MethodFlags::Virtual);
    QUARN_METHOD(get_ScreenConcatenatedMatrix, MethodFlags::Virtual);
    QUARN_METHOD(get_ScreenInverseConcatenatedMatrix, MethodFlags::Virtual);
}

Stage::Stage(Ref<quarn::String> stageName) : name(stageName), identityMatrix(quarn::New<Matrix2D>())
{
    stage = this;
    renderer = quarn::New<FacetRenderer>(this);
    // UpdateDepthMatrixAlpha inverts into this matrix without creating it, so it must exist before
    // the first redraw.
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
        // Each holder becomes the parent of the next, so element 0 is the outermost. The
        // framework's transform is looked up only during this build; without an instance, element
        // 0 gets no parent.
        for (std::int32_t i = 0; i < 3; ++i)
        {
            auto holder = quarn::New<OmbraEngine::GameObject>(Ref<quarn::String>());
            (*chain)[i] = holder->get_transform();
            if (parent)
                (*chain)[i]->set_parent(parent);
            parent = (*chain)[i];
        }
        // Stored before the call below, because ApplyEngineTransforms returns at once while
        // transforms is null. The new chain thus takes the stage's current values without waiting
        // for a redraw.
        transforms = chain;
        ApplyEngineTransforms();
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
    // The same spacing as kDepthsPerStage, but written as a literal: changing the constant alone
    // would leave the queues at the old spacing.
    renderer->AssignRenderQueues(index * 10000);
}

void Stage::HandleAddedToFramework()
{
    HandleAddedToStage();
}

void Stage::HandleRemovedFromFramework()
{
    renderer->DestroyAllLayers();
    HandleRemovedFromStage();
}

void Stage::ResetTransform()
{
    x = y = 0.0f;
    scaleX = scaleY = 1.0f;
    rotation = 0.0f;
    // The flag is enough without Invalidate, because Redraw reaches UpdateDepthMatrixAlpha whether
    // or not the stage is pending. Pivot and alpha keep their values.
    matrixDirty = true;
}

void Stage::set_StageScaleX(float /*value*/)
{
    quarn::Throw<quarn::NotSupportedException>("A stage's scale is set through ScaleX and ScaleY.");
}

void Stage::set_StageScaleY(float /*value*/)
{
    quarn::Throw<quarn::NotSupportedException>("A stage's scale is set through ScaleX and ScaleY.");
}

void Stage::Redraw(bool forceDirty, bool updateDepth, bool forceAlpha)
{
    const bool full = updateDepth || needsFullRedraw;
    // Cleared before the work starts, so a key marked dirty during this redraw still asks for a
    // full one next time.
    needsFullRedraw = false;
    if (full)
    {
        // Stage 2 starts at 20000 and takes that depth itself in UpdateDepthMatrixAlpha, so the
        // nodes below it count from 20001.
        nextDepth = index * kDepthsPerStage;
        renderer->InvalidateDirtyLayers();
    }
    // Read before UpdateDepthMatrixAlpha clears alphaDirty; read later, a change of the stage's
    // alpha would not be passed on to the children.
    const bool faded = alphaDirty || forceAlpha;
    UpdateDepthMatrixAlpha(full, full, forceAlpha);
    if (full)
    {
        SceneContainer::PlaceInLayer();
        renderer->AllocateOpenedLayers();
    }
    // The stage's own matrix change is not passed down: its children's
    // concatenated matrices are in stage space. Every child is visited.
    RedrawChildren(*this, false, forceDirty, full, faded);
    if (!full)
        return;
    renderer->CloseOpenedLayers();
    // Touch priorities are depths, and this redraw has just renumbered them.
    if (SceneFramework::Touches)
        SceneFramework::Touches->MarkNeedsSort();
    // The count includes the stage itself. For stage 2, 10000 nodes leave nextDepth at 30000,
    // which still fits; one more node triggers the report.
    if (nextDepth - index * kDepthsPerStage > kDepthsPerStage && !depthOverflowReported)
    {
        // Depths are touch priorities too: the next stage's nodes would tie
        // with or sort below this one's.
        depthOverflowReported = true;
        quarn::Report(quarn::LogSeverity::Error,
                      "Stage %s numbers %d nodes, more than the %d depths a stage has; its depths run into the "
                      "next stage's",
                      name ? name->ToUtf8().c_str() : "", nextDepth - index * kDepthsPerStage, kDepthsPerStage);
    }
}

void Stage::UpdateDepthMatrixAlpha(bool forceDirty, bool updateDepth, bool forceAlpha)
{
    if (updateDepth)
        depth = nextDepth++;
    if (matrixDirty || forceDirty)
    {
        matrixDirty = false;
        // Rotate about the pivot, then scale and move.
        localMatrix->SetScaleRotateTranslate(x, y, scaleX, scaleY, 0.0f);
        {
            // Each Prepend adds a step that acts on a point before those already there. With pivot
            // (10, 0), rotation 90, scale 2 and position (100, 0), the point (20, 0) becomes (10,
            // 0), turns clockwise and returns to the pivot as (10, -10), scales to (20, -20) and
            // lands at (120, -20).
            Matrix2D::Scratch turn(Matrix2D::Scratch::A);
            turn->SetScaleRotateTranslate(pivotX, pivotY, 1.0f, 1.0f, rotation * kAroundPointRadiansPerDegree);
            localMatrix->Prepend(turn.Get());
            turn->SetScaleRotateTranslate(-pivotX, -pivotY, 1.0f, 1.0f, 0.0f);
            localMatrix->Prepend(turn.Get());
        }
        concatenatedMatrix->Copy(localMatrix);
        inverseMatrix->Invert(concatenatedMatrix);
        ApplyEngineTransforms();
    }
    if (alphaDirty || forceDirty || forceAlpha)
    {
        alphaDirty = false;
        // Integer division truncates: alpha 128 with visibleAlpha 128 gives 16384 / 255 = 64.
        concatenatedAlpha = alpha * visibleAlpha / 255;
    }
}

void Stage::ApplyEngineTransforms()
{
    if (!transforms)
        return;
    using OmbraEngine::Quaternion;
    using OmbraEngine::Vector3;
    Ref<OmbraEngine::Transform> moved = (*transforms)[0];
    // The chain splits the matrix's steps: this outer link moves and scales, the middle one turns
    // at the pivot, and the inner one takes the pivot off again.
    moved->set_position(Vector3(x, y, 0.0f));
    moved->set_rotation(Quaternion::get_identity());
    // The engine chain scales uniformly: it matches the matrix while
    // scaleX equals scaleY.
    moved->set_localScale(Vector3(scaleX, scaleX, scaleX));
    (*transforms)[1]->set_localPosition(Vector3(pivotX, pivotY, 0.0f));
    (*transforms)[1]->set_localRotation(Quaternion::AngleAxis(rotation, Vector3(0.0f, 0.0f, -1.0f)));
    (*transforms)[2]->set_localPosition(Vector3(-pivotX, -pivotY, 0.0f));
}

}  // namespace Game

QUARN_DEFINE(Game::Stage);
