/*
 * Writes command streams into a buffer, runs them against a recording device and gives tests the
 * resulting trace. A test gets a recorder from the fixture, chains commands onto the buffer's
 * stream, then calls Execute, which appends nodes to the fixture's queue and logs device
 * operations. TakeTrace reads that log and empties it, so each call covers the work since the one
 * before. The fixture sets up shared managers and hooks before the buffer exists and takes them
 * down after the buffer and the nodes are released.
 */
#pragma once
// What the command-buffer tests share: the recorder that writes streams in
// the buffer's format (the engine has no recording calls, so every fixture
// stream comes from this one writer), a node queue over a plain array, and a
// fixture with materials, meshes, render textures, the temporary pool and
// the renderers' hooks recorded.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/CoreServices/MemoryPools/PageAllocator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/MeshRendering/CommandBuffers/RenderingCommandBuffer.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/MeshRendering/Renderer/BaseRenderer.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Tests/Material/MaterialTestSupport.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/TextureSubsystem.h"

namespace command_buffer_test
{
using namespace material_test;

// Appends commands to a buffer's stream: the id at the next multiple of 4,
// the record at its row's alignment, zero padding, the trailing elements;
// node-taking commands are counted.
class CommandRecorder
{
public:
    // The recorder keeps no position of its own: each call appends at the stream's current end, so
    // several recorders on one buffer can take turns.
    explicit CommandRecorder(RenderingCommandBuffer& buffer) : m_Buffer(buffer) {}

    template <class T>
    CommandRecorder& Add(RenderCommandID id, const T& record, const void* trailing = nullptr,
                         std::size_t trailingBytes = 0)
    {
        // The record is copied as raw bytes, which is defined for trivially copyable types alone.
        static_assert(std::is_trivially_copyable_v<T>);
        const RenderCommandInfo& info = kRenderCommandInfo[id];
        // A size mismatch is reported but does not stop the append, so later failures in the same
        // test may follow from this one.
        EXPECT_EQ(sizeof(T), info.payloadSize) << info.name;
        CommandStream& stream = m_Buffer.GetStream();
        PadTo(AlignStreamOffset(stream.size(), 4));
        const std::uint32_t word = id;
        Append(&word, 4);
        // The size is read again after the id went in, so the gap lies between id and payload: an
        // id ending at 20 with alignment 8 is followed by four zero bytes.
        PadTo(AlignStreamOffset(stream.size(), info.payloadAlignment));
        Append(&record, sizeof(T));
        // Trailing elements follow the record directly, with no padding. The test also keeps the
        // default null pointer away from memcpy.
        if (trailingBytes != 0)
            Append(trailing, trailingBytes);
        // The count is kept on the buffer next to the stream, so it has to grow here; nothing in
        // this recorder derives it from the bytes later.
        if (info.takesRenderNode)
            m_Buffer.SetRenderNodeCount(m_Buffer.GetRenderNodeCount() + 1);
        return *this;
    }
    // A raw 32-bit word at the next multiple of 4 (malformed streams).
    CommandRecorder& Word(std::uint32_t word)
    {
        // No table lookup is made and the node count stays as it is, so a test can write ids that
        // have no row or stop before a payload.
        PadTo(AlignStreamOffset(m_Buffer.GetStream().size(), 4));
        Append(&word, 4);
        return *this;
    }

private:
    void Append(const void* bytes, std::size_t count)
    {
        CommandStream& stream = m_Buffer.GetStream();
        const std::size_t at = stream.size();
        // The old size is taken before growing and data() after it, because growing may move the
        // storage. The new bytes are unset until the copy fills them.
        stream.resize_uninitialized(at + count);
        std::memcpy(stream.data() + at, bytes, count);
    }
    void PadTo(std::size_t size)
    {
        CommandStream& stream = m_Buffer.GetStream();
        // Gaps are filled with zeros so that streams can be compared byte for byte. A stream
        // already at the wanted size is left alone.
        while (stream.size() < size)
            stream.push_back(0);
    }

    RenderingCommandBuffer& m_Buffer;
};

// A ref names its target in one of three ways, and each of these helpers sets the other two fields
// to their empty values: instance 0, kBuiltinTargetNone, property -1.
inline RenderTargetRef ObjectRef(std::int32_t instanceID)
{
    return {instanceID, kBuiltinTargetNone, -1};
}
inline RenderTargetRef TypeRef(std::int32_t type)
{
    return {0, type, -1};
}
inline RenderTargetRef TempRef(std::int32_t propertyID)
{
    return {0, kBuiltinTargetNone, propertyID};
}

// A camera's node queue as the render loops keep it: nodes after the ones
// already there, released (clean-up callback first) when it goes.
class TestNodeQueue final : public RenderNodeAppendQueue
{
public:
    ~TestNodeQueue() override { Release(); }
    // Returns the index of the first new node. Growing the vector may move it, so pointers from an
    // earlier GetRenderNodes call must not be used afterwards.
    std::uint32_t AppendRenderNodes(std::uint32_t count) override
    {
        const std::uint32_t first = std::uint32_t(nodes.size());
        nodes.resize(nodes.size() + count);
        return first;
    }
    RenderNode* GetRenderNodes() override { return nodes.data(); }
    std::uint32_t GetRenderNodeCount() const override { return std::uint32_t(nodes.size()); }
    PageAllocator& GetNodeAllocator() override { return allocator; }
    // Clean-up callbacks and reference releases run while the nodes and the allocator's pages
    // still exist; the pages go last. A second call finds no nodes, so tests, TearDown and the
    // destructor can each call it.
    void Release()
    {
        for (std::uint32_t i = 0; i < nodes.size(); ++i)
        {
            if (nodes[i].cleanup != nullptr)
                nodes[i].cleanup(nodes.data(), i);
            ReleaseRenderNodeReferences(nodes[i]);
        }
        nodes.clear();
        allocator.ReleaseAll();
    }

