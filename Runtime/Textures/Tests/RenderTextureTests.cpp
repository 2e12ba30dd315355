/*
 * Covers the life of a render texture from its defaults through creation, refused changes and
 * mending of stored values to release and destruction, and ends with its type tree. The
 * description can be changed freely until Create succeeds; after that the setters report and keep
 * the old value until Release. Create either builds the surfaces through the device or reports and
 * leaves the texture not created. Device calls, frame statistics and camera notifications show
 * whether surfaces and counters are balanced.
 */
#include <functional>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Persistence/Transfer/SerializeUtility.h"
#include "Runtime/Persistence/Transfer/TypeTreeTransfer.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"

namespace render_texture_tests
{
using render_texture_test_support::RenderTextureTest;

TEST_F(RenderTextureTest, DefaultsOfANewTexture)
{
    RenderTexture* texture = MakeTexture();
    const RenderTextureDesc& desc = texture->GetRenderTextureDesc();
    // The size comes from MakeTexture's arguments; the values that follow are the texture's own
    // defaults.
    EXPECT_EQ(desc.width, 256);
    EXPECT_EQ(desc.height, 256);
    EXPECT_EQ(desc.antiAliasing, 1);
    EXPECT_EQ(desc.colorFormat, 0);
    EXPECT_EQ(desc.depthFormat, 2);
    EXPECT_EQ(desc.dimension, kTexDim2D);
    EXPECT_EQ(desc.shadowSamplingMode, 2);
    EXPECT_EQ(desc.flags, 0x82u);
    EXPECT_EQ(texture->GetWrapMode(), kTexWrapClamp);
    EXPECT_FALSE(texture->IsCreated());
    // The second ID serves the depth surface, so both can be looked up separately.
    EXPECT_NE(texture->GetSecondaryTextureID(), texture->GetTextureID());
}

TEST_F(RenderTextureTest, CreateFailuresReportAndLeaveTheTextureNotCreated)
{
    struct Row
    {
        const char* message;
        int width, height, dimension, colorFormat;
        // Left empty when the fixture's capabilities already lead to the failure.
        std::function<void(GraphicsCaps&)> adjustCaps;
    };
    // The rows depend on the order of the checks. 300 x 200 is too large for 128 and is not
    // halved, because it is no power of two. 256 x 256 could be halved, but halving stops at 4,
    // still above a limit of 2. The 128 x 128 cube has a valid shape, so it gets as far as the
    // missing cube support.
    const Row rows[] = {
        {"RenderTexture.Create failed: width & height must be larger than 0", 0, 16, kTexDim2D, 0, {}},
        {"RenderTexture.Create failed: cube maps must be power of two and width must match height",
         256,
         128,
         kTexDimCUBE,
         0,
         {}},
        {"RenderTexture.Create failed: requested size is too large.", 300, 200, kTexDim2D, 0,
         [](GraphicsCaps& caps) { caps.maxRenderTextureSize = 128; }},
        {"RenderTexture.Create failed: maxRenderTextureSize(2) is too small", 256, 256, kTexDim2D, 0,
         [](GraphicsCaps& caps) { caps.maxRenderTextureSize = 2; }},
        {"RenderTexture.Create failed: format unsupported - 2.", 64, 64, kTexDim2D, 2,
         [](GraphicsCaps& caps) { caps.supportsRenderTextureFormat[2] = false; }},
        {"RenderTexture.Create failed: non-power-of-two sizes not supported.", 100, 64, kTexDim2D, 0,
         [](GraphicsCaps& caps) { caps.npotRenderTextureSupport = 0; }},
        {"RenderTexture.Create failed: cubemap not supported.", 128, 128, kTexDimCUBE, 1, {}},
        {"RenderTexture.Create failed: volume texture not supported.", 32, 32, kTexDim3D, 0, {}},
        {"RenderTexture.Create failed: 2DArray textures are not supported.", 32, 32, kTexDim2DArray, 0, {}},
        {"RenderTexture.Create failed: CubeArray textures are not supported.", 32, 32, kTexDimCubeArray, 0, {}},
    };
    // The capabilities as SetUp left them. Each row starts from this copy; otherwise a limit of
    // 128 or 2 would make the later rows fail with the wrong message.
    const GraphicsCaps base = GetGraphicsCaps();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.message);
        GetGraphicsCaps() = base;
        // Calling an empty std::function throws, so it is tested first.
        if (row.adjustCaps)
            row.adjustCaps(GetGraphicsCaps());
        RenderTexture* texture = MakeTexture(row.width, row.height);
        texture->SetDimension(row.dimension);
        texture->SetColorFormat(row.colorFormat);
        // Starts after the setters, so the single report has to come from Create.
        ReportCapture capture;
        EXPECT_FALSE(texture->Create());
        EXPECT_FALSE(texture->IsCreated());
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, row.message);
        EXPECT_EQ(capture.Reports()[0].mode, kModeError);
        EXPECT_EQ(capture.Reports()[0].instanceID, texture->GetInstanceID());
        // The log is not cleared between rows, so this also covers the rows before: a failed
        // Create must stop before it makes the first surface.
        EXPECT_EQ(m_Device.CountCalls("CreateRenderColorSurface"), 0);
    }
}

