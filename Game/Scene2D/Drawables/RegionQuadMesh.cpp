/*
 * Looks up an atlas region and builds a mesh of four vertices and two triangles from it, with the
 * centre of the untrimmed image as origin.
 */
#include "Game/Scene2D/Drawables/RegionQuadMesh.h"

#include <algorithm>
#include <iterator>

#include "Game/Foundation/DebugLog.h"
#include "Game/Scene2D/Framework/SceneFramework.h"

namespace Game
{

using OmbraEngine::Vector2;
using OmbraEngine::Vector3;

RegionQuadMesh::RegionQuadMesh(quarn::Ref<quarn::String> regionName)
{
    region = SceneFramework::Atlases->FindRegion(regionName);
    DebugLog::Assert(region != nullptr, "RegionQuadMesh: the region is not registered");

    // Anchor (0.5, 0.5); the source rectangle's y runs down from the top of
    // the untrimmed image, the quad's up from its centre.
    const OmbraEngine::Rect source = region->sourceRect;
    const Vector2 size = region->sourceSize;
    // For a 100 x 80 image with source rectangle (10, 5, 60, 40), left is -40, right 20, bottom 80
    // - 5 - 40 - 40 = -5 and top 35, which is 5 below the image's upper edge at 40.
    const float left = source.x - size.x * 0.5f;
    const float bottom = size.y - source.y - source.height - size.y * 0.5f;
    const float top = bottom + source.height;
    const float right = left + source.width;

    auto vertices = quarn::Array<Vector3>::New(4);
    // Top left, top right, bottom right, bottom left; the uvs below have to follow the same order.
    vertices->Data()[0] = Vector3(left, top, 0.0f);
    vertices->Data()[1] = Vector3(right, top, 0.0f);
    vertices->Data()[2] = Vector3(right, bottom, 0.0f);
    vertices->Data()[3] = Vector3(left, bottom, 0.0f);
    auto uvs = quarn::Array<Vector2>::New(4);
    uvs->Data()[0] = region->uvTopLeft;
    uvs->Data()[1] = region->uvTopRight;
    uvs->Data()[2] = region->uvBottomRight;
    uvs->Data()[3] = region->uvBottomLeft;
    auto triangles = quarn::Array<std::int32_t>::New(6);
    // Both triangles share the diagonal from 0 to 2 and run clockwise with y up.
    const std::int32_t order[] = {0, 1, 2, 0, 2, 3};
    std::copy(std::begin(order), std::end(order), triangles->Data());

    mesh = OmbraEngine::Mesh::Create();
    mesh->set_vertices(vertices);
    mesh->set_uv(uvs);
    mesh->set_triangles(triangles);
}

}  // namespace Game

QUARN_DEFINE(Game::RegionQuadMesh);
