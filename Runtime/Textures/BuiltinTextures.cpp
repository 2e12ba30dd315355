/*
 * Builds a fixed set of small textures from computed pixels and publishes them for shaders and
 * other engine code. InitializeBuiltinTextures makes each object through Produce, directly or by
 * way of Generate and SolidCube, and keeps the pointers in one static struct. It then copies their
 * ids into a table by dimension, into the shader properties' default values and into the device's
 * built-in texture values. The ids are read only after all textures exist, so new textures belong
 * before that part. ForgetBuiltinTextures drops the pointers and clears the id table and the
 * default values, so that a later call can start again.
 */
#include "Runtime/Textures/BuiltinTextures.h"

#include <cstring>

#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertyLookup.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/Image/BuiltinTexturePixels.h"
#include "Runtime/Textures/Image/SharedTextureData.h"
#include "Runtime/Textures/Texture2DArray.h"

namespace
{
// The two values differ in a single bit: 125 is 61 + 64. Textures from Generate get the first;
// cubes, volumes, arrays and the 2-D dither mask get the second.
constexpr int kGeneratedHideFlags = 125;
constexpr int kOtherHideFlags = 61;

// These pointers do not own the textures: forgetting them destroys nothing.
BuiltinTextures s_Textures;
// Indexed by texture dimension; 0 stands for no texture.
TextureID s_DefaultTextures[7] = {};
bool s_Initialized = false;

// Gives back a registered, reset and awakened object that has no size or pixels yet. The callers
// set name, flags and settings and then call InitTexture.
template <class T>
T* Produce()
{
    T* texture = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    texture->Reset();
    texture->AwakeFromLoad(kAwakeCreatedFromCode);
    return texture;
}

// A generated 2-D texture: made, filled by `fill` over the level-0 bytes, uploaded.
template <class Fill>
Texture2D* Generate(const char* name, int width, int height, int format, bool mips, int colorSpace, Fill fill)
{
    Texture2D* texture = Produce<Texture2D>();
    texture->SetHideFlags(kGeneratedHideFlags);
    texture->SetName(name);
    texture->SetColorSpaceNoApply(colorSpace);
    // The settings and colour space are written before the upload at the end, so no ApplySettings
    // call follows here.
    texture->GetSettings().m_Aniso = 0;
    // On failure the caller still gets a texture, named but unfilled, and never null from this
    // path. That lets the calls below use the result without a test.
    if (!texture->InitTexture(width, height, format, mips ? uint32_t(kTexInitMipMaps) : 0u, 1, -1, 0))
        return texture;
    // The fill writes through a bare pointer, so it has to produce exactly the bytes that width,
    // height and format call for.
    fill(texture->GetTextureData()->GetData());
    // The fill covers level 0 only, so a texture with mips needs the smaller levels rebuilt from
    // it before the upload.
    if (mips)
        texture->RebuildMipsAndUpload();
    else
        texture->UploadCurrentData();
    return texture;
}

// Repeats one RGBA32 colour over width x height pixels.
auto Solid(int width, int height, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    // The size and colour are captured by value, because the returned function runs after Solid
    // has returned.
    return [=](uint8_t* pixels) {
        // For 4 x 4 this writes 16 pixels, bytes 0 to 63. The size given to Solid must match the
        // one given to Generate, and the format must have 4 bytes per pixel.
        for (int i = 0; i < width * height; ++i)
        {
            pixels[i * 4 + 0] = r;
            pixels[i * 4 + 1] = g;
            pixels[i * 4 + 2] = b;
            pixels[i * 4 + 3] = a;
        }
    };
}

// Used on textures that Generate has already uploaded, so the new wrap mode has to be applied
// separately.
void ClampAndApply(Texture& texture)
{
    texture.GetSettings().m_WrapMode = 1;
    texture.ApplySettings();
}

Cubemap* SolidCube(const char* name, uint8_t value)
{
    Cubemap* cube = Produce<Cubemap>();
    cube->SetHideFlags(kOtherHideFlags);
    cube->SetName(name);
    cube->SetColorSpaceNoApply(1);
    if (!cube->InitTexture(1, 1, kTexFormatRGBA32, 0, 6, 1))
        return cube;
    // Six faces of one RGBA32 pixel make 24 bytes, and alpha gets the same value as the colours:
    // 128 gives half grey with half alpha.
    std::memset(cube->GetTextureData()->GetData(), value, 6 * 4);
    cube->GetSettings().m_WrapMode = 1;
    cube->UploadCurrentData();
    return cube;
}

void AssignProperty(GfxDevice& device, int index, const Texture* texture)
{
    // A null texture, such as the 3-D dither mask on a device without 3-D textures, is stored as
    // id 0 with the 2-D dimension.
    BuiltinTextureValue& value = device.GetBuiltinParamValues().textures[index];
    value.textureID = texture != nullptr ? int32_t(texture->GetTextureID()) : 0;
    value.dimension = texture != nullptr ? texture->GetDimension() : kTexDim2D;
}
}  // namespace

