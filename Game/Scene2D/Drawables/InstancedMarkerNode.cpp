/*
 * Draws a scene node by writing its matrix, colour and frame value into one slot of a shared
 * batch. The slot is taken on joining the stage or at a later redraw, refreshed by each redraw
 * that was pending, and given back on leaving the stage.
 */
#include "Game/Scene2D/Drawables/InstancedMarkerNode.h"

#include <string>

#include "Game/Foundation/ColourAlpha.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Scene2D/Framework/FrameworkException.h"

namespace Game
{

using OmbraEngine::Color32;
using quarn::Ref;

void InstancedMarkerNode::QuarnDescribe(quarn::ClassBuilder<InstancedMarkerNode>& quarnBuilder)
{
    using quarn::MethodFlags;
    QUARN_FIELD(kindTable);
    QUARN_FIELD(slot);
    QUARN_FIELD(batch);
    QUARN_FIELD(color);
    QUARN_FIELD(kind);
    QUARN_FIELD(frameIndex);
    QUARN_METHOD(get_Batch);
    QUARN_METHOD(set_Batch);
    QUARN_METHOD(get_Color);
    QUARN_METHOD(set_Color);
    QUARN_METHOD(get_Kind);
    QUARN_METHOD(get_Slot);
    QUARN_METHOD(EnsureSlot);
    QUARN_METHOD(Redraw, MethodFlags::Virtual);
    QUARN_METHOD(HandleAddedToStage, MethodFlags::Virtual);
    QUARN_METHOD(HandleRemovedFromStage, MethodFlags::Virtual);
}

InstancedMarkerNode::InstancedMarkerNode(std::int32_t shapeKind) : kindTable(quarn::New<SymbolOrder>()), kind(shapeKind)
{
}

// The redraw asked for here also lets a node that was transparent, and so has no slot, take one
// now that it is visible.
void InstancedMarkerNode::set_Color(Color32 value)
{
    if (value == color)
        return;
    color = value;
    Invalidate(true);
}

void InstancedMarkerNode::EnsureSlot()
{
    if (color.a == 0 || slot || !batch)
        return;
    // The kind first: a kind without a picture raises before a slot is taken.
    const std::int32_t frame = kindTable->IndexOf(kind);
    if (frame < 0)
        quarn::Throw<FrameworkException>("InstancedMarkerNode: the kind " + std::to_string(kind) +
                                         " is not in the shape kind table");
    // A full batch returns null; the slot then stays empty and the next redraw tries again.
    slot = batch->AcquireSlot();
    frameIndex = frame;
}

// Slot values are written after the base redraw, so that the alpha and matrix read below are those
// it leaves behind.
void InstancedMarkerNode::Redraw(bool forceDirty, bool updateDepth, bool forceAlpha)
{
    if (!redrawPending)
        return;
    SceneNode::Redraw(forceDirty, updateDepth, forceAlpha);
    EnsureSlot();
    if (!slot)
        return;
    slot->SetColor(MultiplyColourAlpha(color, concatenatedAlpha));
    slot->SetMatrix(get_Matrix());
    slot->SetValue(static_cast<float>(frameIndex));
}

void InstancedMarkerNode::HandleAddedToStage()
{
    if (onStage)
        return;
    SceneNode::HandleAddedToStage();
    DebugLog::Assert(!slot, "InstancedMarkerNode: a node joining a stage still holds a slot");
    // A slot taken here is still parked, so the redraw requested next is what puts the copy in
    // place.
    EnsureSlot();
    Invalidate(true);
}

// The slot is given back even when the node is no longer marked as on the stage, so it cannot stay
// occupied.
void InstancedMarkerNode::HandleRemovedFromStage()
{
    if (onStage)
        SceneNode::HandleRemovedFromStage();
    if (!batch || !slot)
        return;
    // White has to be written before the release, because a released handle accepts no more
    // writes.
    slot->SetColor(OmbraEngine::Color32(255, 255, 255, 255));
    batch->ReleaseSlot(slot);
    slot = nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::InstancedMarkerNode);
