#pragma once
// MeshFilter: the component that names the mesh of a game object. It pushes
// its mesh to the game object's MeshRenderer and tells the game object's
// components with "OnMeshFilterChanged" after every assignment.
//
// Contract: main thread only. Stored form: the component's fields, then
// "m_Mesh" (PPtr<Mesh>); data stored under the old name "m_LodMesh" is read
// as m_Mesh.

#include <cstdint>

#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"

class Mesh;

class MeshFilter : public Ombra::Component
{
public:
    OMBRA_OBJECT_CLASS(MeshFilter, Ombra::Component)

    MeshFilter(MemoryLabel label, ObjectCreationMode mode) : Ombra::Component(label, mode) {}

    void AwakeFromLoad(int awakeMode) override;
    void WillDestroyComponent() override;

    int32_t GetSharedMeshID() const { return m_Mesh; }
    Mesh* GetSharedMesh() const;
    // Stores the mesh, hands it to the renderer, sends "OnMeshFilterChanged".
    void SetSharedMesh(int32_t meshID);
    // The filter's own mesh (MeshFilter.mesh): made or copied on first use.
    Mesh* GetInstantiatedMesh();
    // Gives the renderer the filter's mesh when it differs; always sends
    // "OnMeshFilterChanged".
    void AssignMeshToRenderer();

    static void InitializeClass();

    OMBRA_DECLARE_TRANSFER_SLOTS(MeshFilter)

private:
    int32_t m_Mesh = 0;
};
