/*
 * Builds a small lit scene for a test, renders it on demand and takes it down again when the scope
 * ends. Construction runs in a fixed order, caps and hooks first, then managers, shaders, volume
 * meshes and the scene, because later steps read what earlier ones stored. SceneOptions is copied
 * at the start and shapes both the managers and the scene, so another variant needs another scope.
 * Render then drives one cull and one draw and lends the camera stack to a callback. Tests reach
 * the pieces through the scope's public pointers, which stay null for parts that were left out.
 */
#pragma once
// The 3-D scene the deferred path tests draw, rendered by a real camera the
// way the player renders one: a plane (a flat slab), two cubes and a sphere
// drawn with the engine's lit test shader; a sun, a spot light and a point
// light; a reflection probe around the sphere and a default reflection of
// the scene's own. The camera culls the scene (the renderer scene, the
// cameras' renderer hooks and the render loops' hooks are the program's
// own) and renders it in a camera stack of its own into a target texture.
//
// The scope sets up what a render reads and puts everything back when it
// goes: the managers (graphics settings naming the deferred shaders,
// quality, build and render settings, the script mapper that finds shaders
// by name), the built-in volume meshes made by the data builder's primitives
// under their built-in resource ids, the built-in textures and the hooks.
// Shaders are compiled by the caller's device fixture.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Runtime/Cameras/Camera/BuiltinShaderMaterials.h"
#include "Runtime/Cameras/Camera/Camera.h"
#include "Runtime/Cameras/Camera/CameraRegistry.h"
#include "Runtime/Cameras/Camera/CameraStacks.h"
#include "Runtime/Cameras/Camera/RenderLoopHooks.h"
#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/Cameras/Probes/ReflectionProbe.h"
#include "Runtime/Cameras/Probes/ReflectionProbes.h"
#include "Runtime/Cameras/Scene/CullResults.h"
#include "Runtime/Cameras/Scene/RendererScene.h"
#include "Runtime/Cameras/Scene/RendererSceneHooks.h"
#include "Runtime/Cameras/Tests/LightTestSupport.h"
#include "Runtime/CoreServices/Math/Rotation.h"
#include "Runtime/CoreServices/Utilities/UniqueIDGenerator.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/MeshRendering/Renderer/MeshFilter.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ObjectModel/Objects/PersistentObjectStore.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Player/Objects/GameObjectUtility.h"
#include "Runtime/Player/Resources/BuiltinResourceManager.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/RenderLoops/Common/RenderLoopsHooks.h"
#include "Runtime/RenderLoops/Tests/ForwardSceneSupport.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderTextures/RenderTexture.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/MeshContent.h"

namespace deferred_scene
{
// Tests that read the target back need these sizes to index its pixels; the ratio of 3:2 also
// shapes the camera's view.
constexpr int kWidth = 96;
constexpr int kHeight = 64;

// The shaders a deferred render reads, compiled by the caller.
using CompileShader = std::function<Shader*(const std::string& assetPath)>;

// The object is registered, so the ids that the scene stores in place of pointers can be resolved
// to it. Nothing else is run on it: callers do Reset and AwakeFromLoad themselves where the type
// needs them. The scope's destructor destroys these objects, so callers must not.
template <class T>
T* Make()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
}

// The manager is reset before it enters its slot, so code that looks it up there finds default
// settings. The slot does not own it; the scope empties the slot before destroying the object.
template <class T>
T* MakeManager(int index)
{
    auto* manager = Make<T>();
    manager->Reset();
    SetGameManager(index, manager);
    return manager;
}

