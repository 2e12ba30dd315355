#pragma once
// The managed textures: Texture (the base of every texture, sizes and
// sampling settings), Texture2D (created, filled, read back and encoded by
// scripts) and RenderTexture (targets the GPU draws into, owned or borrowed
// from the temporary pool).
//
// Contract:
// - Engine objects (EngineObjects.h): a twin made by the engine through the
//   C++ default constructor has its native texture already; the constructors
//   with sizes create a new native texture and link this object to it.
// - Every member is an internal-call wrapper (Textures.cpp) except the
//   overloads with defaults and the size setters of Texture, which always
//   raise and change nothing (a texture's size is fixed by its data).
// - Pixel access on a texture that is not readable raises OmbraException
//   naming the texture (native side); nothing is changed.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace OmbraEngine
{

// Pixel formats of Texture2D (the engine's texture format codes).
enum class TextureFormat : std::int32_t
{
    Alpha8 = 1,
    ARGB4444 = 2,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    RGB565 = 7,
    R16 = 9,
    DXT1 = 10,
    DXT5 = 12,
    RGBA4444 = 13,
    BGRA32 = 14,
    RHalf = 15,
    RGHalf = 16,
    RGBAHalf = 17,
    RFloat = 18,
    RGFloat = 19,
    RGBAFloat = 20,
    ETC_RGB4 = 34,
    ETC2_RGB = 45,
    ETC2_RGBA8 = 47,
};
QUARN_ENUM("OmbraEngine", TextureFormat);

enum class FilterMode : std::int32_t
{
    Point = 0,
    Bilinear = 1,
    Trilinear = 2,
};
QUARN_ENUM("OmbraEngine", FilterMode);

enum class TextureWrapMode : std::int32_t
{
    Repeat = 0,
    Clamp = 1,
};
QUARN_ENUM("OmbraEngine", TextureWrapMode);

// Colour formats of render textures; Default is the device's usual format.
enum class RenderTextureFormat : std::int32_t
{
    ARGB32 = 0,
    Depth = 1,
    ARGBHalf = 2,
    Shadowmap = 3,
    RGB565 = 4,
    ARGB4444 = 5,
    ARGB1555 = 6,
    Default = 7,
    ARGB2101010 = 8,
    DefaultHDR = 9,
};
QUARN_ENUM("OmbraEngine", RenderTextureFormat);

// Whether a render texture converts between linear and sRGB on access.
enum class RenderTextureReadWrite : std::int32_t
{
    Default = 0,
    Linear = 1,
    sRGB = 2,
};
QUARN_ENUM("OmbraEngine", RenderTextureReadWrite);

class Texture : public Object
{
public:
    // The size of the texture's data; the setters raise (see the contract).
    virtual std::int32_t get_width() { return Internal_GetWidth(this); }
    virtual void set_width(std::int32_t value);
    virtual std::int32_t get_height() { return Internal_GetHeight(this); }
    virtual void set_height(std::int32_t value);
    void set_filterMode(FilterMode value);
    void set_wrapMode(TextureWrapMode value);

    static std::int32_t Internal_GetWidth(quarn::Ref<Texture> texture);
    static std::int32_t Internal_GetHeight(quarn::Ref<Texture> texture);

    QUARN_CLASS("OmbraEngine", Texture, Object)
    {
        QUARN_METHOD(get_width, quarn::MethodFlags::Virtual);
        QUARN_METHOD(set_width, quarn::MethodFlags::Virtual);
        QUARN_METHOD(get_height, quarn::MethodFlags::Virtual);
        QUARN_METHOD(set_height, quarn::MethodFlags::Virtual);
        QUARN_METHOD(set_filterMode);
        QUARN_METHOD(set_wrapMode);
        QUARN_METHOD(Internal_GetWidth, quarn::MethodFlags::Private);
        QUARN_METHOD(Internal_GetHeight, quarn::MethodFlags::Private);
    }
};

class Texture2D final : public Texture
{
public:
    Texture2D() = default;
    // A new RGBA32 texture with a full mipmap chain, sRGB.
    Texture2D(std::int32_t width, std::int32_t height) : Texture2D(width, height, TextureFormat::RGBA32, true) {}
    Texture2D(std::int32_t width, std::int32_t height, TextureFormat format, bool mipmap)
    {
        Internal_Create(this, width, height, format, mipmap, false, 0);
    }

    void SetPixel(std::int32_t x, std::int32_t y, Color color);
    // The colour the engine wrote; (0, 0, 0, 0) if it wrote nothing.
    Color GetPixel(std::int32_t x, std::int32_t y);
    // Replaces size, format and pixels by a decoded PNG or JPEG image.
    bool LoadImage(quarn::Ref<quarn::Array<std::uint8_t>> data, bool markNonReadable);
    bool LoadImage(quarn::Ref<quarn::Array<std::uint8_t>> data) { return LoadImage(data, false); }
    // The pixels in the texture's own format, every mip level in order; the
    // array's whole length is offered (0 for null).
    void LoadRawTextureData(quarn::Ref<quarn::Array<std::uint8_t>> data);
    // Null (after an error report) for a mip level outside the texture.
    quarn::Ref<quarn::Array<Color32>> GetPixels32(std::int32_t mipLevel);
    quarn::Ref<quarn::Array<Color32>> GetPixels32() { return GetPixels32(0); }
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    void Apply(bool updateMipmaps) { Apply(updateMipmaps, false); }
    void Apply() { Apply(true, false); }
    void ReadPixels(Rect source, std::int32_t destX, std::int32_t destY, bool recalculateMipMaps);
    void ReadPixels(Rect source, std::int32_t destX, std::int32_t destY) { ReadPixels(source, destX, destY, true); }
    // Null when the texture cannot be encoded.
    quarn::Ref<quarn::Array<std::uint8_t>> EncodeToPNG();

    static void Internal_Create(quarn::Ref<Texture2D> texture, std::int32_t width, std::int32_t height,
                                TextureFormat format, bool mipmap, bool linear, std::intptr_t nativeTexture);

    QUARN_CLASS("OmbraEngine", Texture2D, Texture)
    {
        QUARN_METHOD(SetPixel);
        QUARN_METHOD(GetPixel);
        QUARN_METHOD_AS("LoadImage", static_cast<bool (Texture2D::*)(quarn::Ref<quarn::Array<std::uint8_t>>, bool)>(
                                         &Texture2D::LoadImage));
        QUARN_METHOD_AS("LoadImage", static_cast<bool (Texture2D::*)(quarn::Ref<quarn::Array<std::uint8_t>>)>(
                                         &Texture2D::LoadImage));
        QUARN_METHOD(LoadRawTextureData);
        QUARN_METHOD_AS("GetPixels32", static_cast<quarn::Ref<quarn::Array<Color32>> (Texture2D::*)(std::int32_t)>(
                                           &Texture2D::GetPixels32));
        QUARN_METHOD_AS("GetPixels32",
                        static_cast<quarn::Ref<quarn::Array<Color32>> (Texture2D::*)()>(&Texture2D::GetPixels32));
        QUARN_METHOD_AS("Apply", static_cast<void (Texture2D::*)(bool, bool)>(&Texture2D::Apply));
        QUARN_METHOD_AS("Apply", static_cast<void (Texture2D::*)(bool)>(&Texture2D::Apply));
        QUARN_METHOD_AS("Apply", static_cast<void (Texture2D::*)()>(&Texture2D::Apply));
        QUARN_METHOD_AS("ReadPixels", static_cast<void (Texture2D::*)(Rect, std::int32_t, std::int32_t, bool)>(
                                          &Texture2D::ReadPixels));
        QUARN_METHOD_AS("ReadPixels",
                        static_cast<void (Texture2D::*)(Rect, std::int32_t, std::int32_t)>(&Texture2D::ReadPixels));
        QUARN_METHOD(EncodeToPNG);
        QUARN_METHOD(Internal_Create, quarn::MethodFlags::Private);
    }
};

class RenderTexture final : public Texture
{
public:
    RenderTexture() = default;
    // A new render texture of the size with a depth buffer of `depth` bits
    // (0: none) in the default colour format; sRGB read-write exactly when
    // the active colour space is linear.
    RenderTexture(std::int32_t width, std::int32_t height, std::int32_t depth);

    static quarn::Ref<RenderTexture> GetTemporary(std::int32_t width, std::int32_t height, std::int32_t depthBuffer,
                                                  RenderTextureFormat format, RenderTextureReadWrite readWrite,
                                                  std::int32_t antiAliasing);
    static quarn::Ref<RenderTexture> GetTemporary(std::int32_t width, std::int32_t height)
    {
        return GetTemporary(width, height, 0, RenderTextureFormat::Default, RenderTextureReadWrite::Default, 1);
    }
    static void ReleaseTemporary(quarn::Ref<RenderTexture> texture);

    std::int32_t get_width() override { return Internal_GetWidth(this); }
    void set_width(std::int32_t value) override { Internal_SetWidth(this, value); }
    std::int32_t get_height() override { return Internal_GetHeight(this); }
    void set_height(std::int32_t value) override { Internal_SetHeight(this, value); }
    void set_depth(std::int32_t bits);
    void set_format(RenderTextureFormat format);
    // Gives the GPU surfaces back; the texture is created again when next used.
    void Release();

    // The render target (null: the screen).
    static quarn::Ref<RenderTexture> get_active();
    static void set_active(quarn::Ref<RenderTexture> texture);

    static void Internal_CreateRenderTexture(quarn::Ref<RenderTexture> texture);
    static std::int32_t Internal_GetWidth(quarn::Ref<RenderTexture> texture);
    static std::int32_t Internal_GetHeight(quarn::Ref<RenderTexture> texture);
    static void Internal_SetWidth(quarn::Ref<RenderTexture> texture, std::int32_t width);
    static void Internal_SetHeight(quarn::Ref<RenderTexture> texture, std::int32_t height);
    static void Internal_SetSRGBReadWrite(quarn::Ref<RenderTexture> texture, bool sRGB);

    QUARN_CLASS("OmbraEngine", RenderTexture, Texture)
    {
        QUARN_METHOD_AS(
            "GetTemporary",
            static_cast<quarn::Ref<RenderTexture> (*)(std::int32_t, std::int32_t, std::int32_t, RenderTextureFormat,
                                                      RenderTextureReadWrite, std::int32_t)>(
                &RenderTexture::GetTemporary));
        QUARN_METHOD_AS("GetTemporary", static_cast<quarn::Ref<RenderTexture> (*)(std::int32_t, std::int32_t)>(
                                            &RenderTexture::GetTemporary));
        QUARN_METHOD(ReleaseTemporary);
        QUARN_METHOD(get_width, quarn::MethodFlags::Virtual);
        QUARN_METHOD(set_width, quarn::MethodFlags::Virtual);
        QUARN_METHOD(get_height, quarn::MethodFlags::Virtual);
        QUARN_METHOD(set_height, quarn::MethodFlags::Virtual);
        QUARN_METHOD(set_depth);
        QUARN_METHOD(set_format);
        QUARN_METHOD(Release);
        QUARN_METHOD(get_active);
        QUARN_METHOD(set_active);
        QUARN_METHOD(Internal_CreateRenderTexture, quarn::MethodFlags::Private);
        QUARN_METHOD_AS("Internal_GetWidth", &RenderTexture::Internal_GetWidth, quarn::MethodFlags::Private);
        QUARN_METHOD_AS("Internal_GetHeight", &RenderTexture::Internal_GetHeight, quarn::MethodFlags::Private);
        QUARN_METHOD(Internal_SetWidth, quarn::MethodFlags::Private);
        QUARN_METHOD(Internal_SetHeight, quarn::MethodFlags::Private);
        QUARN_METHOD(Internal_SetSRGBReadWrite, quarn::MethodFlags::Private);
    }
};

}  // namespace OmbraEngine
