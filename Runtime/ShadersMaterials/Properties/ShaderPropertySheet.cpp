/*
 * Stores shader property values as parallel arrays of names and descriptors, grouped by kind, plus
 * one block of value bytes; m_Ranges holds the boundaries of the groups. A descriptor gives a
 * value's byte offset, array size and flag bits. Adding an entry appends its bytes and shifts the
 * entries of later kinds, so entry indices can go stale while byte offsets stay valid. Pending
 * properties store their bytes at once and join the groups on commit. Textures keep scale and
 * offset, texel size and decode values in companion Vectors. A sheet can be hashed, written to a
 * flat block, or attached to one without copying.
 */
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace
{
constexpr std::uint32_t kLayoutHashSeed = 0x8F37154Bu;
// The header is the group boundaries (six 32-bit numbers); the trailer is the content hash
// followed by the layout hash.
constexpr std::size_t kFlatHeaderBytes = 24;
constexpr std::size_t kFlatTrailerBytes = 8;

// Flag bits start clear. The masks cut off high bits silently, so AppendValues must have accepted
// the offset and the count first.
std::uint32_t MakeDescriptor(std::uint32_t offset, int count)
{
    return (offset & kShaderPropertyOffsetMask) |
           ((static_cast<std::uint32_t>(count) & kShaderPropertyCountMask) << kShaderPropertyCountShift);
}
}  // namespace

namespace
{
// Reading a colour back: nothing below 0 in gamma space.
float ReadColorComponent(float value)
{
    return value <= 0.0f ? 0.0f : LinearToGammaSpace(value);
}
}  // namespace

ShaderPropertySheet::ShaderPropertySheet(MemoryLabel label) : m_Label(label) {}

ShaderPropertySheet::ShaderPropertySheet(const ShaderPropertySheet& other, MemoryLabel label) : m_Label(label)
{
    AssignFrom(other);
}

ShaderPropertySheet::~ShaderPropertySheet()
{
    Release(m_Names);
    Release(m_Descriptors);
    Release(m_Values);
    Release(m_Pending);
}

// Makes the storage owned, with room for at least the given capacity, and keeps its contents.
// Borrowed storage is copied even when it is large enough. Pointers into the old array are invalid
// after a reallocation.
template <class T>
void ShaderPropertySheet::Reserve(Storage<T>& storage, std::size_t capacity)
{
    if (capacity <= storage.capacity && storage.owned)
        return;
    capacity = std::max(capacity, storage.size);
    T* data = static_cast<T*>(OMBRA_MALLOC(m_Label, std::max<std::size_t>(capacity * sizeof(T), 1)));
    if (storage.size != 0)
        std::memcpy(data, storage.data, storage.size * sizeof(T));
    Release(storage);
    storage.data = data;
    storage.capacity = capacity;
    storage.owned = true;
}

// Frees the array if it is owned and resets everything but the size, which Reserve still needs
// when it puts the new array in place. Callers that want an empty storage set the size to 0
// themselves.
template <class T>
void ShaderPropertySheet::Release(Storage<T>& storage)
{
    if (storage.owned && storage.data != nullptr)
        OMBRA_FREE(m_Label, storage.data);
    const std::size_t size = storage.size;
    storage = Storage<T>();
    storage.size = size;
}

// Copies everything, pending entries and hashes included, into owned memory. other must be a
// different sheet: the sizes here are set to 0 before other's value size is read.
void ShaderPropertySheet::AssignFrom(const ShaderPropertySheet& other)
{
    std::copy(std::begin(other.m_Ranges), std::end(other.m_Ranges), m_Ranges);
    const std::size_t entries = static_cast<std::size_t>(other.GetPropertyCount());
    // With size 0, Reserve neither copies the old contents nor lets them raise the capacity.
    m_Names.size = m_Descriptors.size = m_Values.size = 0;
    Reserve(m_Names, entries);
    Reserve(m_Descriptors, entries);
    Reserve(m_Values, other.m_Values.size);
    if (entries != 0)
    {
        std::memcpy(m_Names.data, other.m_Names.data, entries * sizeof(std::int32_t));
        std::memcpy(m_Descriptors.data, other.m_Descriptors.data, entries * sizeof(std::uint32_t));
    }
    if (other.m_Values.size != 0)
        std::memcpy(m_Values.data, other.m_Values.data, other.m_Values.size);
    m_Names.size = m_Descriptors.size = entries;
    m_Values.size = other.m_Values.size;
    m_Pending.size = 0;
    Reserve(m_Pending, other.m_Pending.size);
    if (other.m_Pending.size != 0)
        std::memcpy(m_Pending.data, other.m_Pending.data, other.m_Pending.size * sizeof(PendingProperty));
    m_Pending.size = other.m_Pending.size;
    m_ContentHash = other.m_ContentHash;
    m_LayoutHash = other.m_LayoutHash;
}

void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& other)
{
    if (&other != this)
        AssignFrom(other);
}

