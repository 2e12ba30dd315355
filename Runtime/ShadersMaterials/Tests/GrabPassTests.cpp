// Grab passes on the recording device: how often a forward pass copies the
// screen for "_GrabTexture" and for a named texture, the grab rectangle's
// clipping, immediate grabs with and without a camera, and the textures'
// way back to the pool.
#include <gtest/gtest.h>

#include "Runtime/ShadersMaterials/ShaderLab/GrabPass.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/Tests/Material/MaterialTestSupport.h"
#include "Runtime/Textures/RenderTextures/TempRenderTexturePool.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/TextureSubsystem.h"

namespace
{
using namespace material_test;

// The cameras as grab passes see them: one current camera (an opaque
// address: grab passes never look inside a camera) with the rectangles a
// test sets.
class StandInGrabCameras final : public GrabPassCameraServices
{
public:
    Camera* GetCurrentCamera() override { return current; }
    // The camera argument is ignored, so whatever address is current sees the rectangles in
    // `info`. A test changes what a grab sees by editing `info` before it prepares a loop.
    void GetGrabCameraInfo(Camera&, GrabCameraInfo& out) override { out = info; }

    Camera* current = nullptr;
    GrabCameraInfo info;
};

// The name decides the kind of grab. An empty one gives the unnamed pass, whose record the tests
// find under "_GrabTexture", and any other name gives a texture shared under that name.
SerializedPass Grab(const char* textureName = "")
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassGrab;
    pass.m_TextureName = textureName;
    return pass;
}

