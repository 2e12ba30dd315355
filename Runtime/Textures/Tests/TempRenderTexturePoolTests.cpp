/*
 * Checks how the temporary render texture pool lends textures, takes them back, reuses them and
 * finally destroys them. A request either takes a matching texture from the free entries or makes
 * a new one. A release moves a texture back to the free entries, where expiry passes age it until
 * it is destroyed. Reuse is judged by pointer identity and by the pool's free, taken and created
 * counts, while destruction is judged by looking up a saved instance id. The last tests cover
 * neighbours of the pool: stereo pairs, the lower-resolution blit texture and the texture
 * registry.
 */
#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Player/Platform/ScreenManager.h"
#include "Runtime/Textures/LowerResBlitTexture.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

namespace temp_render_texture_pool_tests
{
using render_texture_test_support::RenderTextureTest;
using PoolTest = RenderTextureTest;

// Asks for the pool on each call instead of keeping a pointer. The result is dereferenced
// unchecked, so the pool must exist before a test body runs.
TempRenderTexturePool& Pool()
{
    return *GetTempRenderTexturePool();
}

// Two descriptors built with the same size and default flags are equal in all fields, so a test
// can change one field and know that it alone decides a match.
RenderTextureDesc Desc(int width, int height, uint32_t flags = kRTFlagFlipped | kRTFlagGenerateMips)
{
    RenderTextureDesc desc;
    desc.width = width;
    desc.height = height;
    desc.flags = flags;
    return desc;
}

TEST_F(PoolTest, ReleasedTextureComesBackForTheSameRequest)
{
    RenderTexture* first = Pool().GetTempBuffer(256, 256, 2, 0, 0, kRTReadWriteDefault, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "TempBuffer 1 256x256");
    EXPECT_EQ(first->GetHideFlags(), 61);
    EXPECT_TRUE(first->IsCreated());
    Pool().ReleaseTempBuffer(first);
    // The release only moves the texture to the free entries. It stays created, so the next
    // request gets it ready for use and the created count below stays at 1.
    EXPECT_EQ(Pool().GetFreeCount(), 1u);
    RenderTexture* again = Pool().GetTempBuffer(256, 256, 2, 0, 0, kRTReadWriteDefault, 1);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(again->IsCreated());
    EXPECT_EQ(Pool().GetCreatedCount(), 1);
    EXPECT_EQ(Pool().GetTakenCount(), 1u);
}

TEST_F(PoolTest, TheListsAndTheIndexTakeTheirNodesFromTheNodePools)
{
    RenderTexture* first = Pool().GetTempBuffer(64, 64, 0, 0, 0, kRTReadWriteDefault, 1);
    // A different size from the first, so neither texture can answer the other's request and the
    // pointer checks further down are unambiguous.
    RenderTexture* second = Pool().GetTempBuffer(32, 32, 0, 0, 0, kRTReadWriteDefault, 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(HasNodePool(kListNodePoolBlockSize));
    EXPECT_TRUE(HasNodePool(kTreeNodePoolBlockSize));
    // Textures move between the free and the taken entries with their descriptors.
    Pool().ReleaseTempBuffer(first);
    Pool().ReleaseTempBuffer(second);
    EXPECT_EQ(Pool().GetFreeCount(), 2u);
    EXPECT_EQ(Pool().GetTakenCount(), 0u);
    EXPECT_EQ(Pool().GetTempBuffer(32, 32, 0, 0, 0, kRTReadWriteDefault, 1), second);
    EXPECT_EQ(Pool().GetTempBuffer(64, 64, 0, 0, 0, kRTReadWriteDefault, 1), first);
    EXPECT_EQ(Pool().GetFreeCount(), 0u);
    EXPECT_EQ(Pool().GetTakenCount(), 2u);
    Pool().ReleaseTempBuffer(second);
    // Called with one texture free and one still taken, to show that it empties both sides.
    Pool().ReleaseAll();
    EXPECT_EQ(Pool().GetFreeCount() + Pool().GetTakenCount(), 0u);
}

TEST_F(PoolTest, OldestMatchingReleaseWins)
{
    RenderTexture* a1 = Pool().GetTempBuffer(Desc(64, 64));
    RenderTexture* b = Pool().GetTempBuffer(Desc(32, 32));
    RenderTexture* a2 = Pool().GetTempBuffer(Desc(64, 64));
    // The release order differs from the request order on purpose. a2 was requested last but
    // released first, so getting it back first shows that the time of release counts. The 32x32
    // texture released in between must be passed over.
    Pool().ReleaseTempBuffer(a2);
    Pool().ReleaseTempBuffer(b);
    Pool().ReleaseTempBuffer(a1);
    EXPECT_EQ(Pool().GetTempBuffer(Desc(64, 64)), a2);
    EXPECT_EQ(Pool().GetTempBuffer(Desc(64, 64)), a1);
}

TEST_F(PoolTest, WhichDifferencesPreventReuse)
{
    // Random write is marked as supported for format 0, so that row is decided by comparing the
    // flag and not by a missing capability.
    GetGraphicsCaps().supportsRandomWriteFormat[0] = true;
    struct Row
    {
        const char* name;
        RenderTextureDesc request;
        bool reused;
    };
    RenderTextureDesc shadow = Desc(64, 64);
    shadow.shadowSamplingMode = 0;
    const Row rows[] = {
        {"shadow sampling mode is not compared", shadow, true},
        {"created-on-demand is not compared",
         Desc(64, 64, kRTFlagFlipped | kRTFlagGenerateMips | kRTFlagCreatedOnDemand), true},
        {"random write is compared", Desc(64, 64, kRTFlagFlipped | kRTFlagGenerateMips | kRTFlagRandomWrite), false},
        {"size is compared", Desc(64, 32), false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Each row begins with one free 64x64 texture. When the row expects no reuse, that texture
        // is still alive in the pool, so a new one can't share its address and comparing pointers
        // is reliable.
        RenderTexture* released = Pool().GetTempBuffer(Desc(64, 64));
        Pool().ReleaseTempBuffer(released);
        RenderTexture* got = Pool().GetTempBuffer(row.request);
        EXPECT_EQ(got == released, row.reused);
        // Drops both the free and the taken textures. A leftover from one row could otherwise
        // match the request of the next.
        Pool().ReleaseAll();
    }
}

TEST_F(PoolTest, SRGBIsComparedInLinearSpaceOnly)
{
    // In gamma space (no player settings) the sRGB request is dropped, so both match.
    RenderTexture* srgb = Pool().GetTempBuffer(64, 64, 0, 0, 0, kRTReadWriteSRGB, 1);
    EXPECT_FALSE(srgb->GetSRGBReadWrite());
    Pool().ReleaseTempBuffer(srgb);
    EXPECT_EQ(Pool().GetTempBuffer(64, 64, 0, 0, 0, kRTReadWriteLinear, 1), srgb);
}

TEST_F(PoolTest, AutomaticSizeFollowsTheCurrentCamera)
{
    EXPECT_EQ(Pool().GetTempBuffer(Desc(0, 100)), nullptr);  // no camera
    m_Cameras.hasCamera = true;
    m_Cameras.camera.pixelRect = RectInt{0, 0, 1280, 720};
    struct Row
    {
        int width, height, expectedWidth, expectedHeight;
    };
    // A side of 0 means the camera's full side and a negative side divides it: -2 turns 1280x720
    // into 640x360, and -4 with 0 gives 320x720. In the first row the height of 100 is ignored,
    // because the zero width makes the camera decide both sides.
    const Row rows[] = {{0, 100, 1280, 720}, {-2, -2, 640, 360}, {-4, 0, 320, 720}};
    for (const Row& row : rows)
    {
        RenderTexture* texture = Pool().GetTempBuffer(Desc(row.width, row.height));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), row.expectedWidth);
        EXPECT_EQ(texture->GetDataHeight(), row.expectedHeight);
    }
}

TEST_F(PoolTest, InvalidRequestsAnswerNull)
{
    ReportCapture capture;
    // A cube map needs equal sides, so 64x32 is refused.
    RenderTextureDesc cube = Desc(64, 32);
    cube.dimension = kTexDimCUBE;
    EXPECT_EQ(Pool().GetTempBuffer(cube), nullptr);
    cube.width = cube.height = 0;
    // With a camera present, the second refusal can't come from a missing camera. A cube map
    // simply can't take its size from one.
    m_Cameras.hasCamera = true;
    EXPECT_EQ(Pool().GetTempBuffer(cube), nullptr);
    RenderTextureDesc samples = Desc(64, 64);
    samples.antiAliasing = 3;
    EXPECT_EQ(Pool().GetTempBuffer(samples), nullptr);
    // Refusals are quiet: the caller learns of them only by the null. The created count of 0 shows
    // that they happen before a texture is made.
    EXPECT_TRUE(capture.Reports().empty());
    EXPECT_EQ(Pool().GetCreatedCount(), 0);
}

TEST_F(PoolTest, OnDemandTexturesAreNotCreated)
{
    // The fifth argument asks for creation on demand. With 0 in that place, as in the first test,
    // the texture comes back already created.
    RenderTexture* texture = Pool().GetTempBuffer(64, 64, 2, 0, kTempRequestCreateOnDemand, 0, 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(texture->IsCreated());
    EXPECT_NE(texture->GetFlags() & kRTFlagCreatedOnDemand, 0u);
}

TEST_F(PoolTest, ExpiryDestroysAfterSixteenPassesAndSceneLoadsAtOnce)
{
    RenderTexture* texture = Pool().GetTempBuffer(Desc(64, 64));
    // The id is saved because the pointer dangles once the pool destroys the texture, while a
    // lookup by id then answers null.
    const int32_t id = texture->GetInstanceID();
    Pool().ReleaseTempBuffer(texture);
    // The limit is exceeded, not reached: a texture unused for 15 passes survives a limit of 15,
    // and the 16th pass destroys it. By the same rule a limit of 0 destroys a free texture on its
    // first pass.
    for (int pass = 1; pass <= 15; ++pass)
        Pool().ExpireUnused(15);
    EXPECT_NE(InstanceIDToObject(id), nullptr);
    Pool().ExpireUnused(15);
    EXPECT_EQ(InstanceIDToObject(id), nullptr);
    EXPECT_EQ(Pool().GetFreeCount(), 0u);

    RenderTexture* second = Pool().GetTempBuffer(Desc(64, 64));
    const int32_t secondID = second->GetInstanceID();
    Pool().ReleaseTempBuffer(second);
    Pool().ExpireUnused(0);
    EXPECT_EQ(InstanceIDToObject(secondID), nullptr);
}

TEST_F(PoolTest, PlayerLoopAndSceneLoadsDriveTheExpiry)
{
    // The player loop's per-frame step and the scene-load callback reach the
    // pool through the seams the texture start-up installs.
    RenderTexture* texture = Pool().GetTempBuffer(Desc(64, 64));
    const int32_t id = texture->GetInstanceID();
    Pool().ReleaseTempBuffer(texture);
    // One purge call stands for one frame. The hook must use the same limit of 15, as the texture
    // lives through 15 calls and goes on the 16th.
    for (int frame = 1; frame <= 15; ++frame)
        g_PlayerRenderingHooks->PurgeTemporaryRenderTextures();
    EXPECT_NE(InstanceIDToObject(id), nullptr);
    g_PlayerRenderingHooks->PurgeTemporaryRenderTextures();
    EXPECT_EQ(InstanceIDToObject(id), nullptr);

    RenderTexture* second = Pool().GetTempBuffer(Desc(64, 64));
    const int32_t secondID = second->GetInstanceID();
    Pool().ReleaseTempBuffer(second);
    // A single invocation is enough, so the callback doesn't wait for the texture to age as the
    // frame step does.
    GetGlobalCallbacks().afterSceneLoad.Invoke();
    EXPECT_EQ(InstanceIDToObject(secondID), nullptr);
}

TEST_F(PoolTest, FreeTextureDestroyedElsewhereIsSkippedAndDropped)
{
    RenderTexture* texture = Pool().GetTempBuffer(Desc(64, 64));
    Pool().ReleaseTempBuffer(texture);
    // Destroyed behind the pool's back while its free entry still exists. The next request must
    // notice that the entry's object is gone instead of handing out a dead pointer.
    DestroySingleObject(texture);
    RenderTexture* fresh = Pool().GetTempBuffer(Desc(64, 64));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Pool().GetCreatedCount(), 2);
    // The dead entry is skipped but still counted. It goes during the expiry passes below, and the
    // fresh texture doesn't disturb the count because it is still taken.
    EXPECT_EQ(Pool().GetFreeCount(), 1u);
    Pool().ExpireUnused(15);
    Pool().ExpireUnused(0);
    EXPECT_EQ(Pool().GetFreeCount(), 0u);
}

TEST_F(PoolTest, ReleasingATextureThePoolDidNotHandOutReports)
{
    // Made by the fixture and not by the pool, so no taken entry exists for it.
    RenderTexture* texture = MakeTexture();
    ReportCapture capture;
    Pool().ReleaseTempBuffer(texture);
    // Null is ignored without a report, so the two releases together give one report.
    Pool().ReleaseTempBuffer(nullptr);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "Attempting to release RenderTexture that were not gotten as a temp buffer");
    EXPECT_EQ(capture.Reports()[0].instanceID, texture->GetInstanceID());
    EXPECT_EQ(Pool().GetFreeCount(), 0u);
}

