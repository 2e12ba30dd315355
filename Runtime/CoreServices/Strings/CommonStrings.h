#pragma once
// The common strings: one constant block of type and field names that recur
// in every stored type layout and transfer function ("int", "vector",
// "m_Name", ...).
//
// Contract:
// - The block is one run of zero-terminated names in the order of the table
//   below, closed by an empty string; 1063 bytes in all. Stored type trees
//   refer to a name by its byte offset in the block with bit 31 set, so the
//   table's content and order are part of the stored format: never change,
//   insert or reorder a row.
// - kCommonString_<name> is the block's own pointer to a name, so that names
//   handed around as these pointers compare equal by address.
// - Everything here is constant data; safe from any thread, at any time
//   (also during static initialisation).

#include <cstddef>
#include <cstdint>

// X(Identifier, Text), in block order.
#define OMBRA_COMMON_STRING_TABLE(X)                            \
    X(AABB, "AABB")                                             \
    X(AnimationClip, "AnimationClip")                           \
    X(AnimationCurve, "AnimationCurve")                         \
    X(AnimationState, "AnimationState")                         \
    X(Array, "Array")                                           \
    X(Base, "Base")                                             \
    X(BitField, "BitField")                                     \
    X(bitset, "bitset")                                         \
    X(bool, "bool")                                             \
    X(char, "char")                                             \
    X(ColorRGBA, "ColorRGBA")                                   \
    X(Component, "Component")                                   \
    X(data, "data")                                             \
    X(deque, "deque")                                           \
    X(double, "double")                                         \
    X(dynamic_array, "dynamic_array")                           \
    X(FastPropertyName, "FastPropertyName")                     \
    X(first, "first")                                           \
    X(float, "float")                                           \
    X(Font, "Font")                                             \
    X(GameObject, "GameObject")                                 \
    X(Generic_Quarn, "Generic Quarn")                           \
    X(GradientNEW, "GradientNEW")                               \
    X(GUID, "GUID")                                             \
    X(GUIStyle, "GUIStyle")                                     \
    X(int, "int")                                               \
    X(list, "list")                                             \
    X(long_long, "long long")                                   \
    X(map, "map")                                               \
    X(Matrix4x4f, "Matrix4x4f")                                 \
    X(MdFour, "MdFour")                                         \
    X(QuarnBehaviour, "QuarnBehaviour")                         \
    X(QuarnScript, "QuarnScript")                               \
    X(m_ByteSize, "m_ByteSize")                                 \
    X(m_Curve, "m_Curve")                                       \
    X(m_EditorClassIdentifier, "m_EditorClassIdentifier")       \
    X(m_EditorHideFlags, "m_EditorHideFlags")                   \
    X(m_Enabled, "m_Enabled")                                   \
    X(m_ExtensionPtr, "m_ExtensionPtr")                         \
    X(m_GameObject, "m_GameObject")                             \
    X(m_Index, "m_Index")                                       \
    X(m_IsArray, "m_IsArray")                                   \
    X(m_IsStatic, "m_IsStatic")                                 \
    X(m_MetaFlag, "m_MetaFlag")                                 \
    X(m_Name, "m_Name")                                         \
    X(m_ObjectHideFlags, "m_ObjectHideFlags")                   \
    X(m_PrefabInternal, "m_PrefabInternal")                     \
    X(m_PrefabParentObject, "m_PrefabParentObject")             \
    X(m_Script, "m_Script")                                     \
    X(m_StaticEditorFlags, "m_StaticEditorFlags")               \
    X(m_Type, "m_Type")                                         \
    X(m_Version, "m_Version")                                   \
    X(Object, "Object")                                         \
    X(pair, "pair")                                             \
    X(PPtr_Component, "PPtr<Component>")                        \
    X(PPtr_GameObject, "PPtr<GameObject>")                      \
    X(PPtr_Material, "PPtr<Material>")                          \
    X(PPtr_QuarnBehaviour, "PPtr<QuarnBehaviour>")              \
    X(PPtr_QuarnScript, "PPtr<QuarnScript>")                    \
    X(PPtr_Object, "PPtr<Object>")                              \
    X(PPtr_Prefab, "PPtr<Prefab>")                              \
    X(PPtr_Sprite, "PPtr<Sprite>")                              \
    X(PPtr_TextAsset, "PPtr<TextAsset>")                        \
    X(PPtr_Texture, "PPtr<Texture>")                            \
    X(PPtr_Texture2D, "PPtr<Texture2D>")                        \
    X(PPtr_Transform, "PPtr<Transform>")                        \
    X(Prefab, "Prefab")                                         \
    X(Quaternionf, "Quaternionf")                               \
    X(Rectf, "Rectf")                                           \
    X(RectInt, "RectInt")                                       \
    X(RectOffset, "RectOffset")                                 \
    X(second, "second")                                         \
    X(set, "set")                                               \
    X(short, "short")                                           \
    X(size, "size")                                             \
    X(SInt16, "SInt16")                                         \
    X(SInt32, "SInt32")                                         \
    X(SInt64, "SInt64")                                         \
    X(SInt8, "SInt8")                                           \
    X(staticvector, "staticvector")                             \
    X(string, "string")                                         \
    X(TextAsset, "TextAsset")                                   \
    X(TextMesh, "TextMesh")                                     \
    X(Texture, "Texture")                                       \
    X(Texture2D, "Texture2D")                                   \
    X(Transform, "Transform")                                   \
    X(TypelessData, "TypelessData")                             \
    X(UInt16, "UInt16")                                         \
    X(UInt32, "UInt32")                                         \
    X(UInt64, "UInt64")                                         \
    X(UInt8, "UInt8")                                           \
    X(unsigned_int, "unsigned int")                             \
    X(unsigned_long_long, "unsigned long long")                 \
    X(unsigned_short, "unsigned short")                         \
    X(vector, "vector")                                         \
    X(Vector2f, "Vector2f")                                     \
    X(Vector3f, "Vector3f")                                     \
    X(Vector4f, "Vector4f")                                     \
    X(m_ScriptingClassIdentifier, "m_ScriptingClassIdentifier") \
    X(Gradient, "Gradient")                                     \
    X(TypePtr, "Type*")