TEST_F(RenderTextureTest, OversizedPowerOfTwoHalvesToTheLargestSupportedSize)
{
    GetGraphicsCaps().maxRenderTextureSize = 1024;
    RenderTexture* texture = MakeTexture(4096, 4096);
    EXPECT_TRUE(texture->Create());
    // 4096 is halved twice, to 2048 and then 1024. The data size is the one actually created.
    EXPECT_EQ(texture->GetDataWidth(), 1024);
    EXPECT_EQ(texture->GetDataHeight(), 1024);

    // Halving stops at 4 x 4.
    GetGraphicsCaps().maxRenderTextureSize = 4;
    // The sides need a different number of halvings, 64 four and 16 two, yet both must end at 4
    // instead of keeping the ratio.
    RenderTexture* small = MakeTexture(64, 16);
    EXPECT_TRUE(small->Create());
    EXPECT_EQ(small->GetDataWidth(), 4);
    EXPECT_EQ(small->GetDataHeight(), 4);
}

TEST_F(RenderTextureTest, SampleCountIsTheLargestBothFormatsSupport)
{
    struct Row
    {
        uint32_t colorMask;
        int expectedSamples;
    };
    // Bit n of a mask stands for n samples. The request is 8 each time: a mask with just bit 2
    // gives 2, an empty mask falls back to 1, and with bits 8 and 4 the larger wins.
    const Row rows[] = {{1u << 4, 4}, {1u << 2, 2}, {0u, 1}, {(1u << 8) | (1u << 4), 8}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.colorMask);
        GetGraphicsCaps().supportedMSAASampleCounts[0] = row.colorMask;
        // 0x1FE has bits 1 to 8 set, so depth never limits the result and the colour mask alone
        // decides.
        GetGraphicsCaps().supportedDepthMSAASampleCounts[2] = 0x1FE;
        RenderTexture* texture = MakeTexture(64, 64);
        // The sample count can be set because each row has a new texture that isn't created yet.
        texture->SetAntiAliasing(8);
        ASSERT_TRUE(texture->Create());
        EXPECT_EQ(texture->GetColorSurface()->samples, row.expectedSamples);
        // Without sampling of multisampled surfaces a resolve surface carries the texture.
        EXPECT_EQ(texture->GetResolveSurface() != nullptr, row.expectedSamples > 1);
    }
}

TEST_F(RenderTextureTest, DepthFormatWithoutDepthBufferGetsSixteenBits)
{
    RenderTexture* texture = MakeTexture(64, 64);
    texture->SetColorFormat(static_cast<int>(RenderTextureFormat::Depth));
    texture->SetDepthFormat(0);
    ReportCapture capture;
    // The missing depth buffer is mended and not refused: Create succeeds with a warning, and the
    // stored depth format changes from 0 to 1.
    ASSERT_TRUE(texture->Create());
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a "
                                            "depth buffer. Changing to a 16 bit depth buffer.");
    EXPECT_EQ(capture.Reports()[0].mode, kModeWarning);
    EXPECT_EQ(texture->GetDepthFormat(), 1);
    // The colour surface stands for no buffer; the depth surface carries the texture.
    EXPECT_EQ(texture->GetColorSurface()->flags & kRTSurfaceNoGPUObject, kRTSurfaceNoGPUObject);
    EXPECT_EQ(texture->GetColorSurface()->textureID, 0u);
    EXPECT_EQ(texture->GetDepthSurface()->textureID, texture->GetTextureID());
}

