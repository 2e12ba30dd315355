#pragma once
// Stage: the root container of one drawing surface. Every node added under
// it gets this stage (a stage's own stage is itself), and every node's
// concatenated matrix is in stage space: the stage's own transform is not in
// it, because the stage's matrix getters give the identity to its children;
// its global matrices (the screen getters) give the stage's full transform.
//
// What is here is what nodes and containers need of their stage: its number
// in the framework's list, the depth counter a renumbering redraw counts
// with, its name and its matrices. Main thread only.

#include <cstdint>

#include "Game/Scene2D/SceneContainer.h"

namespace Game
{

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

    explicit Stage(quarn::Ref<quarn::String> stageName);

    quarn::Ref<quarn::String> get_Name() { return name; }

    quarn::Ref<Matrix2D> get_ConcatenatedMatrix() override { return identityMatrix; }
    quarn::Ref<Matrix2D> get_InverseConcatenatedMatrix() override { return identityMatrix; }
    quarn::Ref<Matrix2D> get_ScreenConcatenatedMatrix() override { return concatenatedMatrix; }
    quarn::Ref<Matrix2D> get_ScreenInverseConcatenatedMatrix() override { return inverseMatrix; }

    QUARN_CLASS("Game", Stage, SceneContainer)
    {
        QUARN_FIELD(nextDepth);
        QUARN_FIELD(index);
        QUARN_FIELD(name);
        QUARN_FIELD(identityMatrix);
        QUARN_METHOD(get_Name);
        QUARN_METHOD(get_ConcatenatedMatrix, quarn::MethodFlags::Virtual);
        QUARN_METHOD(get_InverseConcatenatedMatrix, quarn::MethodFlags::Virtual);
        QUARN_METHOD(get_ScreenConcatenatedMatrix, quarn::MethodFlags::Virtual);
        QUARN_METHOD(get_ScreenInverseConcatenatedMatrix, quarn::MethodFlags::Virtual);
    }
};

}  // namespace Game
