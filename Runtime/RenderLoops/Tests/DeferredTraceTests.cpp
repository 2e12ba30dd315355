// The deferred paths as the device sees them: the 3-D scene of
// DeferredSceneSupport.h rendered by its camera through rendering path 3
// (deferred shading) and path 2 (the legacy light pre-pass) on the recording
// device. The device modes see the same draws; the passes come in their
// order with their targets, clears, stencil references and volumes; the
// renderer kinds without a depth copy make none; without lights the light
// pre-pass reads a fake light buffer.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "Runtime/RenderLoops/Tests/DeferredSceneSupport.h"
#include "Runtime/RenderLoops/Tests/RenderLoopTraceSupport.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/TextureSubsystem.h"

namespace deferred_trace_tests
{
using render_loop_trace::Mode;
using Lines = std::vector<std::string>;

// The background the scene's camera clears to, as the device logs it.
const std::string kCameraClear = "Clear(1, (0.1 0.12 0.15 1), 1, 0)";
// The index ranges of the volumes: the pyramid (18 indices) and the fine
// sphere (960), and the probe cube (36, as the scene's cubes).
const std::string kPyramid = "range(0 0 18 ";
const std::string kFineSphere = "range(0 0 960 ";
const std::string kCube = "range(0 0 36 ";

class DeferredTrace : public render_loop_trace::TraceTest
{
protected:
    void SetUp() override
    {
        TraceTest::SetUp();
        InstallTextureObjects();
    }
    void TearDown() override
    {
        RemoveTextureObjects();
        TraceTest::TearDown();
    }