// The store the built-in resource rows take their ids from: the volume
// meshes the scope made answer for their file ids; every other row gets an
// id no live object has (nothing is ever loaded through it).
class BuiltinMeshStore final : public PersistentObjectStore
{
public:
    Object* ReadObject(int32_t) override { return nullptr; }
    Object* ReadObjectThreaded(int32_t) override { return nullptr; }
    Object* FindLoadedObjectThreaded(int32_t) override { return nullptr; }
    bool IsInstanceIDAvailable(int32_t) override { return false; }
    void MakeObjectUnpersistent(int32_t, MakeUnpersistentMode) override {}
    // The path is ignored and the file id alone decides. An unlisted id is mapped to a high even
    // number, so 10207 gives 0x40000000 + 20414, and different file ids never share a result.
    int32_t GetInstanceIDFromPathAndFileID(const core::string&, int64_t localFileID) override
    {
        for (const auto& [fileID, instanceID] : meshes)
            if (fileID == localFileID)
                return instanceID;
        return int32_t(0x40000000 + 2 * localFileID);
    }
    void LoadObjects(const int32_t*, int) override {}
    int LoadFileCompletely(const core::string&) override { return 1; }

    // Pairs of file id and instance id. They must be complete before InitializeBuiltinResources
    // runs, since the rows ask for their ids then.
    std::vector<std::pair<int64_t, int32_t>> meshes;
};

// What a test varies.
struct SceneOptions
{
    // Handed to Camera::SetRenderingPath as it is. The scope turns on the caps for paths 2 and 3,
    // so both can be chosen.
    int renderingPath = 3;
    bool hdr = false;
    bool objects = true;  // without: the camera sees no renderer
    bool lights = true;
    bool sunShadows = false;
    bool spotShadows = false;
    bool probe = true;
    bool reflections = true;  // the graphics settings' deferred reflections on
    std::uint32_t depthTextureMode = 0;
    // Sets both the tier's flag and the quality levels' cascade count, which have to agree. It has
    // no visible effect unless a light casts shadows too.
    bool cascades = false;  // the tier collects two cascades in screen space
};

class DeferredSceneScope
{
public:
    DeferredSceneScope(const CompileShader& compile, const SceneOptions& options) : m_Options(options)
    {
        // The caps are changed in place through the global record, before anything that might read
        // them is created.
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.supportsRenderingPath2 = true;
        caps.supportsRenderingPath3 = true;  // before the shaders load: they keep their "DEFERRED" passes
        caps.hasShadows = true;
        caps.hasDepthTextures = true;
        caps.hasNativeDepthTexture = true;
        // The vertex formats and the id generator must be ready before the first mesh or object is
        // made; the destructor closes them last for the same reason.
        MeshVertexFormatManager::StaticInitialize();
        UniqueIDGenerator::StaticInitialize();
        GetMessageHandler().ResolveCallbacks();
        // Set hands back the hooks that were installed before, and they are kept for the
        // destructor to reinstall.
        m_PreviousLoops = g_RenderLoopHooks.Set(&GetRenderLoopsHooks());
        m_PreviousRendererHooks = g_RendererHooks.Set(&GetCamerasRendererHooks());
        m_PreviousSceneClient = g_RendererSceneClient.Set(&GetCamerasRendererSceneClient());
        // A scene or registry that already exists is used as it is. The flags record what was
        // created here, so the destructor removes only that and leaves a caller's own in place.
        m_OwnsScene = GetRendererScenePtr() == nullptr;
        if (m_OwnsScene)
            CreateRendererScene();
        m_OwnsRegistry = GetCameraRegistry() == nullptr;
        if (m_OwnsRegistry)
            CreateCameraRegistry();
        InitializeBuiltinTextures();

        // LoadShaders writes into the graphics settings and the mapper made here, and BuildScene
        // needs the lit shader and the sphere mesh from the two steps before it. Moving a step
        // forward would make it read null pointers.
        MakeManagers();
        LoadShaders(compile);
        MakeBuiltinMeshes();
        BuildScene();
    }
    ~DeferredSceneScope()
    {
        RenderTexture::SetActive(nullptr);  // no target of the scene stays active past it
        // The probes were made with plain new, so they are deleted by hand, and before the game
        // objects whose transforms they were given.
        for (ReflectionProbe* probe : m_Probes)
            delete probe;
        forward_scene::DestroyGameObjects();
        // The pool may not exist, for example when no render has asked for a temporary texture.
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            pool->ReleaseAll();
        ResetBuiltinShaderSettingsMaterials();
        // The slots are cleared while the managers are still alive; otherwise they would point to
        // destroyed objects after the next step.
        for (int index : {ManagerIndex::GraphicsSettings, ManagerIndex::QualitySettings, ManagerIndex::BuildSettings,
                          ManagerIndex::RenderSettings, ManagerIndex::ScriptMapper})
            SetGameManager(index, nullptr);
        object_test_support::DestroyEveryLiveObject();
        // This only drops the references to the built-in textures, which is why it comes after the
        // objects themselves are destroyed.
        ForgetBuiltinTextures();
        GetBuiltinResourceManager().Clear();
        // The installed store is a member of this scope, so the global pointer must be moved off
        // it before the scope is gone.
        SetPersistentObjectStore(m_PreviousStore);
        if (m_OwnsRegistry)
            DestroyCameraRegistry();
        if (m_OwnsScene)
            DestroyRendererScene();
        // The hooks go back in the reverse of the order they were set, and only after the scene
        // and the registry are gone, so that their removal still finds the hooks they were created
        // with.
        g_RendererSceneClient.Set(m_PreviousSceneClient);
        g_RendererHooks.Set(m_PreviousRendererHooks);
        g_RenderLoopHooks.Set(m_PreviousLoops);
        UniqueIDGenerator::StaticDestroy();
        MeshVertexFormatManager::StaticDestroy();
    }
    // A copy would leave the global store pointing at the first scope's member and would restore
    // the previous hooks and destroy the objects twice.
    DeferredSceneScope(const DeferredSceneScope&) = delete;
    DeferredSceneScope& operator=(const DeferredSceneScope&) = delete;

