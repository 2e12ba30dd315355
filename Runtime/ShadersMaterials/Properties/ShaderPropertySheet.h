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
// - Limits: the descriptor addresses 1 MiB of values and 1023 elements per
//   entry. An entry that would pass either is refused with an error report:
//   the adding call answers -1 and the setters then write nothing. New value
//   bytes start zeroed, so hashes never read uninitialised memory.
// - Texture entries carry three Vector companions, "<name>_ST" (scale and
//   offset), "<name>_TexelSize" and "<name>_HDR" (decode values), created
//   with the entry (AddTextureFromDescription) or on the first companion
//   write; their slots count from the start of the Vector range. The sheet
//   sits below the texture classes: setters take a TextureBindingSource (the
//   shader subsystem's MakeTextureBindingSource fills one from a Texture).
// - A sheet is shared by counted references (SharedObject, 1 at
//   construction); the last ReleaseSharedObject destroys it with its own
//   label. A sheet that other threads may read is never changed in place:
//   copy it first.
// - The flat form (GetSerializedSize / SerializeTo / AttachSerialized) is one
//   block that can be attached without copying; AttachSerialized checks the
//   block's counts and offsets against its size and refuses a bad block.
// - Pending entries (the fast path of per-draw properties): AddPendingProperty
//   appends a Float, Vector or Matrix value without searching or moving the
//   groups; the entry is invisible to lookups, hashes and the flat form until
//   CommitPendingProperties puts every pending entry at the end of its kind's
//   group, in the order added. The render loops commit before they hand a
//   sheet to the device. Clear drops pending entries; copies keep them.
// - No lock; one thread changes a sheet at a time.

#include <cstddef>
#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector2.h"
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

// Texture dimensions (0 none, 1 any, 2 2-D, 3 3-D, 4 cube, 5 2-D array, 6
// cube array) and the names the dimension error prints.
constexpr int kShaderTextureDimensionCount = 7;
const char* GetTextureDimensionName(int dimension);

// The decode values of a missing texture: those of decode kind 0 without the
// linear variant (the texture code's GetTextureDecodeValues(0, 0)).
inline constexpr Vector4f kDefaultTextureDecodeValues(1.0f, 1.0f, 0.0f, 0.0f);

// A prepared texture binding: what a texture entry and its texel-size and
// decode companions receive.
struct ShaderTextureBinding
{
    std::int32_t textureID = 0;
    std::int32_t textureDimension = 0;
    std::int32_t extra = 0;
    Vector4f texelSize{1.0f, 1.0f, 1.0f, 1.0f};
    Vector4f decodeValues = kDefaultTextureDecodeValues;
};

// What the sheet needs to know of a texture object. `decodeValues` are the
// texture's decode values for the active colour space.
struct TextureBindingSource
{
    std::int32_t textureID = 0;
    std::int32_t deviceTextureID = 0;  // the id of the copy uploaded at device size
    std::int32_t textureDimension = 0;
    std::int32_t extra = 0;
    float texelWidth = 1.0f;
    float texelHeight = 1.0f;  // negative for a texture stored upside down
    int dataWidth = 0;
    int dataHeight = 0;
    int deviceWidth = 0;
    int deviceHeight = 0;
    Vector4f decodeValues = kDefaultTextureDecodeValues;
};

// A shader's declaration of a texture property.
struct ShaderTexturePropertyDescription
{
    std::int32_t dimension = 1;
    const char* defaultTextureName = nullptr;  // null or "": none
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

    // Stores the texture; reports "Error assigning ..." when a texture of
    // another dimension goes to a property that requires one (the assignment
    // stands). `propertyID` names the property in the report.
    void Assign(std::int32_t texture, std::int32_t dimension, std::int32_t extraValue, std::int32_t propertyID);
};
static_assert(sizeof(TexturePropertyValue) == 32);