TEST_F(PoolTest, StereoPairs)
{
    {
        StereoRenderTexture pair;
        pair.Allocate(Desc(64, 64));
        EXPECT_FALSE(pair.IsEmpty());
        // With this descriptor both eyes share a single texture. That is why releasing the pair
        // adds one free entry and not two.
        EXPECT_EQ(pair.GetEyeTexture(0), pair.GetEyeTexture(1));
        RenderTexture* first = pair.GetEyeTexture(0);
        ReportCapture capture;
        // A second allocation must not replace the first, which would leave that texture taken
        // with no owner. It reports and keeps what the pair already holds.
        pair.Allocate(Desc(32, 32));
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{"StereoRenderTexture already allocated."});
        EXPECT_EQ(pair.GetEyeTexture(0), first);
        pair.Release();
        EXPECT_TRUE(pair.IsEmpty());
        EXPECT_EQ(Pool().GetFreeCount(), 1u);
    }
    {
        RenderTextureDesc perEye = Desc(64, 64);
        // This bind mode gives each eye a texture of its own, so the pair has two to return.
        perEye.depthBindMode = 1;
        StereoRenderTexture pair;
        pair.Allocate(perEye);
        EXPECT_NE(pair.GetEyeTexture(0), pair.GetEyeTexture(1));
        // Destroying an allocated pair gives both textures back.
    }
    EXPECT_EQ(Pool().GetTakenCount(), 0u);
    StereoRenderTexture empty;
    ReportCapture capture;
    // The quiet form for callers that don't know the pair's state. Release, by contrast, treats an
    // empty pair as an error and reports it.
    empty.ReleaseIfAllocated();
    EXPECT_TRUE(capture.Reports().empty());
    empty.Release();
    EXPECT_EQ(capture.Messages(),
              std::vector<std::string>{"Can't release a temp StereoRenderTexture that is not allocated."});
}

