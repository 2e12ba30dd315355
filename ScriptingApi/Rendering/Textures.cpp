// Texture's, Texture2D's and RenderTexture's managed faces over their
// internal calls.

#include "ScriptingApi/Rendering/Textures.h"

#include "ScriptingApi/Core/InternalCallFrame.h"
#include "ScriptingApi/Player/QualitySettings.h"

namespace OmbraEngine
{

namespace
{
using ManagedObject = quarn::Object*;
using ManagedArray = quarn::ArrayBase*;

// Shared by both base setters below, so width and height fail with the same text.
constexpr const char* kSizeIsFixedMessage = "A texture's size is that of its data and cannot be set.";
}  // namespace

// --- Texture -----------------------------------------------------------------------------------

void Texture::set_width(std::int32_t)
{
    // The parameter is unnamed because the value plays no part: even setting the width the texture
    // already has raises. RenderTexture overrides this setter and passes the value on to
    // Internal_SetWidth; Texture2D does not, so it ends up here.
    quarn::Throw<quarn::Exception>(kSizeIsFixedMessage);
}

// Raises for any value, like set_width, and is likewise overridden by RenderTexture.
void Texture::set_height(std::int32_t)
{
    quarn::Throw<quarn::Exception>(kSizeIsFixedMessage);
}

void Texture::set_filterMode(FilterMode value)
{
    // The pattern of every wrapper here: the first macro argument is the C++ signature through
    // which `call` is invoked, the second the full managed name of the engine function. Nothing in
    // these lines ties the two together, so a changed parameter has to be changed in both.
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t),
                        "OmbraEngine.Texture::set_filterMode(OmbraEngine.FilterMode)");
    // A scoped enum does not convert to an integer by itself, hence the cast;
    // FilterMode::Trilinear arrives as 2.
    call(this, static_cast<std::int32_t>(value));
}

void Texture::set_wrapMode(TextureWrapMode value)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t),
                        "OmbraEngine.Texture::set_wrapMode(OmbraEngine.TextureWrapMode)");
    // Same passing by number: Repeat arrives as 0, Clamp as 1.
    call(this, static_cast<std::int32_t>(value));
}

// Reached from the virtual get_width. The engine gets the raw object pointer, and a null reference
// is not checked for here.
std::int32_t Texture::Internal_GetWidth(quarn::Ref<Texture> texture)
{
    OMBRA_INTERNAL_CALL(std::int32_t(ManagedObject), "OmbraEngine.Texture::Internal_GetWidth(OmbraEngine.Texture)");
    return call(texture.Get());
}

std::int32_t Texture::Internal_GetHeight(quarn::Ref<Texture> texture)
{
    // Names a function of its own in the engine; apart from that it works as Internal_GetWidth
    // does.
    OMBRA_INTERNAL_CALL(std::int32_t(ManagedObject), "OmbraEngine.Texture::Internal_GetHeight(OmbraEngine.Texture)");
    return call(texture.Get());
}

// --- Texture2D ---------------------------------------------------------------------------------

void Texture2D::Internal_Create(quarn::Ref<Texture2D> texture, std::int32_t width, std::int32_t height,
                                TextureFormat format, bool mipmap, bool linear, std::intptr_t nativeTexture)
{
    // Both flags travel as ScriptingBool, 1 or 0, and the format as its number. Texture2D(64, 32)
    // goes through the longer constructor and arrives as 64, 32, 4 (RGBA32), 1 (mipmaps), 0 (not
    // linear), 0 (no native texture given).
    OMBRA_INTERNAL_CALL(
        void(ManagedObject, std::int32_t, std::int32_t, std::int32_t, ScriptingBool, ScriptingBool, std::intptr_t),
        "OmbraEngine.Texture2D::Internal_Create(OmbraEngine.Texture2D,System.Int32,System.Int32,"
        "OmbraEngine.TextureFormat,System.Boolean,System.Boolean,System.IntPtr)");
    call(texture.Get(), width, height, static_cast<std::int32_t>(format), mipmap ? 1 : 0, linear ? 1 : 0,
         nativeTexture);
}

void Texture2D::SetPixel(std::int32_t x, std::int32_t y, Color color)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t, std::int32_t, Color*),
                        "OmbraEngine.Texture2D::INTERNAL_CALL_SetPixel(OmbraEngine.Texture2D,System.Int32,"
                        "System.Int32,OmbraEngine.Color&)");
    // The colour goes by address, matching the Color& in the name. It points at this method's own
    // by-value copy, so it is valid only while the call runs and the caller's colour cannot
    // change.
    call(this, x, y, &color);
}

Color Texture2D::GetPixel(std::int32_t x, std::int32_t y)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t, std::int32_t, Color*),
                        "OmbraEngine.Texture2D::INTERNAL_CALL_GetPixel(OmbraEngine.Texture2D,System.Int32,"
                        "System.Int32,OmbraEngine.Color&)");
    // The signature has a fourth parameter, Color*, that is not passed here: GetValueByReference
    // supplies the storage for it and returns what the engine left there. `this` is cast so that
    // the helper is given the exact pointer type of the signature, not a Texture2D*.
    return GetValueByReference<Color>(call, static_cast<ManagedObject>(this), x, y);
}