    // `adjust` changes the built scene before it is rendered.
    Lines Trace(Mode mode, const deferred_scene::SceneOptions& options,
                GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x,
                const std::function<void(deferred_scene::DeferredSceneScope&)>& adjust = nullptr)
    {
        return TraceTest::Trace(
            mode,
            [&](GfxDevice&) {
                deferred_scene::DeferredSceneScope scope(
                    [](const std::string& path) { return LoadShader(path.c_str()); }, options);
                ASSERT_NE(scope.lit, nullptr);
                if (adjust)
                    adjust(scope);
                scope.Render();
            },
            [](GraphicsCaps& caps) {
                render_texture_test_support::AllowRenderTextures(caps);
                caps.hasNativeShadowMap = true;
                caps.videoMemoryMB = 1024.0f;
                caps.shaderCaps = 30;
                caps.renderTargetCount = 4;
            },
            renderer);
    }
};

// What the device modes must agree on: every call but the making and naming
// of textures and surfaces (their ids run on across traces), the client's
// dropped repeats of the projection flip, and the contents of sheets (which
// hold texture ids).
Lines Comparable(const Lines& trace)
{
    static const char* const kDropped[] = {
        "SetTextureName(",       "CreateRenderColorSurface(",   "CreateRenderDepthSurface(",
        "AllocRenderSurface(",   "CreateColorSurfacePlatform(", "CreateDepthSurfacePlatform(",
        "SetRenderSurfaceName(", "SetTextureParams(",           "SetInvertProjectionMatrix("};
    static const std::regex kSheetHash(R"(:[0-9a-f]{8}\})");
    Lines kept;
    for (const std::string& line : trace)
    {
        if (std::any_of(std::begin(kDropped), std::end(kDropped),
                        [&](const char* prefix) { return line.rfind(prefix, 0) == 0; }))
            continue;
        kept.push_back(std::regex_replace(line, kSheetHash, "}"));
    }
    return kept;
}

std::size_t Count(const Lines& trace, const std::string& part)
{
    return std::size_t(std::count_if(trace.begin(), trace.end(),
                                     [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

// The position of the first line holding `part` at or after `from`; the
// trace's size when there is none.
std::size_t Find(const Lines& trace, const std::string& part, std::size_t from = 0)
{
    for (std::size_t i = from; i < trace.size(); ++i)
        if (trace[i].find(part) != std::string::npos)
            return i;
    return trace.size();
}

// Stencil states set with the reference.
std::size_t StencilRefs(const Lines& trace, int reference)
{
    const std::string ending = ", " + std::to_string(reference) + ")";
    return std::size_t(std::count_if(trace.begin(), trace.end(), [&](const std::string& line) {
        return line.rfind("SetStencilState(", 0) == 0 && line.size() > ending.size() &&
               line.compare(line.size() - ending.size(), ending.size(), ending) == 0;
    }));
}

std::string Named(const std::string& name)
{
    return ", \"" + name + "\")";
}

// The first clear after a binding comes before anything is drawn into it.
void ExpectClearedAtOnce(const Lines& trace, std::size_t binding, const std::string& clear)
{
    const std::size_t cleared = Find(trace, "Clear(", binding);
    ASSERT_LT(cleared, trace.size());
    EXPECT_EQ(trace[cleared], clear);
    EXPECT_LT(cleared, Find(trace, "DrawBuffers(", binding));
}

// Draws of an index range between two positions.
std::size_t DrawsBetween(const Lines& trace, const std::string& range, std::size_t from, std::size_t to)
{
    std::size_t count = 0;
    for (std::size_t i = from; i < to && i < trace.size(); ++i)
        count += trace[i].rfind("DrawBuffers(", 0) == 0 && trace[i].find(range) != std::string::npos ? 1 : 0;
    return count;
}

TEST_F(DeferredTrace, EveryDeviceModeSeesTheSameDrawsOnBothPaths)
{
    for (int path : {3, 2})
    {
        SCOPED_TRACE(testing::Message() << "rendering path " << path);
        deferred_scene::SceneOptions options;
        options.renderingPath = path;
        const Lines direct = Comparable(Trace(Mode::Direct, options));
        ASSERT_FALSE(HasFailure());
        EXPECT_GT(Count(direct, "DrawBuffers("), 10u);
        EXPECT_EQ(direct, Comparable(Trace(Mode::Client, options))) << "-force-gfx-st";
        EXPECT_EQ(direct, Comparable(Trace(Mode::Threaded, options))) << "-force-gfx-mt";
    }
}

// The G-buffer (four targets bound with the camera's depth, cleared, each
// object with its stencil reference), the depth copy, the reflections, the
// lights (the spot's pyramid and the point's fine sphere each marked, then
// lit; the sun a quad), and the final pass into the camera's target on the
// drawn pixels only.
TEST_F(DeferredTrace, TheShadingPathDrawsItsPassesInOrder)
{
    const Lines trace = Trace(Mode::Direct, deferred_scene::SceneOptions());
    ASSERT_FALSE(HasFailure());
    const std::size_t gbuffer = Find(trace, "SetRenderTargetsImpl({count=4 ");
    ASSERT_LT(gbuffer, trace.size());
    EXPECT_NE(trace[gbuffer].find("depth=#2"), std::string::npos) << "the camera target's depth";
    ExpectClearedAtOnce(trace, gbuffer, "Clear(7, (0 0 0 0), 1, 0)");
    // No lightmaps, no probes, no shadows: every object writes 0x80 | 0x40 | 0x20.
    EXPECT_EQ(StencilRefs(trace, 224), 4u);

    const std::size_t copy = Find(trace, "ResolveDepthIntoTexture(");
    const std::size_t reflections = Find(trace, Named("Deferred Reflections"));
    const std::size_t lights = Find(trace, "SetRenderModeFlag(0)", reflections);
    const std::size_t final = Find(trace, kCameraClear, lights);
    ASSERT_LT(final, trace.size());
    EXPECT_LT(gbuffer, copy);
    EXPECT_LT(copy, reflections);
    EXPECT_EQ(Count(trace, Named("Deferred Depth")), 1u);

    // The default reflection over the screen, the probe's cube marked and drawn.
    EXPECT_EQ(DrawsBetween(trace, kCube, reflections, lights), 2u);
    EXPECT_EQ(DrawsBetween(trace, kPyramid, lights, final), 2u) << "the spot light, marked then lit";
    EXPECT_EQ(DrawsBetween(trace, kFineSphere, lights, final), 2u) << "the point light, marked then lit";
    // Marking: volumes of lights (0xC0) and the probe's (0x80); marked pixels
    // lit (0x90: the probe, the spot and the point light); the drawn pixels
    // of the default reflection, the sun and the final pass (0x80).
    EXPECT_EQ(StencilRefs(trace, 192), 2u);
    EXPECT_EQ(StencilRefs(trace, 144), 3u);
    EXPECT_EQ(StencilRefs(trace, 128), 4u);
    // The final pass reads the lighting target on the drawn pixels.
    const std::size_t blit = Find(trace, "ImmediateBegin(2, 1)", final);
    ASSERT_LT(blit, trace.size());
    EXPECT_EQ(StencilRefs(Lines(trace.begin() + std::ptrdiff_t(final), trace.begin() + std::ptrdiff_t(blit)), 128), 1u);
}

// The reference of the last stencil state set before line `at`; -1 for none.
int StencilRefBefore(const Lines& trace, std::size_t at)
{
    for (std::size_t i = std::min(at, trace.size()); i-- > 0;)
        if (trace[i].rfind("SetStencilState(", 0) == 0)
            return std::stoi(trace[i].substr(trace[i].rfind(", ") + 2));
    return -1;
}

// Draws of the G-buffer pass: from its binding to the next binding.
std::size_t GBufferDraws(const Lines& trace, std::size_t gbuffer)
{
    const std::size_t next = Find(trace, "SetRenderTargetsImpl(", gbuffer + 1);
    return std::size_t(std::count_if(trace.begin() + std::ptrdiff_t(gbuffer), trace.begin() + std::ptrdiff_t(next),
                                     [](const std::string& line) { return line.rfind("DrawBuffers(", 0) == 0; }));
}

// A camera that does not clear keeps the depth and stencil it had, but the
// G-buffer's colour targets are cleared all the same; a material whose
// "DEFERRED" light mode is disabled draws nothing there, nor forward.
TEST_F(DeferredTrace, WhatTheGBufferPassClearsAndLeavesOut)
{
    const auto keepTargets = [](deferred_scene::DeferredSceneScope& scope) {
        scope.camera->SetClearFlags(kCameraClearNothing);
    };
    const Lines kept = Trace(Mode::Direct, deferred_scene::SceneOptions(), kGfxRendererOpenGLES3x, keepTargets);
    ASSERT_FALSE(HasFailure());
    const std::size_t gbuffer = Find(kept, "SetRenderTargetsImpl({count=4 ");
    ASSERT_LT(gbuffer, kept.size());
    ExpectClearedAtOnce(kept, gbuffer, "Clear(1, (0 0 0 0), 1, 0)");
    EXPECT_EQ(GBufferDraws(kept, gbuffer), 4u);
    EXPECT_EQ(Count(kept, kCameraClear), 0u) << "the final pass keeps the camera's colour too";

    const auto disableSphere = [](deferred_scene::DeferredSceneScope& scope) {
        Material* material = scope.renderers.back()->GetMaterial(0);  // the sphere's
        ASSERT_NE(material, nullptr);
        SharedMaterialData* data = material->AcquireSharedMaterialData();
        ASSERT_NE(data, nullptr);
        data->m_DisabledPassTags.push_back(GetLightModeTagID(kLightModeDeferred));
        ReleaseSharedMaterialData(data);
    };
    const Lines skipped = Trace(Mode::Direct, deferred_scene::SceneOptions(), kGfxRendererOpenGLES3x, disableSphere);
    ASSERT_FALSE(HasFailure());
    const std::size_t second = Find(skipped, "SetRenderTargetsImpl({count=4 ");
    ASSERT_LT(second, skipped.size());
    EXPECT_EQ(GBufferDraws(skipped, second), 3u);
    EXPECT_EQ(StencilRefs(skipped, 224), 3u);
    const std::size_t final = Find(skipped, kCameraClear, second);
    ASSERT_LT(final, skipped.size());
    EXPECT_EQ(DrawsBetween(skipped, kFineSphere, final, skipped.size()), 0u) << "not drawn forward either";
}

// A mixed light draws twice, unmarked: its first pass lights the pixels
// without lightmaps (0xC0), its second the lightmapped ones (0x80 alone).
TEST_F(DeferredTrace, AMixedLightLightsUnlitAndLightmappedPixelsInTwoPasses)
{
    const auto mixPoint = [](deferred_scene::DeferredSceneScope& scope) {
        scope.point->GetSharedData().bakeTypeBits = kLightBakeTypeMixed;
    };
    const Lines trace = Trace(Mode::Direct, deferred_scene::SceneOptions(), kGfxRendererOpenGLES3x, mixPoint);
    ASSERT_FALSE(HasFailure());
    const std::size_t reflections = Find(trace, Named("Deferred Reflections"));
    const std::size_t lights = Find(trace, "SetRenderModeFlag(0)", reflections);
    const std::size_t final = Find(trace, kCameraClear, lights);
    ASSERT_LT(final, trace.size());
    std::vector<int> references;
    for (std::size_t i = lights; i < final; ++i)
        if (trace[i].rfind("DrawBuffers(", 0) == 0 && trace[i].find(kFineSphere) != std::string::npos)
            references.push_back(StencilRefBefore(trace, i));
    EXPECT_EQ(references, (std::vector<int>{0xC0, 0x80}));
}

TEST_F(DeferredTrace, AHighDynamicRangeCameraLightsItsOwnTargetWithoutAFinalPass)
{
    deferred_scene::SceneOptions options;
    options.hdr = true;
    const Lines trace = Trace(Mode::Direct, options);
    ASSERT_FALSE(HasFailure());
    // The camera's target is cleared by its own settings and joins the
    // three cleared targets as target 3.
    const std::size_t camera = Find(trace, "Clear(7, (0.1 0.12 0.15 1), 1, 0)");
    const std::size_t cleared = Find(trace, "SetRenderTargetsImpl({count=3 ");
    ASSERT_LT(camera, cleared);
    ExpectClearedAtOnce(trace, cleared, "Clear(7, (0 0 0 0), 1, 0)");
    const std::size_t full = Find(trace, "SetRenderTargetsImpl({count=4 ", cleared);
    ASSERT_LT(full, trace.size());
    EXPECT_NE(trace[full].find(" #1 depth=#2"), std::string::npos) << trace[full];
    EXPECT_EQ(Count(trace, kCameraClear), 0u) << "no final pass clears the camera's colour";
    EXPECT_EQ(Count(trace, "ImmediateBegin(2, 1)"), 0u) << "no final blit";
}

TEST_F(DeferredTrace, AnEmptyOpaqueListStillClearsBindsLightsAndFinishes)
{
    deferred_scene::SceneOptions options;
    options.objects = false;
    const Lines trace = Trace(Mode::Direct, options);
    ASSERT_FALSE(HasFailure());
    const std::size_t gbuffer = Find(trace, "SetRenderTargetsImpl({count=4 ");
    ASSERT_LT(gbuffer, trace.size());
    ExpectClearedAtOnce(trace, gbuffer, "Clear(7, (0 0 0 0), 1, 0)");
    const std::size_t lights = Find(trace, "SetRenderModeFlag(0)", gbuffer);
    const std::size_t final = Find(trace, kCameraClear, lights);
    ASSERT_LT(final, trace.size()) << "the final pass runs";
    EXPECT_LT(Find(trace, "ImmediateBegin(2, 3)", lights), final) << "the sun's quad is drawn";
    EXPECT_LT(Find(trace, "ImmediateBegin(2, 1)", final), trace.size());
}

TEST_F(DeferredTrace, ShadowedLightsRenderTheirMapsRightBeforeTheyAreDrawn)
{
    deferred_scene::SceneOptions options;
    options.spotShadows = true;
    options.sunShadows = true;
    options.cascades = true;
    const Lines trace = Trace(Mode::Direct, options);
    ASSERT_FALSE(HasFailure());
    const std::size_t lights = Find(trace, "SetRenderModeFlag(0)", Find(trace, Named("Deferred Reflections")));
    const std::size_t spotMap = Find(trace, Named("Shadowmap"), lights);
    const std::size_t sunMap = Find(trace, Named("Shadowmap"), spotMap + 1);
    const std::size_t mask = Find(trace, Named("Screenspace ShadowMap"), sunMap);
    ASSERT_LT(mask, trace.size());
    // The spot light (listed before the main light) is drawn between its map
    // and the sun's; the sun's cascades are collected into the mask first.
    EXPECT_EQ(DrawsBetween(trace, kPyramid, spotMap, sunMap), 2u) << "marked and lit after its map";
    EXPECT_EQ(DrawsBetween(trace, kPyramid, lights, spotMap), 0u);
    EXPECT_LT(Find(trace, "ImmediateBegin(2, 3)", mask), Find(trace, kCameraClear, mask)) << "the sun's quad";
}

TEST_F(DeferredTrace, TheDepthNormalsTextureAndReflectionsFollowTheSettings)
{
    deferred_scene::SceneOptions options;
    options.depthTextureMode = kCameraDepthNormalsTexture;
    options.reflections = false;
    const Lines trace = Trace(Mode::Direct, options);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(Count(trace, Named("Deferred Reflections")), 0u);
    const std::size_t texture = Find(trace, Named("Camera DepthNormals"));
    ASSERT_LT(texture, trace.size());
    EXPECT_LT(Find(trace, "Clear(1, (0.5 0.5 1 1), 1, 0)", texture), trace.size());
    EXPECT_LT(Find(trace, kCameraClear), texture) << "made after the final pass";
}

// OpenGL ES 3 copies the depth for the light passes; OpenGL ES 2 (and Metal,
// whose trace is in the Metal tests) do not.
TEST_F(DeferredTrace, OnlyOpenGLES3CopiesTheDepth)
{
    for (const auto& [renderer, copied] :
         {std::pair{kGfxRendererOpenGLES3x, 1u}, std::pair{kGfxRendererOpenGLES20, 0u}})
    {
        SCOPED_TRACE(testing::Message() << "renderer " << int(renderer));
        const Lines trace = Trace(Mode::Direct, deferred_scene::SceneOptions(), renderer);
        ASSERT_FALSE(HasFailure());
        EXPECT_GT(Count(trace, Named("Deferred GBuffer")), 0u);
        EXPECT_EQ(Count(trace, Named("Deferred Depth")), copied);
        EXPECT_EQ(Count(trace, "ResolveDepthIntoTexture("), copied);
    }
}

// The light pre-pass: the normals with the camera's depth and stencil, the
// lights into the light buffer (cleared to no light: white, encoded), the
// objects drawn again into the camera's target.
TEST_F(DeferredTrace, TheLegacyPathDrawsNormalsLightsAndTheObjectsAgain)
{
    deferred_scene::SceneOptions options;
    options.renderingPath = 2;
    const Lines trace = Trace(Mode::Direct, options);
    ASSERT_FALSE(HasFailure());
    const std::size_t normals = Find(trace, Named("Deferred NormalsSpec"));
    const std::size_t buffer = Find(trace, Named("Light Buffer"), normals);
    const std::size_t final = Find(trace, "Clear(7, (0.1 0.12 0.15 1), 1, 0)", buffer);
    ASSERT_LT(final, trace.size());
    EXPECT_EQ(DrawsBetween(trace, kCube, normals, buffer) + DrawsBetween(trace, kFineSphere, normals, buffer), 4u);
    EXPECT_EQ(StencilRefs(trace, 224), 4u) << "the same stencil references as the G-buffer";
    EXPECT_LT(Find(trace, "Clear(1, (1 1 1 1), 1, 0)", buffer), final);
    EXPECT_EQ(DrawsBetween(trace, kPyramid, buffer, final), 2u);
    EXPECT_EQ(DrawsBetween(trace, kCube, final, trace.size()) + DrawsBetween(trace, kFineSphere, final, trace.size()),
              4u)
        << "every object's final pass";
    EXPECT_EQ(Count(trace, Named("Deferred Reflections")), 0u);

    // An object whose shader has no pre-pass sub-shader is drawn forward
    // only: neither into the normals nor by the final pass.
    const auto forwardSphere = [](deferred_scene::DeferredSceneScope& scope) {
        Material* material = scope.renderers.back()->GetMaterial(0);
        ASSERT_NE(material, nullptr);
        material->SetShader(LoadShader("Shaders/Internal-Colored.shader"));
    };
    const Lines split = Trace(Mode::Direct, options, kGfxRendererOpenGLES3x, forwardSphere);
    ASSERT_FALSE(HasFailure());
    const std::size_t splitNormals = Find(split, Named("Deferred NormalsSpec"));
    const std::size_t splitBuffer = Find(split, Named("Light Buffer"), splitNormals);
    const std::size_t splitFinal = Find(split, "Clear(7, (0.1 0.12 0.15 1), 1, 0)", splitBuffer);
    ASSERT_LT(splitFinal, split.size());
    EXPECT_EQ(DrawsBetween(split, kFineSphere, splitNormals, splitBuffer), 0u);
    EXPECT_EQ(DrawsBetween(split, kCube, splitNormals, splitBuffer), 3u);
    EXPECT_EQ(DrawsBetween(split, kCube, splitFinal, split.size()), 3u);
    EXPECT_EQ(DrawsBetween(split, kFineSphere, splitFinal, split.size()), 1u) << "the sphere, forward";
}

TEST_F(DeferredTrace, WithoutLightsTheLegacyFinalPassReadsAFakeLightBuffer)
{
    for (const bool hdr : {false, true})
    {
        SCOPED_TRACE(hdr ? "high dynamic range" : "low dynamic range");
        deferred_scene::SceneOptions options;
        options.renderingPath = 2;
        options.lights = false;
        options.hdr = hdr;
        const Lines trace = Trace(Mode::Direct, options);
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(Count(trace, Named("Light Buffer")), 0u);
        const std::size_t fake = Find(trace, "CreateRenderColorSurface(");
        const std::size_t named = Find(trace, Named("Fake Light Buffer"));
        ASSERT_LT(named, trace.size());
        std::size_t surface = fake;
        for (std::size_t i = fake; i < named; ++i)
            if (trace[i].rfind("CreateRenderColorSurface(", 0) == 0)
                surface = i;
        EXPECT_NE(trace[surface].find(", 16, 16, "), std::string::npos) << trace[surface];
        EXPECT_LT(Find(trace, hdr ? "Clear(1, (0 0 0 0), 1, 0)" : "Clear(1, (1 1 1 1), 1, 0)", named), trace.size());
        EXPECT_LT(Find(trace, "EndDepthSurfaceUse(", named), trace.size());
    }
}

TEST_F(DeferredTrace, OnOpenGLES2TheLegacyDepthIsDrawnAgainAndNothingResolved)
{
    deferred_scene::SceneOptions options;
    options.renderingPath = 2;
    const Lines trace = Trace(Mode::Direct, options, kGfxRendererOpenGLES20);
    ASSERT_FALSE(HasFailure());
    const std::size_t depth = Find(trace, Named("Deferred BasePassDepth"));
    ASSERT_LT(depth, trace.size());
    EXPECT_EQ(DrawsBetween(trace, kCube, depth, Find(trace, Named("Light Buffer"))), 3u) << "the plane and two cubes";
    EXPECT_EQ(Count(trace, "ResolveDepthIntoTexture("), 0u);
    EXPECT_EQ(Count(trace, Named("Deferred Depth")), 0u);
}
}  // namespace deferred_trace_tests
