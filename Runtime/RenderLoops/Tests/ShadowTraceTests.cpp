// The forward loop's shadows as the device sees them: the slab and cubes of
// the shadow scene under one light with shadows, drawn on the recording
// device. A directional light at 1, 2 and 4 cascades renders its atlas tile
// by tile (one cascade inside a one-texel scissor) and, with the tier's
// cascaded shadow maps, collects the screen-space mask; a spot light renders
// one view, a point light the six faces of a cube map.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Cameras/Lighting/Light.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/RenderLoops/Common/RenderLoopContext.h"
#include "Runtime/RenderLoops/Shadows/ScreenSpaceShadows.h"
#include "Runtime/RenderLoops/Tests/RenderLoopTraceSupport.h"
#include "Runtime/RenderLoops/Tests/ShadowSceneSupport.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/TextureSubsystem.h"

namespace shadow_trace_tests
{
using render_loop_trace::Mode;

constexpr TextureID kTargetTexture = 971;
constexpr int kTargetWidth = 96;
constexpr int kTargetHeight = 64;

// One row of the table: the light and the quality level's cascades.
struct ShadowCase
{
    const char* name;
    int lightType;
    int cascades;
    bool screenSpace;  // the tier collects cascades into a screen-space mask
};

class ShadowTrace : public render_loop_trace::TraceTest
{
protected:
    void SetUp() override
    {
        TraceTest::SetUp();
        InstallTextureObjects();
    }
    void TearDown() override
    {
        if (TempRenderTexturePool* pool = GetTempRenderTexturePool())
            pool->ReleaseAll();
        RemoveTextureObjects();
        TraceTest::TearDown();
    }

    std::vector<std::string> Trace(Mode mode, const ShadowCase& c)
    {
        return TraceTest::Trace(
            mode, [&](GfxDevice& device) { DrawScene(device, c); },
            [](GraphicsCaps& caps) {
                render_texture_test_support::AllowRenderTextures(caps);
                caps.hasNativeShadowMap = true;
                caps.hasCubeShadowMaps = true;
                caps.videoMemoryMB = 1024.0f;
                caps.maxCubemapSize = 1024;
                caps.shaderCaps = 30;
            });
    }

    void DrawScene(GfxDevice& device, const ShadowCase& c)
    {
        shadow_scene::ShadowSettings settings;
        settings.Set(1, 12.0f, c.cascades, 0, c.screenSpace);
        Shader* lit = LoadShader("Shaders/Lit.shader");
        Shader* screenSpace = LoadShader("Shaders/Internal-ScreenSpaceShadows.shader");
        ASSERT_TRUE(lit != nullptr && screenSpace != nullptr);
        settings.graphics->m_ScreenSpaceShadows.m_Shader.instanceID = screenSpace->GetInstanceID();

        forward_scene::ForwardRender render(Vector3f(0, 3.0f, -6.0f), Vector3f(0, 0, 0.5f));
        shadow_scene::ShadowCull cull(render);
        shadow_scene::AddSlabAndCubes(cull, *lit, nullptr);
        light_test::LightSpec spec = shadow_scene::SunWithShadows();
        if (c.lightType != kLightDirectional)
        {
            spec.type = c.lightType;
            spec.position = Vector3f(1.5f, 2.5f, -0.5f);
            spec.forward = Normalize(Vector3f(-1.5f, -3.0f, 1.0f));
            spec.range = 8.0f;
            spec.spotAngle = 80.0f;
            spec.renderMode = kLightRenderModeImportant;
        }
        cull.AddLight(light_test::MakeLight(spec));
        cull.Cull(shadow_scene::ViewValues(), 12.0f, false);

        render_loop_trace::DrawFrameIntoTarget(device, kTargetTexture, kTargetWidth, kTargetHeight, [&] {
            device.SetProjectionMatrix(render.projection);
            render.Run(cull.results);
        });
    }

