// The managed Texture, Texture2D and RenderTexture over the engine's texture
// calls: textures made by scripts, pixels in and back, raw data bounded by
// its array, the readability test, mip levels, temporary textures and their
// depth classes, the active target, and null or destroyed receivers.

#include <string>
#include <vector>

#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerServices.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/ScriptingBindings/InternalCallNames.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingApi/Core/Exceptions.h"
#include "ScriptingApi/Rendering/Textures.h"

// The managed runtime runs in stress mode: a collection every 16 allocations.
QUARN_TEST_ENVIRONMENT(16);

namespace texture_bindings_tests
{
namespace OE = OmbraEngine;
using ManagedTexture = quarn::Ref<OE::Texture2D>;
using quarn::testing::Raises;

// The whole text that Raised gives back, class name and message joined by ": ". The quoted name
// has to match the one the unreadable-texture test sets on its native texture.
constexpr const char* kAtlasNotReadable =
    "OmbraException: Texture 'Atlas' is not readable, the texture memory can not be accessed from scripts. You can "
    "make the texture readable in the Texture Import Settings.";

// "<class>: <message>" of the managed exception the body raises, or "none".
template <class Body>
std::string Raised(Body body)
{
    // Only managed exceptions are turned into text. Any other C++ exception passes through and
    // fails the test under its own type.
    try
    {
        body();
    }
    catch (const quarn::ManagedException& e)
    {
        // The class is read from the managed object, since one C++ type, ManagedException, carries
        // exceptions of every managed class. The text therefore shows both which class was raised
        // and what it said.
        quarn::Class* klass = quarn::ScriptingObjectGetClass(e.GetException().Get());
        return std::string(quarn::ScriptingClassGetName(klass)) + ": " + e.GetException()->get_Message()->ToUtf8();
    }
    // Reached when the body returns normally, so an expected exception that never comes shows up
    // as "none" in the failed comparison.
    return "none";
}

// Player settings with the colour space a test chooses.
class ColorSpacePlayer final : public PlayerServices, public PlayerSettingsInterface
{
public:
    int32_t colorSpace = 0;
    int32_t GetColorSpace() const override { return colorSpace; }
    TimeManagerInterface* GetTimeManager() override { return nullptr; }
    // The object is its own settings interface, so a change to colorSpace is seen by the next
    // GetColorSpace call with nothing to refresh.
    PlayerSettingsInterface* GetPlayerSettings() override { return this; }
    uint64_t MachTicksToNanoseconds(uint64_t ticks) override { return ticks; }
    bool UTF8ToUTF16(const char*, size_t, uint16_t*, size_t&) override { return false; }
};

// Runs each test against a live scripting runtime: SetUp builds on the render texture fixture,
// installs m_Player and wakes a QuarnManager with the engine assembly. Tests then act through
// managed objects and check the result on the native ones that Native finds.
class TextureApi : public render_texture_test_support::RenderTextureTest
{
protected:
    TextureApi() : RenderTextureTest(StartupStep::ScriptingRuntime) {}

