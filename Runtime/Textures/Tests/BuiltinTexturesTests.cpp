/*
 * Checks how the built-in textures are made, published and dropped, with a test device standing
 * behind them. The graphics caps set before InitializeBuiltinTextures decide which textures exist,
 * so the tests write the caps first and then initialize. The results are read back through three
 * routes: the texture objects, the device's built-in shader parameters, and the defaults kept for
 * each texture dimension. These textures and defaults outlive a single call, so the fixture
 * forgets them after each test.
 */
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertyLookup.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/Image/SharedTextureData.h"
#include "Runtime/Textures/Tests/RenderTextureTestSupport.h"
#include "Runtime/Textures/Texture2DArray.h"

namespace builtin_textures_tests
{
using render_texture_test_support::RenderTextureTest;

class BuiltinTexturesTest : public RenderTextureTest
{
protected:
    // The base SetUp runs first, so the two caps written here are the values in force when a test
    // starts. Tests then add the caps they need.
    void SetUp() override
    {
        RenderTextureTest::SetUp();
        GetGraphicsCaps().maxTextureSize = 4096;
        GetGraphicsCaps().npotSupport = 2;
    }
    // The textures are forgotten before the base fixture is torn down, while its device is still
    // in place. This also runs after tests that made no textures or have already forgotten them,
    // so forgetting must work with nothing left.
    void TearDown() override
    {
        ForgetBuiltinTextures();
        RenderTextureTest::TearDown();
    }
    // Returns the texture ID the device holds in one built-in texture slot; 0 means the slot has
    // no texture.
    int PropertyTexture(int index) { return m_Device.GetBuiltinParamValues().textures[index].textureID; }
};

TEST_F(BuiltinTexturesTest, MadeOnceWithTheirPixelsPropertiesAndDefaults)
{
    // Turning 3-D textures off is what leaves default3D and ditherMask3D null further down, and
    // with them slot 16 at 0.
    GetGraphicsCaps().has3DTextures = false;
    GetGraphicsCaps().has2DArrayTextures = true;
    GetGraphicsCaps().maxTextureArraySlices = 4;
    // With R16 supported, the attenuation texture is stored as 16-bit texels, so its first texel
    // is read as two bytes and full intensity is 65535.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatR16] = true;
    ASSERT_TRUE(InitializeBuiltinTextures());
    const BuiltinTextures& t = GetBuiltinTextures();
    const Texture2D* first = t.white;
    // A second call must succeed and keep the existing objects; a new white texture would leave
    // the first pointer stale.
    ASSERT_TRUE(InitializeBuiltinTextures());
    EXPECT_EQ(GetBuiltinTextures().white, first);

    EXPECT_STREQ(t.normalMap->GetName(), "OmbraNormalMap");
    EXPECT_EQ(t.normalMap->GetHideFlags(), 125);
    EXPECT_EQ(t.normalMap->GetTextureData()->GetData()[2], 255);
    // Three levels make a full chain for a side of 4 texels: 4, 2, 1.
    EXPECT_EQ(t.red->CountMipmaps(), 3);
    EXPECT_EQ(t.attenuation->GetStoredTextureFormat(), kTexFormatR16);
    uint16_t firstTexel;
    std::memcpy(&firstTexel, t.attenuation->GetTextureData()->GetData(), 2);
    EXPECT_EQ(firstTexel, 65535);
    EXPECT_EQ(t.halo->GetWrapMode(), 1);
    // With four bytes per texel, byte 800 starts texel 200, and the ramp stores there the texel's
    // own index, 200.
    EXPECT_EQ(t.grayscaleRamp->GetTextureData()->GetData()[200 * 4], 200);
    EXPECT_EQ(t.ditherMask2D->GetDataHeight(), 64);
    EXPECT_EQ(t.ditherMask2D->GetFilterMode(), 0);
    EXPECT_EQ(t.blackCube->GetHideFlags(), 61);
    EXPECT_EQ(t.defaultCube->GetTextureData()->GetData()[23], 128);
    EXPECT_EQ(t.default3D, nullptr);
    EXPECT_EQ(t.ditherMask3D, nullptr);
    ASSERT_NE(t.default2DArray, nullptr);

    EXPECT_EQ(PropertyTexture(0), int(t.white->GetTextureID()));
    EXPECT_EQ(PropertyTexture(7), int(t.normalMap->GetTextureID()));
    EXPECT_EQ(PropertyTexture(8), int(t.blackCube->GetTextureID()));
    EXPECT_EQ(m_Device.GetBuiltinParamValues().textures[8].dimension, kTexDimCUBE);
    EXPECT_EQ(PropertyTexture(16), 0);  // no 3-D dither mask without 3-D textures
    EXPECT_EQ(PropertyTexture(17), int(t.ditherMask2D->GetTextureID()));
    // The black cube serves two slots, 8 and 20.
    EXPECT_EQ(PropertyTexture(20), int(t.blackCube->GetTextureID()));

    GfxTextureHooks& hooks = *g_GfxTextureHooks.Get();
    EXPECT_EQ(hooks.GetDefaultTextureForDimension(kTexDim2D), t.default2D->GetTextureID());
    // A request for "any" dimension is answered with the 2-D default, while the missing 3-D
    // default gives 0 instead of a substitute.
    EXPECT_EQ(hooks.GetDefaultTextureForDimension(kTexDimAny), t.default2D->GetTextureID());
    EXPECT_EQ(hooks.GetDefaultTextureForDimension(kTexDimCUBE), t.defaultCube->GetTextureID());
    EXPECT_EQ(hooks.GetDefaultTextureForDimension(kTexDim2DArray), t.default2DArray->GetTextureID());
    EXPECT_EQ(hooks.GetDefaultTextureForDimension(kTexDim3D), 0u);
}

// With every dimension supported: the default cube array exists, and each
// dimension's default shader property value carries its default texture --
// except "any" (1), recorded before its entry of the table was set.
TEST_F(BuiltinTexturesTest, DefaultTexturesOfEveryDimensionAndTheirPropertyValues)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.has3DTextures = caps.has2DArrayTextures = caps.hasCubemapArrays = true;
    // Six slices are just enough for one cubemap, which takes one slice per face.
    caps.maxTextureArraySlices = 6;
    ASSERT_TRUE(InitializeBuiltinTextures());
    const BuiltinTextures& t = GetBuiltinTextures();
    ASSERT_NE(t.defaultCubeArray, nullptr);
    EXPECT_STREQ(t.defaultCubeArray->GetName(), "OmbraDefaultCubeArray");
    EXPECT_EQ(t.defaultCubeArray->GetHideFlags(), 61);
    // 24 bytes is six faces of one four-byte texel each.
    ASSERT_EQ(t.defaultCubeArray->GetDataSize(), 24u);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(t.defaultCubeArray->GetPixelData()[i], 128) << i;
    EXPECT_EQ(m_Device.CountCalls("UploadTextureCubeArray"), 1);

