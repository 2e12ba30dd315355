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

#include "Game/Scene2D/FacetKey.h"
#include "Game/Scene2D/SceneContainer.h"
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

    quarn::Ref<quarn::String> get_Name() { return name; }
    // The third transform of the chain: every render layer hangs under it.
    quarn::Ref<OmbraEngine::Transform> GetInnermostTransform();
    // The renderer's MarkKeyDirty, then the next redraw is a full one.
    void MarkKeyDirty(std::int32_t groupNumber, FacetKey key);
    // Queue offsets from the stage number × 10000.
    void AssignRenderQueues();

    quarn::Ref<Matrix2D> get_ConcatenatedMatrix() override { return identityMatrix; }
    quarn::Ref<Matrix2D> get_InverseConcatenatedMatrix() override { return identityMatrix; }
    quarn::Ref<Matrix2D> get_ScreenConcatenatedMatrix() override { return concatenatedMatrix; }
    quarn::Ref<Matrix2D> get_ScreenInverseConcatenatedMatrix() override { return inverseMatrix; }

    // Described in Stage.cpp, where the renderer is complete.
    QUARN_CLASS("Game", Stage, SceneContainer);
};

}  // namespace Game
