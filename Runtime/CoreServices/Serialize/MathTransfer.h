#pragma once
// Stored forms of the math value types: vectors, quaternions, colours,
// matrices, bounding boxes, curve keys, animation curves and gradients.
// Include this header wherever a field of one of these types is transferred.
//
// Index:
//   OMBRA_VALUE_TRAITS       the traits shape every type here shares
//   vectors and colours      float fields; the type's node carries 0x200000
//   Matrix4x4f               "e00" ... "e33", row by row
//   AABB, Keyframe
//   AnimationCurve           keys, wrap modes, rotation order; cache reset on read
//   Gradient                 keys, times, mode, counts; counts repaired on read;
//                            version 1 keys read as 32-bit colours
//   ColorRGBA32              "rgba" bytes r, g, b, a in either byte order
//   Rectf                    "x", "y", "width", "height"; type version 2
//   SphericalHarmonicsL2     "sh[ 0]" ... "sh[26]", one float each, no version

#include <cstdint>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Curves/AnimationCurve.h"
#include "Runtime/CoreServices/Math/Curves/Gradient.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Quaternion.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/CoreServices/Math/SphericalHarmonics.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector3.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"

// Traits of a value type without object references, matched by field name in
// a checked read, whose stored form takes at least MinimumSize bytes.
#define OMBRA_VALUE_TRAITS(Type, TypeName, MinimumSize)               \
    template <>                                                       \
    struct SerializeTraits<Type>                                      \
    {                                                                 \
        static const char* GetTypeString() { return TypeName; }       \
        static constexpr bool kIsBasicType = false;                   \
        static constexpr bool kMatchTypeName = false;                 \
        static constexpr size_t kMinimumStoredSize = MinimumSize;     \
        static constexpr bool kMightContainPPtr = false;              \
        template <class TransferFunction>                             \
        static void Transfer(Type& data, TransferFunction& transfer); \
    };

OMBRA_VALUE_TRAITS(Vector2f, "Vector2f", 8)
OMBRA_VALUE_TRAITS(Vector3f, "Vector3f", 12)
OMBRA_VALUE_TRAITS(Vector4f, "Vector4f", 16)
OMBRA_VALUE_TRAITS(Quaternionf, "Quaternionf", 16)
OMBRA_VALUE_TRAITS(ColorRGBAf, "ColorRGBA", 16)
OMBRA_VALUE_TRAITS(Matrix4x4f, "Matrix4x4f", 64)
OMBRA_VALUE_TRAITS(AABB, "AABB", 24)
OMBRA_VALUE_TRAITS(Keyframe, "Keyframe", 16)
OMBRA_VALUE_TRAITS(AnimationCurve, "AnimationCurve", 16)
OMBRA_VALUE_TRAITS(Gradient, "Gradient", 168)
OMBRA_VALUE_TRAITS(ColorRGBA32, "ColorRGBA", 4)
OMBRA_VALUE_TRAITS(Rectf, "Rectf", 16)
OMBRA_VALUE_TRAITS(SphericalHarmonicsL2, "SphericalHarmonicsL2", 108)

// --- rectangles ------------------------------------------------------------------------------

template <class TransferFunction>
void SerializeTraits<Rectf>::Transfer(Rectf& data, TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.width, "width");
    transfer.Transfer(data.height, "height");
}

// --- vectors and colours -----------------------------------------------------------------

template <class TransferFunction>
void SerializeTraits<Vector2f>::Transfer(Vector2f& data, TransferFunction& transfer)
{
    transfer.AddMetaFlag(kTransferUsingFlowMappingStyle);
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
}

template <class TransferFunction>
void SerializeTraits<Vector3f>::Transfer(Vector3f& data, TransferFunction& transfer)
{
    transfer.AddMetaFlag(kTransferUsingFlowMappingStyle);
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.z, "z");
}

template <class TransferFunction>
void SerializeTraits<Vector4f>::Transfer(Vector4f& data, TransferFunction& transfer)
{
    transfer.AddMetaFlag(kTransferUsingFlowMappingStyle);
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.z, "z");
    transfer.Transfer(data.w, "w");
}

template <class TransferFunction>
void SerializeTraits<Quaternionf>::Transfer(Quaternionf& data, TransferFunction& transfer)
{
    transfer.AddMetaFlag(kTransferUsingFlowMappingStyle);
    transfer.Transfer(data.x, "x");
    transfer.Transfer(data.y, "y");
    transfer.Transfer(data.z, "z");
    transfer.Transfer(data.w, "w");
}

template <class TransferFunction>
void SerializeTraits<ColorRGBAf>::Transfer(ColorRGBAf& data, TransferFunction& transfer)
{
    transfer.AddMetaFlag(kTransferUsingFlowMappingStyle);
    transfer.Transfer(data.r, "r");
    transfer.Transfer(data.g, "g");
    transfer.Transfer(data.b, "b");
    transfer.Transfer(data.a, "a");
}

// --- Matrix4x4f ------------------------------------------------------------------------------

