/*
 * Checks the blit functions through the log of calls kept by a traced graphics device, without
 * comparing any pixels. The fixture supplies a one-pass copy shader and a three-pass blur
 * material, and each test issues blits and then compares the logged calls, the active render
 * target or the captured reports. Because assertions count calls or expect an empty log, a test
 * clears the log after any preparation that may write to it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Cameras/Camera/Blit.h"
#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Textures/Texture2D.h"

namespace blit_tests
{
using namespace camera_test;

// Both members are made anew for each test. The copy shader has the name of the built-in one,
// which is how plain copies come to draw with it.
class Blit : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        copy = MakeShader(PassesShader("Hidden/BlitCopy", 1));
        blur = Material::CreateMaterial(MakeShader(PassesShader("Blur", 3)), 0);
        blur->SetName("Blur");
        // Creating the shaders and the material may log calls; clearing them lets a test expect an
        // empty log.
        traced.ClearLog();
    }
    void TearDown() override
    {
        // The blit materials outlive a single call, so they are dropped before the base fixture
        // tears down what they refer to.
        ResetBlitMaterials();
        CameraTest::TearDown();
    }

    // The texture coordinates of the quads drawn, as "u,v" per vertex.
    std::vector<std::string> QuadTexCoords() const
    {
        std::vector<std::string> coords;
        // The prefix is 21 characters long, and cutting at the last comma drops the third
        // coordinate: "ImmediateTexCoordAll(0, 1, 0)" gives "0, 1".
        for (const std::string& line : traced.GetLog())
            if (line.rfind("ImmediateTexCoordAll(", 0) == 0)
                coords.push_back(line.substr(21, line.rfind(", ") - 21));
        return coords;
    }

    Shader* copy = nullptr;
    Material* blur = nullptr;
};

TEST_F(Blit, EveryPassDrawsOneQuadInOrderAndABadPassTouchesNothing)
{
    RenderTexture* destination = MakeRenderTexture(64, 64);
    // Pass -1 stands for all passes, so the blur's three are applied in order with one quad each.
    BlitWithMaterial(GetShaderPassState(), nullptr, destination, 0, *blur, -1, kBlitSetRenderTarget, -1);
    EXPECT_EQ((std::vector<std::string>{"Apply(vertex:Blur:0)", "Apply(vertex:Blur:1)", "Apply(vertex:Blur:2)"}),
              TraceOf({"Apply"}));
    EXPECT_EQ(3, traced.CountCalls("ImmediateEnd"));

    traced.ClearLog();
    ReportCapture capture;
    // 3 and -2 are the nearest invalid values on either side of the accepted range of -1 to 2.
    BlitWithMaterial(GetShaderPassState(), nullptr, destination, 0, *blur, 3, kBlitSetRenderTarget, -1);
    BlitWithMaterial(GetShaderPassState(), nullptr, destination, 0, *blur, -2, kBlitSetRenderTarget, -1);
    EXPECT_EQ(
        (std::vector<std::string>{"Invalid pass number (3) for Graphics.Blit (Material \"Blur\" with 3 passes)",
                                  "Invalid pass number (-2) for Graphics.Blit (Material \"Blur\" with 3 passes)"}),
        capture.Messages());
    EXPECT_EQ(kModeError, capture.Reports()[0].mode);
    // An empty log shows that the pass number is checked before any device state changes.
    EXPECT_TRUE(traced.GetLog().empty());
}

// Gives the device distinct matrices, wireframe and a material keyword, so that a blit which fails
// to restore any of them shows up as a difference.
TEST_F(Blit, LeavesMatricesWireframeAndKeywordsAsItFoundThem)
{
    Matrix4x4f projection, view, world;
    projection.SetPerspective(60, 1.5f, 0.3f, 100);
    view.SetTranslate(Vector3f(0, 0, -5));
    world.SetScale(Vector3f(2, 2, 2));
    traced.SetProjectionMatrix(projection);
    traced.SetViewMatrix(view);
    traced.SetWorldMatrix(world);
    traced.SetWireframe(true);
    blur->SetShaderKeywords("FOG_LINEAR");
    // Taken after the material gets its keyword, so the comparison shows that drawing with it does
    // not leak FOG_LINEAR into the global set.
    const ShaderKeywordSet keywords = GetShaderPassState().keywords;
    traced.ClearLog();

    BlitWithMaterial(GetShaderPassState(), nullptr, MakeRenderTexture(32, 32), 0, *blur, 1, 0, -1);

    for (int i = 0; i < 16; ++i)
    {
        EXPECT_EQ(projection[i], traced.GetProjectionMatrix()[i]) << i;
        EXPECT_EQ(view[i], traced.GetViewMatrix()[i]) << i;
        EXPECT_EQ(world[i], traced.GetWorldMatrix()[i]) << i;
    }
    EXPECT_TRUE(traced.GetWireframe());
    EXPECT_TRUE(GetShaderPassState().keywords == keywords);
    // Wireframe off while drawing; matrices back in the order projection,
    // view, world.
    const std::vector<std::string> restore =
        TraceOf({"SetWireframe", "SetProjectionMatrix", "SetViewMatrix", "SetWorldMatrix", "ImmediateEnd"});
    // Six is the first entry plus the five of the tail, which keeps the two checks from reading
    // the same entry.
    ASSERT_GE(restore.size(), 6u);
    EXPECT_EQ("SetWireframe(false)", restore.front());
    const std::vector<std::string> tail(restore.end() - 5, restore.end());
    EXPECT_EQ("ImmediateEnd()", tail[0]);
    EXPECT_EQ("SetWireframe(true)", tail[1]);
    EXPECT_EQ(0u, tail[2].rfind("SetProjectionMatrix(", 0));
    EXPECT_EQ(0u, tail[3].rfind("SetViewMatrix(", 0));
    EXPECT_EQ(0u, tail[4].rfind("SetWorldMatrix(", 0));
}

TEST_F(Blit, CopiesWithTheBuiltInMaterialAndSkipsACopyOntoItself)
{
    RenderTexture* source = MakeRenderTexture(32, 32);
    RenderTexture* destination = MakeRenderTexture(32, 32);
    // A source equal to its destination draws nothing, and that includes null onto null, where
    // both are the back buffer.
    BlitTexture(GetShaderPassState(), source, source, 0);
    BlitTexture(GetShaderPassState(), nullptr, nullptr, 0);
    EXPECT_TRUE(traced.GetLog().empty());

    BlitTexture(GetShaderPassState(), source, destination, 0);
    EXPECT_EQ(std::vector<std::string>{"Apply(vertex:Hidden/BlitCopy:0)"}, TraceOf({"Apply"}));
    Material* material = GetBlitCopyMaterial(false);
    ASSERT_NE(nullptr, material);
    EXPECT_EQ(copy, material->GetShader());
    EXPECT_EQ(61, material->GetHideFlags());
    EXPECT_EQ(destination, RenderTexture::GetActive(0));
    // The second request must return the same object: the copy material is created once and kept.
    EXPECT_EQ(material, GetBlitCopyMaterial(false));
}

TEST_F(Blit, AMissingBuiltInShaderIsReportedOnEveryCallAndDrawsNothing)
{
    RenderTexture* source = MakeRenderTexture(32, 32);
    // This dimension selects the texture array variant, whose shader the fixture does not create;
    // the ordinary copy shader would be found.
    source->SetDimension(5);
    ReportCapture capture;
    for (int i = 0; i < 2; ++i)
        BlitTexture(GetShaderPassState(), source, nullptr, 0);
    EXPECT_EQ(2u, capture.Messages().size());
    EXPECT_EQ("Unable to use Blit from Texture Array. Shader is not yet initialized!", capture.Messages()[0]);
    // This request adds a third report after the two counted above, which is why the next check
    // reads the last message.
    EXPECT_EQ(nullptr, GetBlitCopyDepthMaterial());
    EXPECT_EQ("Unable to use Blit. Shader is not yet initialized!", capture.Messages().back());
    EXPECT_EQ(0, traced.CountCalls("ImmediateEnd"));
}

// With no source texture the blit grabs the current target's pixels; the grabbed rectangle is the
// camera's pixel rectangle if there is a current camera, otherwise the destination's full size.
TEST_F(Blit, ANullSourceGrabsTheCurrentCameraRectangleOrTheWholeDestination)
{
    RenderTexture* destination = MakeRenderTexture(200, 100);
    cameras.hasCamera = true;
    cameras.camera.pixelRect = {10, 20, 50, 40};
    BlitTexture(GetShaderPassState(), nullptr, destination, 0);
    cameras.hasCamera = false;
    BlitTexture(GetShaderPassState(), nullptr, destination, 0);
    const std::vector<std::string> grabs = TraceOf({"GrabIntoTexture"});
    ASSERT_EQ(2u, grabs.size());
    EXPECT_NE(std::string::npos, grabs[0].find(", 10, 20, 50, 40)")) << grabs[0];
    EXPECT_NE(std::string::npos, grabs[1].find(", 0, 0, 200, 100)")) << grabs[1];
}

TEST_F(Blit, TexCoordsFollowFlippedAndPaddedSources)
{
    // Without support for other sizes, 100 by 50 is padded to 128 by 64, so the used part ends at
    // 100/128 = 50/64 = 0.78125 on both axes.
    GetGraphicsCaps().npotSupport = 0;
    auto* padded = Make<Texture2D>();
    ASSERT_TRUE(padded->InitTexture(100, 50, kTexFormatRGBA32, 0));
    padded->SetLightmapFormat(6);
    ASSERT_EQ(128, padded->GetGPUWidth());
    RenderTexture* flipped = MakeRenderTexture(32, 32);
    flipped->Create();
    flipped->SetFlipped(true);
    struct Case
    {
        const char* name;
        Texture* source;
        std::vector<std::string> coords;
    } const cases[] = {
        {"padded", padded, {"0, 0", "0, 0.78125", "0.78125, 0.78125", "0.78125, 0"}},
        {"flipped", flipped, {"0, 1", "0, 0", "1, 0", "1, 1"}},
    };
    // Coordinates run in vertex order from the lower left, up, right and down. A flipped source
    // swaps v for 1 - v, so the first vertex reads 1 and the second 0.
    for (const Case& c : cases)
    {
        traced.ClearLog();
        BlitWithMaterial(GetShaderPassState(), c.source, nullptr, 0, *blur, 0, 0, -1);
        EXPECT_EQ(c.coords, QuadTexCoords()) << c.name;
    }
}

TEST_F(Blit, AMultisampledActiveTargetForcesTheDestinationAsTarget)
{
    RenderTexture* multisampled = MakeRenderTexture(32, 32, 4);
    RenderTexture* destination = MakeRenderTexture(32, 32);
    RenderTexture::SetActive(multisampled);
    // The flags are 0, so only the multisampled active target can cause the switch to the
    // destination.
    BlitWithMaterial(GetShaderPassState(), nullptr, destination, 0, *blur, 0, 0, -1);
    EXPECT_EQ(destination, RenderTexture::GetActive(0));

    // Without the flag and without a multisampled target, the target stays.
    RenderTexture::SetActive(nullptr);
    BlitWithMaterial(GetShaderPassState(), nullptr, destination, 0, *blur, 0, 0, -1);
    EXPECT_EQ(nullptr, RenderTexture::GetActive(0));
}

TEST_F(Blit, ADestinationThatCannotBeCreatedLeavesTheBackBufferActive)
{
    RenderTexture* destination = MakeRenderTexture(5000, 5000);  // above the maximum size, not a power of two
    // Another target is made active first; otherwise the null found afterwards could be just the
    // starting state.
    RenderTexture::SetActive(MakeRenderTexture(16, 16));
    ReportCapture capture;
    BlitWithMaterial(GetShaderPassState(), nullptr, destination, 0, *blur, 0, kBlitSetRenderTarget, -1);
    EXPECT_FALSE(destination->IsCreated());
    EXPECT_EQ(nullptr, RenderTexture::GetActive(0));
    // The failed creation does not cancel the blit: its quad is still drawn.
    EXPECT_EQ(1, traced.CountCalls("ImmediateEnd"));
}

// Without a run-time form (no shader, or no error shader loaded yet) there is
// no subshader to draw with.
TEST_F(Blit, NoSubShaderToDrawWithIsReportedOnceAndDrawsNothing)
{
    // Messages reported once are remembered across tests, so an earlier one could otherwise
    // swallow the report expected here.
    ClearReportErrorOnceMessages();
    // Passes the shared data directly, without the material or a shader; the reference acquired
    // here is released below, once both calls are done.
    SharedMaterialData* data = blur->AcquireSharedMaterialData();
    ReportCapture capture;
    for (int i = 0; i < 2; ++i)
        BlitMaterialPasses(GetShaderPassState(), nullptr, nullptr, 0, *data, "(Unknown material)", nullptr, -1,
                           kBlitSetRenderTarget, -1);
    ReleaseSharedMaterialData(data);
    EXPECT_EQ(1u, capture.Messages().size());
    EXPECT_TRUE(traced.GetLog().empty());
}

TEST_F(Blit, StoreModeAndDiscardReachOnlyWhatTheyMayChange)
{
    RenderTexture* multisampled = MakeRenderTexture(32, 32, 4);
    RenderTexture* plain = MakeRenderTexture(32, 32);
    ASSERT_TRUE(multisampled->Create());
    ASSERT_TRUE(plain->Create());
    // Both targets get the same request, but only the multisampled one may change its store
    // action; the plain one must stay at 0.
    SetTargetStoreMode(multisampled, true);
    SetTargetStoreMode(plain, true);
    EXPECT_EQ(4, multisampled->GetColorSurface()->storeAction);
    EXPECT_EQ(4, multisampled->GetDepthSurface()->storeAction);
    EXPECT_EQ(0, plain->GetColorSurface()->storeAction);
    SetTargetStoreMode(multisampled, false);
    EXPECT_EQ(0, multisampled->GetColorSurface()->storeAction);

    traced.ClearLog();
    DiscardRenderTargetContents(plain);
    DiscardRenderTargetContents(nullptr);  // the back buffer keeps its contents
    EXPECT_EQ(1, traced.CountCalls("DiscardContents"));
}
}  // namespace blit_tests
