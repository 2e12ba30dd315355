#pragma once
// What the render-loop tests share: shaders, materials, visible renderers
// and camera snapshots built from tables over the camera tests' fixture
// (recording device with pass tracing, pass state, name map, error shader),
// and renderer-kind callbacks that log every draw they are asked for.
//
//     Shader* opaque = AddShader({"Opaque", "Geometry"});
//     SharedMaterialData* material = AddMaterial(opaque);
//     SetRenderers({{.center = {0, 0, 5}, .slots = {{material}}}});
//     RenderLoopContext& context = MakeContext({.position = {0, 0, 0}});
//     BuildDrawItems(context);
//
// Draws are logged as "Draw(<renderer>:<sub-mesh>)" and
// "DrawBatch(<renderer>:<sub-mesh>,...)"; the log is cleared at SetUp.

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/RenderLoops/Common/RenderLoopContext.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

namespace render_loop_test
{
using namespace camera_test;

inline std::vector<std::string>& DrawLog()
{
    static std::vector<std::string> s_Log;
    return s_Log;
}

inline void RecordDraw(const RenderNode*, std::uint32_t node, int subMesh, const RenderNodeDrawArgs&)
{
    DrawLog().push_back("Draw(" + std::to_string(node) + ":" + std::to_string(subMesh) + ")");
}

inline void RecordDrawBatch(const RenderNode*, const RenderNodeBatchItem* items, std::uint32_t count,
                            const RenderNodeDrawArgs&)
{
    std::string line = "DrawBatch(";
    for (std::uint32_t i = 0; i < count; ++i)
        line += (i != 0 ? "," : "") + std::to_string(items[i].node) + ":" + std::to_string(items[i].subMesh);
    DrawLog().push_back(line + ")");
}

// A shader of one sub-shader with `passCount` normal passes.
struct ShaderRow
{
    const char* name = "Opaque";
    const char* queue = "Geometry";
    const char* renderType = nullptr;       // the "RenderType" tag, when set
    const char* disableBatching = nullptr;  // the "DisableBatching" tag ("True", "LODFading"), when set
    int passCount = 1;
};

// One material slot: its material and the queue it draws at (-1: the shader's).
struct SlotRow
{
    SharedMaterialData* material = nullptr;
    int queue = -1;
};

// One visible renderer.
struct RendererRow
{
    Vector3f center{0.0f, 0.0f, 0.0f};
    std::vector<SlotRow> slots{};
    std::uint32_t batchValue = 0;
    std::uint16_t firstSubMesh = 0;
    std::uint16_t subMeshCount = 0;  // static batch range; 0 outside one
    std::int32_t staticBatchIndex = 0;
    std::uint16_t lightmapIndex = kNoLightmapIndex;
    Vector4f lightmapST{1.0f, 1.0f, 0.0f, 0.0f};
    float lodFade = 0.0f;
    float sortBias = 0.0f;
    std::uint32_t rendererFlags = 0;
    std::uint32_t batchingFlags = kRenderNodeBatchable;
    std::uint32_t sortKey = 0;
    std::uint32_t sortingGroup = kNoSortingGroup;
    std::int32_t transformType = 0;
};

// A camera at `position` looking along +z (view space looks along -z).
struct CameraRow
{
    Vector3f position{0.0f, 0.0f, 0.0f};
    int sortMode = 1;  // TransparencySortMode after the default is resolved
    Vector3f axis{0.0f, 0.0f, 1.0f};
};

class RenderLoopTest : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        DrawLog().clear();
    }
    void TearDown() override
    {
        for (RenderLoopContext* context : m_Contexts)
            ReleaseSharedObject(context, kMemTempJobAlloc);
        m_Contexts.clear();
        for (SharedMaterialData* material : m_Materials)
            ReleaseSharedMaterialData(material);
        m_Materials.clear();
        CameraTest::TearDown();
    }

    Shader* AddShader(const ShaderRow& row)
    {
        std::vector<SerializedPass> passes;
        for (int i = 0; i < row.passCount; ++i)
            passes.push_back(NormalPass("", std::string(row.name) + ":" + std::to_string(i)));
        SerializedSubShader subShader = SubShaderOf(std::move(passes));
        const auto tag = [&](const char* key, const char* value) {
            if (value != nullptr)
                subShader.m_Tags.tags.Set(ShaderTag::GetID(key), ShaderTag::GetID(value));
        };
        tag("Queue", row.queue);
        tag("RenderType", row.renderType);
        tag("DisableBatching", row.disableBatching);
        return MakeShader(Named(row.name, {subShader}));
    }

    // The shared data of a material of `shader`; `tags` override the
    // shader's (as a material's own tags do).
    SharedMaterialData* AddMaterial(Shader* shader, std::vector<std::pair<const char*, const char*>> tags = {},
                                    std::uint32_t stateKey = 0)
    {
        SharedMaterialData* material = CreateSharedMaterialData();
        material->m_ResolvedShader = shader;
        material->m_StateKey = stateKey;
        for (const auto& [key, value] : tags)
            material->SetTag(ShaderTag::GetID(key), ShaderTag::GetID(value));
        m_Materials.push_back(material);
        return material;
    }

    void SetRenderers(const std::vector<RendererRow>& rows)
    {
        nodes.assign(rows.size(), RenderNode());
        m_Slots.assign(rows.size(), {});
        for (std::size_t i = 0; i < rows.size(); ++i)
        {
            const RendererRow& row = rows[i];
            for (const SlotRow& slot : row.slots)
                m_Slots[i].push_back(RenderNodeMaterial{slot.material, slot.queue});
            RenderNode& node = nodes[i];
            node.worldAABB = AABB(row.center, Vector3f(0.5f, 0.5f, 0.5f));
            node.worldMatrix.SetTranslate(row.center);
            node.transformType = row.transformType;
            node.materials = m_Slots[i].data();
            node.materialCount = std::uint32_t(m_Slots[i].size());
            node.batchValue = row.batchValue;
            node.settings.firstSubMesh = row.firstSubMesh;
            node.settings.subMeshCount = row.subMeshCount;
            node.staticBatchIndex = row.staticBatchIndex;
            node.settings.lightmapIndex = row.lightmapIndex;
            node.settings.lightmapST = row.lightmapST;
            node.lodFade = row.lodFade;
            node.sortBias = row.sortBias;
            node.settings.rendererFlags = row.rendererFlags;
            node.batchingFlags = row.batchingFlags;
            node.settings.sortKey = row.sortKey;
            node.settings.sortingGroup = row.sortingGroup;
            node.draw = &RecordDraw;
            node.drawBatch = &RecordDrawBatch;
        }
    }

    // A context over the renderers of SetRenderers (without a camera or a
    // visible list), released at TearDown.
    RenderLoopContext& MakeContext(const CameraRow& camera, Shader* replacement = nullptr,
                                   const char* replacementTag = nullptr)
    {
        RenderLoopContext* context = OMBRA_NEW(RenderLoopContext, kMemTempJobAlloc)();
        m_Contexts.push_back(context);
        Matrix4x4f worldToCamera;
        worldToCamera.SetTranslate(-camera.position);
        Matrix4x4f flipZ;
        flipZ.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
        context->worldToCamera = flipZ * worldToCamera;
        context->snapshot.worldToCamera = context->worldToCamera;
        context->snapshot.position = camera.position;
        context->cameraPosition = camera.position;
        context->transparencySortMode = camera.sortMode;
        context->transparencySortAxis = camera.axis;
        context->renderers = nodes.data();
        context->rendererCount = std::uint32_t(nodes.size());
        context->replacementShader = replacement;
        context->replacementTag = replacementTag != nullptr ? ShaderTag::GetID(replacementTag) : 0;
        return *context;
    }

    std::vector<RenderNode> nodes;

private:
    std::vector<std::vector<RenderNodeMaterial>> m_Slots;
    std::vector<SharedMaterialData*> m_Materials;
    std::vector<RenderLoopContext*> m_Contexts;
};
}  // namespace render_loop_test