namespace math_transfer_detail
{
// "eRC": the element of row R and column C; listed row by row.
inline constexpr const char* kMatrixFieldNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                                      "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
// "sh[" + the index right-aligned in two characters + "]": the blank before
// one-digit indices is part of the name a checked read matches.
inline constexpr const char* kSphericalHarmonicsNames[SphericalHarmonicsL2::kFloatCount] = {
    "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
    "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
    "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
inline constexpr const char* kGradientKeyNames[8] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
inline constexpr const char* kGradientColorTimeNames[8] = {"ctime0", "ctime1", "ctime2", "ctime3",
                                                           "ctime4", "ctime5", "ctime6", "ctime7"};
inline constexpr const char* kGradientAlphaTimeNames[8] = {"atime0", "atime1", "atime2", "atime3",
                                                           "atime4", "atime5", "atime6", "atime7"};
}  // namespace math_transfer_detail

template <class TransferFunction>
void SerializeTraits<Matrix4x4f>::Transfer(Matrix4x4f& data, TransferFunction& transfer)
{
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            transfer.Transfer(data.Get(row, column), math_transfer_detail::kMatrixFieldNames[row * 4 + column]);
}

// --- AABB, Keyframe ------------------------------------------------------------------------------

template <class TransferFunction>
void SerializeTraits<AABB>::Transfer(AABB& data, TransferFunction& transfer)
{
    transfer.Transfer(data.m_Center, "m_Center");
    transfer.Transfer(data.m_Extent, "m_Extent");
}

template <class TransferFunction>
void SerializeTraits<Keyframe>::Transfer(Keyframe& data, TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(data.time, "time");
    transfer.Transfer(data.value, "value");
    transfer.Transfer(data.inSlope, "inSlope");
    transfer.Transfer(data.outSlope, "outSlope");
}

// --- AnimationCurve ------------------------------------------------------------------------------

template <class TransferFunction>
void SerializeTraits<AnimationCurve>::Transfer(AnimationCurve& data, TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(data.GetKeys(), "m_Curve", kHideInEditorMask);
    int32_t preInfinity = int32_t(data.GetPreInfinity());
    int32_t postInfinity = int32_t(data.GetPostInfinity());
    int32_t rotationOrder = int32_t(data.GetRotationOrder());
    transfer.Transfer(preInfinity, "m_PreInfinity", kHideInEditorMask);
    transfer.Transfer(postInfinity, "m_PostInfinity", kHideInEditorMask);
    transfer.Transfer(rotationOrder, "m_RotationOrder", kHideInEditorMask);
    if (transfer.IsReading())
    {
        data.SetPreInfinity(CurveWrapMode(preInfinity));
        data.SetPostInfinity(CurveWrapMode(postInfinity));
        data.SetRotationOrder(RotationOrder(rotationOrder));
        data.InvalidateCache();
    }
}

// --- Gradient -------------------------------------------------------------------------------------

template <class TransferFunction>
void SerializeTraits<Gradient>::Transfer(Gradient& data, TransferFunction& transfer)
{
    using namespace math_transfer_detail;
    transfer.SetVersion(2);
    // Version 1 kept each key as a 32-bit colour; it is read into the float keys.
    const bool byteKeys = transfer.IsReading() && transfer.IsStoredVersionAtMost(1);
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
    {
        if (!byteKeys)
        {
            transfer.Transfer(data.m_Keys[i], kGradientKeyNames[i], kHideInEditorMask);
            continue;
        }
        ColorRGBA32 key(data.m_Keys[i]);
        transfer.Transfer(key, kGradientKeyNames[i], kHideInEditorMask);
        data.m_Keys[i] = key.ToColorRGBAf();
    }
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        transfer.Transfer(data.m_ColorTimes[i], kGradientColorTimeNames[i], kHideInEditorMask);
    for (int i = 0; i < Gradient::kMaxKeys; ++i)
        transfer.Transfer(data.m_AlphaTimes[i], kGradientAlphaTimeNames[i], kHideInEditorMask);
    transfer.Transfer(data.m_Mode, "m_Mode", kHideInEditorMask);
    transfer.Transfer(data.m_NumColorKeys, "m_NumColorKeys", kHideInEditorMask);
    transfer.Transfer(data.m_NumAlphaKeys, "m_NumAlphaKeys", kHideInEditorMask);
    transfer.Align();
    // Every read repairs the key counts: fewer than 2 become 2, more than the
    // slots are cut, so a damaged count can never index past the keys.
    if (transfer.IsReading())
    {
        data.ValidateColorKeys();
        data.ValidateAlphaKeys();
    }
}

// --- ColorRGBA32 -----------------------------------------------------------------------------------

// Stored as one "unsigned int" whose bytes are red, green, blue, alpha in
// that order in either byte order: the backend's swap of the other byte
// order is undone around it.
template <class TransferFunction>
void SerializeTraits<ColorRGBA32>::Transfer(ColorRGBA32& data, TransferFunction& transfer)
{
    transfer.SetVersion(2);
    uint32_t rgba = data.AsUInt32();
    if (transfer.ConvertEndianess())
        SwapEndianBytes(rgba);
    transfer.Transfer(rgba, "rgba");
    if (transfer.IsReading())
    {
        if (transfer.ConvertEndianess())
            SwapEndianBytes(rgba);
        data = ColorRGBA32(uint8_t(rgba), uint8_t(rgba >> 8), uint8_t(rgba >> 16), uint8_t(rgba >> 24));
    }
}

// --- SphericalHarmonicsL2 --------------------------------------------------------------------------

// The 27 coefficients in memory order (108 bytes, nothing to align); a
// checked read keeps the current value of any coefficient the file lacks.
template <class TransferFunction>
void SerializeTraits<SphericalHarmonicsL2>::Transfer(SphericalHarmonicsL2& data, TransferFunction& transfer)
{
    for (int i = 0; i < SphericalHarmonicsL2::kFloatCount; ++i)
        transfer.Transfer(data.sh[i], math_transfer_detail::kSphericalHarmonicsNames[i]);
}
