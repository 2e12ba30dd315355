#pragma once
// EmblemFigure: the game's emblem (EmblemTable: a roundel round a letter M)
// drawn in black on a white box, as a container of two mesh nodes. The
// pause panel makes one each time it pauses the game and slides it onto the
// overlay stage.
//
// Contract:
// - Every figure copies the constant table into a table of its own and
//   builds a mesh of its own: two figures share no arrays.
// - The mesh holds one unwelded vertex a corner, the table's triangles in
//   order, each one's corners added A, C, B (alpha 255, normal (0, 0)): the
//   figure is drawn with the stored winding reversed.
// - First child: the backdrop, the unit square (-1..1) in the layer of
//   StageLayers name 20, white, scaled by 0.6 × the mesh's bounds width
//   and height, so that it covers 1.2 times the figure in each direction,
//   centred on the origin. Second child: the figure in the layer of name
//   25, black. The container's scale is 0.3.
// Needs AppMain's stage layers. Main thread only.

#include <cstdint>

#include "Game/Scene2D/Drawables/MeshNode.h"
#include "Game/Scene2D/Geometry/MeshData.h"
#include "Game/Scene2D/Nodes/SceneContainer.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class EmblemFigure final : public SceneContainer
{
public:
    static constexpr float kBackdropShare = 0.6f;
    static constexpr float kScale = 0.3f;

    quarn::Ref<quarn::Array<float>> Triangles;
    quarn::Ref<MeshNode> Backdrop;
    quarn::Ref<MeshNode> Figure;

    EmblemFigure();

    quarn::Ref<quarn::Array<float>> get_Triangles() { return Triangles; }
    quarn::Ref<MeshNode> get_Backdrop() { return Backdrop; }
    quarn::Ref<MeshNode> get_Figure() { return Figure; }

    QUARN_CLASS("Game", EmblemFigure, SceneContainer)
    {
        QUARN_FIELD(Triangles, quarn::FieldFlags::Private);
        QUARN_FIELD(Backdrop, quarn::FieldFlags::Private);
        QUARN_FIELD(Figure, quarn::FieldFlags::Private);
        QUARN_METHOD(get_Triangles);
        QUARN_METHOD(get_Backdrop);
        QUARN_METHOD(get_Figure);
    }

private:
    quarn::Ref<MeshData> BuildMesh();
};

}  // namespace Game