bool InitializeBuiltinTextures()
{
    ASSERT_MAIN_THREAD();
    if (s_Initialized)
        return true;
    GfxDevice* device = GetUncheckedRealGfxDevice();
    // The flag is still false here, so a call made before the device exists can be repeated later.
    if (device == nullptr)
        return false;
    s_Initialized = true;
    const GraphicsCaps& caps = GetGraphicsCaps();
    BuiltinTextures& t = s_Textures;

    // With the usual unpacking of value * 2 - 1, 127/255 becomes about -0.004 and 255/255 becomes
    // 1, so the normal points almost exactly straight out. It is data rather than colour and gets
    // colour space 0, where plain white and black get 1.
    t.normalMap = Generate("OmbraNormalMap", 4, 4, kTexFormatRGBA32, false, 0, Solid(4, 4, 127, 127, 255, 127));
    t.white = Generate("OmbraWhite", 4, 4, kTexFormatRGBA32, false, 1, Solid(4, 4, 255, 255, 255, 255));
    t.black = Generate("OmbraBlack", 4, 4, kTexFormatRGBA32, false, 1, Solid(4, 4, 0, 0, 0, 0));
    t.randomRotation = Generate("OmbraRandomRotation", 16, 16, kTexFormatRGBA32, false, 0,
                                [](uint8_t* pixels) { GenerateRandomRotationPixels(pixels, 16, 16); });
    // The only texture here that is generated with mips. Its alpha is 0.
    t.red = Generate("OmbraRed", 4, 4, kTexFormatRGBA32, true, 1, Solid(4, 4, 255, 0, 0, 0));
    t.grey = Generate("OmbraGrey", 4, 4, kTexFormatRGBA32, false, 1, Solid(4, 4, 127, 127, 127, 127));
    t.grayscaleRamp = Generate("OmbraGrayscaleRamp", 256, 2, kTexFormatRGBA32, false, 0, [](uint8_t* pixels) {
        // All four channels get the column number: column 200 holds 200, 200, 200, 200. Both rows
        // are the same; row 1, column 3 starts at byte (256 + 3) * 4 = 1036.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 256; ++x)
                std::memset(pixels + (y * 256 + x) * 4, x, 4);
    });
    ClampAndApply(*t.grayscaleRamp);
    t.halo = Generate("OmbraHalo", 64, 64, kTexFormatAlpha8, false, 0,
                      [](uint8_t* pixels) { GenerateHaloPixels(pixels, 64, 64); });
    ClampAndApply(*t.halo);
    // One flag picks the format and tells the generators how wide a texel is, so the two cannot
    // disagree. The 1024 attenuation texels take 2048 bytes as R16 and 1024 as Alpha8.
    const bool r16 = caps.SupportsTextureFormat(kTexFormatR16);
    const int lookupFormat = r16 ? kTexFormatR16 : kTexFormatAlpha8;
    t.attenuation = Generate("OmbraAttenuation", 1024, 1, lookupFormat, false, 0,
                             [r16](uint8_t* pixels) { GenerateAttenuationPixels(pixels, 1024, r16); });
    ClampAndApply(*t.attenuation);
    t.default2D = Generate("OmbraDefault2D", 16, 16, kTexFormatRGBA32, false, 1, Solid(16, 16, 128, 128, 128, 128));
    t.nhxRoughness = Generate("OmbraNHxRoughness", 256, 64, lookupFormat, false, 0,
                              [r16](uint8_t* pixels) { GenerateNHxRoughnessPixels(pixels, 256, 64, r16); });
    ClampAndApply(*t.nhxRoughness);

    t.blackCube = SolidCube("OmbraBlackCube", 0);
    t.defaultCube = SolidCube("OmbraDefaultCube", 128);

    // The same 256 bytes fill both dither textures: 4 x 4 x 16 as a volume and 4 x 64 as a flat
    // strip. They are generated outside the test below because the strip is made without 3-D
    // support too.
    uint8_t masks[256];
    GenerateDitherMaskPixels(masks);
    if (caps.has3DTextures)
    {
        t.default3D = Produce<Texture3D>();
        t.default3D->SetHideFlags(kOtherHideFlags);
        t.default3D->SetName("OmbraDefault3D");
        t.default3D->SetColorSpaceNoApply(1);
        if (t.default3D->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
        {
            std::memset(t.default3D->GetPixelData(), 128, 4);
            t.default3D->Apply(false);
        }
        t.ditherMask3D = Produce<Texture3D>();
        t.ditherMask3D->SetHideFlags(kOtherHideFlags);
        t.ditherMask3D->SetName("OmbraDitherMask3D");
        t.ditherMask3D->GetSettings().m_FilterMode = 0;
        t.ditherMask3D->GetSettings().m_Aniso = 0;
        if (t.ditherMask3D->InitTexture(4, 4, 16, kTexFormatAlpha8, false))
        {
            std::memcpy(t.ditherMask3D->GetPixelData(), masks, sizeof(masks));
            t.ditherMask3D->Apply(false);
        }
    }
    if (caps.has2DArrayTextures)
    {
        t.default2DArray = Produce<Texture2DArray>();
        t.default2DArray->SetHideFlags(kOtherHideFlags);
        t.default2DArray->SetName("OmbraDefault2DArray");
        t.default2DArray->SetColorSpaceNoApply(1);
        if (t.default2DArray->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
        {
            std::memset(t.default2DArray->GetPixelData(), 128, 4);
            t.default2DArray->Apply(false);
        }
    }
    if (caps.hasCubemapArrays)
    {
        t.defaultCubeArray = Produce<CubemapArray>();
        t.defaultCubeArray->SetHideFlags(kOtherHideFlags);
        t.defaultCubeArray->SetName("OmbraDefaultCubeArray");
        t.defaultCubeArray->SetColorSpaceNoApply(1);
        if (t.defaultCubeArray->InitTexture(1, 1, 1, kTexFormatRGBA32, false))
        {
            // One cube in the array still has six faces, hence 24 bytes where the 2-D array above
            // needs 4.
            std::memset(t.defaultCubeArray->GetPixelData(), 128, 6 * 4);
            t.defaultCubeArray->Apply(false);
        }
    }
    t.ditherMask2D = Produce<Texture2D>();
    t.ditherMask2D->SetHideFlags(kOtherHideFlags);
    t.ditherMask2D->SetName("OmbraDitherMask2D");
    t.ditherMask2D->GetSettings().m_FilterMode = 0;
    t.ditherMask2D->GetSettings().m_Aniso = 0;
    t.ditherMask2D->SetColorSpaceNoApply(1);
    if (t.ditherMask2D->InitTexture(4, 64, kTexFormatAlpha8, 0, 1, -1, 0))
    {
        std::memcpy(t.ditherMask2D->GetTextureData()->GetData(), masks, sizeof(masks));
        t.ditherMask2D->UploadCurrentData();
    }

    // 2-D and cube textures are made on every device, so their ids are read directly; the other
    // three may be null and then record 0.
    s_DefaultTextures[kTexDim2D] = t.default2D->GetTextureID();
    s_DefaultTextures[kTexDim3D] = t.default3D != nullptr ? t.default3D->GetTextureID() : 0;
    s_DefaultTextures[kTexDimCUBE] = t.defaultCube->GetTextureID();
    s_DefaultTextures[kTexDim2DArray] = t.default2DArray != nullptr ? t.default2DArray->GetTextureID() : 0;
    s_DefaultTextures[kTexDimCubeArray] = t.defaultCubeArray != nullptr ? t.defaultCubeArray->GetTextureID() : 0;
    // The default property values take the ids as they are now: "any" (1)
    // is set only afterwards and so has no texture in its value.
    for (int dimension = 0; dimension < 7; ++dimension)
        SetDefaultTextureValue(dimension, int32_t(s_DefaultTextures[dimension]));

    // The position in this list is the index of the device's built-in texture value, so inserting
    // or reordering entries moves every later one. Index 16 is the 3-D dither mask, which can be
    // null.
    const Texture* properties[] = {
        t.white,     t.black,     t.red,          t.grey,         t.grey,           t.grayscaleRamp, t.grayscaleRamp,
        t.normalMap, t.blackCube, t.black,        t.black,        t.black,          t.white,         t.black,
        t.black,     t.black,     t.ditherMask3D, t.ditherMask2D, t.randomRotation, t.nhxRoughness,  t.blackCube};
    for (int index = 0; index < int(sizeof(properties) / sizeof(properties[0])); ++index)
        AssignProperty(*device, index, properties[index]);
    s_DefaultTextures[kTexDimAny] = t.default2D->GetTextureID();
    return true;
}

void ForgetBuiltinTextures()
{
    ASSERT_MAIN_THREAD();
    s_Textures = BuiltinTextures();
    for (TextureID& id : s_DefaultTextures)
        id = 0;
    // The default values would otherwise keep the ids of textures this file no longer knows.
    for (int dimension = 0; dimension < 7; ++dimension)
        SetDefaultTextureValue(dimension, 0);
    s_Initialized = false;
}

const BuiltinTextures& GetBuiltinTextures()
{
    // The reference is to the static struct itself, so it also shows later changes: its pointers
    // are null before initialisation and after forgetting.
    return s_Textures;
}

TextureID GetDefaultTextureID(int dimension)
{
    // The range test comes before the table is read, so -1 or 7 answers 0.
    return dimension >= 0 && dimension < 7 ? s_DefaultTextures[dimension] : 0;
}