    // Indexed by dimension number: 2 is 2D, 5 is 2D array, 6 is cube array.
    const TextureID expected[7] = {0,
                                   0,
                                   t.default2D->GetTextureID(),
                                   t.default3D->GetTextureID(),
                                   t.defaultCube->GetTextureID(),
                                   t.default2DArray->GetTextureID(),
                                   t.defaultCubeArray->GetTextureID()};
    for (int dimension = 0; dimension < 7; ++dimension)
    {
        SCOPED_TRACE(dimension);
        EXPECT_EQ(GetDefaultTextureValue(dimension).textureID, int32_t(expected[dimension]));
        // The dimension is recorded even for entries 0 and 1, whose texture ID is 0.
        EXPECT_EQ(GetDefaultTextureValue(dimension).textureDimension, dimension);
    }
    // The lookup by dimension does give the 2-D texture for "any", unlike the property value
    // checked in the loop.
    EXPECT_EQ(GetDefaultTextureID(kTexDimAny), t.default2D->GetTextureID());
    EXPECT_EQ(GetDefaultTextureID(kTexDimCubeArray), t.defaultCubeArray->GetTextureID());

    // Forgetting must also reset the property values, or they would go on naming textures that are
    // gone.
    ForgetBuiltinTextures();
    for (int dimension = 0; dimension < 7; ++dimension)
        EXPECT_EQ(GetDefaultTextureValue(dimension).textureID, 0) << dimension;
}

TEST_F(BuiltinTexturesTest, WithoutADeviceNothingIsMade)
{
    // Without a device, initialization reports false and leaves the textures null. The device is
    // put back at the end so that TearDown runs with one set.
    SetGfxDevice(nullptr);
    EXPECT_FALSE(InitializeBuiltinTextures());
    EXPECT_EQ(GetBuiltinTextures().white, nullptr);
    SetGfxDevice(&m_Device);
}
}  // namespace builtin_textures_tests
