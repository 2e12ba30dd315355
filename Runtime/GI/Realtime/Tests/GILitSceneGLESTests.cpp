// The realtime GI lighting a built scene on llvmpipe: the data builder's two
// systems and probe set, drawn through the meta pass with a material of
// known albedo, lit by a flat ambient (0.5, 0.5, 0.5) and one directional
// light of colour (1, 0.5, 0.25). The atlas texels and the probes' L0 terms
// are checked against the solver's rule applied to the captured environment
// and the light the runtime sent; then a light colour change, an emission
// change without a render, and golden pictures of the atlas and the overlay.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Platform/GIKit/EnlightenData.h"
#include "Platform/GIKit/KitEncoding.h"
#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/Cameras/Lighting/RenderSettings.h"
#include "Runtime/Cameras/Tests/CameraGLESSupport.h"
#include "Runtime/Cameras/Tests/LightTestSupport.h"
#include "Runtime/GI/Realtime/EnlightenRuntimeManager.h"
#include "Runtime/GI/Realtime/GIDebugDraw.h"
#include "Runtime/GI/Realtime/GIEnvironment.h"
#include "Runtime/GI/Realtime/MetaPass.h"
#include "Runtime/GI/Realtime/Tests/GIRuntimeTestSupport.h"
#include "Runtime/MeshRendering/Mesh/Mesh.h"
#include "Runtime/MeshRendering/Mesh/VertexFormat.h"
#include "Runtime/MeshRendering/Renderer/MeshFilter.h"
#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/ObjectModel/Messages/MessageHandler.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/Textures/Tests/PngFileTestSupport.h"
#include "Runtime/Textures/Texture2D.h"