    // Culls and renders the camera once, in a frame and a camera stack of
    // its own; `inside` runs while the stack still holds its temporaries.
    void Render(const std::function<void(CameraStackState&)>& inside = nullptr)
    {
        GfxDevice& device = GetGfxDevice();
        // A frame is opened only if the caller has none open, and only a frame opened here is
        // closed again. A test can therefore wrap several renders in one frame of its own.
        const bool frame = !device.IsInsideFrame();
        if (frame)
            device.BeginFrame();
        // Applied on each call, so a test may change the render settings between two renders. The
        // renderers' updates and the scene's pending changes must follow before the cull, or the
        // camera would cull against an outdated scene.
        renderSettings->ApplyRenderSettings();
        UpdateRenderersBeforeCulling();
        GetRendererScene().ApplyPendingChanges();
        {
            // The block ends the stack and the cull results before EndFrame. The results are
            // declared second and so are destroyed first, while the stack is still there. The
            // camera must not be null here, which needs a scene that was built in full.
            SingleCameraStackScope stack(*camera);
            CullResults results;
            camera->Cull(results);
            camera->Render(results, GetShaderPassState(), nullptr, kRenderFlagSetViewport,
                           Camera::DefaultPerformRenderFunction::Instance());
            // The state passed in dies with the stack when the block ends, so a callback must copy
            // what it wants to keep.
            if (inside)
                inside(stack.GetState());
        }
        if (frame)
            device.EndFrame();
    }

