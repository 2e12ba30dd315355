#pragma once
// InstancedMarkerNode: a scene node drawn as one copy of its owner's
// InstancedBatch. It takes a slot of the batch when it is drawn with a
// visible colour and writes into it, at every redraw, its local matrix
// (relative to its container: the batch's engine object follows the owner's
// concatenated matrix), its colour with the alpha scaled by its
// concatenated alpha, and its frame value: the position of its kind in the
// SymbolOrder, which picks the marker picture.
//
// Contract:
// - The owner sets the batch before the node joins a stage. A node without
//   a free slot draws nothing and tries again at its next redraw; a slot
//   stays with the node while it is on the stage, even when its colour
//   becomes transparent (the copy is then drawn with alpha 0). Leaving the
//   stage gives the slot back (white, parked).
// - A kind missing from the kind table raises FrameworkException naming the
//   kind when the node would take a slot; no slot is taken then.
// - Main thread only.

#include <cstdint>

#include "Game/Scene2D/Drawables/InstancedBatch.h"
#include "Game/Scene2D/Drawables/SymbolOrder.h"
#include "Game/Scene2D/Nodes/SceneNode.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

class InstancedMarkerNode : public SceneNode
{
public:
    quarn::Ref<SymbolOrder> kindTable;
    quarn::Ref<InstanceSlot> slot;
    quarn::Ref<InstancedBatch> batch;
    OmbraEngine::Color32 color{255, 255, 255, 255};
    std::int32_t kind = 0;
    std::int32_t frameIndex = 0;

    explicit InstancedMarkerNode(std::int32_t shapeKind);

    quarn::Ref<InstancedBatch> get_Batch() { return batch; }
    void set_Batch(quarn::Ref<InstancedBatch> value) { batch = value; }
    OmbraEngine::Color32 get_Color() { return color; }
    void set_Color(OmbraEngine::Color32 value);
    std::int32_t get_Kind() { return kind; }
    quarn::Ref<InstanceSlot> get_Slot() { return slot; }

    // With a visible colour, a batch and no slot yet: a slot of the batch
    // (none when all are taken) and the kind's frame.
    void EnsureSlot();

    void Redraw(bool forceDirty, bool updateDepth, bool forceAlpha) override;
    void HandleAddedToStage() override;
    void HandleRemovedFromStage() override;

    QUARN_CLASS("Game", InstancedMarkerNode, SceneNode);
};

}  // namespace Game