namespace gi_lit_scene_gles_tests
{
namespace fs = std::filesystem;

// The default material's shader for these tests: a forward pass and a META
// pass that draws the mesh at its realtime lightmap UVs, writing "_Color"
// as albedo and "_EmissionColor" / 8 as RGBM emission.
constexpr const char* kMetaShader = R"(#pragma shader "Standard"
#pragma property _Color Color "Color" 1 1 1 1
#pragma property _EmissionColor Color "Emission" 0 0 0 1
#pragma subshader
#pragma tags RenderType=Opaque
#pragma pass "FORWARD"
#pragma tags LightMode=ForwardBase
#ifdef VERTEX
in vec4 in_POSITION0;
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
void main()
{
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_MatrixVP[1] * in_POSITION0.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_MatrixVP[3] * in_POSITION0.w;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
out vec4 color;
void main()
{
    color = _Color;
}
#endif
#pragma pass "META"
#pragma tags LightMode=Meta
#pragma state Cull Off
#pragma state ZTest Always
#pragma state ZWrite Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec2 in_TEXCOORD1;
in vec2 in_TEXCOORD2;
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
uniform vec4 ombra_MetaVertexControl;
uniform vec4 ombra_LightmapST;
uniform vec4 ombra_DynamicLightmapST;
void main()
{
    vec2 uv = ombra_MetaVertexControl.x > 0.5 ? in_TEXCOORD1 * ombra_LightmapST.xy + ombra_LightmapST.zw
                                              : in_TEXCOORD2 * ombra_DynamicLightmapST.xy + ombra_DynamicLightmapST.zw;
    vec4 p = vec4(uv, 0.0, 1.0) + in_POSITION0 * 0.0;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * p.x + hlslcc_mtx4x4ombra_MatrixVP[1] * p.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * p.z + hlslcc_mtx4x4ombra_MatrixVP[3] * p.w;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
uniform vec4 _EmissionColor;
uniform vec4 ombra_MetaFragmentControl;
uniform float ombra_MaxOutputValue;
out vec4 color;
void main()
{
    if (ombra_MetaFragmentControl.x > 0.5)
        color = vec4(clamp(_Color.rgb, vec3(0.0), vec3(ombra_MaxOutputValue)), 1.0);
    else
        color = vec4(_EmissionColor.rgb / 8.0, 1.0);
}
#endif
)";

// The size of the back buffer that the overlay tests draw into, read back and compare.
constexpr int kScreenWidth = 128;
constexpr int kScreenHeight = 96;
// Also the row length used to index the atlas texels, so it has to agree with the atlas that the
// manager creates.
constexpr int kAtlasSize = 64;
// The floor system (1) sits at (32, 0) of the atlas and is 32 x 16 texels.
constexpr int kFloorSystem = 1;
constexpr int kFloorAtlasX = 32;
constexpr int kFloorWidth = 32;
// The channels of both colours differ from one another, so a swapped channel shows up in the
// checks.
const ColorRGBAf kAlbedo(0.5f, 0.75f, 0.25f, 1.0f);
const ColorRGBAf kLightColor(1.0f, 0.5f, 0.25f, 1.0f);

// Builds the scene, its renderers, probes and light in SetUp but leaves the manager out. A test
// calls Synced to create it and then Frame to run it, usually three times before it reads results
// and once more after an edit. Without a device SetUp stops early and the members stay null, which
// is why each test returns at once when device is null.
class LitSceneGLES : public camera_gles::CameraDeviceTest
{
protected:
    LitSceneGLES() : CameraDeviceTest(kScreenWidth, kScreenHeight) {}

    void SetUp() override
    {
        CameraDeviceTest::SetUp();
        // A skip or a fatal failure inside the base SetUp returns from that function alone, so it
        // has to be checked for here before the device is used.
        if (IsSkipped() || device == nullptr)
            return;
        MeshVertexFormatManager::StaticInitialize();
        GetMessageHandler().ResolveCallbacks();
        // mkdtemp writes the final name over the X characters, so it needs a writable string. The
        // folder is unique to this test, and TearDown removes it with its contents.
        std::string pattern = (fs::temp_directory_path() / "ombra-gi-lit-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        m_Settings = Make<LightmapSettings>();
        m_Settings->Reset();
        SetGameManager(ManagerIndex::LightmapSettings, m_Settings);
        m_Render = Make<RenderSettings>();
        m_Render->Reset();
        m_Render->m_AmbientMode = 3;  // flat
        m_Render->m_AmbientSkyColor = ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
        m_Render->m_AmbientIntensity = 1.0f;
        SetGameManager(ManagerIndex::RenderSettings, m_Render);

        Shader* meta = LoadShader("Tests/GIMeta.shader", kMetaShader);
        LoadShader("Shaders/Unlit-Color.shader");
        LoadShader("Shaders/GIDebug-TextureUV.shader");
        LoadShader("Shaders/GIDebug-UV1sAsPositions.shader");
        m_Material = Material::CreateMaterial(meta, 0);
        m_Material->SetColor(ShaderPropertyId("_Color"), kAlbedo);

        m_Scene = gi_runtime_test::BuildScene(m_Root, "Scenes/Lit.json");
        // Each renderer covers its whole system.
        const char* names[2] = {"Crate", "Floor"};
        // The index ties three things together: the name, the renderer and the record in the
        // mapping. The floor is entry 1 in each, which lets tests write m_Renderers[kFloorSystem].
        for (int i = 0; i < 2; ++i)
        {
            m_Renderers[i] = &MakeQuadRenderer(names[i]);
            EnlightenRendererInformation& record = m_Scene.mapping.m_Renderers[size_t(i)];
            record.renderer = PPtr<Object>(m_Renderers[i]);
            // Scale (1, 1) and offset (0, 0) leave the UVs as they are, so a quad with UVs from 0
            // to 1 fills its system.
            record.dynamicLightmapSTInSystem = Vector4f(1, 1, 0, 0);
        }
        // The order matters: the lookup is rebuilt after the renderer references were replaced,
        // and the settings then receive a copy of the mapping. A later edit of m_Scene.mapping
        // would not reach the settings.
        m_Scene.mapping.RebuildRendererLookup();
        m_Settings->GetEnlightenSceneMapping() = m_Scene.mapping;
        m_Settings->GetEnlightenSceneMapping().ResetSceneRanges(1);
        // Needs m_Scene, whose probe set hash links the probes to the built data.
        InstallProbes();

        light_test::LightSpec spec;
        spec.type = kLightDirectional;
        // The light travels straight down, so a surface whose normal is (0, 1, 0) gets the full
        // n.l of 1.
        spec.forward = Vector3f(0.0f, -1.0f, 0.0f);
        spec.color = kLightColor;
        m_Light = &light_test::MakeLight(spec, "Sun");
    }
    // The manager goes first, while the settings, the probes and the scene folder it works with
    // still exist. The scene's probe pointer is cleared before the probes are freed because it was
    // set from a raw pointer and would dangle otherwise. The vertex formats go last, after the
    // base teardown, as they were set up after the base SetUp.
    void TearDown() override
    {
        if (device != nullptr)
        {
            m_Manager.reset();
            SetSceneLightProbes(nullptr);
            m_Probes.reset();
            SetGameManager(ManagerIndex::RenderSettings, nullptr);
            SetGameManager(ManagerIndex::LightmapSettings, nullptr);
            GetTempRenderTexturePool()->ReleaseAll();
            fs::remove_all(m_Root);
        }
        CameraDeviceTest::TearDown();
        if (device != nullptr)
            MeshVertexFormatManager::StaticDestroy();
    }

    MeshRenderer& MakeQuadRenderer(const char* name)
    {
        auto* mesh = Make<Mesh>();
        mesh->Reset();
        mesh->AwakeFromLoad(kAwakeCreatedFromCode);
        mesh->Clear(true);
        // The meta pass multiplies the position by 0 and places vertices by UV, so the shape of
        // the quad has no effect on the baked images. It only has to give two valid triangles,
        // 0-1-2 and 0-2-3.
        const Vector3f positions[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        const float uvs[8] = {0, 0, 1, 0, 1, 1, 0, 1};
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetVertices(positions, 4);
        // The meta shader reads either the second or the third UV set, depending on its vertex
        // control. Both get the same corners, so either choice covers the full square.
        mesh->SetUv(1, uvs, 2, 4);
        mesh->SetUv(2, uvs, 2, 4);
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, true);
        mesh->UploadMeshData(false);
        static const char* const kComponents[] = {"Transform", "MeshFilter", "MeshRenderer", nullptr};
        GameObject* gameObject = CreateGameObject(name, kComponents);
        gameObject->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
        auto* renderer = gameObject->QueryComponent<MeshRenderer>();
        renderer->SetSharedMaterial(m_Material->GetInstanceID());
        return *renderer;
    }

    // Makes four probes at x = 0 to 3 and height 1, and assigns them as one range, from 0 with
    // length 4, to the built probe set. Tests therefore find probe p of that set at index p of the
    // manager's probe output.
    void InstallProbes()
    {
        m_Probes = std::make_unique<LightProbes>();
        ProbeTetrahedralization mesh;
        for (int i = 0; i < 4; ++i)
            mesh.positions.push_back(Vector3f(float(i), 1, 0));
        dynamic_array<SphericalHarmonicsL2> coefficients{kMemTempAlloc};
        coefficients.resize_initialized(4);
        // The mesh is moved from here and must not be used afterwards. The occlusion array is
        // passed empty.
        ASSERT_TRUE(m_Probes->SetData(std::move(mesh), coefficients, dynamic_array<LightProbeOcclusion>()));
        dynamic_array<ProbeSetRange> sets;
        sets.push_back(ProbeSetRange{m_Scene.ProbeSetHash(), 0, 4});
        m_Probes->SetProbeSets(sets);
        SetSceneLightProbes(m_Probes.get());
    }

    // The processor count and the synchronous mode are set before the sync, so that the manager
    // works in this mode from its first frame and results can be read straight after Frame. A
    // second call would destroy the earlier manager and leave references to it dangling.
    EnlightenRuntimeManager& Synced()
    {
        m_Manager = std::make_unique<EnlightenRuntimeManager>();
        m_Manager->SetProcessorCount(1);
        m_Manager->SetSynchronousUpdate(true);
        m_Manager->SyncWithSceneMapping(m_Scene.folder.c_str());
        return *m_Manager;
    }

    // Update queues work for the kit, and the flush then hands it over. Without the flush, an edit
    // made just before the frame might not yet be in the atlas when the test reads it.
    void Frame()
    {
        m_Manager->Update();
        m_Manager->GetUpdateManager()->FlushCommands();
    }

    // The decoded irradiance of an atlas texel.
    void AtlasTexel(int x, int y, float (&rgb)[3])
    {
        // Uses the first atlas set and its first texture, so the manager must already have created
        // an atlas. If the texture is missing, the ASSERT returns from this function alone and rgb
        // stays unset.
        const AtlasTextureSet& set = *m_Manager->GetAtlasTextures().begin()->second;
        auto* texture = EnlightenRuntimeManager::TextureOfID(set.m_TextureIds[0]);
        ASSERT_NE(texture, nullptr);
        const auto* texels = reinterpret_cast<const uint32_t*>(GetTextureDataBytes(texture->GetTextureData()));
        // A texel is one 32-bit word holding three mantissas and a shared exponent. Floor texel
        // (4, 4) is atlas texel (36, 4), so its index is 4 x 64 + 36 = 292.
        Enlighten::DecodeRgb9e5(texels[y * kAtlasSize + x], rgb);
    }

    // The mean of the environment cube the runtime sent.
    void EnvironmentAverage(float (&average)[3])
    {
        const float* cube = m_Manager->GetEnvironmentBuffer();
        ASSERT_NE(cube, nullptr);
        // 16 bytes per texel are four floats: 6 faces of 8 x 8 texels take 6144 bytes and give 384
        // texels. The fourth float, alpha, is left out of the sums.
        const size_t texels = m_Manager->GetEnvironmentBufferSize() / 16;
        // Summed in double so that adding up many texels does not cost precision in the expected
        // value.
        double sum[3] = {0, 0, 0};
        for (size_t i = 0; i < texels; ++i)
            for (int c = 0; c < 3; ++c)
                sum[c] += cube[i * 4 + size_t(c)];
        for (int c = 0; c < 3; ++c)
            average[c] = float(sum[c] / double(texels));
    }

    // The solver's rule for a floor texel: (environment x sky visibility +
    // light x n.l) x the cluster's albedo + its emission, x the output scale.
    void ExpectedFloorTexel(int x, int y, const float (&emission)[3], float (&expected)[3])
    {
        RadiosityData* data = m_Manager->GetData().FindSystemData(m_Scene.RadiosityHash(kFloorSystem));
        ASSERT_NE(data, nullptr);
        // The index is within the system, not the atlas, so a row has 32 texels: (4, 4) is 4 x 32
        // + 4 = 132. The clusters, normals and visibility are all read with it.
        const size_t texel = size_t(y) * kFloorWidth + size_t(x);
        const uint32_t cluster = data->radiosityCore->GetTexelClusters()[texel];
        float normal[3];
        Enlighten::DecodeRgbxNormal(data->radiosityCore->GetOutputTexels()[texel].normalRgbx, normal);
        // Without visibility data the sky counts as fully open. Otherwise the stored byte maps 0
        // to 255 onto 0 to 1.
        float open = 1.0f;
        if (data->visibilityData != nullptr && data->visibilityData->GetEnvironmentVisibility() != nullptr)
            open = float(data->visibilityData->GetEnvironmentVisibility()[texel]) / 255.0f;
        const Vector3f forward = m_Light->GetSharedData().GetForward();
        // The forward vector points the way the light travels, so the dot product is negated to
        // measure against the direction towards the light. The maximum with 0 keeps a surface that
        // faces away from receiving negative light.
        const float nDotL = std::max(0.0f, -(normal[0] * forward.x + normal[1] * forward.y + normal[2] * forward.z));
        const ColorRGBAf light = GetLightGIColour(m_Light->GetSharedData());
        const float lightRGB[3] = {light.r, light.g, light.b};
        float environment[3];
        EnvironmentAverage(environment);
        // Four floats per cluster. The solver works with one albedo for a cluster, so texels in
        // the same cluster share it.
        const float* albedo = data->albedoBuffer->GetColours() + size_t(cluster) * 4;
        const float scale = m_Settings->m_GISettings.m_IndirectOutputScale;
        // Emission is added after the multiplication by the albedo, so a dark surface still emits
        // in full. With environment 0.214, an open sky, light 1, n.l 1, albedo 0.5 and no
        // emission, this is (0.214 + 1) x 0.5 = 0.607 before the output scale.
        for (int c = 0; c < 3; ++c)
            expected[c] = ((environment[c] * open + lightRGB[c] * nDotL) * albedo[c] + emission[c]) * scale;
    }

    void ExpectFloorTexel(int x, int y, const float (&emission)[3])
    {
        float expected[3], actual[3];
        ExpectedFloorTexel(x, y, emission, expected);
        AtlasTexel(kFloorAtlasX + x, y, actual);
        // The exponent is shared and follows the largest channel, whose 9-bit mantissa normally
        // lies between 256 and 511. One step is therefore at most 1/256 of that channel, and the
        // smaller channels have the same absolute step. The extra 1e-4 leaves room when the
        // expected colour is close to black.
        for (int c = 0; c < 3; ++c)  // one RGB9E5 step of the largest channel
            EXPECT_NEAR(actual[c], expected[c], std::max({expected[0], expected[1], expected[2]}) / 256.0f + 1e-4f)
                << "channel " << c;
    }

    // The atlas's irradiance as an 8-bit picture (clamped).
    void AtlasPicture(Image& picture)
    {
        picture.ReformatImage(kAtlasSize, kAtlasSize, kTexFormatRGBA32);
        for (int y = 0; y < kAtlasSize; ++y)
            for (int x = 0; x < kAtlasSize; ++x)
            {
                float rgb[3];
                AtlasTexel(x, y, rgb);
                uint8_t* out = picture.GetRowPtr(y) + x * 4;
                // The clamp comes first because converting a float beyond the range of a byte is
                // undefined. Adding 0.5 rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
                for (int c = 0; c < 3; ++c)
                    out[c] = uint8_t(std::clamp(rgb[c], 0.0f, 1.0f) * 255.0f + 0.5f);
                out[3] = 255;
            }
    }

    fs::path m_Root;
    // The raw pointers in this fixture do not own their objects; the settings, material, renderers
    // and light belong to the engine's object system.
    LightmapSettings* m_Settings = nullptr;
    RenderSettings* m_Render = nullptr;
    Material* m_Material = nullptr;
    // Keeps the scene folder and the hashes by which tests look up the systems and the probe set
    // in the manager's data.
    gi_runtime_test::BuiltScene m_Scene;
    MeshRenderer* m_Renderers[2] = {nullptr, nullptr};
    Light* m_Light = nullptr;
    std::unique_ptr<LightProbes> m_Probes;
    // Declared before the manager, so the kit services are constructed earlier and destroyed later
    // than a manager that is still held.
    GIKitServicesScope m_Kit;
    std::unique_ptr<EnlightenRuntimeManager> m_Manager;
};

TEST_F(LitSceneGLES, TheAtlasAndTheProbesHoldTheSolversValuesOfTheCapturedEnvironmentAndTheLight)
{
    if (device == nullptr)
        return;
    EnlightenRuntimeManager& manager = Synced();
    for (int i = 0; i < 3; ++i)
        Frame();

    // The flat ambient, captured in linear space.
    float environment[3];
    // Checked against the known value first, since the later expectations are built from this
    // captured average and would follow an error in it. A gamma value of 0.5 is about 0.214 in
    // linear space.
    EnvironmentAverage(environment);
    for (float channel : environment)
        EXPECT_NEAR(channel, 0.214f, 0.001f);
    EXPECT_EQ(manager.GetLights().size(), 1u) << "the light was sent";

    // The meta pass wrote the material's albedo into the system (a gamma
    // project: the colour as it is, as bytes).
    RadiosityData* floor = manager.GetData().FindSystemData(m_Scene.RadiosityHash(kFloorSystem));
    ASSERT_NE(floor, nullptr);
    const uint8_t* albedo = floor->albedoTextureData;
    // Rounded to the nearest byte, the albedo (0.5, 0.75, 0.25) becomes 128, 191 and 64. The texel
    // compared below is (4, 4), at byte (4 x 32 + 4) x 4 = 528, with a tolerance of one step for
    // the GPU's own rounding.
    const uint8_t expectedBytes[3] = {uint8_t(kAlbedo.r * 255.0f + 0.5f), uint8_t(kAlbedo.g * 255.0f + 0.5f),
                                      uint8_t(kAlbedo.b * 255.0f + 0.5f)};
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(albedo[(4 * kFloorWidth + 4) * 4 + size_t(c)], expectedBytes[c], 1) << c;

    const float noEmission[3] = {0, 0, 0};
    // One texel near the first corner, one inside, and the last texel of the 32 x 16 system, so an
    // error in the row length or the atlas offset is noticed.
    for (const auto& [x, y] : {std::pair{4, 4}, std::pair{20, 10}, std::pair{31, 15}})
    {
        SCOPED_TRACE(testing::Message() << "floor texel " << x << "," << y);
        ExpectFloorTexel(x, y, noEmission);
    }

    // The probes' L0: environment x probe visibility + the light, no albedo.
    const ProbeSetData* probes = manager.GetData().FindProbeSetData(m_Scene.ProbeSetHash());
    ASSERT_NE(probes, nullptr);
    const float* visibility = probes->core->GetVisibility();
    const ColorRGBAf light = GetLightGIColour(m_Light->GetSharedData());
    const float lightRGB[3] = {light.r, light.g, light.b};
    // The coefficients are stored as nine per channel, so the constant term of red is at 0, of
    // green at 9 and of blue at 18. The light enters without n.l because this term has no
    // direction. Without visibility data a probe sees the whole sky.
    for (int p = 0; p < 4; ++p)
        for (int c = 0; c < 3; ++c)
        {
            const float expected = environment[c] * (visibility != nullptr ? visibility[p] : 1.0f) + lightRGB[c];
            EXPECT_NEAR(manager.GetProbeOutput()[size_t(p)].sh[c * 9], expected, expected / 256.0f)
                << "probe " << p << " channel " << c;
        }

    // The golden picture covers the rest of the atlas, including the crate's system, which the
    // texel checks above do not read.
    Image picture;
    AtlasPicture(picture);
    png_file_test_support::ExpectMatchesGoldenPNG(picture, "Data/GILitSceneAtlas.png");
}

TEST_F(LitSceneGLES, ALightColourChangeRelightsTheAtlasInTheNextFrame)
{
    if (device == nullptr)
        return;
    EnlightenRuntimeManager& manager = Synced();
    for (int i = 0; i < 3; ++i)
        Frame();
    // Copied before the edit, because the light list is rewritten by the next update.
    const Hash128 before = manager.GetLights()[0].hash;
    m_Light->SetColor(ColorRGBAf(0.25f, 0.5f, 1.0f, 1.0f));
    Frame();
    ASSERT_EQ(manager.GetLights().size(), 1u);
    EXPECT_NE(manager.GetLights()[0].hash, before) << "a new light under a new hash";
    const float noEmission[3] = {0, 0, 0};
    // The expected value is computed from the light's current data, so it already uses the new
    // colour. It matches only if the old light was taken out and the new one went in within that
    // single frame.
    ExpectFloorTexel(4, 4, noEmission);
}

TEST_F(LitSceneGLES, AnEmissionColourChangeNeedsNoRender)
{
    if (device == nullptr)
        return;
    EnlightenRuntimeManager& manager = Synced();
    for (int i = 0; i < 3; ++i)
        Frame();
    RadiosityData* floor = manager.GetData().FindSystemData(m_Scene.RadiosityHash(kFloorSystem));
    ASSERT_NE(floor, nullptr);
    // A copy of the floor's emission image, 32 x 16 texels x 4 bytes = 2048 bytes. It has to be a
    // copy, because a new render would write to the same memory and comparing the pointer with
    // itself would prove nothing.
    std::vector<uint8_t> emissiveImage(floor->emissiveTextureData, floor->emissiveTextureData + kFloorWidth * 16 * 4);
    const ColorRGBAf emission(0.5f, 0.5f, 0.5f, 1.0f);
    // The renderer belongs to a system in the mapping, so the call succeeds. It queues an update
    // of the system's emission but no render, which the two checks below confirm before the frame
    // consumes the queue.
    ASSERT_TRUE(manager.SetRendererEmission(*m_Renderers[kFloorSystem], emission));
    EXPECT_TRUE(manager.GetPendingAlbedoRenders().empty()) << "nothing to render";
    EXPECT_EQ(manager.GetPendingAlbedoUpdates().size(), 1u);
    Frame();
    EXPECT_EQ(0, std::memcmp(emissiveImage.data(), floor->emissiveTextureData, emissiveImage.size()))
        << "the emission image was not rendered again";
    // The emission colour is given in gamma space while the solver adds linear light, so 0.5
    // counts as about 0.214. The atlas has to show it although the emission image stayed the same.
    const float linear = GammaToLinearSpace(0.5f);
    const float emitted[3] = {linear, linear, linear};
    ExpectFloorTexel(4, 4, emitted);
}

TEST_F(LitSceneGLES, TheOverlayDrawsTheAlbedoWithItsUVWireframe)
{
    if (device == nullptr)
        return;
    EnlightenRuntimeManager& manager = Synced();
    for (int i = 0; i < 3; ++i)
        Frame();
    // Debug textures are looked up by the system's input hash, not by the radiosity hash that
    // finds its data.
    const Geo::GeoGuid floorId = ToGeoGuid(m_Scene.InputHash(kFloorSystem));
    Texture2D* albedo = manager.GetDebugTexture(floorId, 1);
    ASSERT_NE(albedo, nullptr);
    EXPECT_EQ(albedo->GetDataWidth(), kFloorWidth);
    // The frames before may have left another render target or viewport set. The back buffer is
    // selected and cleared first, so the picture holds the overlay on a known background.
    RenderTexture::SetActive(nullptr);
    device->SetViewport(RectInt{0, 0, kScreenWidth, kScreenHeight});
    device->Clear(7, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
    DrawGITextureOverlay(albedo, 1, m_Renderers[kFloorSystem], 1, 0.5f);
    Image drawn;
    ReadBack(nullptr, kScreenWidth, kScreenHeight, drawn);
    png_file_test_support::ExpectMatchesGoldenPNG(drawn, "Data/GIOverlayAlbedo.png");
}

TEST_F(LitSceneGLES, AtItsOwnSizeTheOverlayHasTheNativeBorderAndNoWireframe)
{
    if (device == nullptr)
        return;
    EnlightenRuntimeManager& manager = Synced();
    for (int i = 0; i < 3; ++i)
        Frame();
    Texture2D* albedo = manager.GetDebugTexture(ToGeoGuid(m_Scene.InputHash(kFloorSystem)), 1);
    ASSERT_NE(albedo, nullptr);
    RenderTexture::SetActive(nullptr);
    device->SetViewport(RectInt{0, 0, kScreenWidth, kScreenHeight});
    device->Clear(7, ColorRGBAf(0.1f, 0.1f, 0.1f, 1.0f), 1.0f, 0);
    // The call differs from the previous test's in the last argument alone, 0 instead of 0.5. That
    // is what brings the texture to its own size with the native border and without wire lines.
    DrawGITextureOverlay(albedo, 1, m_Renderers[kFloorSystem], 1, 0.0f);
    Image drawn;
    ReadBack(nullptr, kScreenWidth, kScreenHeight, drawn);
    // Counts the pixels within one step of the colour in red, green and blue, which allows for
    // rounding on the device. Alpha is not compared.
    const auto count = [&](const ColorRGBA32& colour) {
        int n = 0;
        for (int y = 0; y < kScreenHeight; ++y)
            for (int x = 0; x < kScreenWidth; ++x)
            {
                const uint8_t* p = drawn.GetRowPtr(y) + x * 4;
                n += std::abs(p[0] - colour.r) <= 1 && std::abs(p[1] - colour.g) <= 1 && std::abs(p[2] - colour.b) <= 1
                         ? 1
                         : 0;
            }
        return n;
    };
    // The 32 x 16 albedo in a one-pixel frame: 34 x 18 less 32 x 16.
    EXPECT_EQ(count(kGIDebugNativeBorderColor), 34 * 18 - 32 * 16);
    EXPECT_EQ(count(kGIDebugScaledBorderColor), 0);
    const ColorRGBA32 albedoBytes(kAlbedo);
    // All 512 texels must keep the albedo colour; a single wire line over the texture would lower
    // the count.
    EXPECT_EQ(count(albedoBytes), 32 * 16) << "the texture itself, without wire lines over it";
}

// A six-sided skybox whose pass p paints its cube face one colour of
// kPassColours (0 and 1 only, the same in gamma and linear space).
const float kPassColours[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};

// Generates the shader text with one pass per cube face. The passes differ in name and in the
// constant colour they write, so a captured face tells which pass drew it.
std::string SixSidedSkyboxShader()
{
    std::string text = "#pragma shader \"Tests/Skybox Faces\"\n#pragma subshader\n"
                       "#pragma tags Queue=Background RenderType=Background\n";
    // The position in this list is the pass index. It has to stay in step with kPassColours and
    // with passOfFace in the test below.
    const char* names[6] = {"FRONT", "BACK", "LEFT", "RIGHT", "UP", "DOWN"};
    for (int p = 0; p < 6; ++p)
    {
        // Culling is off so that a face shows whichever way its triangles wind when seen from
        // inside the cube.
        text += std::string("#pragma pass \"") + names[p] + "\"\n#pragma state Cull Off\n#pragma state ZWrite Off\n";
        text += R"(#ifdef VERTEX
in vec4 in_POSITION0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
}
#endif
#ifdef FRAGMENT
precision mediump float;
out vec4 color;
void main()
{
)";
        // std::to_string writes a float with six decimals, such as 1.000000, so the numbers are
        // float literals in GLSL as well.
        text += "    color = vec4(" + std::to_string(kPassColours[p][0]) + ", " + std::to_string(kPassColours[p][1]) +
                ", " + std::to_string(kPassColours[p][2]) + ", 1.0);\n}\n#endif\n";
    }
    return text;
}

TEST_F(LitSceneGLES, ASixSidedSkyboxIsCapturedOnePassPerCubeFace)
{
    if (device == nullptr)
        return;
    Shader* shader = LoadShader("Tests/SkyboxFaces.shader", SixSidedSkyboxShader());
    ASSERT_NE(shader, nullptr);
    Material* skybox = Material::CreateMaterial(shader, 0);
    // Replaces the flat ambient from SetUp. Both the material and the mode are needed, since the
    // mode selects the skybox as the source of the environment.
    m_Render->m_SkyboxMaterial = PPtr<Material>(skybox);
    m_Render->m_AmbientMode = kAmbientSkybox;
    constexpr int kSize = 4;
    std::vector<float> cube(6 * kSize * kSize * 4, -1.0f);
    // The capture may have to begin a frame of its own. The state is noted first so that the test
    // holds whether or not a frame is already open here.
    const bool inFrame = device->IsInsideFrame();
    ASSERT_TRUE(RenderGIEnvironment(kSize, cube.data()));
    EXPECT_EQ(device->IsInsideFrame(), inFrame) << "a frame the capture began is ended";
    // Faces +X, -X, +Y, -Y, +Z, -Z show the passes left, right, up, down,
    // front, back.
    const int passOfFace[6] = {2, 3, 4, 5, 0, 1};
    for (int face = 0; face < 6; ++face)
        for (int t = 0; t < kSize * kSize; ++t)
        {
            // Faces follow one another with 16 texels each: texel 5 of face 2 starts at float (2 x
            // 16 + 5) x 4 = 148.
            const float* texel = &cube[size_t((face * kSize * kSize + t) * 4)];
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(texel[c], kPassColours[passOfFace[face]][c], 0.01f) << "face " << face << " texel " << t;
            ASSERT_EQ(texel[3], 1.0f);
        }
}
}  // namespace gi_lit_scene_gles_tests