    Camera* camera = nullptr;
    RenderTexture* target = nullptr;
    // The three lights are null when SceneOptions::lights is off.
    Light* sun = nullptr;
    Light* spot = nullptr;
    Light* point = nullptr;
    Shader* lit = nullptr;
    GraphicsSettings* graphics = nullptr;
    QualitySettings* quality = nullptr;
    BuildSettings* build = nullptr;
    RenderSettings* renderSettings = nullptr;
    // In the order they are added: slab, left cube, right cube, sphere. Empty when the scene is
    // built without objects.
    std::vector<MeshRenderer*> renderers;

private:
    void MakeManagers()
    {
        graphics = MakeManager<GraphicsSettings>(ManagerIndex::GraphicsSettings);
        // All three tiers get the same values, so the result does not depend on which tier is
        // active. The cast is needed because the getter returns a const reference.
        for (int tier = 0; tier < 3; ++tier)
        {
            auto& settings = const_cast<TierGraphicsSettings&>(graphics->GetTierSettings(tier));
            settings.useHDR = m_Options.hdr;
            settings.useCascadedShadowMaps = m_Options.cascades;
        }
        quality = MakeManager<QualitySettings>(ManagerIndex::QualitySettings);
        // Every level is set alike for the same reason as the tiers. Shadows are on as soon as
        // either light wants them; which light really casts is decided by its own shadow type in
        // BuildScene.
        for (QualitySetting& level : quality->m_QualitySettings)
        {
            level.shadows = m_Options.sunShadows || m_Options.spotShadows ? 1 : 0;
            level.shadowDistance = 20.0f;
            level.shadowCascades = m_Options.cascades ? 2 : 1;
            level.shadowProjection = 0;
            level.shadowResolution = 1;
            // Four leaves room for the scene's three lights.
            level.pixelLightCount = 4;
        }
        build = MakeManager<BuildSettings>(ManagerIndex::BuildSettings);
        renderSettings = MakeManager<RenderSettings>(ManagerIndex::RenderSettings);
        renderSettings->m_AmbientMode = kAmbientFlat;
        renderSettings->m_AmbientSkyColor = ColorRGBAf(0.25f, 0.25f, 0.3f, 1.0f);
        renderSettings->m_ReflectionIntensity = 1.0f;
        // The probe is worked out from the ambient mode and colour, so it has to come after both
        // are set.
        renderSettings->UpdateAmbientProbe();
        m_Mapper = MakeManager<ScriptMapper>(ManagerIndex::ScriptMapper);
    }

    void LoadShaders(const CompileShader& compile)
    {
        // Registering under the shader's own name is what lets engine code find it later. A shader
        // that failed to compile is not registered and comes back as null, leaving the caller to
        // cope.
        const auto load = [&](const char* path) {
            Shader* shader = compile(path);
            if (shader != nullptr)
                m_Mapper->GetShaders().Add(PPtr<Shader>(shader), shader->GetName());
            return shader;
        };
        lit = load("Shaders/Lit.shader");
        // The settings hold instance ids and not pointers; a shader that failed to compile is
        // stored as id 0.
        const auto id = [](Shader* shader) { return shader != nullptr ? shader->GetInstanceID() : 0; };
        graphics->m_Deferred.m_Shader.instanceID = id(load("Shaders/Internal-DeferredShading.shader"));
        graphics->m_DeferredReflections.m_Shader.instanceID = id(load("Shaders/Internal-DeferredReflections.shader"));
        graphics->m_DeferredReflections.m_Mode = m_Options.reflections ? 1 : 0;
        graphics->m_LegacyDeferred.m_Shader.instanceID = id(load("Shaders/Internal-PrePassLighting.shader"));
        graphics->m_ScreenSpaceShadows.m_Shader.instanceID = id(load("Shaders/Internal-ScreenSpaceShadows.shader"));
        // The results of these three are dropped on purpose: they have no settings field here and
        // are reached through the mapper by name.
        load("Shaders/Internal-CombineDepthNormals.shader");
        load("Shaders/Internal-StencilWrite.shader");
        load("Shaders/BlitCopy.shader");
    }