// keepMemory takes effect only when the three main arrays are owned, since a borrowed block is not
// the sheet's to reuse; otherwise everything is released.
void ShaderPropertySheet::Clear(bool keepMemory)
{
    std::fill(std::begin(m_Ranges), std::end(m_Ranges), 0);
    m_ContentHash = m_LayoutHash = 0;
    if (keepMemory && m_Names.owned && m_Descriptors.owned && m_Values.owned)
    {
        m_Names.size = m_Descriptors.size = m_Values.size = m_Pending.size = 0;
        return;
    }
    // Release keeps the size, so it has to be zeroed here.
    m_Names.size = m_Descriptors.size = m_Values.size = m_Pending.size = 0;
    Release(m_Names);
    Release(m_Descriptors);
    Release(m_Values);
    Release(m_Pending);
}

void ShaderPropertySheet::ReserveProperties(int count)
{
    Reserve(m_Names, static_cast<std::size_t>(count));
    Reserve(m_Descriptors, static_cast<std::size_t>(count));
}

void ShaderPropertySheet::ReserveValueBytes(std::size_t bytes)
{
    Reserve(m_Values, bytes);
}

bool ShaderPropertySheet::HasProperty(std::int32_t id) const
{
    const int count = GetPropertyCount();
    return std::find(m_Names.data, m_Names.data + count, id) != m_Names.data + count;
}

// Scans only the kind's own group, so one id may exist under several kinds. Among duplicates the
// first entry wins. The index holds until an entry is added to an earlier kind.
int ShaderPropertySheet::FindPropertyIndex(std::int32_t id, int kind) const
{
    for (int i = m_Ranges[kind]; i < m_Ranges[kind + 1]; ++i)
        if (m_Names.data[i] == id)
            return i;
    return -1;
}

// The offset, unlike the index, stays valid when entries are added, because new value bytes go at
// the end.
int ShaderPropertySheet::FindPropertyOffset(std::int32_t id, int kind) const
{
    const int index = FindPropertyIndex(id, kind);
    return index < 0 ? -1 : static_cast<int>(GetOffset(m_Descriptors.data[index]));
}

// count receives the smaller of the stored size and the wanted one, the latter taken as at least
// 1: stored 4 and wanted 10 gives 4, wanted 0 gives 1. It is not written when the id is missing.
const void* ShaderPropertySheet::GetPropertyData(std::int32_t id, int kind, int wantedCount, int* count) const
{
    const int index = FindPropertyIndex(id, kind);
    if (index < 0)
        return nullptr;
    if (count != nullptr)
        *count = std::min(GetArraySize(m_Descriptors.data[index]), std::max(wantedCount, 1));
    return GetValueAtIndex(index);
}

// Undoes the conversion made by SetFloat: in linear colour space a colour value is stored linear
// and handed back in gamma space.
float ShaderPropertySheet::GetFloatAtIndex(int entry) const
{
    float value;
    std::memcpy(&value, GetValueAtIndex(entry), sizeof(value));
    if ((m_Descriptors.data[entry] & kShaderPropertyColorBit) != 0 && GetActiveColorSpace() == kLinearColorSpace)
        value = ReadColorComponent(value);
    return value;
}

Vector4f ShaderPropertySheet::GetVectorAtIndex(int entry) const
{
    Vector4f value;
    std::memcpy(&value, GetValueAtIndex(entry), sizeof(value));
    if ((m_Descriptors.data[entry] & kShaderPropertyColorBit) != 0 && GetActiveColorSpace() == kLinearColorSpace)
    {
        value.x = ReadColorComponent(value.x);
        value.y = ReadColorComponent(value.y);
        value.z = ReadColorComponent(value.z);
    }
    return value;
}

// Appends zeroed bytes to m_Values and returns their offset, or -1 with the sheet unchanged. It
// adds no entry: the caller has to put the offset into a descriptor.
std::int64_t ShaderPropertySheet::AppendValues(std::int32_t id, int kind, int count)
{
    // The descriptor holds 20 bits of offset and 10 of count: an entry past
    // either would wrap into another entry's value, so it is refused.
    if (count < 1 || count > kShaderPropertyMaxArraySize)
    {
        ErrorStringFormat("Property (%s) array size %d is outside 1 to %d; the property is not added.",
                          FastPropertyName::GetName(id), count, kShaderPropertyMaxArraySize);
        return -1;
    }
    const std::size_t valueOffset = m_Values.size;
    const std::size_t valueEnd = valueOffset + std::size_t(count) * kShaderPropertyElementBytes[kind];
    // The end may equal the limit: with 20 offset bits that is 1048576 bytes, and an entry ending
    // there still starts at an offset that fits.
    if (valueEnd > kShaderPropertyOffsetMask + 1)
    {
        ErrorStringFormat("Property (%s) does not fit: a shader property sheet holds at most %u bytes of values; the "
                          "property is not added.",
                          FastPropertyName::GetName(id), unsigned(kShaderPropertyOffsetMask + 1));
        return -1;
    }
    // Doubling keeps repeated adds from reallocating each time; borrowed bytes are copied before
    // anything is appended.
    if (valueEnd > m_Values.capacity || !m_Values.owned)
        Reserve(m_Values, std::max(valueEnd, m_Values.capacity * 2));
    std::memset(m_Values.data + valueOffset, 0, valueEnd - valueOffset);
    m_Values.size = valueEnd;
    return static_cast<std::int64_t>(valueOffset);
}

