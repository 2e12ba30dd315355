#pragma once
// The small 3-D scene the forward loop tests draw: a unit cube mesh (24
// vertices with normals and texture coordinates), cubes made as the player
// makes them (Transform, MeshFilter, MeshRenderer with one material each),
// one directional light, and a camera looking at them given as its matrices.

#include <cmath>
#include <vector>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Rotation.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Renderer/MeshFilter.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"

namespace forward_scene
{
// The six faces of a unit cube centred on the origin, each with its own four
// corners so that every face has its own normal.
inline void FillCubeMesh(Mesh& mesh)
{
    static const Vector3f kNormals[6] = {Vector3f(1, 0, 0),  Vector3f(-1, 0, 0), Vector3f(0, 1, 0),
                                         Vector3f(0, -1, 0), Vector3f(0, 0, 1),  Vector3f(0, 0, -1)};
    std::vector<Vector3f> positions;
    std::vector<Vector3f> normals;
    std::vector<float> uvs;
    std::vector<uint32_t> indices;
    for (const Vector3f& n : kNormals)
    {
        // Two axes across the face, ordered so that the corners run
        // counter-clockwise seen from outside.
        const Vector3f u = std::fabs(n.y) > 0.5f ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0);
        const Vector3f v = Cross(n, u);
        const uint32_t base = uint32_t(positions.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners)
        {
            positions.push_back((n + u * c[0] + v * c[1]) * 0.5f);
            normals.push_back(n);
            uvs.push_back(c[0] * 0.5f + 0.5f);
            uvs.push_back(c[1] * 0.5f + 0.5f);
        }
        indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    mesh.Clear(true);
    mesh.SetVertices(positions.data(), uint32_t(positions.size()));
    mesh.SetNormals(normals.data(), uint32_t(normals.size()));
    mesh.SetUv(0, uvs.data(), 2, uint32_t(positions.size()));
    mesh.SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, true);
    mesh.UploadMeshData(false);
}

// A cube game object at a place, turned about the vertical axis by `yaw`
// degrees, drawn with `materialID`; its filter shares `mesh`.
inline MeshRenderer& MakeCube(Mesh& mesh, int32_t materialID, const Vector3f& position, float yaw,
                              const Vector3f& scale = Vector3f(1, 1, 1))
{
    static const char* const kComponents[] = {"Transform", "MeshFilter", "MeshRenderer", nullptr};
    GameObject* cube = CreateGameObject("Cube", kComponents);
    Transform& transform = cube->GetTransform();
    transform.SetPosition(position);
    transform.SetRotation(AxisAngleToQuaternion(Vector3f(0, 1, 0), yaw * 3.14159265f / 180.0f));
    transform.SetLocalScale(scale);
    cube->QueryComponent<MeshFilter>()->SetSharedMesh(mesh.GetInstanceID());
    auto* renderer = cube->QueryComponent<MeshRenderer>();
    renderer->SetSharedMaterial(materialID);
    return *renderer;
}

// World-to-camera matrix of a camera at `eye` looking at `target`, y up: the
// world is left-handed, camera space right-handed (the camera looks down its
// negative z axis), as the cameras make it.
inline Matrix4x4f LookAtWorldToCamera(const Vector3f& eye, const Vector3f& target)
{
    const Vector3f forward = Normalize(target - eye);
    const Vector3f right = Normalize(Cross(Vector3f(0, 1, 0), forward));
    const Vector3f up = Cross(forward, right);
    Matrix4x4f m;
    m.SetBasisTransposed(right, up, -forward);
    m.Get(0, 3) = -Dot(right, eye);
    m.Get(1, 3) = -Dot(up, eye);
    m.Get(2, 3) = Dot(forward, eye);
    return m;
}
}  // namespace forward_scene