    // The built-in meshes the deferred paths draw volumes with, as the data
    // builder writes them, answering for their rows.
    void MakeBuiltinMeshes()
    {
        // Each row ties a built-in file id to the primitive that answers for it, so the ids must
        // match those the engine's built-in resource table asks for.
        const struct
        {
            int64_t fileID;
            const char* primitive;
        } kMeshes[] = {{10202, "cube"}, {10212, "icosahedron"}, {10211, "icosphere"}, {10213, "pyramid"}};
        for (const auto& row : kMeshes)
        {
            auto* mesh = Make<Mesh>();
            mesh->Reset();
            mesh->AwakeFromLoad(kAwakeCreatedFromCode);
            BuildPrimitiveMesh(row.primitive, *mesh);
            mesh->UploadMeshData(false);
            // Only the id is stored; the mesh itself stays alive as a registered object until the
            // scope ends.
            m_Store.meshes.emplace_back(row.fileID, mesh->GetInstanceID());
            // The icosphere does double duty, as a light volume and as the visible sphere of the
            // scene.
            if (row.fileID == 10211)
                m_Sphere = mesh;
        }
        // The store goes in with its list complete and before the rows are initialized. In the
        // other order the rows would take their ids from the previous store and miss these meshes.
        m_PreviousStore = SetPersistentObjectStore(&m_Store);
        GetBuiltinResourceManager().InitializeBuiltinResources();
    }

    // A single white texel, so that the objects differ through their _Color and not through a
    // texture.
    static Texture2D* MakeWhite()
    {
        auto* white = Make<Texture2D>();
        white->InitTexture(1, 1, kTexFormatRGBA32, 0);
        const ColorRGBA32 texel(255, 255, 255, 255);
        white->SetPixels32(0, &texel, 1);
        white->Apply(false, false);
        return white;
    }