// The entry goes at the end of its kind's group and later groups move up by one. With ranges 0, 2,
// 3 a new entry of the first kind gets position 2, the old entry 2 moves to 3, and the ranges
// become 0, 3, 4. The value bytes are zero until the caller writes them. Returns -1 if the bytes
// were refused, before any entry has moved.
int ShaderPropertySheet::AddNewPropertyUninitialized(std::int32_t id, int kind, int count)
{
    const std::int64_t valueOffset = AppendValues(id, kind, count);
    if (valueOffset < 0)
        return -1;
    const int position = m_Ranges[kind + 1];
    const std::size_t entries = static_cast<std::size_t>(GetPropertyCount());
    if (entries + 1 > m_Names.capacity || !m_Names.owned)
        Reserve(m_Names, std::max(entries + 1, m_Names.capacity * 2));
    if (entries + 1 > m_Descriptors.capacity || !m_Descriptors.owned)
        Reserve(m_Descriptors, std::max(entries + 1, m_Descriptors.capacity * 2));
    std::memmove(m_Names.data + position + 1, m_Names.data + position, (entries - position) * sizeof(std::int32_t));
    std::memmove(m_Descriptors.data + position + 1, m_Descriptors.data + position,
                 (entries - position) * sizeof(std::uint32_t));
    m_Names.data[position] = id;
    m_Descriptors.data[position] = MakeDescriptor(static_cast<std::uint32_t>(valueOffset), count);
    m_Names.size = m_Descriptors.size = entries + 1;
    for (int k = kind + 1; k <= kShaderPropertyKindCount; ++k)
        ++m_Ranges[k];
    return position;
}

// Takes value space now and defers the entry, so that many adds cost one regrouping in
// CommitPendingProperties. Until then FindPropertyIndex does not see the id. The returned pointer
// goes stale when a later add makes m_Values grow. Existing ids are not looked for, so adding one
// again makes a duplicate.
void* ShaderPropertySheet::AddPendingProperty(std::int32_t id, int kind, int count)
{
    if (kind < kShaderPropertyFloat || kind > kShaderPropertyMatrix)
    {
        ErrorStringFormat("Property (%s) of kind %d cannot be added as a pending property.",
                          FastPropertyName::GetName(id), kind);
        return nullptr;
    }
    const std::int64_t valueOffset = AppendValues(id, kind, count);
    if (valueOffset < 0)
        return nullptr;
    if (m_Pending.size + 1 > m_Pending.capacity)
        Reserve(m_Pending, std::max<std::size_t>(m_Pending.size + 1, m_Pending.capacity * 2));
    m_Pending.data[m_Pending.size++] = {kind, id, MakeDescriptor(static_cast<std::uint32_t>(valueOffset), count)};
    return m_Values.data + valueOffset;
}

// Moves each group at most once, then fills the gaps. With ranges 0, 2, 3, one pending entry of
// kind 0 and two of kind 1, inserted starts 0, 1, 3: the old kind 1 entry moves from 2 to 3, the
// pending ones land at 2 and at 4 and 5, and the ranges become 0, 3, 6. Value bytes stay where
// they are.
void ShaderPropertySheet::CommitPendingProperties()
{
    if (m_Pending.size == 0)
        return;
    // inserted[k]: pending entries of the kinds before k, i.e. how far group k moves up.
    int perKind[kShaderPropertyKindCount] = {};
    for (std::size_t i = 0; i < m_Pending.size; ++i)
        ++perKind[m_Pending.data[i].kind];
    int inserted[kShaderPropertyKindCount + 1] = {};
    for (int k = 0; k < kShaderPropertyKindCount; ++k)
        inserted[k + 1] = inserted[k] + perKind[k];
    const std::size_t entries = static_cast<std::size_t>(GetPropertyCount());
    const std::size_t total = entries + m_Pending.size;
    if (total > m_Names.capacity || !m_Names.owned)
        Reserve(m_Names, std::max(total, m_Names.capacity * 2));
    if (total > m_Descriptors.capacity || !m_Descriptors.owned)
        Reserve(m_Descriptors, std::max(total, m_Descriptors.capacity * 2));

    // From the last group down, so no group overwrites one not yet moved.
    for (int k = kShaderPropertyKindCount - 1; k > 0; --k)
    {
        const int begin = m_Ranges[k], count = m_Ranges[k + 1] - m_Ranges[k];
        if (inserted[k] == 0 || count == 0)
            continue;
        std::memmove(m_Names.data + begin + inserted[k], m_Names.data + begin, count * sizeof(std::int32_t));
        std::memmove(m_Descriptors.data + begin + inserted[k], m_Descriptors.data + begin,
                     count * sizeof(std::uint32_t));
    }
    // The end of each group after the move is where its pending entries go.
    int writeAt[kShaderPropertyKindCount];
    // Must run before m_Ranges is updated, as it needs the old group ends.
    for (int k = 0; k < kShaderPropertyKindCount; ++k)
        writeAt[k] = m_Ranges[k + 1] + inserted[k];
    for (int k = 1; k <= kShaderPropertyKindCount; ++k)
        m_Ranges[k] += inserted[k];
    for (std::size_t i = 0; i < m_Pending.size; ++i)
    {
        const PendingProperty& pending = m_Pending.data[i];
        const int position = writeAt[pending.kind]++;
        m_Names.data[position] = pending.id;
        m_Descriptors.data[position] = pending.descriptor;
    }
    m_Names.size = m_Descriptors.size = total;
    m_Pending.size = 0;
}