enum CommonStringIndex : uint32_t
{
#define OMBRA_COMMON_STRING_INDEX(id, text) kCommonStringIndex_##id,
    OMBRA_COMMON_STRING_TABLE(OMBRA_COMMON_STRING_INDEX)
#undef OMBRA_COMMON_STRING_INDEX
    kCommonStringCount  // 101 names, without the closing empty string
};

// The block; the array's own terminator is the closing empty string.
inline constexpr char kCommonStringBlock[] =
#define OMBRA_COMMON_STRING_TEXT(id, text) text "\0"
    OMBRA_COMMON_STRING_TABLE(OMBRA_COMMON_STRING_TEXT)
#undef OMBRA_COMMON_STRING_TEXT
    ;

inline constexpr uint32_t kCommonStringBlockSize = sizeof(kCommonStringBlock);
inline constexpr const char* kCommonStringBlockBegin = kCommonStringBlock;
inline constexpr const char* kCommonStringBlockEnd = kCommonStringBlock + kCommonStringBlockSize;
// The closing empty string: the last byte of the block.
inline constexpr const char* kCommonStringEmpty = kCommonStringBlock + kCommonStringBlockSize - 1;

// Stored type trees mark an offset into the block with this bit.
inline constexpr uint32_t kCommonStringOffsetFlag = 0x80000000u;

namespace common_strings_detail
{
inline constexpr uint32_t kLengths[] = {
#define OMBRA_COMMON_STRING_LENGTH(id, text) uint32_t(sizeof(text) - 1),
    OMBRA_COMMON_STRING_TABLE(OMBRA_COMMON_STRING_LENGTH)
#undef OMBRA_COMMON_STRING_LENGTH
};
}  // namespace common_strings_detail

// Byte offset of a name in the block: the lengths plus one of all names before it.
constexpr uint32_t GetCommonStringOffset(CommonStringIndex index)
{
    uint32_t offset = 0;
    for (uint32_t i = 0; i < uint32_t(index); ++i)
        offset += common_strings_detail::kLengths[i] + 1;
    return offset;
}

#define OMBRA_COMMON_STRING_POINTER(id, text)         \
    inline constexpr const char* kCommonString_##id = \
        kCommonStringBlock + GetCommonStringOffset(kCommonStringIndex_##id);
OMBRA_COMMON_STRING_TABLE(OMBRA_COMMON_STRING_POINTER)
#undef OMBRA_COMMON_STRING_POINTER

static_assert(kCommonStringCount == 101, "the block holds 101 common names");
static_assert(kCommonStringBlockSize == 1063, "the block is part of the stored format: 1063 bytes");
static_assert(GetCommonStringOffset(kCommonStringIndex_Array) == 49);
static_assert(GetCommonStringOffset(kCommonStringIndex_int) == 223);
static_assert(GetCommonStringOffset(kCommonStringIndex_TypePtr) == 1056);

// True when text points into the block (at a name or inside one).
inline bool IsCommonStringPointer(const char* text)
{
    return uintptr_t(text) - uintptr_t(kCommonStringBlockBegin) < kCommonStringBlockSize;
}

// Offset of a block pointer, or -1 for a pointer outside the block.
inline int64_t GetCommonStringOffset(const char* text)
{
    return IsCommonStringPointer(text) ? int64_t(text - kCommonStringBlockBegin) : -1;
}

// The text at an offset read from stored data (with or without
// kCommonStringOffsetFlag); null when the offset lies outside the block.
inline const char* GetCommonStringAtOffset(uint32_t offset)
{
    offset &= ~kCommonStringOffsetFlag;
    return offset < kCommonStringBlockSize ? kCommonStringBlock + offset : nullptr;
}