bool Texture2D::LoadImage(quarn::Ref<quarn::Array<std::uint8_t>> data, bool markNonReadable)
{
    OMBRA_INTERNAL_CALL(ScriptingBool(ManagedObject, ManagedArray, ScriptingBool),
                        "OmbraEngine.Texture2D::LoadImage(System.Byte[],System.Boolean)");
    // The engine answers with a ScriptingBool, which the comparison turns into a C++ bool. A null
    // array is handed on as it is; the one-argument form comes here with markNonReadable false.
    return call(this, data.Get(), markNonReadable ? 1 : 0) != 0;
}

void Texture2D::LoadRawTextureData(quarn::Ref<quarn::Array<std::uint8_t>> data)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ManagedArray, std::int32_t),
                        "OmbraEngine.Texture2D::LoadRawTextureData_ImplPointer(System.Byte[],System.Int32)");
    // The reference is tested before Length() because a null one has no array to ask. The call is
    // made either way: an array of 16 bytes arrives with 16, a null one with 0.
    call(this, data.Get(), data ? data->Length() : 0);
}

quarn::Ref<quarn::Array<Color32>> Texture2D::GetPixels32(std::int32_t mipLevel)
{
    OMBRA_INTERNAL_CALL(ManagedArray(ManagedObject, std::int32_t), "OmbraEngine.Texture2D::GetPixels32(System.Int32)");
    // The engine returns a bare array pointer that says nothing of its elements, so it is first
    // held as a plain Object reference and then cast to an array of Color32. The form without
    // arguments asks for level 0.
    return quarn::Cast<quarn::Array<Color32>>(quarn::Ref<quarn::Object>(call(this, mipLevel)));
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ScriptingBool, ScriptingBool),
                        "OmbraEngine.Texture2D::Apply(System.Boolean,System.Boolean)");
    // The short forms end here too: Apply() arrives as 1, 0 and Apply(false) as 0, 0.
    call(this, updateMipmaps ? 1 : 0, makeNoLongerReadable ? 1 : 0);
}

void Texture2D::ReadPixels(Rect source, std::int32_t destX, std::int32_t destY, bool recalculateMipMaps)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, Rect*, std::int32_t, std::int32_t, ScriptingBool),
                        "OmbraEngine.Texture2D::INTERNAL_CALL_ReadPixels(OmbraEngine.Texture2D,OmbraEngine.Rect&,"
                        "System.Int32,System.Int32,System.Boolean)");
    // As in SetPixel, the struct goes by address of the local copy, while the target position goes
    // by value. The three-argument form asks for mipmaps to be recalculated.
    call(this, &source, destX, destY, recalculateMipMaps ? 1 : 0);
}

quarn::Ref<quarn::Array<std::uint8_t>> Texture2D::EncodeToPNG()
{
    OMBRA_INTERNAL_CALL(ManagedArray(ManagedObject), "OmbraEngine.Texture2D::EncodeToPNG()");
    // Wrapped and cast in two steps, as in GetPixels32, here to an array of bytes.
    return quarn::Cast<quarn::Array<std::uint8_t>>(quarn::Ref<quarn::Object>(call(this)));
}

// --- RenderTexture -----------------------------------------------------------------------------

RenderTexture::RenderTexture(std::int32_t width, std::int32_t height, std::int32_t depth)
{
    // Must come first: it makes the native texture and links it to this object, and each setter
    // below works on that native texture.
    Internal_CreateRenderTexture(this);
    // Inside this constructor the virtual call already resolves to RenderTexture's own override,
    // which reaches Internal_SetWidth, and not to the raising setter of Texture.
    set_width(width);
    set_height(height);
    set_depth(depth);
    set_format(RenderTextureFormat::Default);
    // The colour space is compared once, at construction; nothing here follows a later change of
    // the quality settings.
    Internal_SetSRGBReadWrite(this, QualitySettings::get_activeColorSpace() == ColorSpace::Linear);
}

quarn::Ref<RenderTexture> RenderTexture::GetTemporary(std::int32_t width, std::int32_t height, std::int32_t depthBuffer,
                                                      RenderTextureFormat format, RenderTextureReadWrite readWrite,
                                                      std::int32_t antiAliasing)
{
    // A static engine function, so no object leads the arguments; both enums go as numbers.
    // GetTemporary(256, 128) arrives as 256, 128, 0 (no depth buffer), 7 (Default), 0 (Default),
    // 1.
    OMBRA_INTERNAL_CALL(
        ManagedObject(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t),
        "OmbraEngine.RenderTexture::GetTemporary(System.Int32,System.Int32,System.Int32,"
        "OmbraEngine.RenderTextureFormat,OmbraEngine.RenderTextureReadWrite,System.Int32)");
    return quarn::Cast<RenderTexture>(
        quarn::Ref<quarn::Object>(call(width, height, depthBuffer, static_cast<std::int32_t>(format),
                                       static_cast<std::int32_t>(readWrite), antiAliasing)));
}

