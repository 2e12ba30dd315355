#pragma once
// Stage: the root container of one drawing surface. Every node added under
// it gets this stage (a stage's own stage is itself), and every node's
// concatenated matrix is in stage space: the stage's own transform is not in
// it, because the stage's matrix getters give the identity to its children;
// its global matrices (the screen getters) give the stage's full transform.
//
// What is here is what nodes, containers and render layers need of their
// stage: its number in the framework's list, the depth counter a
// renumbering redraw counts with, its name, its matrices, its FacetRenderer
// and the engine transforms its render objects hang under. Main thread only.
//
// The chain of three engine transforms (the first under the framework's
// GameObject when there is one) is made on the first request, so a stage
// used without the engine makes no engine object.

#include <cstdint>

#include "Game/Scene2D/Batching/FacetKey.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace Game
{

class FacetRenderer;

class Stage : public SceneContainer
{
public:
    // The depth given to the next node visited by a renumbering redraw.
    std::int32_t nextDepth = 0;
    // The stage's position in the framework's stage list; -1 after removal.
    std::int32_t index = 0;
    quarn::Ref<quarn::String> name;
    // An identity that never changes: the concatenated matrix children see.
    quarn::Ref<Matrix2D> identityMatrix;
    // The next redraw must rebuild the renderer's dirty layers and renumber depths.
    bool needsFullRedraw = false;
    quarn::Ref<FacetRenderer> renderer;
    // The stage's transform chain; null until first requested.
    quarn::Ref<quarn::Array<quarn::Ref<OmbraEngine::Transform>>> transforms;

    explicit Stage(quarn::Ref<quarn::String> stageName);

    // The stage nodes and containers number from: index × 10000, so a stage
    // of more than this many nodes numbers into the next stage's depths.
    static constexpr std::int32_t kDepthsPerStage = 10000;
    // Whether the overflow of the depth range has been reported (once).
    bool depthOverflowReported = false;

    quarn::Ref<quarn::String> get_Name() { return name; }
    quarn::Ref<FacetRenderer> GetRenderer() { return renderer; }
    // The third transform of the chain: every render layer hangs under it.
    quarn::Ref<OmbraEngine::Transform> GetInnermostTransform();
    // The renderer's MarkKeyDirty, then the next redraw is a full one.
    void MarkKeyDirty(std::int32_t groupNumber, FacetKey key);
    // Queue offsets from the stage number × 10000.
    void AssignRenderQueues();
    // The whole tree joins the stage.
    void HandleAddedToFramework();
    // Layers destroyed, then the whole tree leaves the stage.
    void HandleRemovedFromFramework();
    // Position 0, scale 1, rotation 0; the matrix is recomputed at the next
    // redraw (nothing is invalidated).
    void ResetTransform();

    // The stage's scale as read by the framework; it is set through the
    // node's own scale setters, so writing either raises NotSupportedException.
    float get_StageScaleX() { return scaleX; }
    void set_StageScaleX(float value);
    float get_StageScaleY() { return scaleY; }
    void set_StageScaleY(float value);

    // Runs every frame (the stage never tests its pending flag). A full
    // redraw (renumbering asked for, or a key marked dirty) invalidates the
    // dirty layers, renumbers from index × 10000, places the dirty keys'
    // nodes, allocates, redraws and closes the layers, then marks the touch
    // targets for re-sorting; otherwise only the dirty paths are redrawn.
    void Redraw(bool forceDirty, bool updateDepth, bool forceAlpha) override;
    // The stage rotates about its pivot, then is scaled and moved; the
    // engine transform chain follows (scaled uniformly by scaleX).
    void UpdateDepthMatrixAlpha(bool forceDirty, bool updateDepth, bool forceAlpha) override;

    quarn::Ref<Matrix2D> get_ConcatenatedMatrix() override { return identityMatrix; }
    quarn::Ref<Matrix2D> get_InverseConcatenatedMatrix() override { return identityMatrix; }
    quarn::Ref<Matrix2D> get_ScreenConcatenatedMatrix() override { return concatenatedMatrix; }
    quarn::Ref<Matrix2D> get_ScreenInverseConcatenatedMatrix() override { return inverseMatrix; }

private:
    void ApplyEngineTransforms();

public:
    // Described in Stage.cpp, where the renderer is complete.
    QUARN_CLASS("Game", Stage, SceneContainer);
};

}  // namespace Game
