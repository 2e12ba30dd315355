#pragma once
// What the renderer tests share: a renderer scene that records what the
// renderers ask of it (installed as RendererHooks), a node build job over a
// plain node array, and game objects made as the player makes them, with
// components added through the player's AddComponent (so "OnDidAddComponent"
// reaches them).

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Runtime/CoreServices/MemoryPools/PageAllocator.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"
#include "Runtime/MeshRendering/Renderer/MeshFilter.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/MeshRendering/Renderer/RendererHooks.h"
#include "Runtime/MeshRendering/Tests/MeshTestSupport.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"

namespace renderer_test_support
{

// The scene: one slot per handle, the last moved into a removed one's hole.
class RecordingRendererScene : public RendererHooks
{
public:
    int AddRenderer(Renderer& renderer, int32_t layer) override
    {
        if (iterating)
        {
            pending.push_back(&renderer);
            return -1;
        }
        renderers.push_back(&renderer);
        layers.push_back(layer);
        flags.push_back(0);
        lodMasks.push_back(0xFF);
        bounds.push_back(AABB::zero);
        return int(renderers.size()) - 1;
    }
    void RemoveRenderer(int handle) override
    {
        if (handle < 0 || size_t(handle) >= renderers.size())
        {
            ErrorString("Invalid SceneHandle");
            return;
        }
        const size_t last = renderers.size() - 1;
        renderers[size_t(handle)] = renderers[last];
        layers[size_t(handle)] = layers[last];
        flags[size_t(handle)] = flags[last];
        lodMasks[size_t(handle)] = lodMasks[last];
        bounds[size_t(handle)] = bounds[last];
        if (size_t(handle) != last)
            renderers[size_t(handle)]->SetSceneHandle(handle);
        renderers.pop_back();
        layers.pop_back();
        flags.pop_back();
        lodMasks.pop_back();
        bounds.pop_back();
    }
    void CancelPendingAdd(Renderer& renderer) override
    {
        pending.erase(std::remove(pending.begin(), pending.end(), &renderer), pending.end());
    }
    void SetNodeLayer(int handle, int32_t layer) override { layers.at(size_t(handle)) = layer; }
    void SetNodeFlags(int handle, uint32_t mask, uint32_t bits) override
    {
        uint32_t& word = flags.at(size_t(handle));
        word = (word & ~mask) | (bits & mask);
    }
    void SetNodeLODMask(int handle, uint8_t mask) override { lodMasks.at(size_t(handle)) = mask; }
    AABB* GetSceneBounds() override { return bounds.data(); }
    void ResetPreviousMatrices(int32_t frame) override
    {
        for (Renderer* renderer : renderers)
            if (renderer->GetTransformInfoRaw().transformUpdateFrame == frame)
                renderer->RememberTransform();
    }
    void FillRenderNodeProbes(BaseRenderer&, RenderNode& node, PageBlock&) override
    {
        ++probeFills;
        node.probes.lightProbeUsage = 1;
    }
    Camera* GetCurrentCamera() override { return currentCamera; }
    Matrix4x4f GetWorldToCameraMatrix(Camera&) override { return worldToCamera; }
    Matrix4x4f GetProjectionMatrix(Camera&) override { return projection; }
    uint32_t GetCullingMask(Camera&) override { return cullingMask; }
    RenderTexture* GetBuiltinRenderTexture(Camera&, int32_t type) override
    {
        return type >= 0 && type < 20 ? builtinTextures[type] : nullptr;
    }
    void UpdateDeviceClipPlanes() override { ++clipPlaneUpdates; }
    void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, const int32_t borders[4],
                        ColorRGBA32 color, Material* material, int32_t pass) override
    {
        guiDraws.push_back(
            {screen, texture, source, {borders[0], borders[1], borders[2], borders[3]}, color, material, pass});
    }
    void BlitTexture(ShaderPassState&, Texture* source, RenderTexture* destination, int32_t slice) override
    {
        blits.push_back({source, destination, slice, nullptr, -2, 0});
    }
    void BlitMaterialPasses(ShaderPassState&, Texture* source, RenderTexture* destination, int32_t slice,
                            const SharedMaterialData&, Shader* shader, int32_t pass, uint32_t blitFlags,
                            int32_t) override
    {
        blits.push_back({source, destination, slice, shader, pass, blitFlags});
    }

    // Ends an iteration: the queued renderers are added, as the scene does.
    void FinishIterating()
    {
        iterating = false;
        std::vector<Renderer*> queued;
        queued.swap(pending);
        for (Renderer* renderer : queued)
            renderer->RefreshSceneRegistration();
    }

