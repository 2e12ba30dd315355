/*
 * Keeps the id of a game object's mesh and hands it to the MeshRenderer beside it when the filter
 * is loaded, added or given another mesh, and takes it away when the filter is destroyed. The
 * change message goes out after the renderer has been updated, so its receivers find the new mesh
 * in place. A filter can also get a mesh of its own, recognised later by the owner id stored in
 * that mesh.
 */
#include "Runtime/MeshRendering/Renderer/MeshFilter.h"

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Messages/MessageIdentifiers.h"
#include "Runtime/Persistence/Transfer/SerializeUtility.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_BIND_OBJECT_CLASS(MeshFilter, &MeshFilter::InitializeClass, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(MeshFilter);

template <class TransferFunction>
void MeshFilter::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The field is a plain id, so it passes through a temporary PPtr; copying the id back
    // afterwards is what makes a load take effect.
    PPtr<Mesh> mesh(m_Mesh);
    transfer.Transfer(mesh, "m_Mesh");
    m_Mesh = mesh.GetInstanceID();
}

namespace
{
MeshRenderer* FindMeshRenderer(const GameObject& gameObject)
{
    return gameObject.QueryComponent<MeshRenderer>();
}

void OnDidAddComponent(Object* receiver, int, MessageData*)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderer();
}

constexpr const char* kEditModeInstantiation =
    "Instantiating mesh due to calling MeshFilter.mesh during edit mode. This will leak meshes. Please use "
    "MeshFilter.sharedMesh instead.";

Mesh* ProduceMesh()
{
    return static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
}
}  // namespace

void MeshFilter::InitializeClass()
{
    if (kOnDidAddComponent.messageId >= 0)
        GetMessageHandler().RegisterMessageCallback(*TypeOf<MeshFilter>(), kOnDidAddComponent, &OnDidAddComponent,
                                                    GetBuiltinType(BuiltinType::Component));
}

void MeshFilter::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    AssignMeshToRenderer();
}

void MeshFilter::WillDestroyComponent()
{
    Super::WillDestroyComponent();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    MeshRenderer* renderer = FindMeshRenderer(*gameObject);
    // A renderer that has no mesh is left alone, which saves a needless bounds update; the message
    // below is sent either way.
    if (renderer != nullptr && renderer->GetMeshID() != 0)
        renderer->SetSharedMesh(0);
    SendMessageToGameObject(kOnMeshFilterChanged);
}

Mesh* MeshFilter::GetSharedMesh() const
{
    return PPtr<Mesh>(m_Mesh).Resolve();
}

void MeshFilter::SetSharedMesh(int32_t meshID)
{
    // Stored before the game object is looked up, so a filter without one keeps the id and
    // AssignMeshToRenderer can hand it over later.
    m_Mesh = meshID;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    if (MeshRenderer* renderer = FindMeshRenderer(*gameObject))
        renderer->SetSharedMesh(meshID);
    SendMessageToGameObject(kOnMeshFilterChanged);
}

void MeshFilter::AssignMeshToRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    MeshRenderer* renderer = FindMeshRenderer(*gameObject);
    if (renderer != nullptr && renderer->GetMeshID() != m_Mesh)
        renderer->SetSharedMesh(m_Mesh);
    SendMessageToGameObject(kOnMeshFilterChanged);
}

Mesh* MeshFilter::GetInstantiatedMesh()
{
    Mesh* mesh = GetSharedMesh();
    // The owner id marks a mesh as this filter's own. The first call for filter 50 yields a mesh
    // with owner 50, and the next call returns that same mesh here.
    if (mesh != nullptr && mesh->GetOwner() == GetInstanceID())
        return mesh;
    // Outside play mode this is reported, but the mesh is still made.
    if (!IsWorldPlaying())
        ReportString(kModeError, GetInstanceID(), kEditModeInstantiation);

    Mesh* result = nullptr;
    if (mesh != nullptr && mesh->GetVertexData().data != nullptr)
    {
        // A mesh with vertices in memory is copied, so the shared asset stays as it is.
        result = ProduceMesh();
        if (result == nullptr)
            return nullptr;
        CopySerialized(*mesh, *result);
        core::string name = mesh->GetName();
        name += " Instance";
        result->SetName(name.c_str());
        result->SetOwner(GetInstanceID());
    }
    else
    {
        // A mesh without vertex data is not copied but claimed itself: reset, named after the
        // filter and owned by it. Its id stays the same, so the assignment below is skipped.
        result = mesh != nullptr ? mesh : ProduceMesh();
        if (result == nullptr)
            return nullptr;
        result->Reset();
        result->SetName(GetName());
        result->SetOwner(GetInstanceID());
        result->AwakeFromLoad(kAwakeCreatedFromCode);
    }
    // A newly produced mesh has another id and goes through SetSharedMesh, so the renderer and the
    // message receivers learn of it.
    if (result->GetInstanceID() != m_Mesh)
        SetSharedMesh(result->GetInstanceID());
    return result;
}
