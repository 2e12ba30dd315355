#pragma once
// ShaderPropertySheet: the engine's container of shader property values,
// keyed by property id (FastPropertyName) and grouped by kind.
//
// Contract:
// - Entries of one kind lie together (Float, Vector, Matrix, Texture, Buffer,
//   in that order), so a lookup scans one short range. An entry's value lives
//   at the byte offset its descriptor holds; values only ever append, so
//   offsets stay valid while entries are added. Entries are never removed one
//   by one (Clear empties the sheet).
// - Colour entries are kept in the active colour space (GetActiveColorSpace);
//   in linear space they convert on write and on GetFloatAtIndex /
//   GetVectorAtIndex.
// - A sheet is shared by counted references (SharedObject, 1 at
//   construction); the last ReleaseSharedObject destroys it with its own
//   label. A sheet that other threads may read is never changed in place:
//   copy it first.
// - The flat form (GetSerializedSize / SerializeTo / AttachSerialized) is one
//   block that can be attached without copying; AttachSerialized checks the
//   block's counts and offsets against its size and refuses a bad block.
// - No lock; one thread changes a sheet at a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Memory/MemoryLabels.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"

enum ShaderPropertyKind : int
{
    kShaderPropertyFloat = 0,
    kShaderPropertyVector = 1,
    kShaderPropertyMatrix = 2,
    kShaderPropertyTexture = 3,
    kShaderPropertyBuffer = 4,
    kShaderPropertyKindCount = 5,
};

// Bytes one element of a kind takes.
constexpr int kShaderPropertyElementBytes[kShaderPropertyKindCount] = {4, 16, 64, 32, 4};

// Descriptor bits.
constexpr std::uint32_t kShaderPropertyOffsetMask = 0xFFFFFu;
constexpr int kShaderPropertyCountShift = 20;
constexpr std::uint32_t kShaderPropertyCountMask = 0x3FFu;
constexpr std::uint32_t kShaderPropertyColorBit = 1u << 30;
constexpr std::uint32_t kShaderPropertyCompanionBit = 1u << 31;
constexpr int kShaderPropertyMaxArraySize = 1023;

// Flags of the setters.
enum ShaderPropertyFlags : std::uint32_t
{
    kShaderPropertyFlagColor = 1 << 0,
    kShaderPropertyFlagAppend = 1 << 1,  // append without looking for an existing entry
};

// The value of a Texture entry.
struct TexturePropertyValue
{
    std::int32_t textureID = 0;
    std::int32_t textureDimension = 0;
    std::int32_t propertyDimension = 1;  // 1 accepts any dimension
    std::int32_t extra = 0;
    std::int32_t defaultTexture = -1;  // property id of the default-texture name
    std::int32_t scaleOffsetIndex = -1;
    std::int32_t texelSizeIndex = -1;
    std::int32_t decodeIndex = -1;
};
static_assert(sizeof(TexturePropertyValue) == 32);

class ShaderPropertySheet : public SharedObject
{
public:
    explicit ShaderPropertySheet(MemoryLabel label);
    ShaderPropertySheet(const ShaderPropertySheet& other, MemoryLabel label);
    ~ShaderPropertySheet() override;

    MemoryLabel GetMemoryLabel() const { return m_Label; }
    void CopyFrom(const ShaderPropertySheet& other);
    void Clear(bool keepMemory);
    void ReserveProperties(int count);
    void ReserveValueBytes(std::size_t bytes);