    // The camera the renderers see: never dereferenced here, so a test may
    // name any distinct address as its camera.
    Camera* currentCamera = nullptr;
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Matrix4x4f projection = Matrix4x4f::identity;
    uint32_t cullingMask = 0xFFFFFFFFu;
    RenderTexture* builtinTextures[20] = {};
    int clipPlaneUpdates = 0;
    // Blits asked for (pass -2 and no shader: a copy without a material).
    struct BlitCall
    {
        Texture* source;
        RenderTexture* destination;
        int32_t slice;
        Shader* shader;
        int32_t pass;
        uint32_t flags;
    };
    std::vector<BlitCall> blits;

    bool iterating = false;
    std::vector<Renderer*> renderers;
    std::vector<Renderer*> pending;
    std::vector<int32_t> layers;
    std::vector<uint32_t> flags;
    std::vector<uint8_t> lodMasks;
    std::vector<AABB> bounds;
    int probeFills = 0;
    struct GUIDraw
    {
        Rectf screen;
        Texture* texture;
        Rectf source;
        int32_t borders[4];
        ColorRGBA32 color;
        Material* material;
        int32_t pass;
    };
    std::vector<GUIDraw> guiDraws;
};

// One job of a node build over a plain array sized for `capacity` nodes.
class TestBuildJob : public RenderNodeBuildJob
{
public:
    explicit TestBuildJob(size_t capacity) : nodes(capacity) { memory.Init(&pages); }
    ~TestBuildJob() override { ReleaseAll(); }

    RenderNode* GetNodes() override { return nodes.data(); }
    PageBlock& GetNodeMemory() override { return memory; }
    void* GetTypeData(int) override { return nullptr; }
    void DeferRenderNode(const RenderNodeSourceItem& item) override { deferred.push_back(item); }
    bool WantsLightProbes() const override { return wantsProbes; }

    // What the queue does when it empties: clean-up, then the counts.
    void ReleaseAll()
    {
        for (uint32_t i = 0; i < outputIndex; ++i)
        {
            if (nodes[i].cleanup != nullptr)
                nodes[i].cleanup(nodes.data(), i);
            ReleaseRenderNodeReferences(nodes[i]);
        }
        outputIndex = 0;
    }

    std::vector<RenderNode> nodes;
    std::vector<RenderNodeSourceItem> deferred;
    PageAllocator pages{"RenderNodeQueue", kMemRenderer};
    PageBlock memory;
    bool wantsProbes = false;
};

class RendererFixture : public mesh_test_support::MeshFixtureBase
{
protected:
    explicit RendererFixture(StartupStep last = StartupStep::TypeRegistry) : MeshFixtureBase(last) {}

    void SetUp() override
    {
        MeshFixtureBase::SetUp();
        // As the player's start-up does after the class set-up: messages
        // reach the handlers the classes registered.
        GetMessageHandler().ResolveCallbacks();
        m_PreviousHooks = g_RendererHooks.Set(&scene);
    }
    void TearDown() override
    {
        MeshFixtureBase::TearDown();
        g_RendererHooks.Set(m_PreviousHooks);
    }

public:
    // Also for fixtures of their own that need renderers.
    static GameObject& MakeGameObject(const char* name, bool active = true)
    {
        static const char* const kTransform[] = {"Transform", nullptr};
        GameObject* gameObject = CreateGameObjectWithHideFlags(name, active, 0, kTransform);
        return *gameObject;
    }
    template <class T>
    static T& Add(GameObject& gameObject)
    {
        return *static_cast<T*>(AddComponent(gameObject, TypeOf<T>()));
    }
    // A game object with a filter and a renderer.
    static MeshRenderer& MakeMeshObject(const char* name, Mesh* mesh)
    {
        GameObject& gameObject = MakeGameObject(name);
        MeshFilter& filter = Add<MeshFilter>(gameObject);
        filter.SetSharedMesh(mesh != nullptr ? mesh->GetInstanceID() : 0);
        return Add<MeshRenderer>(gameObject);
    }

protected:
    // A mesh of `subMeshes` quads side by side along x, one per sub-mesh.
    Mesh& MakeQuadsMesh(int subMeshes)
    {
        Mesh& mesh = MakeMesh();
        std::vector<Vector3f> positions;
        for (int q = 0; q < subMeshes; ++q)
            for (Vector3f corner : {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)})
                positions.push_back(corner + Vector3f(float(2 * q), 0, 0));
        mesh.SetVertices(positions.data(), uint32_t(positions.size()));
        mesh.SetSubMeshCount(uint32_t(subMeshes), false);
        for (int q = 0; q < subMeshes; ++q)
        {
            const uint32_t base = uint32_t(4 * q);
            const uint32_t triangles[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
            mesh.SetIndices(triangles, 6, q, kPrimitiveTriangles, true);
        }
        mesh.RecalculateBounds();
        return mesh;
    }

    RecordingRendererScene scene;

private:
    RendererHooks* m_PreviousHooks = nullptr;
};

}  // namespace renderer_test_support
