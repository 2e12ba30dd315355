// The internal calls of OmbraEngine.Texture and OmbraEngine.Texture2D: sizes
// and sampling settings, textures made from a managed constructor, pixels in
// and out, image loading, raw data, apply, read-back and PNG encoding.
//
// Every call that touches a texture's pixels first tests that the texture is
// readable and raises OmbraException naming it otherwise, before anything is
// changed. Byte arrays are read only as far as they reach: a size a caller
// passes is cut to the array's length.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/ScriptingBindings/BindingsSupport.h"
#include "Runtime/Textures/Image/SharedTextureData.h"
#include "Runtime/Textures/Image/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/ValueTypes.h"

namespace
{
using ManagedObject = quarn::Object*;
using ManagedArray = quarn::ArrayBase*;

// Texture2D_Internal_Create passes this to SetColorSpace when the managed constructor did not ask
// for a linear texture.
constexpr int kSRGBColorSpace = 1;

// The receiver, when scripts may touch its pixels; OmbraException otherwise.
Texture2D& ReadableTexture(ManagedObject self)
{
    // ScriptingReceiver resolves the managed object first, so the readability test and the name in
    // the message belong to the native texture. The callers below use the returned reference
    // without a further test, which relies on RaiseEngineException not returning.
    Texture2D& texture = ScriptingReceiver<Texture2D>(self);
    if (!texture.IsReadable())
        RaiseEngineException("Texture '%s' is not readable, the texture memory can not be accessed from scripts. You "
                             "can make the texture readable in the Texture Import Settings.",
                             texture.GetName());
    return texture;
}

// The bytes of a managed byte array and how many of them to take: `size`
// cut to the array's length (0 for a null array or a size below 1).
const uint8_t* ByteArrayData(ManagedArray array, int64_t size, std::size_t& length)
{
    // The out value is cleared before any return, so a null result comes with length 0.
    length = 0;
    if (array == nullptr || size <= 0)
        return nullptr;
    // The smaller of the two counts wins: size 100 with an array of 64 elements gives 64, and size
    // 10 with the same array gives 10. Both are compared as 64-bit values, so neither is narrowed
    // before the comparison.
    length = std::size_t(std::min<int64_t>(size, int64_t(ScriptingArrayCount(array))));
    // An empty array passes the null test above but has no element 0 to point at, so it answers
    // null as well. The last argument is the element size in bytes.
    return length > 0 ? static_cast<const uint8_t*>(ScriptingArrayElementAt(array, 0, 1)) : nullptr;
}

// --- Texture ---------------------------------------------------------------------------------

int32_t Texture_Internal_GetWidth(ManagedObject texture)
{
    // This is the size of the texture's data, which can be smaller than the GPU size that
    // CopyTexture.cpp compares. No pixels are touched, so the texture need not be readable.
    return ScriptingReceiver<Texture>(texture).GetDataWidth();
}

int32_t Texture_Internal_GetHeight(ManagedObject texture)
{
    return ScriptingReceiver<Texture>(texture).GetDataHeight();
}

// Sampling settings are separate from the pixels, so this setter and the next take the plain
// receiver and also work on textures scripts may not read.
void Texture_set_filterMode(ManagedObject self, int32_t mode)
{
    ScriptingReceiver<Texture>(self).SetFilterMode(mode);
}

void Texture_set_wrapMode(ManagedObject self, int32_t mode)
{
    ScriptingReceiver<Texture>(self).SetWrapMode(mode);
}

// --- Texture2D -------------------------------------------------------------------------------

void Texture2D_Internal_Create(ManagedObject self, int32_t width, int32_t height, int32_t format, ScriptingBool mipmap,
                               ScriptingBool linear, intptr_t nativeTexture)
{
    // The native texture is built up completely before the managed object is linked to it. A
    // failure on the way therefore leaves the managed object without a link to a half-made
    // texture.
    auto* texture =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    if (texture == nullptr)
        RaiseEngineException("Failed to create texture because of invalid parameters.");
    texture->Reset();
    // Only the mipmap choice becomes an init flag; the colour space is set separately once
    // InitTexture has succeeded.
    const uint32_t flags = ScriptingBoolToNative(mipmap) ? uint32_t(kTexInitMipMaps) : 0u;
    if (!texture->InitTexture(width, height, format, flags, 1, -1, nativeTexture))
    {
        // The object was already produced in Register mode, so it has to be destroyed here. The
        // exception comes second because nothing after it would run, and the texture would stay
        // behind.
        DestroySingleObject(texture);
        RaiseEngineException("Failed to create texture because of invalid parameters.");
    }
    if (!ScriptingBoolToNative(linear))
        texture->SetColorSpace(kSRGBColorSpace);
    // From here on, calls on the managed object can find the native texture. AwakeFromLoad comes
    // last, when size, format, colour space and link are all in place.
    LinkScriptingObject(self, texture);
    texture->AwakeFromLoad(kAwakeCreatedFromCode);
}

void Texture2D_INTERNAL_CALL_SetPixel(ManagedObject self, int32_t x, int32_t y, OmbraEngine::Color* color)
{
    // The readability test runs before the colour is read or the pixel written. The colour arrives
    // by pointer and is repacked channel by channel into the native type.
    Texture2D& texture = ReadableTexture(self);
    texture.SetPixel(0, x, y, ColorRGBAf(color->r, color->g, color->b, color->a));
}

void Texture2D_INTERNAL_CALL_GetPixel(ManagedObject self, int32_t x, int32_t y, OmbraEngine::Color* color)
{
    // The result goes back through the pointer, since the call itself returns nothing. When the
    // texture is not readable the exception leaves the caller's colour as it was.
    const ColorRGBAf pixel = ReadableTexture(self).GetPixel(0, x, y);
    *color = OmbraEngine::Color(pixel.r, pixel.g, pixel.b, pixel.a);
}

// Textures in a DXT format ask for the decoded image to be compressed again.
ScriptingBool Texture2D_LoadImage(ManagedObject self, ManagedArray data, ScriptingBool markNonReadable)
{
    Texture2D& texture = ScriptingReceiver<Texture2D>(self);
    // The format is taken before the load, because it decides the compress argument. A DXT5
    // texture passes true, an RGBA32 texture passes false.
    const int format = texture.GetStoredTextureFormat();
    const bool compress = format == kTexFormatDXT1 || format == kTexFormatDXT3 || format == kTexFormatDXT5;
    std::size_t length = 0;
    // The array's own count serves as the size, so the whole array is taken. The null test keeps
    // ScriptingArrayCount from being asked about a null array; LoadImage then receives a null
    // pointer with length 0, and its answer goes back to the script.
    const uint8_t* bytes = ByteArrayData(data, data != nullptr ? int64_t(ScriptingArrayCount(data)) : 0, length);
    return NativeBoolToScripting(texture.LoadImage(bytes, length, compress, ScriptingBoolToNative(markNonReadable)));
}

// The raw pixels come as a managed byte array with the count to take, never
// as an address: the array bounds what is read.
void Texture2D_LoadRawTextureData_ImplPointer(ManagedObject self, ManagedArray data, int32_t size)
{
    Texture2D& texture = ReadableTexture(self);
    std::size_t length = 0;
    // A negative size widens to a negative 64-bit value and is answered with null, the same as a
    // null or empty array. All of these end in the logged error below, not in an exception.
    const uint8_t* bytes = ByteArrayData(data, size, length);
    if (bytes == nullptr)
    {
        ReportFormat(kModeError, texture.GetInstanceID(), "No texture data provided to LoadRawTextureData");
        return;
    }
    if (texture.LoadRawTextureData(bytes, length))
        return;
    // The sizes are compared only after the load has failed, to tell a shortfall from other
    // causes. If the image needs 64 bytes and 60 arrived, the exception is raised; if enough bytes
    // arrived, the call returns without one.
    const SharedTextureData* expected = texture.GetTextureData();
    if (expected != nullptr && expected->GetImageSize() > length)
        RaiseEngineException("LoadRawTextureData: not enough data provided (will result in overread).");
}

ManagedArray Texture2D_GetPixels32(ManagedObject self, int32_t mipLevel)
{
    Texture2D& texture = ReadableTexture(self);
    // Valid levels run from 0 to mipCount - 1. Testing this first also keeps the shifts below from
    // getting a negative count.
    const int mipCount = texture.CountMipmaps();
    if (mipLevel < 0 || mipLevel >= mipCount)
    {
        ReportFormat(kModeError, 0, "GetPixels32 failed: invalid miplevel, must be between 0 and %d", mipCount);
        return nullptr;
    }
    const int block = GetMinimumBlockSize(texture.GetTextureFormat());
    // Small levels are never narrower than one block of the format. With a block side of 4, a
    // texture 64 wide has 64 >> 5 = 2 at level 5, which is raised to 4. The height follows the
    // same rule, so the array has room for whole blocks.
    const int width = std::max(texture.GetDataWidth() >> mipLevel, block);
    const int height = std::max(texture.GetDataHeight() >> mipLevel, block);
    ScriptingClassPtr color32 = GetCoreScriptingClasses().color32;
    if (color32 == nullptr)
        return nullptr;
    // The product is formed in 64 bits, because two large int sides could overflow an int. The
    // same count sizes the array and is passed to GetPixels32Into, so the two must stay equal.
    const int64_t count = int64_t(width) * height;
    ManagedArray pixels = ScriptingArrayNewOf(color32, std::size_t(count));
    // Pixels are written straight into the managed array as 4-byte elements, with no buffer in
    // between. The count test avoids asking for element 0 of an empty array.
    if (pixels != nullptr && count > 0)
        texture.GetPixels32Into(mipLevel, static_cast<ColorRGBA32*>(ScriptingArrayElementAt(pixels, 0, 4)), count);
    return pixels;
}

void Texture2D_Apply(ManagedObject self, ScriptingBool updateMipmaps, ScriptingBool makeNoLongerReadable)
{
    // ReadableTexture comes first, so a texture that an earlier call made unreadable raises here
    // and is not applied again.
    ReadableTexture(self).Apply(ScriptingBoolToNative(updateMipmaps), ScriptingBoolToNative(makeNoLongerReadable));
}

// Reads from the current render target; rows are flipped while the device
// draws with an inverted projection (its targets are stored upside down).
void Texture2D_INTERNAL_CALL_ReadPixels(ManagedObject self, OmbraEngine::Rect* source, int32_t destX, int32_t destY,
                                        ScriptingBool recalculateMipMaps)
{
    Texture2D& texture = ReadableTexture(self);
    // The float rectangle is cut towards zero, not rounded: x = 10.9 becomes 10 and a width of
    // 31.5 becomes 31.
    const RectInt rect{int(source->x), int(source->y), int(source->width), int(source->height)};
    GfxDevice* device = GetUncheckedGfxDevice();
    // Bit 0 asks for flipped rows and 0x100 for new mipmaps, so both together give 0x101. Without
    // a device no flip is requested.
    uint32_t flags = device != nullptr && device->GetInvertProjectionMatrix() ? 1u : 0u;
    if (ScriptingBoolToNative(recalculateMipMaps))
        flags |= 0x100u;
    texture.ReadPixels(0, rect, destX, destY, flags);
}

ManagedArray Texture2D_EncodeToPNG(ManagedObject self)
{
    // A managed object with no native texture behind it answers null here, before ReadableTexture
    // would ask for its receiver.
    if (NativeObjectFromScriptingObject(self) == nullptr)
        return nullptr;
    Texture2D& texture = ReadableTexture(self);
    dynamic_array<uint8_t> encoded(kMemTempAlloc);
    ScriptingClassPtr byteClass = GetCommonScriptingClasses().byte;
    // The encoded bytes live in a temporary native array that is released on return. A failed
    // encode and a missing byte class both answer null.
    if (!texture.EncodeTo(encoded, TextureEncoding::PNG, 0) || byteClass == nullptr)
        return nullptr;
    // The managed array gets exactly the encoded length, and the copy is skipped when there is
    // nothing to copy or no array was made.
    ManagedArray bytes = ScriptingArrayNewOf(byteClass, encoded.size());
    if (bytes != nullptr && !encoded.empty())
        std::memcpy(ScriptingArrayElementAt(bytes, 0, 1), encoded.data(), encoded.size());
    return bytes;
}

// The functions above have internal linkage, so other source files cannot name them, and this list
// is where their addresses are handed out. Each string pairs a managed class and method with one
// function; a new binding needs its own entry, and a changed signature has to be changed on the
// managed side too.
void RegisterTextureBindings()
{
    quarn::ScriptingAddInternalCall("OmbraEngine.Texture::Internal_GetWidth", &Texture_Internal_GetWidth);
    quarn::ScriptingAddInternalCall("OmbraEngine.Texture::Internal_GetHeight", &Texture_Internal_GetHeight);
    quarn::ScriptingAddInternalCall("OmbraEngine.Texture::set_filterMode", &Texture_set_filterMode);
    quarn::ScriptingAddInternalCall("OmbraEngine.Texture::set_wrapMode", &Texture_set_wrapMode);
    quarn::ScriptingAddInternalCall("OmbraEngine.Texture2D::Internal_Create", &Texture2D_Internal_Create);
    quarn::ScriptingAddInternalCall("OmbraEngine.Texture2D::INTERNAL_CALL_SetPixel", &Texture2D_INTERNAL_CALL_SetPixel);
    quarn::ScriptingAddInternalCall("OmbraEngine.Texture2D::INTERNAL_CALL_GetPixel", &Texture2D_INTERNAL_CALL_GetPixel);
    quarn::ScriptingAddInternalCall("OmbraEngine.Texture2D::LoadImage", &Texture2D_LoadImage);
    quarn::ScriptingAddInternalCall("OmbraEngine.Texture2D::LoadRawTextureData_ImplPointer",
                                    &Texture2D_LoadRawTextureData_ImplPointer);
    quarn::ScriptingAddInternalCall("OmbraEngine.Texture2D::GetPixels32", &Texture2D_GetPixels32);
    quarn::ScriptingAddInternalCall("OmbraEngine.Texture2D::Apply", &Texture2D_Apply);
    quarn::ScriptingAddInternalCall("OmbraEngine.Texture2D::INTERNAL_CALL_ReadPixels",
                                    &Texture2D_INTERNAL_CALL_ReadPixels);
    quarn::ScriptingAddInternalCall("OmbraEngine.Texture2D::EncodeToPNG", &Texture2D_EncodeToPNG);
}
}  // namespace

// Nothing else in the file calls RegisterTextureBindings; its address is handed over here.
OMBRA_INTERNAL_CALL_FAMILY(&RegisterTextureBindings);