    // The spot lights' cookie: alpha 1 at the centre falling to 0 at the
    // edge of the circle, as the built-in one.
    static Texture2D* MakeSpotCookie()
    {
        constexpr int kSize = 16;
        auto* cookie = Make<Texture2D>();
        cookie->InitTexture(kSize, kSize, kTexFormatRGBA32, 0);
        ColorRGBA32 texels[kSize * kSize];
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                // Samples lie at texel centres, so the coordinates run from -0.9375 at x 0 to
                // 0.9375 at x 15 and none is exactly 0. The brightest texels, such as (8, 8), are
                // about 0.088 from the centre and get an alpha of 232, not 255.
                const float u = (float(x) + 0.5f) / kSize * 2.0f - 1.0f;
                const float v = (float(y) + 0.5f) / kSize * 2.0f - 1.0f;
                // In the corners the distance is about 1.33, which would give a negative alpha;
                // the clamp keeps it at 0, as converting a negative value to an unsigned byte is
                // undefined.
                const float alpha = std::clamp(1.0f - std::sqrt(u * u + v * v), 0.0f, 1.0f);
                texels[y * kSize + x] = ColorRGBA32(255, 255, 255, std::uint8_t(alpha * 255.0f));
            }
        cookie->SetPixels32(0, texels, kSize * kSize);
        cookie->Apply(false, false);
        return cookie;
    }

    // A cube map of one colour on every face.
    static Cubemap* MakeCube(const ColorRGBA32& color)
    {
        constexpr int kSize = 4;
        auto* cube = Make<Cubemap>();
        cube->InitTexture(kSize, kSize, kTexFormatRGBA32, 0);
        std::uint8_t* bytes = GetTextureDataBytes(cube->GetTextureData());
        // The loop takes the data as six faces packed one after another, 6 * 4 * 4 = 96 texels of
        // four bytes. It fits this size and format with a single mip level; changing any of them
        // means changing the loop too.
        for (int i = 0; i < 6 * kSize * kSize; ++i)
            std::memcpy(bytes + i * 4, &color, 4);
        cube->UploadTexture();
        return cube;
    }

    // Each object gets a material of its own, so its colours can be changed without touching the
    // others. The helper's name says cube, but it draws whichever mesh it is given, the sphere
    // included.
    MeshRenderer& AddObject(Mesh& mesh, const Vector3f& position, float yaw, const Vector3f& scale,
                            const ColorRGBAf& color, const ColorRGBAf& specular, Texture2D* albedo)
    {
        Material* material = Material::CreateMaterial(lit, 0);
        material->SetColor(ShaderPropertyId("_Color"), color);
        material->SetColor(ShaderPropertyId("_SpecColor"), specular);
        material->SetTexture(ShaderPropertyId("_MainTex"), albedo);
        MeshRenderer& renderer = forward_scene::MakeCube(mesh, material->GetInstanceID(), position, yaw, scale);
        renderers.push_back(&renderer);
        return renderer;
    }

    void BuildScene()
    {
        // Without the lit shader or the sphere nothing is built, and camera and target stay null.
        // A test should check for that before it calls Render.
        if (lit == nullptr || m_Sphere == nullptr)
            return;
        auto* cubeMesh = Make<Mesh>();
        cubeMesh->Reset();
        cubeMesh->AwakeFromLoad(kAwakeCreatedFromCode);
        forward_scene::FillCubeMesh(*cubeMesh);
        Texture2D* white = MakeWhite();
        const ColorRGBAf none(0, 0, 0, 0);
        if (m_Options.objects)
        {
            // For a mesh of side 1 the slab's top is at -0.6 + 0.1 = -0.5. The left cube's
            // underside is at 0 - 0.5 and the taller right one's at 0.1 - 0.6, so both stand
            // exactly on it. A change of height or scale has to keep this sum.
            AddObject(*cubeMesh, Vector3f(0, -0.6f, 0.6f), 0.0f, Vector3f(8, 0.2f, 6), ColorRGBAf(0.8f, 0.8f, 0.75f, 1),
                      none, white);
            AddObject(*cubeMesh, Vector3f(-1.7f, 0, 0), 20.0f, Vector3f(1, 1, 1), ColorRGBAf(0.9f, 0.3f, 0.2f, 1), none,
                      white);
            AddObject(*cubeMesh, Vector3f(1.7f, 0.1f, 0.4f), -30.0f, Vector3f(1, 1.2f, 1),
                      ColorRGBAf(0.3f, 0.4f, 0.9f, 1), none, white);
            // The only object with a specular colour other than zero, which makes it the one to
            // show reflections clearly.
            AddObject(*m_Sphere, Vector3f(0, 0.1f, 0.9f), 0.0f, Vector3f(0.55f, 0.55f, 0.55f),
                      ColorRGBAf(0.4f, 0.8f, 0.35f, 1), ColorRGBAf(0.6f, 0.6f, 0.6f, 1), white);
        }

        if (m_Options.lights)
        {
            // The cookie belongs to the render settings and not to the light, and it reaches the
            // renderer when Render applies those settings.
            renderSettings->m_SpotCookie = PPtr<Texture2D>(MakeSpotCookie()->GetInstanceID());
            light_test::LightSpec sunSpec;
            sunSpec.type = kLightDirectional;
            sunSpec.forward = Normalize(Vector3f(-0.7f, -1.0f, 0.6f));
            sunSpec.color = ColorRGBAf(1, 0.95f, 0.85f, 1);
            sunSpec.intensity = 0.7f;
            sunSpec.shadowType = m_Options.sunShadows ? 1 : 0;
            sun = &light_test::MakeLight(sunSpec, "Sun");
            light_test::LightSpec spotSpec;
            spotSpec.type = kLightSpot;
            spotSpec.position = Vector3f(1.8f, 2.6f, -1.2f);
            spotSpec.forward = Normalize(Vector3f(-0.5f, -1.0f, 0.5f));
            spotSpec.range = 7.0f;
            spotSpec.spotAngle = 50.0f;
            spotSpec.color = ColorRGBAf(1.0f, 0.85f, 0.5f, 1);
            spotSpec.shadowType = m_Options.spotShadows ? 1 : 0;
            spot = &light_test::MakeLight(spotSpec, "Spot");
            // Type and shadow type are left at the defaults of LightSpec, so no option turns on
            // shadows for this light.
            light_test::LightSpec pointSpec;
            pointSpec.position = Vector3f(-1.2f, 0.8f, -1.0f);
            pointSpec.range = 2.5f;
            pointSpec.color = ColorRGBAf(0.4f, 0.6f, 1.0f, 1);
            pointSpec.intensity = 1.5f;
            point = &light_test::MakeLight(pointSpec, "Point");
        }

        // The default reflection (a dim blue sky) and a warm probe around
        // the sphere.
        renderSettings->m_DefaultReflectionMode = 1;
        renderSettings->m_CustomReflection = PPtr<Cubemap>(MakeCube(ColorRGBA32(60, 80, 140, 255))->GetInstanceID());
        if (m_Options.probe)
        {
            // The list of component names ends with a null pointer, which marks its end for the
            // callee.
            static const char* const kTransform[] = {"Transform", nullptr};
            GameObject* holder = CreateGameObjectWithHideFlags("Probe", true, 0, kTransform);
            holder->GetTransform().SetPosition(Vector3f(0, 0.1f, 0.9f));
            // Not made through Make, so destroying the live objects is not relied on for it;
            // m_Probes keeps it for the destructor.
            auto* probe = new ReflectionProbe(holder->GetTransform(), "Probe");
            probe->m_BoxSize = Vector3f(2.5f, 2.5f, 2.5f);
            probe->m_BlendDistance = 0.5f;
            probe->m_BakedTexture = MakeCube(ColorRGBA32(230, 120, 40, 255))->GetInstanceID();
            // Enabled last, when box, blend distance and texture are already in place.
            probe->SetEnabled(true);
            m_Probes.push_back(probe);
        }

        static const char* const kCamera[] = {"Transform", "Camera", nullptr};
        GameObject* cameraObject = CreateGameObjectWithHideFlags("Camera", true, 0, kCamera);
        Transform& transform = cameraObject->GetTransform();
        const Vector3f eye(0, 3.0f, -6.0f);
        transform.SetPosition(eye);
        Quaternionf rotation;
        // The forward vector is normalized and must not be parallel to the up vector, or no
        // rotation is defined. From (0, 3, -6) to (0, 0, 0.5) the distance is about 7.2, so the
        // scene lies well within the clip range of 0.3 to 40.
        LookRotationToQuaternion(Normalize(Vector3f(0, 0, 0.5f) - eye), Vector3f(0, 1, 0), rotation);
        transform.SetRotation(rotation);
        camera = cameraObject->QueryComponent<Camera>();
        camera->SetNear(0.3f);
        camera->SetFar(40.0f);
        camera->SetFov(40.0f);
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBAf(0.1f, 0.12f, 0.15f, 1.0f));
        camera->SetRenderingPath(m_Options.renderingPath);
        // HDR is set in three places that have to agree: the tier settings, the camera and the
        // format of the target below.
        camera->SetHDR(m_Options.hdr);
        camera->SetAllowMSAA(false);
        camera->SetDepthTextureMode(m_Options.depthTextureMode);
        target = Make<RenderTexture>();
        target->AwakeFromLoad(kAwakeCreatedFromCode);
        // Size and formats are set before Create, which allocates the surfaces from them.
        target->SetWidth(kWidth);
        target->SetHeight(kHeight);
        target->SetColorFormat(int(m_Options.hdr ? RenderTextureFormat::RGBAHalf : RenderTextureFormat::RGBA8));
        target->SetDepthFormat(int(DepthBufferFormat::Depth24));
        target->Create();
        camera->SetTargetTexture(target);
    }

    SceneOptions m_Options;
    ScriptMapper* m_Mapper = nullptr;
    Mesh* m_Sphere = nullptr;
    std::vector<ReflectionProbe*> m_Probes;
    // Its address is installed globally, so the store must live as long as the scope, and the
    // scope must not move.
    BuiltinMeshStore m_Store;
    PersistentObjectStore* m_PreviousStore = nullptr;
    RenderLoopHooks* m_PreviousLoops = nullptr;
    RendererHooks* m_PreviousRendererHooks = nullptr;
    RendererSceneClient* m_PreviousSceneClient = nullptr;
    bool m_OwnsScene = false;
    bool m_OwnsRegistry = false;
};
}  // namespace deferred_scene