void RenderTexture::ReleaseTemporary(quarn::Ref<RenderTexture> texture)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject), "OmbraEngine.RenderTexture::ReleaseTemporary(OmbraEngine.RenderTexture)");
    // The reference was taken by value, so the caller's own one is not cleared and still points to
    // the object after it has been given back.
    call(texture.Get());
}

void RenderTexture::set_depth(std::int32_t bits)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t), "OmbraEngine.RenderTexture::set_depth(System.Int32)");
    // Passed on without a range check; 0 asks for no depth buffer.
    call(this, bits);
}

void RenderTexture::set_format(RenderTextureFormat format)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t),
                        "OmbraEngine.RenderTexture::set_format(OmbraEngine.RenderTextureFormat)");
    // The number is that of RenderTextureFormat, which differs from TextureFormat: ARGB32 is 0
    // here but 5 there.
    call(this, static_cast<std::int32_t>(format));
}

void RenderTexture::Release()
{
    // The object is spelled out as a parameter in this name, unlike in set_depth's, yet the C++
    // signature starts with the object pointer in both cases.
    OMBRA_INTERNAL_CALL(void(ManagedObject),
                        "OmbraEngine.RenderTexture::INTERNAL_CALL_Release(OmbraEngine.RenderTexture)");
    call(this);
}

quarn::Ref<RenderTexture> RenderTexture::get_active()
{
    OMBRA_INTERNAL_CALL(ManagedObject(), "OmbraEngine.RenderTexture::get_active()");
    // The result may be null, which stands for the screen.
    return quarn::Cast<RenderTexture>(quarn::Ref<quarn::Object>(call()));
}

void RenderTexture::set_active(quarn::Ref<RenderTexture> texture)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject), "OmbraEngine.RenderTexture::set_active(OmbraEngine.RenderTexture)");
    // Null is a meaningful argument, selecting the screen, so it has to reach the engine and must
    // not be filtered out.
    call(texture.Get());
}

void RenderTexture::Internal_CreateRenderTexture(quarn::Ref<RenderTexture> texture)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject),
                        "OmbraEngine.RenderTexture::Internal_CreateRenderTexture(OmbraEngine.RenderTexture)");
    // Called by the sized constructor on the object still being built, before any size is set.
    call(texture.Get());
}

// Hides the static of the same name in Texture, so get_width of this class asks the engine's
// RenderTexture function and not the Texture one.
std::int32_t RenderTexture::Internal_GetWidth(quarn::Ref<RenderTexture> texture)
{
    OMBRA_INTERNAL_CALL(std::int32_t(ManagedObject),
                        "OmbraEngine.RenderTexture::Internal_GetWidth(OmbraEngine.RenderTexture)");
    return call(texture.Get());
}

// Hides Texture's version in the same way, for get_height.
std::int32_t RenderTexture::Internal_GetHeight(quarn::Ref<RenderTexture> texture)
{
    OMBRA_INTERNAL_CALL(std::int32_t(ManagedObject),
                        "OmbraEngine.RenderTexture::Internal_GetHeight(OmbraEngine.RenderTexture)");
    return call(texture.Get());
}

void RenderTexture::Internal_SetWidth(quarn::Ref<RenderTexture> texture, std::int32_t width)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t),
                        "OmbraEngine.RenderTexture::Internal_SetWidth(OmbraEngine.RenderTexture,System.Int32)");
    // Where the overridden set_width ends; the width is forwarded without a range check.
    call(texture.Get(), width);
}

void RenderTexture::Internal_SetHeight(quarn::Ref<RenderTexture> texture, std::int32_t height)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, std::int32_t),
                        "OmbraEngine.RenderTexture::Internal_SetHeight(OmbraEngine.RenderTexture,System.Int32)");
    // Where the overridden set_height ends, equally unchecked.
    call(texture.Get(), height);
}

void RenderTexture::Internal_SetSRGBReadWrite(quarn::Ref<RenderTexture> texture, bool sRGB)
{
    OMBRA_INTERNAL_CALL(void(ManagedObject, ScriptingBool),
                        "OmbraEngine.RenderTexture::Internal_SetSRGBReadWrite(OmbraEngine.RenderTexture,"
                        "System.Boolean)");
    // The sized constructor passes true, sent as 1, for the linear colour space and false, sent as
    // 0, otherwise.
    call(texture.Get(), sRGB ? 1 : 0);
}

}  // namespace OmbraEngine

// Each class with a QUARN_CLASS block in the header has one matching QUARN_DEFINE here, outside
// the namespace and so with its qualified name. The enums have none.
QUARN_DEFINE(OmbraEngine::Texture);
QUARN_DEFINE(OmbraEngine::Texture2D);
QUARN_DEFINE(OmbraEngine::RenderTexture);