enum ShaderTextureCompanion : int
{
    kTextureCompanionScaleOffset = 0,  // "_ST"
    kTextureCompanionTexelSize = 1,    // "_TexelSize"
    kTextureCompanionDecode = 2,       // "_HDR"
    kTextureCompanionCount = 3,
};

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
    // --- pending entries ---------------------------------------------------------
    // Appends a value of `count` elements (zeroed) of kind Float, Vector or
    // Matrix as a pending entry; answers its bytes to fill (valid until the
    // next addition), null when the sheet refused it (reported as for
    // AddNewPropertyUninitialized, or a kind that has no fast path).
    void* AddPendingProperty(std::int32_t id, int kind, int count = 1);
    int GetPendingPropertyCount() const { return static_cast<int>(m_Pending.size); }
    // Moves every pending entry to the end of its kind's group (in the order
    // added), shifting the later groups; the value bytes stay where they are.
    void CommitPendingProperties();

    // --- textures ----------------------------------------------------------------
    // Appends a Texture entry (the description's dimension and default
    // texture, else any and none) with its three companions; answers the
    // entry, -1 when the sheet refused it.
    int AddTextureFromDescription(std::int32_t id, const ShaderTexturePropertyDescription* description = nullptr);
    // The value offset of the id's Texture entry, made when absent; -1 when
    // the sheet refused it.
    int GetOrCreateTextureProperty(std::int32_t id);
    // Null: no texture, texel size (1, 1, 1, 1), the default decode values.
    void SetTexture(std::int32_t id, const TextureBindingSource* texture);
    void SetTextureWithScaleOffset(std::int32_t id, const TextureBindingSource* texture, const Vector2f& scale,
                                   const Vector2f& offset);
    // As SetTextureWithScaleOffset with the device-side id and size.
    void SetTextureWithDeviceSize(std::int32_t id, const TextureBindingSource* texture, const Vector2f& scale,
                                  const Vector2f& offset);
    // A scale within 1e-6 of (1, 1) is stored as exactly (1, 1), an offset
    // within 1e-6 of (0, 0) as exactly (0, 0).
    void SetTextureScaleOffset(std::int32_t id, const Vector2f& scale, const Vector2f& offset);
    // Null or texture id 0: no texture.
    void SetTextureFromBinding(std::int32_t id, const ShaderTextureBinding* binding);
    void SetTexture2DById(std::int32_t id, std::int32_t textureID, int width, int height, float texelWidth,
                          float texelHeight);
    // A texture entry without companions, then (texture, dimension, extra).
    void SetTextureRaw(std::int32_t id, std::int32_t textureID, std::int32_t dimension, std::int32_t extra);
    void SetTextureValueRecord(std::int32_t id, const TexturePropertyValue& value);
    // Copies the texture value of `source`'s entry `id` (which must exist) and
    // the companions it has; the destination's companion slots are found
    // again by name.
    void CopyTextureProperty(const ShaderPropertySheet& source, std::int32_t id);
    // The source entry's raw value (already in the active colour space, so
    // never converted again) under its id, then its colour and companion bits.
    void CopyVectorProperty(const ShaderPropertySheet& source, int sourceEntry);
    // The companion's entry index (Vector range start plus the slot), or -1.
    int GetTextureCompanionIndex(int textureEntry, ShaderTextureCompanion companion) const;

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
    struct PendingProperty
    {
        std::int32_t kind;
        std::int32_t id;
        std::uint32_t descriptor;
    };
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
    TexturePropertyValue& TextureValueAt(int offset)
    {
        return *reinterpret_cast<TexturePropertyValue*>(m_Values.data + offset);
    }
    // Writes a companion vector, creating the companion when its slot is -1.
    void WriteTextureCompanion(std::int32_t id, int textureOffset, ShaderTextureCompanion companion,
                               const Vector4f& value);
    void ApplyTextureBinding(std::int32_t id, const ShaderTextureBinding& binding);
    void AssignFrom(const ShaderPropertySheet& other);
    // Appends `count` zeroed elements of the kind to the values; answers their
    // offset, -1 (reported) when the entry would pass the sheet's limits.
    std::int64_t AppendValues(std::int32_t id, int kind, int count);

    std::int32_t m_Ranges[kShaderPropertyKindCount + 1] = {};
    Storage<std::int32_t> m_Names;
    Storage<std::uint32_t> m_Descriptors;
    Storage<std::uint8_t> m_Values;
    Storage<PendingProperty> m_Pending;
    std::uint32_t m_ContentHash = 0;
    std::uint32_t m_LayoutHash = 0;
    MemoryLabel m_Label;
};
