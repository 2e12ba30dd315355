/*
 * Runs chains of image filters through RunImageFilterChain and checks which texture each filter
 * reads and writes. A filter's callback, RecordFilter, appends a line to s_Calls, while the copies
 * the chain makes itself show up as "Apply" entries in the device trace. The fixture installs the
 * blit shader, the graphics settings and a camera first, and empties the shared statics and the
 * trace log last, so that a test sees just its own calls. The tests also compare the temporary
 * pool's counts, to show that a chain gives back what it takes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Cameras/Camera/Blit.h"
#include "Runtime/Cameras/Camera/CameraImageFilters.h"
#include "Runtime/Cameras/Tests/CameraTestSupport.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/Player/Settings/GraphicsSettings.h"
#include "Runtime/Textures/Image/TextureFormat.h"

namespace camera_image_filters_tests
{
using namespace camera_test;

// What the filters of a chain saw, in call order: "<filter> <source> -> <destination>",
// textures named by their name (or "screen"), with "hdr" after HDR textures.
std::vector<std::string> s_Calls;
// Filters that destroy an object when they run.
std::int32_t s_DestroyOnRun = 0;

// The cast below is unchecked, so the argument has to be a render texture or null.
std::string Describe(Object* texture)
{
    if (texture == nullptr)
        return "screen";
    auto* renderTexture = static_cast<RenderTexture*>(texture);
    std::string name = renderTexture->GetName();
    const auto format = RenderTextureFormat(renderTexture->GetColorFormat());
    // The first predicate is also true for depth formats, so these are taken out again; otherwise
    // a depth texture would be logged as "hdr".
    if (IsHDROrDepthRenderTextureFormat(format) && !IsDepthRenderTextureFormat(format))
        name += " hdr";
    return name;
}

void RecordFilter(Object& behaviour, Object* source, Object* destination)
{
    // The line is logged before anything is destroyed, so the filter that triggers a destruction
    // still appears in s_Calls.
    s_Calls.push_back(std::string(behaviour.GetName()) + " " + Describe(source) + " -> " + Describe(destination));
    if (s_DestroyOnRun != 0)
    {
        DestroySingleObject(InstanceIDToObject(s_DestroyOnRun));
        // Zero disarms the request: one filter destroys the object, and the filters after it don't
        // look up an ID that no longer resolves.
        s_DestroyOnRun = 0;
    }
}

class ImageFilters : public CameraTest
{
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        // The chain's own copies draw with this shader, which is why the expected traces name
        // "Hidden/BlitCopy" with pass 0.
        MakeShader(PassesShader("Hidden/BlitCopy", 1));
        settings = Make<GraphicsSettings>();
        // HDR is turned on for every tier, so the results don't depend on which tier is the active
        // one.
        for (TierGraphicsSettings& tier : settings->m_TierSettings)
            tier.useHDR = true;
        SetGameManager(ManagerIndex::GraphicsSettings, settings);
        cameras.hasCamera = true;
        cameras.camera.pixelRect = RectInt{0, 0, 320, 200};
        s_Calls.clear();
        s_DestroyOnRun = 0;
        // Comes last, so that nothing the setup itself did on the device is found by TraceOf.
        traced.ClearLog();
    }
    void TearDown() override
    {
        // The manager slot is emptied before the base teardown, so it doesn't go on pointing at
        // this test's settings object.
        SetGameManager(ManagerIndex::GraphicsSettings, nullptr);
        GetTempRenderTexturePool()->ReleaseAll();
        ResetBlitMaterials();
        CameraTest::TearDown();
    }

    // A filter on its own named object (the object stands in for the
    // script component).
    ImageFilter Filter(const char* name, bool toLDR = false)
    {
        Object* behaviour = Make<Material>();
        behaviour->SetName(name);
        // The filter carries the behaviour's instance ID and not a pointer, which lets the chain
        // notice that the object is gone before its turn comes.
        return ImageFilter{behaviour->GetInstanceID(), &RecordFilter, toLDR, false};
    }
    RenderTexture* Named(RenderTexture* texture, const char* name, RenderTextureFormat format)
    {
        // The format is set before Create, so the texture is created with it.
        texture->SetColorFormat(int(format));
        texture->SetName(name);
        texture->Create();
        return texture;
    }
    void Run(RenderTexture* source, RenderTexture* destination, const std::vector<ImageFilter>& filters,
             std::int32_t cameraID = 0)
    {
        // With the default cameraID of 0 the chain runs without a camera whose destruction could
        // end it.
        RunImageFilterChain(GetShaderPassState(), source, destination, filters.data(), filters.size(), cameraID);
    }

    GraphicsSettings* settings = nullptr;
};

TEST_F(ImageFilters, ThreeFiltersOnAnHDRSourceSwitchToLDRFromTheOneThatSaysSo)
{
    RenderTexture* source = Named(MakeRenderTexture(64, 32), "source", RenderTextureFormat::RGBAHalf);
    RenderTexture* destination = Named(MakeRenderTexture(64, 32), "destination", RenderTextureFormat::RGBA8);
    // Three filters need two temporaries, as the last one writes straight into the destination.
    // The first temporary is HDR like the source; the second is LDR because "second" asks for it.
    // "third" has no flag of its own and simply reads the LDR result.
    Run(source, destination, {Filter("first"), Filter("second", true), Filter("third")});
    EXPECT_EQ((std::vector<std::string>{"first source hdr -> ImageEffects Temp hdr",
                                        "second ImageEffects Temp hdr -> ImageEffects Temp",
                                        "third ImageEffects Temp -> destination"}),
              s_Calls);
    EXPECT_EQ(0u, GetTempRenderTexturePool()->GetTakenCount()) << "every temporary goes back";
}

TEST_F(ImageFilters, OneFilterReadingItsOwnDestinationWritesATemporaryThatIsCopiedBack)
{
    RenderTexture* target = Named(MakeRenderTexture(64, 32), "target", RenderTextureFormat::RGBAHalf);
    // The filter's own flag does not matter for the substitute: it follows the source.
    Run(target, target, {Filter("only", true)});
    EXPECT_EQ((std::vector<std::string>{"only target hdr -> ImageEffects Temp hdr"}), s_Calls);
    // The single Apply is the copy from the temporary back into the target; the filter itself only
    // records and draws nothing.
    EXPECT_EQ((std::vector<std::string>{"Apply(vertex:Hidden/BlitCopy:0)"}), TraceOf({"Apply"}));
    EXPECT_EQ(0u, GetTempRenderTexturePool()->GetTakenCount());
    // One texture is free and none is taken: the chain used exactly one temporary and returned it.
    EXPECT_EQ(1u, GetTempRenderTexturePool()->GetFreeCount());
}

TEST_F(ImageFilters, AnEmptyChainCopiesOnlyBetweenDifferentTargets)
{
    RenderTexture* source = Named(MakeRenderTexture(64, 32), "source", RenderTextureFormat::RGBA8);
    RenderTexture* destination = Named(MakeRenderTexture(64, 32), "destination", RenderTextureFormat::RGBA8);
    // Source and destination are the same texture, so there is nothing to copy; the next run, with
    // two textures, needs one blit.
    Run(source, source, {});
    EXPECT_TRUE(TraceOf({"Apply"}).empty());
    Run(source, destination, {});
    EXPECT_EQ((std::vector<std::string>{"Apply(vertex:Hidden/BlitCopy:0)"}), TraceOf({"Apply"}));
}

TEST_F(ImageFilters, NothingRunsWithoutNonPowerOfTwoRenderTextures)
{
    GetGraphicsCaps().npotRenderTextureSupport = 0;
    RenderTexture* source = Named(MakeRenderTexture(64, 32), "source", RenderTextureFormat::RGBA8);
    Run(source, nullptr, {Filter("first"), Filter("second")});
    // An empty chain between different targets would normally copy, so this run shows that the
    // missing capability stops the plain copy too.
    Run(source, nullptr, {});
    EXPECT_TRUE(s_Calls.empty());
    EXPECT_TRUE(TraceOf({"Apply"}).empty());
}

TEST_F(ImageFilters, AFilterDestroyedByAnEarlierOneIsSkippedAndADestroyedCameraEndsTheChain)
{
    RenderTexture* source = Named(MakeRenderTexture(64, 32), "source", RenderTextureFormat::RGBA8);
    const ImageFilter first = Filter("first");
    const ImageFilter second = Filter("second");
    const ImageFilter third = Filter("third");
    // Armed with the ID of "second", so the run of "first" destroys it before its turn. "third"
    // then reads what "first" wrote and, being last, writes to the screen.
    s_DestroyOnRun = second.behaviourID;
    Run(source, nullptr, {first, second, third});
    EXPECT_EQ((std::vector<std::string>{"first source -> ImageEffects Temp", "third ImageEffects Temp -> screen"}),
              s_Calls);

    s_Calls.clear();
    // A material takes the camera's place: the chain is given only an instance ID, so an object
    // that can be destroyed is enough here.
    Object* camera = Make<Material>();
    s_DestroyOnRun = camera->GetInstanceID();
    Run(source, nullptr, {first, third, first}, camera->GetInstanceID());
    // The camera dies while the first filter runs, so the two remaining filters are not called,
    // although their behaviours are still alive. The temporary already handed out must go back all
    // the same.
    EXPECT_EQ((std::vector<std::string>{"first source -> ImageEffects Temp"}), s_Calls);
    EXPECT_EQ(0u, GetTempRenderTexturePool()->GetTakenCount());
}

TEST_F(ImageFilters, TemporaryFormatsFollowTheTierAndTheRenderableFormats)
{
    struct Case
    {
        const char* name;
        bool tierHDR;
        int hdrMode;
        bool halfRenderable;
        bool hdr;
        std::uint32_t flags;
        RenderTextureFormat expected;
    };
    // The first case is the reference: HDR with mode 1 gives RGBAHalf. The next three each change
    // one input: mode 2 picks RG11B10Float, while losing half-float support or the tier's HDR
    // falls back to Default. The last two are LDR, where the flags decide: 1 gives Default and 0
    // gives RGB10A2.
    const Case cases[] = {
        {"HDR, mode 1", true, 1, true, true, 1, RenderTextureFormat::RGBAHalf},
        {"HDR, mode 2", true, 2, true, true, 1, RenderTextureFormat::RG11B10Float},
        {"HDR without half floats", true, 1, false, true, 1, RenderTextureFormat::Default},
        {"tier without HDR", false, 1, true, true, 1, RenderTextureFormat::Default},
        {"LDR keeps the default", true, 1, true, false, 1, RenderTextureFormat::Default},
        {"LDR with flags 0", true, 1, true, false, 0, RenderTextureFormat::RGB10A2},
    };
    for (const Case& c : cases)
    {
        for (TierGraphicsSettings& tier : settings->m_TierSettings)
        {
            tier.useHDR = c.tierHDR;
            tier.hdrMode = c.hdrMode;
        }
        // Written for each case, so the case that turns half floats off doesn't affect the ones
        // after it.
        GetGraphicsCaps().supportsRenderTextureFormat[int(RenderTextureFormat::RGBAHalf)] = c.halfRenderable;
        EXPECT_EQ(int(c.expected), ChooseTemporaryTargetFormat(c.hdr, false, c.flags)) << c.name;
    }
}

}  // namespace camera_image_filters_tests
