#pragma once
// The small 3-D scene the forward loop tests draw: a unit cube mesh (24
// vertices with normals and texture coordinates), cubes made as the player
// makes them (Transform, MeshFilter, MeshRenderer with one material each),
// lights (light_test::MakeLight), and a render of them as a camera's render
// loop sees it: the camera's values, its visible renderers' nodes, its
// visible lights and the draw lists built from them, drawn with the forward
// loop.

#include <cmath>
#include <vector>

#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/Cameras/Lighting/VisibleLights.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/Cameras/Tests/LightTestSupport.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Rotation.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/MeshRendering/Renderer/MeshFilter.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/RenderLoops/Common/RenderLoopContext.h"
#include "Runtime/RenderLoops/Forward/ForwardShaderRenderLoop.h"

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

// Destroys the scene's game objects (with their components) before anything
// else goes, so that no component outlives the transform or mesh it uses.
inline void DestroyGameObjects()
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<GameObject>(), objects, false);
    for (Object* object : objects)
        DestroyObjectHighLevel(object, true);
}

// What the scene's objects need while a test on a real device lives: the
// vertex formats, unique ids, resolved message callbacks and a recording
// renderer scene as the renderer hooks. Ending it destroys the scene's game
// objects and every other live object first.
class SceneScope
{
public:
    SceneScope()
    {
        MeshVertexFormatManager::StaticInitialize();
        UniqueIDGenerator::StaticInitialize();
        GetMessageHandler().ResolveCallbacks();
        m_PreviousHooks = g_RendererHooks.Set(&m_Scene);
    }
    ~SceneScope()
    {
        DestroyGameObjects();
        object_test_support::DestroyEveryLiveObject();
        g_RendererHooks.Set(m_PreviousHooks);
        UniqueIDGenerator::StaticDestroy();
        MeshVertexFormatManager::StaticDestroy();
    }
    SceneScope(const SceneScope&) = delete;
    SceneScope& operator=(const SceneScope&) = delete;

private:
    renderer_test_support::RecordingRendererScene m_Scene;
    RendererHooks* m_PreviousHooks = nullptr;
};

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

// One camera render of the scene through the forward loop: the camera at
// `eye` looking at `target` (perspective sorting), the renderers added and
// the lights added (the first directional one the main light). The device's
// target, viewport and projection are the caller's.
class ForwardRender
{
public:
    ForwardRender(const Vector3f& eye, const Vector3f& target, std::size_t capacity = 64)
        : m_Job(capacity), m_Eye(eye), m_WorldToCamera(LookAtWorldToCamera(eye, target))
    {
        m_Scene = OMBRA_NEW(SharedRendererScene, kMemTempJobAlloc)();
    }
    ~ForwardRender()
    {
        if (m_Scene != nullptr)
            ReleaseSharedObject(m_Scene, kMemTempJobAlloc);
    }
    ForwardRender(const ForwardRender&) = delete;
    ForwardRender& operator=(const ForwardRender&) = delete;

    // Lights in the visible list's order: directional lights first (the
    // first one the main light), then spot lights, then point lights.
    void AddLight(Light& light)
    {
        VisibleLight record;
        SharedLightData& data = light.GetSharedData();
        VisibleLightList& lights = m_Scene->visibleLights;
        if (data.type == kLightDirectional)
        {
            MakeDirectionalVisibleLight(data, record);
            lights.hasMainLight = true;
            ++lights.directionalCount;
        }
        else
        {
            const Rectf wholeScreen[2] = {Rectf(0, 0, 1, 1), Rectf(0, 0, 1, 1)};
            MakeLocalVisibleLight(LightCullingParameters(), data, Vector4f(data.GetPosition(), data.range), wholeScreen,
                                  true, 1.0f, record);
            ++lights.onScreenCounts[data.type == kLightSpot ? kCulledSpot : kCulledPoint];
        }
        lights.lights.push_back(record);
    }
    // The renderer's node, prepared on the main thread.
    void AddRenderer(MeshRenderer& renderer)
    {
        renderer.UpdateTransformInfo();
        RenderNodeSourceItem item;
        item.renderer = &renderer;
        FlattenMeshRenderNodes(m_Job, &item, 1, m_Job.outputIndex);  // advances the job's output index
    }

    // Builds the draw lists and draws the opaque, then the transparent list.
    // `cullLights` false: the cull made no light list (lighting off).
    void Run(bool cullLights = true)
    {
        CullResults results;
        results.cullLights = cullLights;
        Run(results);
    }
    // The same with the caller's culling output (its shadowed lights).
    void Run(CullResults& results)
    {
        RenderLoopContext* context = OMBRA_NEW(RenderLoopContext, kMemTempJobAlloc)();
        context->visibleList = m_Scene;  // the context's reference from now on
        m_Scene = nullptr;
        context->renderers = m_Job.nodes.data();
        context->rendererCount = m_Job.outputIndex;
        context->worldToCamera = m_WorldToCamera;
        context->cameraPosition = m_Eye;
        context->transparencySortMode = kTransparencySortPerspective;
        context->snapshot.worldToCamera = m_WorldToCamera;
        context->snapshot.projection = projection;
        context->snapshot.farClip = farClip;
        context->camera = camera;
        BuildDrawItems(*context);
        opaqueItems = std::uint32_t(context->opaqueItems.size());
        transparentItems = std::uint32_t(context->transparentItems.size());
        RunForwardLoop(*context, context->opaqueItems, results, true, passFlags, false, 0);
        RunForwardLoop(*context, context->transparentItems, results, false, passFlags, false, 0);
        ReleaseSharedObject(context, kMemTempJobAlloc);
    }

    // The renderers' nodes and the camera, for passes other than the
    // forward loop.
    const RenderNode* GetNodes() const { return m_Job.nodes.data(); }
    // A node added before the render, to change what its renderer would give.
    RenderNode& GetNode(std::uint32_t index) { return m_Job.nodes[index]; }
    std::uint32_t GetNodeCount() const { return m_Job.outputIndex; }
    const Matrix4x4f& GetWorldToCamera() const { return m_WorldToCamera; }
    const Vector3f& GetEye() const { return m_Eye; }
    // The lights as the loop sees them.
    VisibleLightList& GetLights() { return m_Scene->visibleLights; }

    std::uint32_t opaqueItems = 0;
    std::uint32_t transparentItems = 0;
    // The camera's projection and far distance as the render's snapshot
    // keeps them (the device's projection is the caller's).
    Matrix4x4f projection = Matrix4x4f::identity;
    float farClip = 50.0f;
    // The camera the loops run the command buffers of (none: null).
    Camera* camera = nullptr;
    // The loop's first pass flags (kForwardNoDynamicBatching: no dynamic batches).
    std::uint32_t passFlags = 0;

private:
    renderer_test_support::TestBuildJob m_Job;
    SharedRendererScene* m_Scene = nullptr;
    Vector3f m_Eye;
    Matrix4x4f m_WorldToCamera;
};
}  // namespace forward_scene