TEST_F(RenderTextureTest, MemorySizeAndDeviceCounter)
{
    // 256 x 256 pixels at 4 bytes of colour and 4 bytes of depth are 2 x 262144 bytes.
    EXPECT_EQ(GetRenderTextureMemorySize(256, 256, 1, 0, 2, kTexDim2D, false), 524288);
    // A cube counts six faces; mip maps add a third of the colour.
    EXPECT_EQ(GetRenderTextureMemorySize(16, 16, 1, 0, 0, kTexDimCUBE, false), 16 * 16 * 4 * 6);
    // The third is an integer division: 1024 / 3 = 341, so 1365 bytes in all.
    EXPECT_EQ(GetRenderTextureMemorySize(16, 16, 1, 0, 0, kTexDim2D, true), 1024 + 1024 / 3);

    RenderTexture* texture = MakeTexture();
    texture->SetAntiAliasing(4);
    // Four samples multiply the 524288 bytes of the plain texture by four. The size is known
    // before Create, and the device counter has to rise by the same amount.
    EXPECT_EQ(texture->GetRuntimeMemorySize(), 2097152u);
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(m_Device.GetFrameStats().m_RenderTextureBytes, 2097152);
    texture->Release();
    // Release must subtract exactly what Create added, or the counter would drift with each
    // texture.
    EXPECT_EQ(m_Device.GetFrameStats().m_RenderTextureBytes, 0);
}

TEST_F(RenderTextureTest, SettersOfACreatedTextureReportAndKeepTheValue)
{
    RenderTexture* texture = MakeTexture();
    ASSERT_TRUE(texture->Create());
    struct Row
    {
        std::function<void()> call;
        const char* message;
    };
    // Some rows pass the value the texture already has, such as width 256 or colour format 0. They
    // must report too: being created is what counts, not whether the value would change.
    const Row rows[] = {
        {[&] { texture->SetWidth(256); }, "Setting width of already created render texture is not supported!"},
        {[&] { texture->SetHeight(8); }, "Setting height of already created render texture is not supported!"},
        {[&] { texture->SetAntiAliasing(2); },
         "Setting anti-aliasing of already created render texture is not supported!"},
        {[&] { texture->SetColorFormat(0); },
         "Setting color format of already created render texture is not supported!"},
        {[&] { texture->SetDepthFormat(0); },
         "Setting depth format of already created render texture is not supported!"},
        {[&] { texture->SetMipMap(false); }, "Setting mipmap mode of already created render texture is not supported!"},
        {[&] { texture->SetDimension(kTexDimCUBE); },
         "Setting dimension of already created render texture is not supported!"},
        {[&] { texture->SetRenderTextureDesc(RenderTextureDesc()); },
         "Setting render texture desc of already created render texture is not supported!"},
    };
    for (const Row& row : rows)
    {
        // A new capture for each row, so that one report means one report from this call.
        ReportCapture capture;
        row.call();
        ASSERT_EQ(capture.Reports().size(), 1u) << row.message;
        EXPECT_EQ(capture.Reports()[0].message, row.message);
        EXPECT_EQ(capture.Reports()[0].instanceID, texture->GetInstanceID());
    }
    // Read after all the calls: none of the refused values, such as height 8 or 2 samples, may
    // have got through.
    const RenderTextureDesc& desc = texture->GetRenderTextureDesc();
    EXPECT_EQ(desc.width, 256);
    EXPECT_EQ(desc.height, 256);
    EXPECT_EQ(desc.antiAliasing, 1);
    EXPECT_EQ(desc.depthFormat, 2);
    EXPECT_EQ(desc.dimension, kTexDim2D);
}

TEST_F(RenderTextureTest, InvalidValuesAreRefused)
{
    RenderTexture* texture = MakeTexture();
    ReportCapture capture;
    // The texture isn't created, so each refusal is due to the value itself. The messages are
    // compared in the order of the calls.
    texture->SetAntiAliasing(3);
    texture->SetColorFormat(26);
    texture->SetDepthFormat(3);
    texture->SetDimension(1);
    EXPECT_EQ(capture.Messages(), (std::vector<std::string>{
                                      "Invalid antiAliasing value (must be 1, 2, 4 or 8)",
                                      "Invalid RenderTextureFormat!",
                                      "Invalid DepthBufferFormat!",
                                      "Setting unsupported RenderTexture dimension 1 (only 2D, Cube, 3D, 2DArray, "
                                      "CubeArray are supported)",
                                  }));
    // The colour format message is reported without an object, so it carries instance ID 0 and not
    // the texture's.
    EXPECT_EQ(capture.Reports()[1].instanceID, 0);
    const RenderTextureDesc& desc = texture->GetRenderTextureDesc();
    EXPECT_EQ(desc.antiAliasing, 1);
    EXPECT_EQ(desc.colorFormat, 0);
    EXPECT_EQ(desc.depthFormat, 2);
    EXPECT_EQ(desc.dimension, kTexDim2D);
}