// An existing entry keeps its array size whatever count asks for. The append flag skips the
// search; for an id already present it adds a duplicate that FindPropertyIndex does not reach.
int ShaderPropertySheet::GetOrAddProperty(std::int32_t id, int kind, int count, std::uint32_t flags)
{
    if ((flags & kShaderPropertyFlagAppend) == 0)
    {
        const int existing = FindPropertyIndex(id, kind);
        if (existing >= 0)
            return existing;
    }
    return AddNewPropertyUninitialized(id, kind, count);
}

// Does nothing outside linear colour space, so a stored colour depends on the space that was
// active when it was written.
void ShaderPropertySheet::ConvertColorOnWrite(float* values, int components) const
{
    if (GetActiveColorSpace() != kLinearColorSpace)
        return;
    for (int i = 0; i < components; ++i)
        values[i] = GammaToLinearSpace(values[i]);
}

void ShaderPropertySheet::SetFloat(std::int32_t id, float value, std::uint32_t flags)
{
    const int entry = GetOrAddProperty(id, kShaderPropertyFloat, 1, flags);
    if (entry < 0)
        return;
    // The colour bit stays on the entry: later writes without the flag are converted too.
    if ((flags & kShaderPropertyFlagColor) != 0)
        m_Descriptors.data[entry] |= kShaderPropertyColorBit;
    if ((m_Descriptors.data[entry] & kShaderPropertyColorBit) != 0)
        ConvertColorOnWrite(&value, 1);
    std::memcpy(GetValueAtIndex(entry), &value, sizeof(value));
}

void ShaderPropertySheet::SetVector(std::int32_t id, const Vector4f& value, std::uint32_t flags)
{
    const int entry = GetOrAddProperty(id, kShaderPropertyVector, 1, flags);
    if (entry < 0)
        return;
    if ((flags & kShaderPropertyFlagColor) != 0)
        m_Descriptors.data[entry] |= kShaderPropertyColorBit;
    float components[4] = {value.x, value.y, value.z, value.w};
    // Three components only: w is stored as given, and GetVectorAtIndex returns it unconverted.
    if ((m_Descriptors.data[entry] & kShaderPropertyColorBit) != 0)
        ConvertColorOnWrite(components, 3);
    std::memcpy(GetValueAtIndex(entry), components, sizeof(components));
}

void ShaderPropertySheet::SetMatrix(std::int32_t id, const Matrix4x4f& value)
{
    const int entry = GetOrAddProperty(id, kShaderPropertyMatrix, 1, 0);
    if (entry < 0)
        return;
    std::memcpy(GetValueAtIndex(entry), value.GetPtr(), sizeof(Matrix4x4f));
}

// A handle of 0 still creates or keeps an entry, yet GetBufferPropertyValue passes over it as if
// it were unset.
void ShaderPropertySheet::SetBuffer(std::int32_t id, std::uint32_t handle)
{
    const int entry = GetOrAddProperty(id, kShaderPropertyBuffer, 1, 0);
    if (entry < 0)
        return;
    std::memcpy(GetValueAtIndex(entry), &handle, sizeof(handle));
}