    // --- reading ---------------------------------------------------------------
    int GetPropertyCount() const { return m_Ranges[kShaderPropertyKindCount]; }
    int GetKindBegin(int kind) const { return m_Ranges[kind]; }
    int GetKindEnd(int kind) const { return m_Ranges[kind + 1]; }
    std::int32_t GetNameID(int entry) const { return m_Names.data[entry]; }
    std::uint32_t GetDescriptor(int entry) const { return m_Descriptors.data[entry]; }
    static std::uint32_t GetOffset(std::uint32_t descriptor) { return descriptor & kShaderPropertyOffsetMask; }
    static int GetArraySize(std::uint32_t descriptor)
    {
        return static_cast<int>((descriptor >> kShaderPropertyCountShift) & kShaderPropertyCountMask);
    }
    const std::uint8_t* GetValueBuffer() const { return m_Values.data; }
    std::size_t GetValueBufferSize() const { return m_Values.size; }
    const void* GetValueAtIndex(int entry) const { return m_Values.data + GetOffset(m_Descriptors.data[entry]); }
    void* GetValueAtIndex(int entry) { return m_Values.data + GetOffset(m_Descriptors.data[entry]); }

    bool HasProperty(std::int32_t id) const;
    // Entry index of the id within the kind's range, or -1.
    int FindPropertyIndex(std::int32_t id, int kind) const;
    // Value offset of the id's entry of that kind, or -1.
    int FindPropertyOffset(std::int32_t id, int kind) const;
    // The value and the element count to use (the smaller of the stored and the
    // wanted count; a wanted 0 counts as 1); null when absent.
    const void* GetPropertyData(std::int32_t id, int kind, int wantedCount, int* count) const;
    // As the caller sees it (colours converted back in linear space).
    float GetFloatAtIndex(int entry) const;
    Vector4f GetVectorAtIndex(int entry) const;

    // --- writing ---------------------------------------------------------------
    int AddNewPropertyUninitialized(std::int32_t id, int kind, int count);
    int GetOrAddProperty(std::int32_t id, int kind, int count, std::uint32_t flags);
    void SetFloat(std::int32_t id, float value, std::uint32_t flags = 0);
    void SetVector(std::int32_t id, const Vector4f& value, std::uint32_t flags = 0);
    void SetMatrix(std::int32_t id, const Matrix4x4f& value);
    void SetBuffer(std::int32_t id, std::uint32_t handle);
    // Writes `count` elements (source null: zeros) into an array entry of the
    // kind (Float, Vector or Matrix); answers the entry, -1 for count 0.
    int SetArrayProperty(std::int32_t id, int kind, const void* source, int count);
    int AddArrayPropertyUninitialized(std::int32_t id, int kind, int count);
    // A texture entry without companions, then (texture, dimension, extra).
    void SetTextureRaw(std::int32_t id, std::int32_t textureID, std::int32_t dimension, std::int32_t extra);
    void SetTextureValueRecord(std::int32_t id, const TexturePropertyValue& value);

    // --- hashes and the flat form -------------------------------------------
    void ComputeHash();
    std::uint32_t GetContentHash() const { return m_ContentHash; }
    std::uint32_t GetLayoutHash() const { return m_LayoutHash; }
    // 32 + 8 x entries + value bytes.
    std::size_t GetSerializedSize() const;
    void SerializeTo(std::uint8_t* destination) const;
    // Borrows the block's parts (it must outlive the sheet's use of them);
    // false, and the sheet left empty, when the block is not a valid flat form.
    bool AttachSerialized(const std::uint8_t* block, std::size_t size);

private:
    // An array that owns its storage, or borrows someone else's until it has
    // to grow.
    template <class T>
    struct Storage
    {
        T* data = nullptr;
        std::size_t size = 0;
        std::size_t capacity = 0;
        bool owned = true;
    };
    template <class T>
    void Reserve(Storage<T>& storage, std::size_t capacity);
    template <class T>
    void Release(Storage<T>& storage);
    void ConvertColorOnWrite(float* values, int components) const;
    void AssignFrom(const ShaderPropertySheet& other);

    std::int32_t m_Ranges[kShaderPropertyKindCount + 1] = {};
    Storage<std::int32_t> m_Names;
    Storage<std::uint32_t> m_Descriptors;
    Storage<std::uint8_t> m_Values;
    std::uint32_t m_ContentHash = 0;
    std::uint32_t m_LayoutHash = 0;
    MemoryLabel m_Label;
};