// A bit count where a depth format belongs (16) is refused, and the
// descriptor keeps its previous depth format instead of the refused value.
TEST_F(RenderTextureTest, ADescriptorsRefusedDepthFormatIsNotKept)
{
    RenderTexture* texture = MakeTexture();
    RenderTextureDesc desc = texture->GetRenderTextureDesc();
    desc.depthFormat = 16;
    ReportCapture capture;
    texture->SetRenderTextureDesc(desc);
    EXPECT_EQ(capture.Messages(), (std::vector<std::string>{"Invalid DepthBufferFormat!"}));
    EXPECT_EQ(texture->GetRenderTextureDesc().depthFormat, int(DepthBufferFormat::Depth24));
    // The same descriptor with a valid depth format is taken, so the earlier refusal doesn't block
    // later changes.
    desc.depthFormat = int(DepthBufferFormat::Depth16);
    texture->SetRenderTextureDesc(desc);
    EXPECT_EQ(texture->GetRenderTextureDesc().depthFormat, int(DepthBufferFormat::Depth16));
}

TEST_F(RenderTextureTest, AwakeFromLoadMendsStoredValues)
{
    RenderTexture* texture = MakeTexture(0, 0);
    RenderTextureDesc desc;
    desc.width = 100;
    desc.height = 0;
    // Not a valid sample count, but unlike a refused depth format it leaves its mark: after the
    // awake the texture has 8 samples and not the default 1.
    desc.antiAliasing = 20;
    desc.volumeDepth = -3;
    ReportCapture capture;  // the stored anti-aliasing value is reported by its setter
    texture->SetRenderTextureDesc(desc);
    // Repeat is accepted at this point. It is the awake that looks at the size and goes back to
    // clamp.
    texture->SetWrapMode(kTexWrapRepeat);
    // Sizes and depths below 1 are raised to 1, so a damaged description still gives a texture
    // that can be created.
    texture->AwakeFromLoad(kAwakeFromStoredFile);
    EXPECT_EQ(texture->GetRenderTextureDesc().height, 1);
    EXPECT_EQ(texture->GetRenderTextureDesc().volumeDepth, 1);
    EXPECT_EQ(texture->GetRenderTextureDesc().antiAliasing, 8);
    EXPECT_EQ(texture->GetWrapMode(), kTexWrapClamp);  // 100 is not a power of two
}

TEST_F(RenderTextureTest, ReleasingTheActiveTextureActivatesTheBackBuffer)
{
    RenderTexture* texture = MakeTexture();
    RenderTexture::SetActive(texture);
    EXPECT_EQ(RenderTexture::GetActive(), texture);
    ReportCapture capture;
    // Releasing the target in use would leave the device drawing to freed surfaces, so the back
    // buffer is activated, with a report.
    texture->Release();
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Releasing render texture that is set to be RenderTexture.active!");
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(m_Device.GetActiveRenderColorSurface(0), m_Device.GetBackBufferColorSurface().object);
    EXPECT_FALSE(texture->IsCreated());
    // One notification for the colour surface and one for depth, so the cameras don't hold on to
    // either.
    EXPECT_EQ(m_Cameras.forgottenSurfaces, 2);
}