// The first call fixes the array size. With 4 stored, setting 6 warns and writes 4, while setting
// 2 replaces the first two and leaves the others as they were. Values are copied as given, with no
// colour conversion. Returns the entry index, or -1 when count is not positive or the entry could
// not be added.
int ShaderPropertySheet::SetArrayProperty(std::int32_t id, int kind, const void* source, int count)
{
    if (count <= 0)
        return -1;
    if (count > kShaderPropertyMaxArraySize)
    {
        WarningStringFormat("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                            FastPropertyName::GetName(id), count, kShaderPropertyMaxArraySize);
        count = kShaderPropertyMaxArraySize;
    }
    const int entry = GetOrAddProperty(id, kind, count, 0);
    if (entry < 0)
        return -1;
    const int stored = GetArraySize(m_Descriptors.data[entry]);
    if (stored < count)
    {
        WarningStringFormat("Property (%s) exceeds previous array size (%d vs %d). Cap to previous size.",
                            FastPropertyName::GetName(id), count, stored);
        count = stored;
    }
    const std::size_t bytes = std::size_t(count) * kShaderPropertyElementBytes[kind];
    // A null source zeroes the elements, which matters for an entry that already held values.
    if (source != nullptr)
        std::memcpy(GetValueAtIndex(entry), source, bytes);
    else
        std::memset(GetValueAtIndex(entry), 0, bytes);
    return entry;
}

// An entry already present is returned as it is, even if its size differs from count, so a caller
// must take the size from the entry.
int ShaderPropertySheet::AddArrayPropertyUninitialized(std::int32_t id, int kind, int count)
{
    if (count <= 0)
        return -1;
    const int existing = FindPropertyIndex(id, kind);
    if (existing >= 0)
        return existing;
    if (count > kShaderPropertyMaxArraySize)
    {
        WarningStringFormat("Property (%s) exceeds maximum allowed array size (%d). Cap to (%d).",
                            FastPropertyName::GetName(id), count, kShaderPropertyMaxArraySize);
        count = kShaderPropertyMaxArraySize;
    }
    return AddNewPropertyUninitialized(id, kind, count);
}

// --- textures ------------------------------------------------------------------

namespace
{
constexpr const char* kTextureDimensionNames[kShaderTextureDimensionCount] = {"NONE",    "any",      "2D",       "3D",
                                                                              "cubemap", "texarray", "cubearray"};
// Indexed by ShaderTextureCompanion, so the order must match that enum. A texture _MainTex gets
// the companion _MainTex_ST, for example.
constexpr const char* kCompanionSuffixes[kTextureCompanionCount] = {"_ST", "_TexelSize", "_HDR"};

std::int32_t& CompanionSlot(TexturePropertyValue& value, ShaderTextureCompanion companion)
{
    switch (companion)
    {
    case kTextureCompanionScaleOffset: return value.scaleOffsetIndex;
    case kTextureCompanionTexelSize: return value.texelSizeIndex;
    default: return value.decodeIndex;
    }
}

std::int32_t CompanionSlot(const TexturePropertyValue& value, ShaderTextureCompanion companion)
{
    return CompanionSlot(const_cast<TexturePropertyValue&>(value), companion);
}

ShaderTextureBinding NoTextureBinding()
{
    return ShaderTextureBinding();
}

// deviceSize picks the device's id, width and height over the data ones; the texel width and
// height are the same in both cases.
ShaderTextureBinding BindingOf(const TextureBindingSource& texture, bool deviceSize)
{
    ShaderTextureBinding binding;
    binding.textureID = deviceSize ? texture.deviceTextureID : texture.textureID;
    binding.textureDimension = texture.textureDimension;
    binding.extra = texture.extra;
    const int width = deviceSize ? texture.deviceWidth : texture.dataWidth;
    const int height = deviceSize ? texture.deviceHeight : texture.dataHeight;
    binding.texelSize = Vector4f(texture.texelWidth, texture.texelHeight, float(width), float(height));
    binding.decodeValues = texture.decodeValues;
    return binding;
}
}  // namespace

const char* GetTextureDimensionName(int dimension)
{
    return dimension >= 0 && dimension < kShaderTextureDimensionCount ? kTextureDimensionNames[dimension] : "unknown";
}

// A dimension mismatch is logged, but the values are stored all the same. Property dimension 1
// takes any texture, and clearing with texture 0 and dimension 0 logs nothing. Dimension 4 on a
// property of dimension 2 is reported as a cubemap texture on a 2D property.
void TexturePropertyValue::Assign(std::int32_t texture, std::int32_t dimension, std::int32_t extraValue,
                                  std::int32_t propertyID)
{
    textureID = texture;
    textureDimension = dimension;
    if ((texture != 0 || dimension != 0) && propertyDimension != 1 && propertyDimension != dimension)
        ErrorStringFormat("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                          GetTextureDimensionName(dimension), GetTextureDimensionName(propertyDimension),
                          FastPropertyName::GetName(propertyID));
    extra = extraValue;
}

// Adds without searching, so the caller must know that the id has no texture entry yet.
int ShaderPropertySheet::AddTextureFromDescription(std::int32_t id, const ShaderTexturePropertyDescription* description)
{
    const int entry = AddNewPropertyUninitialized(id, kShaderPropertyTexture, 1);
    if (entry < 0)
        return -1;
    // The zeroed bytes from the add would read as companion slot 0, the first Vector, so a default
    // record is written instead.
    TexturePropertyValue value;
    if (description != nullptr)
    {
        value.propertyDimension = description->dimension;
        // A built-in texture name gives a tagged id, which texture lookups can resolve to a
        // built-in texture when the entry has no fitting one.
        if (description->defaultTextureName != nullptr && description->defaultTextureName[0] != '\0')
            value.defaultTexture = ShaderPropertyId(description->defaultTextureName);
    }
    // Held as a byte offset because the companions added below shift this entry.
    const int offset = static_cast<int>(GetOffset(m_Descriptors.data[entry]));
    TextureValueAt(offset) = value;
    WriteTextureCompanion(id, offset, kTextureCompanionScaleOffset, Vector4f(1, 1, 0, 0));
    WriteTextureCompanion(id, offset, kTextureCompanionTexelSize, Vector4f(1, 1, 1, 1));
    WriteTextureCompanion(id, offset, kTextureCompanionDecode, kDefaultTextureDecodeValues);
    // Companions are Vectors, which lie before the Texture range: the entry moved.
    return FindPropertyIndex(id, kShaderPropertyTexture);
}

int ShaderPropertySheet::GetOrCreateTextureProperty(std::int32_t id)
{
    const int offset = FindPropertyOffset(id, kShaderPropertyTexture);
    if (offset >= 0)
        return offset;
    const int entry = AddTextureFromDescription(id, nullptr);
    return entry < 0 ? -1 : static_cast<int>(GetOffset(m_Descriptors.data[entry]));
}

// Finds the companion by its slot or, when it has none, by name, adding a Vector if that name has
// none yet. If it cannot be added the slot stays negative and the next write tries again.
void ShaderPropertySheet::WriteTextureCompanion(std::int32_t id, int textureOffset, ShaderTextureCompanion companion,
                                                const Vector4f& value)
{
    std::int32_t slot = CompanionSlot(TextureValueAt(textureOffset), companion);
    if (slot < 0)
    {
        core::string name = FastPropertyName::GetName(id);
        name += kCompanionSuffixes[companion];
        const int entry = GetOrAddProperty(ShaderPropertyId(name.c_str()), kShaderPropertyVector, 1, 0);
        if (entry < 0)
            return;
        m_Descriptors.data[entry] |= kShaderPropertyCompanionBit;
        // The slot counts from the start of the Vector group. With the group at 3 and the entry at
        // 5 it is 2; a new Float moves them to 4 and 6, and the slot still fits. New Vectors go at
        // the end of the group, so they do not disturb it either.
        slot = entry - m_Ranges[kShaderPropertyVector];
        // The record is looked up afresh, as the add may have moved m_Values.
        CompanionSlot(TextureValueAt(textureOffset), companion) = slot;
    }
    const int entry = m_Ranges[kShaderPropertyVector] + slot;
    std::memcpy(GetValueAtIndex(entry), &value, sizeof(value));
}

// Turns the slot back into an entry index, which a later add can make stale; gives -1 while the
// texture has no slot recorded for the companion.
int ShaderPropertySheet::GetTextureCompanionIndex(int textureEntry, ShaderTextureCompanion companion) const
{
    const auto* value = static_cast<const TexturePropertyValue*>(GetValueAtIndex(textureEntry));
    const std::int32_t slot = CompanionSlot(*value, companion);
    return slot < 0 ? -1 : m_Ranges[kShaderPropertyVector] + slot;
}

// An existing property's scale and offset are left alone, so changing the texture keeps its
// tiling.
void ShaderPropertySheet::ApplyTextureBinding(std::int32_t id, const ShaderTextureBinding& binding)
{
    const int offset = GetOrCreateTextureProperty(id);
    if (offset < 0)
        return;
    TextureValueAt(offset).Assign(binding.textureID, binding.textureDimension, binding.extra, id);
    WriteTextureCompanion(id, offset, kTextureCompanionTexelSize, binding.texelSize);
    WriteTextureCompanion(id, offset, kTextureCompanionDecode, binding.decodeValues);
}

void ShaderPropertySheet::SetTexture(std::int32_t id, const TextureBindingSource* texture)
{
    ApplyTextureBinding(id, texture != nullptr ? BindingOf(*texture, false) : NoTextureBinding());
}

void ShaderPropertySheet::SetTextureWithScaleOffset(std::int32_t id, const TextureBindingSource* texture,
                                                    const Vector2f& scale, const Vector2f& offset)
{
    SetTexture(id, texture);
    SetTextureScaleOffset(id, scale, offset);
}

void ShaderPropertySheet::SetTextureWithDeviceSize(std::int32_t id, const TextureBindingSource* texture,
                                                   const Vector2f& scale, const Vector2f& offset)
{
    ApplyTextureBinding(id, texture != nullptr ? BindingOf(*texture, true) : NoTextureBinding());
    SetTextureScaleOffset(id, scale, offset);
}

void ShaderPropertySheet::SetTextureScaleOffset(std::int32_t id, const Vector2f& scale, const Vector2f& offset)
{
    const int textureOffset = GetOrCreateTextureProperty(id);
    if (textureOffset < 0)
        return;
    constexpr float kEpsilon = 1e-6f;
    Vector4f value(scale.x, scale.y, offset.x, offset.y);
    // Each pair is snapped only when both parts are close: scale (1.0000005, 1) becomes exactly
    // (1, 1), while (1.0000005, 2) is kept. Rounding noise around the default therefore does not
    // change the content hash.
    if (std::fabs(value.x - 1.0f) <= kEpsilon && std::fabs(value.y - 1.0f) <= kEpsilon)
        value.x = value.y = 1.0f;
    if (std::fabs(value.z) <= kEpsilon && std::fabs(value.w) <= kEpsilon)
        value.z = value.w = 0.0f;
    WriteTextureCompanion(id, textureOffset, kTextureCompanionScaleOffset, value);
}

void ShaderPropertySheet::SetTextureFromBinding(std::int32_t id, const ShaderTextureBinding* binding)
{
    // A binding with texture id 0 is dropped whole: its texel size and decode values are not used.
    ApplyTextureBinding(id, binding != nullptr && binding->textureID != 0 ? *binding : NoTextureBinding());
}

void ShaderPropertySheet::SetTexture2DById(std::int32_t id, std::int32_t textureID, int width, int height,
                                           float texelWidth, float texelHeight)
{
    ShaderTextureBinding binding;
    if (textureID != 0)
    {
        binding.textureID = textureID;
        binding.textureDimension = 2;
        binding.texelSize = Vector4f(texelWidth, texelHeight, float(width), float(height));
    }
    ApplyTextureBinding(id, binding);
}

// Changes the texture record only; companions are neither created nor updated. A later
// WriteTextureCompanion links them by name.
void ShaderPropertySheet::SetTextureRaw(std::int32_t id, std::int32_t textureID, std::int32_t dimension,
                                        std::int32_t extra)
{
    int entry = FindPropertyIndex(id, kShaderPropertyTexture);
    if (entry < 0)
    {
        entry = AddNewPropertyUninitialized(id, kShaderPropertyTexture, 1);
        if (entry < 0)
            return;
        const TexturePropertyValue defaults;
        std::memcpy(GetValueAtIndex(entry), &defaults, sizeof(defaults));
    }
    TexturePropertyValue value;
    std::memcpy(&value, GetValueAtIndex(entry), sizeof(value));
    value.Assign(textureID, dimension, extra, id);
    std::memcpy(GetValueAtIndex(entry), &value, sizeof(value));
}

// Replaces the whole record, companion slots included, so the slots in value must count in this
// sheet's Vector group.
void ShaderPropertySheet::SetTextureValueRecord(std::int32_t id, const TexturePropertyValue& value)
{
    const int offset = GetOrCreateTextureProperty(id);
    if (offset >= 0)
        std::memcpy(m_Values.data + offset, &value, sizeof(value));
}

void ShaderPropertySheet::CopyTextureProperty(const ShaderPropertySheet& source, std::int32_t id)
{
    const int sourceEntry = source.FindPropertyIndex(id, kShaderPropertyTexture);
    AssertMsg(sourceEntry >= 0, "CopyTextureProperty: the source sheet has no texture property of that id");
    if (sourceEntry < 0)
        return;
    TexturePropertyValue from;
    std::memcpy(&from, source.GetValueAtIndex(sourceEntry), sizeof(from));
    const int offset = GetOrCreateTextureProperty(id);
    if (offset < 0)
        return;
    TexturePropertyValue& to = TextureValueAt(offset);
    to.textureID = from.textureID;
    to.textureDimension = from.textureDimension;
    to.propertyDimension = from.propertyDimension;
    to.extra = from.extra;
    to.defaultTexture = from.defaultTexture;
    // The source's slots count in the source's Vector group and mean nothing here. The companions
    // are copied by name, and the next WriteTextureCompanion finds them and records the slots. The
    // writes through to must come before these copies, which may move m_Values.
    to.scaleOffsetIndex = to.texelSizeIndex = to.decodeIndex = -1;
    for (int c = 0; c < kTextureCompanionCount; ++c)
    {
        const int companion = source.GetTextureCompanionIndex(sourceEntry, ShaderTextureCompanion(c));
        if (companion >= 0)
            CopyVectorProperty(source, companion);
    }
}

// Stored bytes are copied without conversion and the colour bit goes with them, so the copy reads
// back the same. Only the first element of an array is copied.
void ShaderPropertySheet::CopyVectorProperty(const ShaderPropertySheet& source, int sourceEntry)
{
    const std::int32_t id = source.GetNameID(sourceEntry);
    const int entry = GetOrAddProperty(id, kShaderPropertyVector, 1, 0);
    if (entry < 0)
        return;
    std::memcpy(GetValueAtIndex(entry), source.GetValueAtIndex(sourceEntry), sizeof(Vector4f));
    m_Descriptors.data[entry] |=
        source.GetDescriptor(sourceEntry) & (kShaderPropertyColorBit | kShaderPropertyCompanionBit);
}

// The setters do not refresh the hashes, so this must run after the last change. The content hash
// is seeded with the layout hash and so covers names and descriptors as well as values.
// Descriptors hold offsets, so the order in which properties were added counts too.
void ShaderPropertySheet::ComputeHash()
{
    const int entries = GetPropertyCount();
    if (entries == 0)
    {
        m_ContentHash = m_LayoutHash = 0;
        return;
    }
    std::uint32_t layout = XXH32(m_Names.data, entries * sizeof(std::int32_t), kLayoutHashSeed);
    layout = XXH32(m_Descriptors.data, entries * sizeof(std::uint32_t), layout);
    m_LayoutHash = layout;
    m_ContentHash = XXH32(m_Values.data, m_Values.size, layout);
}

// For 3 entries and 84 value bytes this is 24 + 24 + 84 + 8 = 140.
std::size_t ShaderPropertySheet::GetSerializedSize() const
{
    return kFlatHeaderBytes + 8 * std::size_t(GetPropertyCount()) + m_Values.size + kFlatTrailerBytes;
}

// destination needs room for GetSerializedSize bytes. The hashes are written as last computed, and
// pending entries are left out although their value bytes are written, so commit and hash first.
void ShaderPropertySheet::SerializeTo(std::uint8_t* destination) const
{
    const std::size_t entries = static_cast<std::size_t>(GetPropertyCount());
    std::uint8_t* out = destination;
    std::memcpy(out, m_Ranges, kFlatHeaderBytes);
    out += kFlatHeaderBytes;
    if (entries != 0)
    {
        std::memcpy(out, m_Names.data, entries * 4);
        std::memcpy(out + entries * 4, m_Descriptors.data, entries * 4);
    }
    out += entries * 8;
    if (m_Values.size != 0)
        std::memcpy(out, m_Values.data, m_Values.size);
    out += m_Values.size;
    std::memcpy(out, &m_ContentHash, 4);
    std::memcpy(out + 4, &m_LayoutHash, 4);
}

// Points the arrays into the block instead of copying, so the block must outlive their use. size
// must be the exact serialized size, since the hashes are read from its end and what remains
// counts as values. On false the sheet is left empty.
bool ShaderPropertySheet::AttachSerialized(const std::uint8_t* block, std::size_t size)
{
    Clear(false);
    if (block == nullptr || size < kFlatHeaderBytes + kFlatTrailerBytes)
        return false;
    std::int32_t ranges[kShaderPropertyKindCount + 1];
    std::memcpy(ranges, block, kFlatHeaderBytes);
    if (ranges[0] != 0)
        return false;
    // Boundaries that start at 0 and do not fall also ensure that the entry count is not negative
    // before it is cast.
    for (int k = 0; k < kShaderPropertyKindCount; ++k)
        if (ranges[k + 1] < ranges[k])
            return false;
    const std::size_t entries = static_cast<std::size_t>(ranges[kShaderPropertyKindCount]);
    // Dividing the room left avoids a product that could overflow: a size of 140 leaves 108 bytes,
    // so at most 13 entries.
    if (entries > (size - kFlatHeaderBytes - kFlatTrailerBytes) / 8)
        return false;
    const std::size_t valueBytes = size - kFlatHeaderBytes - kFlatTrailerBytes - entries * 8;
    const std::uint8_t* names = block + kFlatHeaderBytes;
    const std::uint8_t* descriptors = names + entries * 4;
    for (int k = 0; k < kShaderPropertyKindCount; ++k)
        for (int i = ranges[k]; i < ranges[k + 1]; ++i)
        {
            std::uint32_t descriptor;
            std::memcpy(&descriptor, descriptors + std::size_t(i) * 4, 4);
            // Each value must end inside the value bytes, because the descriptors are taken over
            // as they stand.
            const std::size_t end =
                GetOffset(descriptor) + std::size_t(GetArraySize(descriptor)) * kShaderPropertyElementBytes[k];
            if (end > valueBytes)
                return false;
        }
    std::copy(std::begin(ranges), std::end(ranges), m_Ranges);
    // The flat form is written by SerializeTo from aligned arrays at 4-byte
    // offsets; the borrowed arrays keep that alignment.
    m_Names = {reinterpret_cast<std::int32_t*>(const_cast<std::uint8_t*>(names)), entries, entries, false};
    m_Descriptors = {reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(descriptors)), entries, entries, false};
    // The false marks the array as borrowed: Release leaves the block alone, and Reserve copies
    // the bytes before growing.
    m_Values = {const_cast<std::uint8_t*>(descriptors + entries * 4), valueBytes, valueBytes, false};
    std::memcpy(&m_ContentHash, block + size - 8, 4);
    std::memcpy(&m_LayoutHash, block + size - 4, 4);
    return true;
}
