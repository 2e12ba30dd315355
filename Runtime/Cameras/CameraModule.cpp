/*
 * Holds the process-wide list of camera pointers and brings a mesh up to date before it is drawn.
 */
#include "Runtime/Cameras/CameraModule.h"

#include <algorithm>

#include "Runtime/MeshRendering/Mesh/Mesh.h"

const CameraModuleNames g_CameraModuleNames;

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
    // Removes every occurrence, since adding does not check for duplicates; a camera not in the
    // list is no error.
    cameras.erase(std::remove(cameras.begin(), cameras.end(), camera), cameras.end());
}

Mesh* PrepareMeshForDrawing(Mesh* mesh)
{
    if (mesh != nullptr && (mesh->GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty)) != 0)
        mesh->CreateMesh();
    return mesh;
}