TEST_F(RenderTextureTest, DestroyingATextureFreesItsSurfacesAndIds)
{
    RenderTexture* texture = MakeTexture();
    ASSERT_TRUE(texture->Create());
    // IDs and the surface pointer are copied now, because the texture can't be asked once it is
    // destroyed.
    const TextureID id = texture->GetTextureID();
    const TextureID depthID = texture->GetSecondaryTextureID();
    EXPECT_EQ(Texture::FindTextureByID(id), texture);
    EXPECT_EQ(Texture::FindTextureByID(depthID), texture);
    RenderSurfaceBase* color = texture->GetColorSurface();
    EXPECT_EQ(RenderTexture::FindOwner(color), texture);
    DestroySingleObject(texture);
    EXPECT_EQ(Texture::FindTextureByID(id), nullptr);
    EXPECT_EQ(Texture::FindTextureByID(depthID), nullptr);
    // The pointer serves just as a lookup key here; the surface is gone and must not be read.
    EXPECT_EQ(RenderTexture::FindOwner(color), nullptr);
    EXPECT_EQ(m_Device.CountCalls("DestroyRenderSurface"), 2);
    EXPECT_EQ(m_Cameras.forgottenTextures, 1);
}

TEST_F(RenderTextureTest, GrabClampsTheRectangle)
{
    RenderTexture* texture = MakeTexture(64, 32);
    // The range from -10 to 90 cut to the texture's 0 to 64 leaves a width of 64, and -5 to 95 cut
    // to 0 to 32 leaves a height of 32. The four values are changed in place.
    int x = -10, y = -5, width = 100, height = 100;
    texture->ClampRect(x, y, width, height);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    // The texture has not been created before, so grabbing has to create it. The negative x is
    // clamped and doesn't stop the grab.
    texture->GrabPixels(-4, 0, 10, 10);
    EXPECT_TRUE(texture->IsCreated());
    EXPECT_EQ(m_Device.CountCalls("GrabIntoTexture"), 1);
}
}  // namespace render_texture_tests

namespace render_texture_type_tree_tests
{
using render_texture_test_support::RenderTextureTest;

// Collects the names of the direct children in stored order, without going deeper. A node without
// children gives an empty list.
std::vector<std::string> ChildNames(TypeTreeIterator node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    return names;
}

// The root node is typed with the class name of the type record: a tree made
// before the class is registered says so.
TEST_F(RenderTextureTest, TheTypeTreeRootIsNamedAndTypedFromTheTypeRecord)
{
    RenderTexture* texture = MakeTexture();
    TypeTree tree;
    TypeTreeTransfer transfer(tree, 0, texture, int32_t(sizeof(RenderTexture)));
    texture->TransferTypeTreeRoot(transfer, "Base", kNoTransferFlags);
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().Type(), "RenderTexture");
    EXPECT_EQ(TypeOf<RenderTexture>()->classId, 84);
    const std::vector<std::string> fields = ChildNames(tree.Root());
    // The order matters as much as the names, since the comparison goes position by position.
    const std::vector<std::string> stored = {"m_Width",           "m_Height",    "m_AntiAliasing", "m_DepthFormat",
                                             "m_ColorFormat",     "m_MipMap",    "m_GenerateMips", "m_SRGB",
                                             "m_TextureSettings", "m_Dimension", "m_VolumeDepth"};
    // An assertion that stops the test: with fewer fields the iterator below would point before
    // the beginning.
    ASSERT_GE(fields.size(), stored.size());
    EXPECT_EQ(std::vector<std::string>(fields.end() - long(stored.size()), fields.end()), stored)
        << "the texture's own fields follow the Texture part";

    TypeTree generated;
    // Builds the tree through the general entry point, so a root made differently there would show
    // up as a mismatch.
    GenerateTypeTree(*texture, generated, 0);
    EXPECT_TRUE(IsTypeTreeEqual(tree.Root(), generated.Root())) << "the type-tree slot roots its trees the same way";

    // The same tree with the class's record as it is before registration.
    TypeRecord* record = GetBuiltinType(BuiltinType::RenderTexture);
    // The record is shared by the whole process, so it is copied, blanked for one transfer and put
    // back before the checks and before TearDown destroys the texture.
    const TypeRecord registered = *record;
    *record = TypeRecord();
    TypeTree early;
    TypeTreeTransfer earlyTransfer(early, 0, texture, int32_t(sizeof(RenderTexture)));
    texture->TransferTypeTreeRoot(earlyTransfer, "Base", kNoTransferFlags);
    *record = registered;
    // The type name is read from the record when the root is made and not from the object. The
    // node name is the argument, so it stays "Base".
    EXPECT_STREQ(early.Root().Type(), "[UNREGISTERED]");
    EXPECT_STREQ(early.Root().Name(), "Base");
}
}  // namespace render_texture_type_tree_tests