    std::vector<RenderNode> nodes;
    PageAllocator allocator{"RenderNodeQueue", kMemTempJobAlloc};
};

class CommandBufferTest : public MaterialTest
{
protected:
    void SetUp() override
    {
        MaterialTest::SetUp();
        InstallTextureObjects();
        GraphicsCaps& caps = GetGraphicsCaps();
        render_texture_test_support::AllowRenderTextures(caps);
        caps.hasShadowMapTextures = true;
        caps.hasDepthTextures = true;
        device.SetBackBufferSize(640, 480);
        // Managers that already exist are used as they are. The flag records whether this fixture
        // made one, and TearDown destroys it on that condition alone.
        m_OwnsFormats = GetMeshVertexFormatManager() == nullptr;
        if (m_OwnsFormats)
            MeshVertexFormatManager::StaticInitialize();
        m_OwnsPool = GetTempRenderTexturePool() == nullptr;
        if (m_OwnsPool)
            CreateTempRenderTexturePool();
        GetMessageHandler().ResolveCallbacks();
        m_PreviousHooks = g_RendererHooks.Set(&scene);
        RenderTexture::SetActive(nullptr);
        buffer = new RenderingCommandBuffer();
        buffer->SetName("Test Buffer");
        // Cleared last, so device operations made by the set-up do not appear in a test's first
        // trace.
        device.ClearLog();
    }
    void TearDown() override
    {
        // The buffer and the queue let go of what they hold before the pool, the remaining objects
        // and the vertex formats are destroyed.
        buffer->ReleaseFrameResources();
        ReleaseSharedObjectVirtual(buffer);
        queue.Release();
        g_RendererHooks.Set(m_PreviousHooks);
        if (m_OwnsPool)
            DestroyTempRenderTexturePool();
        object_test_support::DestroyEveryLiveObject();
        if (m_OwnsFormats)
            MeshVertexFormatManager::StaticDestroy();
        RemoveTextureObjects();
        MaterialTest::TearDown();
    }

    void Execute() { buffer->Execute(GetShaderPassState(), queue); }
    CommandRecorder Record() { return CommandRecorder(*buffer); }

    // The device's log since the last call, addresses numbered; only the
    // named operations when names are given.
    std::vector<std::string> TakeTrace(std::initializer_list<const char*> names = {})
    {
        std::vector<std::string> trace;
        // Addresses are numbered over the whole log before any filtering, so a line reads the same
        // with or without names given.
        for (const std::string& line : CanonicalizeGfxTrace(device.GetLog()))
        {
            bool keep = names.size() == 0;
            // The name must start the line and be followed by its bracket, so asking for "Clear"
            // does not match an operation whose name merely begins with it.
            for (const char* name : names)
                keep = keep || line.rfind(std::string(name) + "(", 0) == 0;
            if (keep)
                trace.push_back(line);
        }
        // Lines the filter dropped are cleared as well; a later call cannot get them back.
        device.ClearLog();
        return trace;
    }

    // A mesh of `subMeshes` quads, one per sub-mesh.
    Mesh& MakeQuadsMesh(int subMeshes)
    {
        auto* mesh =
            static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        mesh->Reset();
        mesh->AwakeFromLoad(kAwakeCreatedFromCode);
        std::vector<Vector3f> positions;
        // Quad q is shifted by 2q along x, so quad 1 spans 2 to 3 and leaves a gap of one unit
        // after quad 0.
        for (int q = 0; q < subMeshes; ++q)
            for (Vector3f corner : {Vector3f(0, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0), Vector3f(1, 0, 0)})
                positions.push_back(corner + Vector3f(float(2 * q), 0, 0));
        mesh->SetVertices(positions.data(), std::uint32_t(positions.size()));
        mesh->SetSubMeshCount(std::uint32_t(subMeshes), false);
        for (int q = 0; q < subMeshes; ++q)
        {
            // Each quad owns four vertices: for q = 1 the base is 4 and the triangles are 4 5 6
            // and 4 6 7.
            const std::uint32_t base = std::uint32_t(4 * q);
            const std::uint32_t triangles[6] = {base, base + 1, base + 2, base, base + 2, base + 3};
            mesh->SetIndices(triangles, 6, q, kPrimitiveTriangles, true);
        }
        mesh->RecalculateBounds();
        return *mesh;
    }
    // A material whose shader has `passes` passes named "<name>:<index>".
    Material* MakePassesMaterial(const char* name, int passes)
    {
        std::vector<SerializedPass> list;
        for (int i = 0; i < passes; ++i)
            list.push_back(NormalPass("", std::string(name) + ":" + std::to_string(i)));
        Material* material = Material::CreateMaterial(MakeShader(Named(name, {SubShaderOf(std::move(list))})), 0);
        material->SetName(name);
        return material;
    }
    static RenderTexture* MakeRenderTexture(int width, int height)
    {
        auto* texture = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        texture->AwakeFromLoad(kAwakeCreatedFromCode);
        texture->SetWidth(width);
        texture->SetHeight(height);
        return texture;
    }

    RenderingCommandBuffer* buffer = nullptr;
    TestNodeQueue queue;
    renderer_test_support::RecordingRendererScene scene;

private:
    RendererHooks* m_PreviousHooks = nullptr;
    bool m_OwnsFormats = false;
    bool m_OwnsPool = false;
};

}  // namespace command_buffer_test