    static std::vector<std::string> Lines(const std::vector<std::string>& trace, const char* name)
    {
        std::vector<std::string> found;
        for (const std::string& line : trace)
            if (line.rfind(name, 0) == 0)
                found.push_back(line);
        return found;
    }
};

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Whether a texture got the name.
bool Named(const std::vector<std::string>& lines, const std::string& name)
{
    const std::string ending = ", \"" + name + "\")";
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.rfind("SetTextureName(", 0) == 0 && line.size() > ending.size() &&
               line.compare(line.size() - ending.size(), ending.size(), ending) == 0;
    });
}

TEST_F(ShadowTrace, DirectionalCascadesDrawTileByTile)
{
    struct Row
    {
        ShadowCase shadow;
        const char* map;                    // the map's depth surface: size
        std::vector<std::string> tiles;     // the viewports a cascade may draw in
        std::vector<std::string> scissors;  // every scissor set
        bool mask;                          // a screen-space mask is collected
    };
    const Row rows[] = {
        {{"1 cascade", kLightDirectional, 1, false},
         "512, 512",
         {"SetViewport((0 0 512 512))"},
         {"SetScissorRect((1 1 510 510))"},
         false},
        {{"2 cascades", kLightDirectional, 2, true},
         "512, 256",
         {"SetViewport((0 0 256 256))", "SetViewport((256 0 256 256))"},
         {},
         true},
        {{"4 cascades", kLightDirectional, 4, true},
         "512, 512",
         {"SetViewport((0 0 256 256))", "SetViewport((256 0 256 256))", "SetViewport((0 256 256 256))",
          "SetViewport((256 256 256 256))"},
         {},
         true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.shadow.name);
        const std::vector<std::string> trace = Trace(Mode::Direct, row.shadow);
        ASSERT_FALSE(HasFailure());
        const auto depth = Lines(trace, "CreateRenderDepthSurface(");
        ASSERT_FALSE(depth.empty());
        EXPECT_NE(depth[0].find(row.map), std::string::npos) << depth[0];
        // After the map is cleared, the viewports up to the first one of the
        // camera's target are the cascades' tiles.
        const auto clear = std::find(trace.begin(), trace.end(), "Clear(7, (1 1 1 1), 1, 0)");
        ASSERT_NE(clear, trace.end()) << "the map is cleared to depth 1";
        int tiles = 0;
        for (auto line = clear; line != trace.end() && *line != "SetViewport((0 0 96 64))"; ++line)
            if (line->rfind("SetViewport(", 0) == 0)
            {
                EXPECT_TRUE(Contains(row.tiles, *line)) << *line;
                ++tiles;
            }
        EXPECT_GE(tiles, 1) << "at least one cascade holds casters";
        EXPECT_EQ(Lines(trace, "SetScissorRect("), row.scissors);
        EXPECT_EQ(Named(trace, "Screenspace ShadowMap"), row.mask);
        EXPECT_EQ(Contains(trace, "Clear(1, (1 0 1 0), 1, 0)"), row.mask) << "the mask is cleared to (1, 0, 1, 0)";
        EXPECT_EQ(Lines(trace, "ImmediateBegin(").size(), row.mask ? 1u : 0u) << "one full-screen quad";
    }
}

TEST_F(ShadowTrace, SpotAndPointLightsRenderTheirViews)
{
    const std::vector<std::string> spot = Trace(Mode::Direct, {"spot", kLightSpot, 1, false});
    ASSERT_FALSE(HasFailure());
    // One view into one 2-D map, cleared to depth 1.
    EXPECT_TRUE(Named(spot, "Shadowmap"));
    EXPECT_EQ(Lines(spot, "Clear(7, (1 1 1 1), 1, 0)").size(), 1u);
    EXPECT_TRUE(Contains(spot, "SetRenderTargetsImpl({count=1 mip=0 face=-1 slice=0 flags=3 color=#3 depth=#4})"));
    EXPECT_EQ(Lines(spot, "SetUserBackfaceMode(true)").size(), 0u);

    const std::vector<std::string> point = Trace(Mode::Direct, {"point", kLightPoint, 1, false});
    ASSERT_FALSE(HasFailure());
    // Six faces of one cube map, each cleared, drawn with the user's
    // back-face mode on and restored after.
    int faces = 0;
    for (int face = 0; face < 6; ++face)
        faces += Contains(point, "SetRenderTargetsImpl({count=1 mip=0 face=" + std::to_string(face) +
                                     " slice=0 flags=3 color=#3 depth=#4})")
                     ? 1
                     : 0;
    EXPECT_EQ(faces, 6);
    EXPECT_EQ(Lines(point, "Clear(7, (1 1 1 1), 1, 0)").size(), 6u);
    const auto on = std::find(point.begin(), point.end(), "SetUserBackfaceMode(true)");
    ASSERT_NE(on, point.end());
    EXPECT_NE(std::find(on, point.end(), "SetUserBackfaceMode(false)"), point.end());
}