    void SetUp() override
    {
        RenderTextureTest::SetUp();
        // The limits are set here so that sizes do not depend on what the base fixture leaves in
        // the caps. The tests expect 76, which is not a power of two, to be kept exactly.
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().npotSupport = 2;
        SetMasterTextureLimit(0, false);
        // SetPlayerServices hands back the services it replaces; they are kept so that TearDown
        // can put them back.
        m_PreviousPlayer = SetPlayerServices(&m_Player);
        auto* manager = static_cast<QuarnManager*>(
            Object::Produce(TypeOf<QuarnManager>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        // The assembly name goes in before AwakeFromLoad, so the list is already filled when the
        // manager wakes.
        manager->GetAssemblyNames().push_back(core::string("OmbraEngine.dll"));
        manager->AwakeFromLoad(kAwakeFromStoredFile);
    }
    void TearDown() override
    {
        ClearReportErrorOnceMessages();
        RenderTextureTest::TearDown();
        // m_Player belongs to the fixture and dies with it, so the global pointer must be put back
        // here. It stays installed until the base teardown has finished.
        SetPlayerServices(m_PreviousPlayer);
        ReleaseScriptingClassTables();
    }

    template <class T>
    static T& Native(const quarn::Ref<quarn::Object>& managed)
    {
        // The cast is unchecked: the caller must name the right native class. The managed object
        // must also still have its native half, because the pointer is dereferenced at once, so
        // this cannot be used after DestroySingleObject.
        return *static_cast<T*>(NativeObjectFromScriptingObject(managed.Get()));
    }
    static ManagedTexture MakeTexture(std::int32_t width, std::int32_t height, bool mipmap = false)
    {
        return quarn::New<OE::Texture2D>(width, height, OE::TextureFormat::RGBA32, mipmap);
    }
    static quarn::Ref<quarn::Array<std::uint8_t>> Bytes(std::int32_t count, std::uint8_t first = 0)
    {
        auto bytes = quarn::Array<std::uint8_t>::New(count);
        // Values count up from first and wrap at 256, so a byte read back tells its position:
        // Bytes(16, 10) holds 10 to 25.
        for (std::int32_t i = 0; i < count; ++i)
            (*bytes)[i] = std::uint8_t(first + i);
        return bytes;
    }

    ColorSpacePlayer m_Player;
    PlayerServices* m_PreviousPlayer = nullptr;
};

TEST_F(TextureApi, TheSizeConstructorsMakeTexturesAndTheSizeIsFixed)
{
    // With only a size given, the constructor picks the rest itself: RGBA32, a mip chain and sRGB,
    // as the next checks show.
    ManagedTexture texture = quarn::New<OE::Texture2D>(76, 76);
    Texture2D& native = Native<Texture2D>(texture);
    EXPECT_EQ(native.GetTextureFormat(), kTexFormatRGBA32);
    EXPECT_GT(native.CountMipmaps(), 1);
    EXPECT_EQ(native.GetColorSpace(), 1) << "sRGB";
    EXPECT_EQ(GetScriptingWrapper(&native), texture.Get());
    EXPECT_EQ(texture->get_width(), 76);
    EXPECT_EQ(texture->get_height(), 76);
    // A Texture2D refuses a new size through its setters, and the native size is read again below
    // to show that the refused calls changed nothing.
    EXPECT_TRUE(Raises<quarn::Exception>([&] { texture->set_width(10); }));
    EXPECT_TRUE(Raises<quarn::Exception>([&] { texture->set_height(10); }));
    EXPECT_EQ(native.GetDataWidth(), 76);
    EXPECT_EQ(native.GetDataHeight(), 76);

    ManagedTexture plain = quarn::New<OE::Texture2D>(8, 4, OE::TextureFormat::ARGB32, false);
    EXPECT_EQ(Native<Texture2D>(plain).GetTextureFormat(), kTexFormatARGB32);
    EXPECT_EQ(Native<Texture2D>(plain).CountMipmaps(), 1);

    ReportCapture reports;
    EXPECT_EQ(Raised([] { quarn::New<OE::Texture2D>(-1, 4); }),
              "OmbraException: Failed to create texture because of invalid parameters.");
}

TEST_F(TextureApi, PixelsGoInComeBackAndSurviveAPNG)
{
    ManagedTexture texture = MakeTexture(4, 4);
    texture->SetPixel(1, 2, OE::Color(1.0f, 0.0f, 0.5f, 1.0f));
    const OE::Color read = texture->GetPixel(1, 2);
    EXPECT_EQ(read.r, 1.0f);
    // 0.5 falls between two byte values (0.5 * 255 = 127.5), so it cannot come back exactly; the
    // tolerance is one byte step.
    EXPECT_NEAR(read.b, 0.5f, 1.0f / 255);
    quarn::Ref<quarn::Array<OE::Color32>> pixels = texture->GetPixels32();
    ASSERT_EQ(pixels->Length(), 16);
    // Pixels are stored row after row, so (1, 2) in a texture 4 wide is at 2 * 4 + 1 = 9. Its
    // blue, 127.5, is rounded up to 128.
    EXPECT_EQ((*pixels)[2 * 4 + 1].r, 255);
    EXPECT_EQ((*pixels)[2 * 4 + 1].b, 128);
    texture->Apply();

    quarn::Ref<quarn::Array<std::uint8_t>> png = texture->EncodeToPNG();
    ASSERT_NE(png, nullptr);
    // A PNG starts with an 8-byte signature whose second byte is 'P', so a longer array holds more
    // than the signature.
    ASSERT_GT(png->Length(), 8);
    EXPECT_EQ((*png)[1], 'P');
    // Starts at another size on purpose: LoadImage takes the size of the image, although the width
    // and height setters refuse to change it.
    ManagedTexture loaded = MakeTexture(2, 2);
    EXPECT_TRUE(loaded->LoadImage(png));
    EXPECT_EQ(loaded->get_width(), 4);
    // Reading the same off-centre pixel also checks the row order: an image flipped on the way
    // would have the red pixel at (1, 1).
    EXPECT_EQ(loaded->GetPixel(1, 2).r, 1.0f);
}

TEST_F(TextureApi, GetPixels32RefusesLevelsOutsideTheTexture)
{
    ManagedTexture texture = MakeTexture(8, 8, true);
    const int mipCount = Native<Texture2D>(texture).CountMipmaps();
    // The levels of an 8x8 texture are 8, 4, 2 and 1 wide, so the valid indices are 0 to 3.
    ASSERT_EQ(mipCount, 4);
    // The two nearest bad values: 4 is one past the last level and -1 one before the first. Both
    // give a null array and a report, not an exception.
    for (std::int32_t level : {mipCount, -1})
    {
        ReportCapture reports;
        EXPECT_EQ(texture->GetPixels32(level), nullptr) << level;
        ASSERT_EQ(reports.Messages(),
                  std::vector<std::string>{"GetPixels32 failed: invalid miplevel, must be between 0 and 4"});
        // This report is tied to no object, whereas the one for missing raw data carries the
        // texture's instance ID.
        EXPECT_EQ(reports.Reports()[0].instanceID, 0);
    }
    EXPECT_EQ(texture->GetPixels32(1)->Length(), 16);
    EXPECT_EQ(texture->GetPixels32(3)->Length(), 1);
}

TEST_F(TextureApi, RawDataIsBoundedByItsArray)
{
    ManagedTexture texture = MakeTexture(2, 2);
    const int id = Native<Texture2D>(texture).GetInstanceID();
    // A null array and an empty one are treated alike: one report naming the texture, and no
    // exception.
    for (auto none : {quarn::Ref<quarn::Array<std::uint8_t>>(), Bytes(0)})
    {
        ReportCapture reports;
        texture->LoadRawTextureData(none);
        ASSERT_EQ(reports.Messages(), std::vector<std::string>{"No texture data provided to LoadRawTextureData"});
        EXPECT_EQ(reports.Reports()[0].instanceID, id);
    }
    const std::string overread =
        "OmbraException: LoadRawTextureData: not enough data provided (will result in overread).";
    // A 2x2 RGBA32 texture needs 2 * 2 * 4 = 16 bytes, so 8 are too few.
    EXPECT_EQ(Raised([&] { texture->LoadRawTextureData(Bytes(8)); }), overread);

    // A size beyond the array is cut to the array: never read past its end.
    OMBRA_INTERNAL_CALL(void(quarn::Object*, quarn::ArrayBase*, std::int32_t),
                        "OmbraEngine.Texture2D::LoadRawTextureData_ImplPointer(System.Byte[],System.Int32)");
    // Calling the internal function directly lets the test pass a size that disagrees with the
    // array. Here 1 << 20 is cut to 4, still less than the 16 needed, so it raises.
    EXPECT_EQ(Raised([&] { call(texture.Get(), Bytes(4).Get(), 1 << 20); }), overread);
    // The same size is now cut to 16, exactly enough, and the load succeeds. Pixel 1 takes bytes 4
    // to 7, which hold 14 to 17.
    call(texture.Get(), Bytes(16, 10).Get(), 1 << 20);
    const OE::Color32 pixel = (*texture->GetPixels32())[1];
    EXPECT_EQ(pixel.r, 14);
    EXPECT_EQ(pixel.a, 17);
}

TEST_F(TextureApi, AnUnreadableTextureRaisesNamingItAndKeepsItsPixels)
{
    ManagedTexture texture = MakeTexture(4, 4);
    texture->SetPixel(1, 1, OE::Color(1, 0, 0, 1));
    Texture2D& native = Native<Texture2D>(texture);
    native.SetName("Atlas");
    native.SetReadable(false);
    struct Case
    {
        const char* name;
        void (*act)(const ManagedTexture&);
    };
    // Each call would be valid on a readable texture, so readability is the only reason to fail;
    // the 64 raw bytes are exactly 4 * 4 * 4. The lambdas take the texture as a parameter because
    // only captureless ones convert to a function pointer.
    const Case cases[] = {
        {"SetPixel", [](const ManagedTexture& t) { t->SetPixel(1, 1, OE::Color(0, 1, 0, 1)); }},
        {"GetPixel", [](const ManagedTexture& t) { t->GetPixel(1, 1); }},
        {"LoadRawTextureData", [](const ManagedTexture& t) { t->LoadRawTextureData(Bytes(64)); }},
        {"GetPixels32", [](const ManagedTexture& t) { t->GetPixels32(); }},
        {"Apply", [](const ManagedTexture& t) { t->Apply(); }},
        {"ReadPixels", [](const ManagedTexture& t) { t->ReadPixels(OE::Rect(0, 0, 4, 4), 0, 0); }},
        {"EncodeToPNG", [](const ManagedTexture& t) { t->EncodeToPNG(); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Raised([&] { c.act(texture); }), kAtlasNotReadable) << c.name;
    // GetPixel is refused as well while the texture is unreadable, so the flag is restored before
    // looking. Red still at 1 shows that the green SetPixel wrote nothing.
    native.SetReadable(true);
    EXPECT_EQ(texture->GetPixel(1, 1).r, 1.0f);
}

TEST_F(TextureApi, SamplingSettingsReachTheTexture)
{
    ManagedTexture texture = MakeTexture(4, 4);
    texture->set_filterMode(OE::FilterMode::Point);
    texture->set_wrapMode(OE::TextureWrapMode::Clamp);
    EXPECT_EQ(Native<Texture2D>(texture).GetFilterMode(), 0);
    EXPECT_EQ(Native<Texture2D>(texture).GetWrapMode(), 1);
}

TEST_F(TextureApi, NullOrDestroyedReceiversRaiseNullReference)
{
    ManagedTexture texture = MakeTexture(4, 4);
    // Only the native half is destroyed. The managed object lives on through the reference, so the
    // calls below run on a non-null receiver with nothing behind it.
    DestroySingleObject(&Native<Texture2D>(texture));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { texture->get_width(); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { texture->SetPixel(0, 0, OE::Color()); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { texture->GetPixels32(); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { texture->set_filterMode(OE::FilterMode::Point); }));
    // Here the receiver itself is null, passed straight to the static call; it raises the same
    // exception as a destroyed one.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { OE::Texture::Internal_GetWidth(nullptr); }));
    EXPECT_EQ(texture->EncodeToPNG(), nullptr) << "no texture, no bytes";

    quarn::Ref<OE::RenderTexture> target = quarn::New<OE::RenderTexture>(16, 16, 0);
    DestroySingleObject(&Native<RenderTexture>(target));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { target->get_width(); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { target->Release(); }));
}

TEST_F(TextureApi, AScriptsRenderTextureIsDescribedBeforeItIsCreated)
{
    for (int32_t colorSpace : {0, 1})
    {
        // Set before the constructor runs, so that the new texture is described under this colour
        // space.
        m_Player.colorSpace = colorSpace;
        quarn::Ref<OE::RenderTexture> target = quarn::New<OE::RenderTexture>(128, 64, 24);
        RenderTexture& native = Native<RenderTexture>(target);
        EXPECT_EQ(native.GetDataWidth(), 128);
        EXPECT_EQ(native.GetDataHeight(), 64);
        EXPECT_EQ(native.GetDepthFormat(), int(DepthBufferFormat::Depth24));
        EXPECT_EQ(native.GetColorFormat(), m_Device.GetDefaultRenderTextureFormat());
        EXPECT_NE(native.GetFlags() & kRTFlagCreatedOnDemand, 0u);
        EXPECT_FALSE(native.IsCreated());
        EXPECT_EQ(native.GetSRGBReadWrite(), colorSpace == 1) << "sRGB read-write only in linear space";
        // Unlike a Texture2D, a render texture accepts a new width; at this point it is described
        // but not yet created.
        target->set_width(256);
        EXPECT_EQ(target->get_width(), 256);
    }
}

TEST_F(TextureApi, TemporaryTexturesTakeTheirDepthClassFromTheBitCount)
{
    // Above 16 bits gives Depth24, 1 to 16 gives Depth16, and zero or less gives none. The pairs
    // 17 and 16, and 1 and 0, sit on either side of the two limits.
    const std::pair<std::int32_t, DepthBufferFormat> rows[] = {
        {24, DepthBufferFormat::Depth24}, {17, DepthBufferFormat::Depth24}, {16, DepthBufferFormat::Depth16},
        {1, DepthBufferFormat::Depth16},  {0, DepthBufferFormat::None},     {-8, DepthBufferFormat::None},
    };
    for (const auto& [bits, depth] : rows)
    {
        quarn::Ref<OE::RenderTexture> temporary = OE::RenderTexture::GetTemporary(
            32, 32, bits, OE::RenderTextureFormat::Default, OE::RenderTextureReadWrite::Default, 1);
        ASSERT_NE(temporary, nullptr) << bits;
        EXPECT_EQ(Native<RenderTexture>(temporary).GetDepthFormat(), int(depth)) << bits;
        // Giving each texture back before the next request also tests the pool: all rows share one
        // size, so reuse that ignored depth would return the wrong class.
        OE::RenderTexture::ReleaseTemporary(temporary);
    }

    // The short form is the long one with its defaults: the pool hands the
    // texture just given back out again.
    quarn::Ref<OE::RenderTexture> full = OE::RenderTexture::GetTemporary(64, 32, 0, OE::RenderTextureFormat::Default,
                                                                         OE::RenderTextureReadWrite::Default, 1);
    // The texture must be back in the pool before the short form asks, or the pool could not hand
    // out the same one.
    OE::RenderTexture::ReleaseTemporary(full);
    EXPECT_EQ(OE::RenderTexture::GetTemporary(64, 32), full);
    // Releasing null is accepted: an exception here would fail the test.
    OE::RenderTexture::ReleaseTemporary(nullptr);
}

TEST_F(TextureApi, TheActiveTargetIsATwinOrNull)
{
    quarn::Ref<OE::RenderTexture> target = quarn::New<OE::RenderTexture>(32, 32, 16);
    OE::RenderTexture::set_active(target);
    EXPECT_EQ(OE::RenderTexture::get_active(), target);
    // Making the target active is what creates it; nothing here calls a create function.
    EXPECT_TRUE(Native<RenderTexture>(target).IsCreated());
    OE::RenderTexture::set_active(nullptr);
    EXPECT_EQ(OE::RenderTexture::get_active(), nullptr);
    // Released only after it has stopped being the active target. Release undoes the creation but
    // leaves the native object alive, so it can still be asked for its state.
    target->Release();
    EXPECT_FALSE(Native<RenderTexture>(target).IsCreated());
}
TEST_F(TextureApi, TheFamiliesRegisterEveryNameOfTheirClasses)
{
    size_t count = 0;
    const char* const* names = GetInternalCallNames(count);
    // The trailing "::" keeps the classes apart; without it the Texture prefix would match the
    // Texture2D names too.
    for (const std::string prefix : {"OmbraEngine.Texture::", "OmbraEngine.Texture2D::", "OmbraEngine.RenderTexture::"})
    {
        int listed = 0;
        for (size_t i = 0; i < count; ++i)
            if (std::string(names[i]).rfind(prefix, 0) == 0)
            {
                ++listed;
                EXPECT_NE(quarn::ScriptingLookupInternalCall(names[i]), nullptr) << names[i];
            }
        // Without this check, a prefix that matched no name would pass with nothing looked up.
        EXPECT_GT(listed, 0) << prefix;
    }
}
}  // namespace texture_bindings_tests
