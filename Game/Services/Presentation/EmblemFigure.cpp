/*
 * Turns a constant table of triangles into a mesh and shows it over a plain box. The constructor
 * fills Triangles first, because BuildMesh reads that copy and not the table. The finished mesh's
 * bounds then give the box its size.
 */
#include "Game/Services/Presentation/EmblemFigure.h"

#include <algorithm>

#include "Game/Scene2D/Nodes/StageLayers.h"
#include "Game/Services/Presentation/EmblemTable.h"
#include "Game/Shapes/ShapeLibrary.h"
#include "ScriptingApi/Math/Colors.h"

namespace Game
{

using quarn::New;
using quarn::Ref;

EmblemFigure::EmblemFigure()
{
    Triangles = quarn::Array<float>::New(EmblemTable::kValueCount);
    std::copy(EmblemTable::kTriangles, EmblemTable::kTriangles + EmblemTable::kValueCount, Triangles->Data());

    Ref<MeshData> mesh = BuildMesh();
    const OmbraEngine::Rect bounds = mesh->GetBounds();
    Ref<StageLayers> layers = ShapeLibrary::Layers();

    Backdrop = New<MeshNode>(ShapeLibrary::GetInstance()->GetUnitSquare(), layers->GetLayer20Index(), 0, nullptr);
    Backdrop->set_Color(OmbraEngine::Color32(OmbraEngine::Color::get_white()));
    // The unit square is 2 wide, so bounds 10 wide give a scale of 6 and a box 12 wide.
    Backdrop->set_ScaleX(kBackdropShare * bounds.width);
    Backdrop->set_ScaleY(kBackdropShare * bounds.height);
    AddChild(Backdrop);

    Figure = New<MeshNode>(mesh, layers->GetLayer25Index(), 0, nullptr);
    Figure->set_Color(OmbraEngine::Color32(OmbraEngine::Color::get_black()));
    AddChild(Figure);

    set_Scale(kScale);
}

Ref<MeshData> EmblemFigure::BuildMesh()
{
    // Unwelded: every corner is a vertex of its own, in table order.
    auto mesh = New<MeshData>(FacetType::triangleType, false);
    const float* table = Triangles->Data();
    for (std::int32_t t = 0; t < EmblemTable::kTriangleCount; ++t)
    {
        // Each corner is an x, y pair: corner 2 reads values 4 and 5 of its triangle.
        const float* corners = table + t * EmblemTable::kValuesPerTriangle;
        // A, C, B: the stored winding reversed.
        for (const std::int32_t corner : {0, 2, 1})
            mesh->AddVertex(255, true, corners[corner * 2], corners[corner * 2 + 1], 0.0f, 0.0f);
    }
    // Runs once, after the last vertex and before the constructor asks for the bounds.
    mesh->Refresh();
    return mesh;
}

}  // namespace Game

QUARN_DEFINE(Game::EmblemFigure);