TEST_F(PoolTest, BlitProxyRemovesItsMapEntryThroughTheDevice)
{
    LowerResBlitTexture* proxy = static_cast<LowerResBlitTexture*>(
        Object::Produce(TypeOf<LowerResBlitTexture>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    proxy->SetSize(320, 180);
    EXPECT_EQ(proxy->GetDataWidth(), 320);
    EXPECT_EQ(proxy->GetDimension(), kTexDim2D);
    m_Device.ClearLog();
    DestroySingleObject(proxy);
    // The proxy drops only its registration with the device. It has no texture of its own there to
    // delete, hence the zero for DeleteTexture.
    EXPECT_EQ(m_Device.CountCalls("UnregisterNativeTexture"), 1);
    EXPECT_EQ(m_Device.CountCalls("DeleteTexture"), 0);
}

// The screen manager's lower-resolution blit texture: made once, on first
// use, as an engine-made object.
TEST_F(PoolTest, TheScreensBlitTextureIsMadeOnceAndHidden)
{
    // Supplies a fixed 320x180 screen, so the test needs no real window.
    class Screen final : public ScreenManager
    {
    public:
        int GetWidth() const override { return 320; }
        int GetHeight() const override { return 180; }
    };
    Screen screen;
    Object* first = screen.GetLowerResBlitTexture();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(screen.GetLowerResBlitTexture(), first);
    EXPECT_EQ(first->GetType(), TypeOf<LowerResBlitTexture>());
    EXPECT_EQ(first->GetHideFlags(), 61);
    EXPECT_NE(first->GetInstanceID(), 0);
    EXPECT_EQ(InstanceIDToObject(first->GetInstanceID()), first);
    // The test destroys the texture itself, since it is a registered object that would otherwise
    // outlive the screen on the stack.
    DestroySingleObject(first);
}

TEST_F(PoolTest, TextureRegistryAndSettings)
{
    RenderTexture* texture = MakeTexture(64, 64);
    // The texture must be created first, because the registry lookup below goes by its texture id.
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);
    // An id registered twice keeps its first texture.
    RenderTexture* other = MakeTexture(64, 64);
    Texture::RegisterTextureID(texture->GetTextureID(), other);
    EXPECT_EQ(Texture::FindTextureByID(texture->GetTextureID()), texture);

    m_Device.ClearLog();
    texture->SetFilterMode(kTexFilterTrilinear);
    texture->SetFilterMode(kTexFilterTrilinear);
    EXPECT_EQ(m_Device.CountCalls("SetTextureParams"), 2);  // main id and the bound depth id, once
    texture->SetName("Target");
    // A name goes to the device only when it changes, so setting the same one again leaves the
    // count at 1.
    EXPECT_EQ(m_Device.CountCalls("SetTextureName"), 1);
    texture->SetName("Target");
    EXPECT_EQ(m_Device.CountCalls("SetTextureName"), 1);

    m_Device.ClearLog();
    SetAnisotropicFiltering(kAnisotropicForceEnable, true);
    // A lower bound only, because the setting is applied to live textures in general and the
    // second texture may add calls.
    EXPECT_GE(m_Device.CountCalls("SetTextureParams"), 2);
    // The setting is global, so the forced mode must not be left on for later tests.
    SetAnisotropicFiltering(kAnisotropicEnable, true);
}
}  // namespace temp_render_texture_pool_tests
