// The rebuild of one render group of 2,000 one-quad nodes sharing a key:
// invalidate (the layer gives back its buffers), the placement walk,
// allocate (the pooled set comes back), every node writing its four
// vertices and colours, close, and the mesh upload of the layer's update.
// The engine calls the layer makes are small stand-ins registered here; the
// upload's stand-ins copy the arrays as the engine's mesh does. The anchor
// fills the same arrays in a plain C++ loop and copies them once the same
// way. Goal: at most four times the anchor.
//
// The full redraw of a stage of 10,000 sprites sharing a key (placement,
// every sprite writing its four vertices, uvs and colours through its
// matrix, close, queues), against writing the same 40,000 vertices, uvs
// and colours in a plain C++ loop. Goal: at most five times the anchor.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Batching/FacetNode.h"
#include "Game/Scene2D/Batching/FacetRenderer.h"
#include "Game/Scene2D/Batching/FacetType.h"
#include "Game/Scene2D/Batching/SceneShader.h"
#include "Game/Scene2D/Drawables/SpriteNode.h"
#include "Game/Scene2D/Nodes/Stage.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/InternalCallFrame.h"

namespace
{

constexpr std::int32_t kQuads = 2000;

using OmbraEngine::Color32;
using OmbraEngine::Vector3;
using quarn::New;
using quarn::Ref;

// ---- Engine stand-ins ---------------------------------------------------------------------
// Every engine object the layer makes is a managed twin with a stand-in
// native address; the mesh "upload" copies each channel into plain memory.
char s_Native;
// Holds the latest upload only, as each channel overwrites the one before. Its capacity survives
// between iterations, so once the largest channel has been seen no further allocation is timed.
std::vector<unsigned char> s_Uploaded;  // quarn-lint: allow (bytes, no managed references)

// The object must derive from OmbraEngine::Object, since the cast is unchecked. All marked objects
// share one address, so it shows that a native side exists but cannot tell two objects apart.
void MarkLive(quarn::Object* object)
{
    static_cast<OmbraEngine::Object*>(object)->m_NativeObjectAddress = &s_Native;
}
// The managed object already exists when this is called, so only its native address is filled in.
void CreateGameObject(quarn::Object* self, quarn::String*)
{
    MarkLive(self);
}
// Every call gives a new transform, even for the same game object. That is enough here because the
// transform setters registered below discard what they are given.
quarn::Object* Transform(quarn::Object*)
{
    auto transform = New<OmbraEngine::Transform>();
    MarkLive(transform.Get());
    return transform.Get();
}
// Any type other than MeshFilter is answered with a MeshRenderer, so a layer that starts to add a
// third component type needs its own branch here.
quarn::Object* AddComponent(quarn::Object*, quarn::Object* type)
{
    Ref<OmbraEngine::Component> component;
    if (type == quarn::TypeOf<OmbraEngine::MeshFilter>().Get())
        component = New<OmbraEngine::MeshFilter>();
    else
        component = New<OmbraEngine::MeshRenderer>();
    MarkLive(component.Get());
    return component.Get();
}
// Makes a new mesh on every call, so two calls on one filter do not return the same object.
quarn::Object* FilterMesh(quarn::Object*)
{
    auto mesh = New<OmbraEngine::Mesh>();
    MarkLive(mesh.Get());
    return mesh.Get();
}
void CreateMaterial(quarn::Object* self, quarn::Object*)
{
    MarkLive(self);
}
// One empty function per argument list, shared by all calls of that shape whose effect the
// benchmarks do not need. The parameters must match what the caller passes; vectors, rotations and
// bounds arrive by pointer.
void Nothing(quarn::Object*) {}
void NothingBool(quarn::Object*, ScriptingBool) {}
void NothingInt(quarn::Object*, std::int32_t) {}
void NothingObject(quarn::Object*, quarn::Object*) {}
void NothingVector(quarn::Object*, Vector3*) {}
void NothingRotation(quarn::Object*, OmbraEngine::Quaternion*) {}
void NothingBounds(quarn::Object*, OmbraEngine::Bounds*) {}
void NothingTexture(quarn::Object*, std::int32_t, quarn::Object*) {}
// A static call, so there is no self argument. The result goes back through the out pointer, which
// must be written even though the angle is ignored.
void AngleAxis(float, Vector3*, OmbraEngine::Quaternion* out)
{
    *out = OmbraEngine::Quaternion::get_identity();
}
// Every mesh reports itself accessible, so code that checks this before writing mesh data goes on
// to the upload.
ScriptingBool Readable(quarn::Object*)
{
    return 1;
}
// All property names share one id, which does no harm as the texture setter ignores it.
std::int32_t PropertyId(quarn::String*)
{
    return 1;
}
// Registered as the frame count, so the whole run looks like a single frame numbered 0 to code
// that compares frames.
std::int32_t Zero()
{
    return 0;
}
// Serves as both width and height, making every texture 4 x 4.
std::int32_t Four(quarn::Object*)
{
    return 4;
}
// Copies from behind the managed array's header. There is no check against the array's length, so
// the byte count must not exceed its storage.
void Upload(const quarn::ArrayBase* values, std::size_t bytes)
{
    s_Uploaded.resize(bytes);
    std::memcpy(s_Uploaded.data(), reinterpret_cast<const char*>(values) + quarn::ArrayBase::kElementsOffset, bytes);
}
// Format 2 takes four bytes per element whatever the dimension; other formats take four bytes per
// component. With a count of 8,000, dimension 3 gives 96,000 bytes and format 2 gives 32,000.
void SetChannel(quarn::Object*, std::int32_t, std::int32_t format, std::int32_t dimension, quarn::ArrayBase* values,
                std::int32_t count)
{
    Upload(values, static_cast<std::size_t>(count) * (format == 2 ? 4u : 4u * static_cast<std::size_t>(dimension)));
}
// The count is of indices, not triangles: 2,000 quads have 12,000 indices, or 48,000 bytes.
void SetTriangles(quarn::Object*, std::int32_t, quarn::ArrayBase* values, std::int32_t count, ScriptingBool)
{
    Upload(values, static_cast<std::size_t>(count) * 4u);
}

void RegisterStandIns()
{
    using quarn::ScriptingAddInternalCall;
    ScriptingAddInternalCall("OmbraEngine.GameObject::Internal_CreateGameObject", &CreateGameObject);
    ScriptingAddInternalCall("OmbraEngine.GameObject::get_transform", &Transform);
    ScriptingAddInternalCall("OmbraEngine.GameObject::set_layer", &NothingInt);
    ScriptingAddInternalCall("OmbraEngine.GameObject::SetActive", &NothingBool);
    ScriptingAddInternalCall("OmbraEngine.GameObject::Internal_AddComponentWithType", &AddComponent);
    ScriptingAddInternalCall("OmbraEngine.Transform::set_parentInternal", &NothingObject);
    ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_set_localPosition", &NothingVector);
    ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_set_localRotation", &NothingRotation);
    ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_set_localScale", &NothingVector);
    ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_set_position", &NothingVector);
    ScriptingAddInternalCall("OmbraEngine.Transform::INTERNAL_set_rotation", &NothingRotation);
    ScriptingAddInternalCall("OmbraEngine.Quaternion::INTERNAL_CALL_AngleAxis", &AngleAxis);
    ScriptingAddInternalCall("OmbraEngine.Renderer::set_shadowCastingMode", &NothingInt);
    ScriptingAddInternalCall("OmbraEngine.Renderer::set_receiveShadows", &NothingBool);
    ScriptingAddInternalCall("OmbraEngine.Renderer::set_sharedMaterial", &NothingObject);
    ScriptingAddInternalCall("OmbraEngine.MeshFilter::get_mesh", &FilterMesh);
    ScriptingAddInternalCall("OmbraEngine.Material::Internal_CreateWithShader", &CreateMaterial);
    ScriptingAddInternalCall("OmbraEngine.Material::SetTextureImpl", &NothingTexture);
    ScriptingAddInternalCall("OmbraEngine.Material::set_renderQueue", &NothingInt);
    ScriptingAddInternalCall("OmbraEngine.Shader::PropertyToID", &PropertyId);
    ScriptingAddInternalCall("OmbraEngine.Texture::Internal_GetWidth", &Four);
    ScriptingAddInternalCall("OmbraEngine.Texture::Internal_GetHeight", &Four);
    ScriptingAddInternalCall("OmbraEngine.Mesh::get_canAccess", &Readable);
    ScriptingAddInternalCall("OmbraEngine.Mesh::MarkDynamic", &Nothing);
    ScriptingAddInternalCall("OmbraEngine.Mesh::Clear", &NothingBool);
    ScriptingAddInternalCall("OmbraEngine.Mesh::INTERNAL_set_bounds", &NothingBounds);
    ScriptingAddInternalCall("OmbraEngine.Mesh::UploadMeshData", &NothingBool);
    ScriptingAddInternalCall("OmbraEngine.Mesh::SetArrayForChannelImpl", &SetChannel);
    ScriptingAddInternalCall("OmbraEngine.Mesh::SetTrianglesImpl", &SetTriangles);
    ScriptingAddInternalCall("OmbraEngine.Time::get_frameCount", &Zero);
}

// ---- The rebuild ----------------------------------------------------------------------------

// The runtime and the stand-ins, once per process.
void StartRuntime()
{
    // The static's initialiser runs on the first call only, which matters because the library may
    // enter a benchmark function several times while it settles the iteration count. The bool
    // exists just to give the lambda something to initialise.
    static const bool s_Started = [] {
        quarn::ScriptingRuntimeInit("QUARN Root Domain");
        RegisterStandIns();
        return true;
    }();
    (void)s_Started;
}

void RebuildGroupOf2000Quads(benchmark::State& state)
{
    StartRuntime();
    // Has to run before the key below reads quadType.
    Game::FacetType::InitBuiltIns();
    auto shader = New<OmbraEngine::Shader>();
    MarkLive(shader.Get());
    auto texture = New<OmbraEngine::Texture2D>();
    MarkLive(texture.Get());
    // One key object is shared by all nodes, so they can be batched together and a single
    // MarkKeyDirty covers them.
    const Game::FacetKey key(Game::FacetType::quadType, New<Game::SceneShader>(quarn::Str("Bench"), shader, 0),
                             New<Game::Atlas>(quarn::Str("bench"), texture), 0, nullptr);

    Ref<Game::Stage> stage = New<Game::Stage>(quarn::Str("bench"));
    stage->HandleAddedToStage();
    // The first group added gets index 0, the group that the nodes and MarkKeyDirty name below.
    stage->renderer->AddGroup(quarn::Str("sprites"), true, -1);
    // A managed array keeps the node references where the collector sees them.
    auto nodes = quarn::Array<Ref<Game::FacetNode>>::New(kQuads);
    for (std::int32_t i = 0; i < kQuads; ++i)
    {
        auto node = New<Game::FacetNode>();
        node->Init(0, key, 1);
        stage->AddChild(node);
        (*nodes)[i] = node;
    }

    Ref<Game::FacetRenderer> renderer = stage->renderer;
    for (auto _ : state)
    {
        // The order matters: invalidating acts on the key marked here, placement settles each
        // node's layer and first element, and allocation supplies the arrays that the loop then
        // writes.
        stage->MarkKeyDirty(0, key);
        renderer->InvalidateDirtyLayers();
        stage->PlaceInLayer();
        renderer->AllocateOpenedLayers();
        for (std::int32_t i = 0; i < kQuads; ++i)
        {
            Game::FacetNode& node = *(*nodes)[i];
            Game::RenderLayer& layer = *node.layer;
            // The layer and first element are read afresh after each placement. A node whose first
            // element is 5 owns vertices 20 to 23.
            Vector3* vertices = layer.GetVertices()->Data() + node.firstElement * 4;
            Color32* colours = layer.GetColours()->Data() + node.firstElement * 4;
            const float x = static_cast<float>(i);
            vertices[0] = Vector3(x, 0.0f, 0.0f);
            vertices[1] = Vector3(x, 1.0f, 0.0f);
            vertices[2] = Vector3(x + 1.0f, 1.0f, 0.0f);
            vertices[3] = Vector3(x + 1.0f, 0.0f, 0.0f);
            for (int v = 0; v < 4; ++v)
                colours[v] = Color32(255, 255, 255, 255);
        }
        // Closing ends the writing, so it has to follow the last node's vertices and precede the
        // upload made while queues are assigned.
        renderer->CloseOpenedLayers();
        stage->AssignRenderQueues();
        benchmark::DoNotOptimize(s_Uploaded.data());
    }
    state.counters["quads"] = kQuads;
}
BENCHMARK(RebuildGroupOf2000Quads)->Unit(benchmark::kMicrosecond);

void RebuildGroupOf2000QuadsAnchor(benchmark::State& state)
{
    // The size class of 2000 quads, as the layer's arrays.
    constexpr std::int32_t kVertices = 2000 * 4;
    // These sizes use the literal 2000 while the timed loop runs to kQuads, so both must change
    // together.
    std::vector<Vector3> vertices(kVertices);
    std::vector<Color32> colours(kVertices);
    std::vector<std::int32_t> indices(2000 * 6);
    for (std::int32_t k = 0; k < 2000; ++k)
    {
        // Two triangles share the diagonal from corner 0 to corner 2. Quad 1 gives 4, 5, 6, 4, 6,
        // 7, stored at indices 6 to 11.
        const std::int32_t quad[] = {4 * k, 4 * k + 1, 4 * k + 2, 4 * k, 4 * k + 2, 4 * k + 3};
        std::memcpy(&indices[6 * k], quad, sizeof quad);
    }
    std::vector<unsigned char> uploaded;
    // Resizes and copies just as Upload does, so both sides pay the same cost, including the zero
    // fill when the buffer grows back from 32,000 colour bytes to 96,000 vertex bytes.
    auto upload = [&uploaded](const void* data, std::size_t bytes) {
        uploaded.resize(bytes);
        std::memcpy(uploaded.data(), data, bytes);
    };
    for (auto _ : state)
    {
        for (std::int32_t i = 0; i < kQuads; ++i)
        {
            const float x = static_cast<float>(i);
            Vector3* quad = &vertices[4 * i];
            quad[0] = Vector3(x, 0.0f, 0.0f);
            quad[1] = Vector3(x, 1.0f, 0.0f);
            quad[2] = Vector3(x + 1.0f, 1.0f, 0.0f);
            quad[3] = Vector3(x + 1.0f, 0.0f, 0.0f);
            for (int v = 0; v < 4; ++v)
                colours[4 * i + v] = Color32(255, 255, 255, 255);
        }
        upload(vertices.data(), vertices.size() * sizeof(Vector3));
        // The indices never change after setup but are still copied every iteration, as part of
        // the upload being matched.
        upload(indices.data(), indices.size() * sizeof(std::int32_t));
        upload(colours.data(), colours.size() * sizeof(Color32));
        benchmark::DoNotOptimize(uploaded.data());
    }
    state.counters["quads"] = kQuads;
}
BENCHMARK(RebuildGroupOf2000QuadsAnchor)->Unit(benchmark::kMicrosecond);

constexpr std::int32_t kSprites = 10000;

void RedrawStageOf10000Sprites(benchmark::State& state)
{
    StartRuntime();
    Game::FacetType::InitBuiltIns();
    auto shader = New<OmbraEngine::Shader>();
    MarkLive(shader.Get());
    auto texture = New<OmbraEngine::Texture2D>();
    MarkLive(texture.Get());
    // The sprites are made without a shader argument, so the default is set before the first one
    // is constructed.
    Game::SceneShader::defaultShader = New<Game::SceneShader>(quarn::Str("Sprites"), shader, 0);
    auto region = New<Game::AtlasRegion>();
    region->atlas = New<Game::Atlas>(quarn::Str("sprites"), texture);
    // This quarter of the texture and the 8 x 8 source size below correspond to the anchor's uvs
    // of 0 to 0.5 and corners at plus or minus 4; change them together.
    region->SetUvRect(OmbraEngine::Rect(0.0f, 0.0f, 0.5f, 0.5f));
    region->sourceSize = OmbraEngine::Vector2(8.0f, 8.0f);
    region->sourceRect = OmbraEngine::Rect(0.0f, 0.0f, 8.0f, 8.0f);

    Ref<Game::Stage> stage = New<Game::Stage>(quarn::Str("sprites"));
    stage->HandleAddedToFramework();
    stage->renderer->AddGroup(quarn::Str("sprites"), true, -1);
    Ref<Game::SpriteNode> first;
    for (std::int32_t i = 0; i < kSprites; ++i)
    {
        auto sprite = New<Game::SpriteNode>(region, 0, 0);
        // Lays the sprites out on a 100 x 100 grid: sprite 250 stands at (50, 2).
        sprite->SetPosition(static_cast<float>(i % 100), static_cast<float>(i / 100));
        stage->AddChild(sprite);
        if (!first)
            first = sprite;
    }
    // Each sprite builds its own key, but all share one region and group, so the first sprite's
    // key stands for the whole layer.
    const Game::FacetKey key = first->key;
    for (auto _ : state)
    {
        stage->MarkKeyDirty(0, key);
        // Covers in one call the placement, writing and closing that the quad benchmark steps
        // through by hand.
        stage->Redraw(false, false, false);
        stage->AssignRenderQueues();
        benchmark::DoNotOptimize(s_Uploaded.data());
    }
    state.counters["sprites"] = kSprites;
}
BENCHMARK(RedrawStageOf10000Sprites)->Unit(benchmark::kMicrosecond);

void RedrawStageOf10000SpritesAnchor(benchmark::State& state)
{
    constexpr std::int32_t kVertices = kSprites * 4;
    std::vector<Vector3> vertices(kVertices);
    std::vector<OmbraEngine::Vector2> uvs(kVertices);
    std::vector<Color32> colours(kVertices);
    // Entry k of the three corner tables describes the same corner, so their order must stay
    // aligned. Sprite 250 starts at vertex 1000, placed at (50 - 4, 2 + 4) = (46, 6) with uv (0,
    // 0.5).
    const OmbraEngine::Vector2 cornerUvs[4] = {{0.0f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.0f}, {0.0f, 0.0f}};
    const float cornerX[4] = {-4.0f, 4.0f, 4.0f, -4.0f};
    const float cornerY[4] = {4.0f, 4.0f, -4.0f, -4.0f};
    for (auto _ : state)
    {
        for (std::int32_t i = 0; i < kSprites; ++i)
        {
            const float x = static_cast<float>(i % 100);
            const float y = static_cast<float>(i / 100);
            for (int k = 0; k < 4; ++k)
            {
                vertices[4 * i + k] = Vector3(x + cornerX[k], y + cornerY[k], 0.0f);
                uvs[4 * i + k] = cornerUvs[k];
                colours[4 * i + k] = Color32(255, 255, 255, 255);
            }
        }
        // Nothing reads the arrays afterwards, so passing out their pointers keeps the compiler
        // from dropping the writes.
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(uvs.data());
        benchmark::DoNotOptimize(colours.data());
    }
    state.counters["sprites"] = kSprites;
}
BENCHMARK(RedrawStageOf10000SpritesAnchor)->Unit(benchmark::kMicrosecond);

}  // namespace
