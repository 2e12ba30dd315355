#pragma once
// MeshNodeHolder: a container that presents one mesh object node, or a pair
// of nodes, as a single node. The game's shape library wraps the mesh node
// of a shape in one, and whoever shows the shape keeps the holder and
// recolours its content node.
//
// Contract:
// - Built from one content node: the content becomes the holder's only
//   child and is told to draw with the alternate shader (the two-colour
//   shader without the stroke fringe), which its object takes from its
//   first join of a stage on. A null content raises NullReferenceException.
// - Built from a lower and an upper node: both become children in that
//   order, so the upper one draws above the lower one.
// - The setters only store the reference: they neither add the new node as
//   a child nor remove the old one.
// - Main thread only.

#include "Game/Scene2D/Drawables/MeshObjectNode.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"

namespace Game
{

class MeshNodeHolder : public SceneContainer
{
public:
    quarn::Ref<SceneNode> lowerNode;
    quarn::Ref<SceneNode> upperNode;
    quarn::Ref<MeshObjectNode> contentNode;

    explicit MeshNodeHolder(quarn::Ref<MeshObjectNode> content);
    MeshNodeHolder(quarn::Ref<SceneNode> lower, quarn::Ref<SceneNode> upper);

    quarn::Ref<SceneNode> get_LowerNode() { return lowerNode; }
    void set_LowerNode(quarn::Ref<SceneNode> value) { lowerNode = value; }
    quarn::Ref<SceneNode> get_UpperNode() { return upperNode; }
    void set_UpperNode(quarn::Ref<SceneNode> value) { upperNode = value; }
    quarn::Ref<MeshObjectNode> get_ContentNode() { return contentNode; }
    void set_ContentNode(quarn::Ref<MeshObjectNode> value) { contentNode = value; }

    QUARN_CLASS("Game", MeshNodeHolder, SceneContainer)
    {
        QUARN_FIELD(lowerNode);
        QUARN_FIELD(upperNode);
        QUARN_FIELD(contentNode);
        QUARN_METHOD(get_LowerNode);
        QUARN_METHOD(set_LowerNode);
        QUARN_METHOD(get_UpperNode);
        QUARN_METHOD(set_UpperNode);
        QUARN_METHOD(get_ContentNode);
        QUARN_METHOD(set_ContentNode);
    }
};

}  // namespace Game
