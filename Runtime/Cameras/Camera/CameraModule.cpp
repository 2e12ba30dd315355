#include "Runtime/Cameras/Camera/CameraModule.h"

#include <algorithm>

#include "Runtime/CoreServices/Containers/VertexData.h"

#include "Runtime/MeshRendering/Mesh/Mesh.h"

// Not const: start-up writes the ids into it.
CameraModuleNames g_CameraModuleNames;

namespace
{
StaticVertexFormat s_HaloVertexFormat((1u << kShaderChannelVertex) | (1u << kShaderChannelColor) |
                                      (1u << kShaderChannelTexCoord0));
}  // namespace

StaticVertexFormat& GetHaloVertexFormat()
{
    return s_HaloVertexFormat;
}

dynamic_array<Camera*>& GetCameraList()
{
    // Constructed on first use so that cameras made by static objects find it.
    static dynamic_array<Camera*> s_Cameras(kMemDynamicArray);
    return s_Cameras;
}

void AddToCameraList(Camera* camera)
{
    GetCameraList().push_back(camera);
}

void RemoveFromCameraList(Camera* camera)
{
    dynamic_array<Camera*>& cameras = GetCameraList();
    cameras.erase(std::remove(cameras.begin(), cameras.end(), camera), cameras.end());
}

Mesh* PrepareMeshForDrawing(Mesh* mesh)
{
    if (mesh != nullptr && (mesh->GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
        mesh->CreateMesh();
    return mesh;
}