class GrabPassTest : public MaterialTest
{
protected:
    // The base fixture, the texture objects and the render texture caps come first because
    // `MakeTarget` needs them to create a real render texture.
    void SetUp() override
    {
        MaterialTest::SetUp();
        InstallTextureObjects();
        render_texture_test_support::AllowRenderTextures(GetGraphicsCaps());
        // `Set` hands back the services that were installed before. They are kept so that
        // `TearDown` can restore them, since the global would otherwise point into a destroyed
        // fixture.
        m_PreviousCameras = g_GrabPassCameraServices.Set(&cameras);
        cameras.current = reinterpret_cast<Camera*>(&m_CameraStandIn);
        // Both rectangles match the 64 by 64 target, so a test that leaves them alone grabs the
        // whole target without clipping.
        cameras.info.screenPixelRect = RectInt{0, 0, 64, 64};
        cameras.info.renderPixelRect = RectInt{0, 0, 64, 64};
        target = MakeTarget(64, 64);
        RenderTexture::SetActive(target);
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr);
        // Grab textures are borrowed from the pool, so they go back before the pool is emptied. In
        // the opposite order the grab pass globals would still hold textures the pool had already
        // let go; a caller that does empty the pool first has to call `ForgetGrabTextures`, as the
        // last test does.
        ReleaseGrabTextures();
        GetTempRenderTexturePool()->ReleaseAll();
        g_GrabPassCameraServices.Set(m_PreviousCameras);
        MaterialTest::TearDown();
        RemoveTextureObjects();
    }

    static RenderTexture* MakeTarget(int width, int height)
    {
        auto* texture = static_cast<RenderTexture*>(
            Object::Produce(TypeOf<RenderTexture>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        texture->AwakeFromLoad(kAwakeCreatedFromCode);
        // The size is set before `Create`, which makes the device texture from it.
        texture->SetWidth(width);
        texture->SetHeight(height);
        texture->Create();
        return texture;
    }

    // A shader whose one subshader grabs, then draws.
    Shader* GrabbingShader(const char* name, const char* textureName)
    {
        // Pass 0 is the grab and pass 1 the draw. `DrawObject` applies them by index, so the copy
        // is made before the object that samples it is drawn.
        return MakeShader(Named(name, {SubShaderOf({Grab(textureName), NormalPass("", name)})}));
    }

    static ShaderLab::SubShader& FirstSubShader(Shader& shader) { return shader.GetShaderLabShader()->GetSubShader(0); }

    // What a forward loop does before it draws: a record per grab pass.
    void Prepare(GrabTextureMap& map, Shader& shader)
    {
        // Only grab passes get a record; the normal pass is skipped. `cameras.current` must not be
        // null here because it is turned into a reference.
        ShaderLab::SubShader& subShader = FirstSubShader(shader);
        for (int i = 0; i < subShader.GetPassCount(); ++i)
        {
            if (subShader.GetPass(i)->m_Kind == ShaderLab::kPassKindGrab)
            {
                EXPECT_TRUE(GrabPass::PrepareForRenderLoop(map, *subShader.GetPass(i), *cameras.current));
            }
        }
    }

    // One object drawn by the loop: every pass applied with the loop's map.
    static void DrawObject(GrabTextureMap& map, Shader& shader)
    {
        // Passing the map is what ties a grab pass to the record `Prepare` made for it. A grab
        // without a map goes through `GrabPass::ApplyImmediately` instead.
        ShaderLab::SubShader& subShader = FirstSubShader(shader);
        const ShaderPropertySheet* properties = shader.GetShaderLabShader()->GetDefaultProperties();
        for (int i = 0; i < subShader.GetPassCount(); ++i)
            subShader.GetPass(i)->ApplyPass(0, properties, GetShaderPassState(), &shader, i, nullptr, &map);
    }

    // Returns the texture ID a global shader property holds now, or 0 when no texture property of
    // that name has been set. Tests can therefore use 0 as "not bound yet".
    static std::int32_t GlobalTexture(const char* name)
    {
        const ShaderPropertySheet& sheet = GetShaderPassState().properties;
        const int entry = sheet.FindPropertyIndex(ShaderPropertyId(name), kShaderPropertyTexture);
        return entry < 0 ? 0 : static_cast<const TexturePropertyValue*>(sheet.GetValueAtIndex(entry))->textureID;
    }

    int Grabs() { return device.GetFrameStats().m_Draw.grabs; }

    StandInGrabCameras cameras;
    RenderTexture* target = nullptr;

private:
    GrabPassCameraServices* m_PreviousCameras = nullptr;
    // Only the address of this byte is used, as a non-null camera identity. Nothing may read a
    // `Camera` through it.
    char m_CameraStandIn = 0;
};

TEST_F(GrabPassTest, AForwardPassGrabsTheDefaultTextureEveryTimeAndANamedOneOnce)
{
    Shader* behind = GrabbingShader("Test/GrabBehind", "");
    Shader* named = GrabbingShader("Test/GrabNamed", "_Refraction");
    // Both shaders share one map, as objects in the same loop do. It ends up with one record for
    // "_GrabTexture" and one for "_Refraction".
    GrabTextureMap map(kMemRenderer);
    Prepare(map, *behind);
    Prepare(map, *named);
    EXPECT_EQ(map.GetCount(), 2u);
    EXPECT_EQ(Grabs(), 0) << "preparing a loop copies nothing";

    // Objects in drawing order and the grabs counted after each.
    const struct
    {
        Shader* shader;
        // The unnamed grab copies again for each object, giving 1 and then 2. The first
        // "_Refraction" object adds the third copy, and the second finds it done, so the count
        // stays at 3.
        int grabsAfter;
    } objects[] = {{behind, 1}, {behind, 2}, {named, 3}, {named, 3}};
    std::int32_t namedTexture = 0;
    for (const auto& object : objects)
    {
        DrawObject(map, *object.shader);
        EXPECT_EQ(Grabs(), object.grabsAfter) << object.shader->GetName();
        if (object.shader == named)
        {
            // The first named draw fixes the ID to compare with. The check below it therefore only
            // says something from the second named object on.
            if (namedTexture == 0)
                namedTexture = GlobalTexture("_Refraction");
            EXPECT_EQ(GlobalTexture("_Refraction"), namedTexture) << "every user shares the named texture";
        }
    }
    EXPECT_EQ(device.CountCalls("GrabIntoTexture"), 3);
    ASSERT_NE(GetDefaultGrabTexture(), nullptr);
    EXPECT_EQ(GlobalTexture("_GrabTexture"), std::int32_t(GetDefaultGrabTexture()->GetTextureID()));
    EXPECT_NE(namedTexture, 0);
    // The default texture is not part of this count, so only "_Refraction" is in it.
    EXPECT_EQ(GetNamedGrabTextureCount(), 1);
}

TEST_F(GrabPassTest, ALaterLoopOfTheSameCameraReusesTheNamedGrab)
{
    Shader* named = GrabbingShader("Test/GrabNamed", "_Refraction");
    {
        // The inner scope destroys the first map before the second is made. The single grab at the
        // end shows that the record of a finished named grab lives outside the map and survives
        // it.
        GrabTextureMap first(kMemRenderer);
        Prepare(first, *named);
        DrawObject(first, *named);
    }
    GrabTextureMap second(kMemRenderer);
    Prepare(second, *named);
    DrawObject(second, *named);
    EXPECT_EQ(Grabs(), 1);
    EXPECT_EQ(GetNamedGrabTextureCount(), 1);
}

TEST_F(GrabPassTest, TheGrabRectangleIsClippedToTheTexture)
{
    // The second row's width and height stop at the texture's edge: a copy
    // of the whole rectangle would read and write past it.
    const struct
    {
        const char* name;
        RectInt render;
        // With a 64 by 64 texture, origin 10 leaves 64 - 10 = 54 pixels, so a width of 100 becomes
        // 54. A negative origin moves to 0 and the size stops at 64.
        RectInt expected;
    } cases[] = {
        {"negative origin", {-10, -5, 100, 100}, {0, 0, 64, 64}},
        {"positive origin", {10, 10, 100, 100}, {10, 10, 54, 54}},
        {"inside", {8, 4, 16, 32}, {8, 4, 16, 32}},
    };
    Shader* behind = GrabbingShader("Test/GrabBehind", "");
    for (const auto& row : cases)
    {
        cameras.info.renderPixelRect = row.render;
        // A fresh map for each row makes sure the record found below was built from this row's
        // rectangle.
        GrabTextureMap map(kMemRenderer);
        Prepare(map, *behind);
        const GrabRecord* record = map.Find(ShaderPropertyId("_GrabTexture"));
        ASSERT_NE(record, nullptr) << row.name;
        EXPECT_EQ((RectInt{record->x, record->y, record->width, record->height}), row.expected) << row.name;
    }
}

TEST_F(GrabPassTest, AnImmediateGrabNeedsACurrentCamera)
{
    // The value is read first and compared later, so the test does not depend on whether the
    // property was already set.
    const std::int32_t before = GlobalTexture("_GrabTexture");
    // Without a camera the call must leave no trace: the global keeps its value, no texture is
    // taken and nothing is copied.
    cameras.current = nullptr;
    GrabPass::ApplyImmediately(-1, GetShaderPassState());
    EXPECT_EQ(GlobalTexture("_GrabTexture"), before);
    EXPECT_EQ(GetDefaultGrabTexture(), nullptr);
    EXPECT_EQ(Grabs(), 0);

    // Any non-null address will do as a camera, here the fixture's own.
    cameras.current = reinterpret_cast<Camera*>(this);
    GrabPass::ApplyImmediately(-1, GetShaderPassState());
    ASSERT_NE(GetDefaultGrabTexture(), nullptr);
    EXPECT_EQ(GetDefaultGrabTexture()->GetName(), std::string("GrabPass Temp"));
    EXPECT_EQ(GlobalTexture("_GrabTexture"), std::int32_t(GetDefaultGrabTexture()->GetTextureID()));
    EXPECT_EQ(Grabs(), 1);
}

TEST_F(GrabPassTest, ReleasingGivesEveryGrabTextureBackToThePool)
{
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    Shader* named = GrabbingShader("Test/GrabNamed", "_Refraction");
    Shader* other = GrabbingShader("Test/GrabOther", "_Other");
    GrabPass::ApplyImmediately(-1, GetShaderPassState());
    {
        // Preparing alone takes the textures from the pool, as nothing is drawn here. The count of
        // 3 is the default texture of the immediate grab plus "_Refraction" and "_Other", and it
        // is read after the map is gone, so ending a loop does not give them back.
        GrabTextureMap map(kMemRenderer);
        Prepare(map, *named);
        Prepare(map, *other);
    }
    EXPECT_EQ(pool.GetTakenCount(), 3u);

    ReleaseGrabTextures();
    EXPECT_EQ(pool.GetTakenCount(), 0u);
    EXPECT_EQ(GetDefaultGrabTexture(), nullptr);
    EXPECT_EQ(GetNamedGrabTextureCount(), 0);
}

TEST_F(GrabPassTest, AReplacedDefaultTextureWaitsForTheLoopsBeforeItGoesBack)
{
    TempRenderTexturePool& pool = *GetTempRenderTexturePool();
    Shader* behind = GrabbingShader("Test/GrabBehind", "");
    {
        GrabTextureMap map(kMemRenderer);
        Prepare(map, *behind);
        RenderTexture* loopTexture = GetDefaultGrabTexture();
        // A blit inside the loop grabs immediately: the loop's record still
        // copies into its texture, so the pool must not hand it out.
        GrabPass::ApplyImmediately(-1, GetShaderPassState());
        EXPECT_NE(GetDefaultGrabTexture(), loopTexture);
        // Two are taken: the texture the loop's record points to and the one that replaced it as
        // default.
        EXPECT_EQ(pool.GetTakenCount(), 2u);
        DrawObject(map, *behind);
    }
    // Without a loop the previous default texture goes back at once.
    GrabPass::ApplyImmediately(-1, GetShaderPassState());
    // The count stays at 2 because this grab takes one texture while another goes back.
    // `ReleaseGrabTextures` then returns the rest, including any that were waiting for a loop.
    EXPECT_EQ(pool.GetTakenCount(), 2u);
    ReleaseGrabTextures();
    EXPECT_EQ(pool.GetTakenCount(), 0u);
}

TEST_F(GrabPassTest, ForgettingDropsTheTexturesWithoutReleasing)
{
    GrabPass::ApplyImmediately(-1, GetShaderPassState());
    GetTempRenderTexturePool()->ReleaseAll();
    // The pool has already dropped its textures, so the pointers are cleared without returning
    // anything. The release that follows must then find nothing to give back and report no error.
    ForgetGrabTextures();
    EXPECT_EQ(GetDefaultGrabTexture(), nullptr);
    ReportCapture reports;
    ReleaseGrabTextures();
    EXPECT_TRUE(reports.Messages().empty());
}
}  // namespace