// The collection's filter by the subshaders' "ShadowmapFilter" tags: hard
// shadows of an ordinary projection take subshader 0 without a lookup, a
// missing tag falls back as the soft and forced-inverse choices allow.
TEST_F(ShadowTrace, ScreenSpaceFilterFollowsTheSubShaderTags)
{
    TraceTest::Trace(Mode::Direct, [&](GfxDevice&) {
        Shader* shader = LoadShader("Shaders/Internal-ScreenSpaceShadows.shader");
        ASSERT_NE(shader, nullptr);
        const ShaderLab::RuntimeShader& form = *shader->GetShaderLabShader();
        ASSERT_EQ(form.GetSubShaderCount(), 2);
        struct Case
        {
            bool soft, forceInverse;
            int expected;
        };
        const Case cases[] = {
            {false, false, 0},
            {true, false, 1},  // "PCF_5x5"
            {true, true, 1},   // no "PCF_5x5_FORCE_INV_PROJECTION_IN_PS": "PCF_5x5"
            {false, true, 0},  // no "HardShadow_FORCE_INV_PROJECTION_IN_PS"
        };
        for (const Case& c : cases)
            EXPECT_EQ(ChooseScreenSpaceShadowSubShader(form, c.soft, c.forceInverse), c.expected)
                << "soft " << c.soft << ", forced inverse projection " << c.forceInverse;
    });
}

// A disabled setting collects nothing and says so once; the shadow map goes
// back to the pool only when the caller hands it over.
TEST_F(ShadowTrace, DisabledScreenSpaceShadowsReportOnceAndKeepWhatIsNotHandedOver)
{
    TraceTest::Trace(Mode::Direct, [&](GfxDevice&) {
        shadow_scene::ShadowSettings settings;
        settings.graphics->m_ScreenSpaceShadows.m_Mode = 0;
        TempRenderTexturePool& pool = *GetTempRenderTexturePool();
        RenderLoopContext* context = OMBRA_NEW(RenderLoopContext, kMemTempJobAlloc)();
        ShaderPassState& passState = GetShaderPassState();
        ClearReportErrorOnceMessages();
        ReportCapture reports;

        RenderTexture* kept = pool.GetTempBuffer(64, 64, 1, 3, 0, kRTReadWriteLinear, 1);
        const std::size_t taken = pool.GetTakenCount();
        EXPECT_EQ(CollectScreenSpaceShadows(*context, 96, 64, kept, false, 1, 0, passState, 0), nullptr);
        EXPECT_EQ(pool.GetTakenCount(), taken) << "a map still held elsewhere stays taken";
        EXPECT_EQ(CollectScreenSpaceShadows(*context, 96, 64, kept, true, 1, 0, passState, 0), nullptr);
        EXPECT_EQ(pool.GetTakenCount(), taken - 1) << "a map handed over goes back";

        const std::vector<ReportCapture::Report> seen = reports.Reports();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].message, "Screenspace cascaded shadow map support is disabled in graphics settings");
        EXPECT_EQ(seen[0].mode & kModeWarning, kModeWarning);
        ReleaseSharedObject(context, kMemTempJobAlloc);
    });
}
}  // namespace shadow_trace_tests
