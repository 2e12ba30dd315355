/*
 * Resolves a property id to a pointer to its value, together with its source, offset and array
 * size. Float, vector and matrix lookups share one path, in which a built-in id does not reach the
 * sheets. Texture lookups also check that a texture is set and that its dimension fits, and can
 * fall back to a built-in texture named by the sheet's entry. Buffer lookups pass over entries
 * whose handle is zero. Results point into the sheets, the built-in values or the defaults kept
 * here, so they hold only while those stay in place.
 */
#include "Runtime/ShadersMaterials/Properties/ShaderPropertyLookup.h"

#include <cstring>
#include <utility>

#include "Runtime/CoreServices/Math/Matrix4x4.h"

namespace
{
// Default for both float and vector lookups; a float reads the first element.
const float kZeroFloats[4] = {0, 0, 0, 0};
const Matrix4x4f kIdentity;
const std::uint32_t kZeroBuffer = 0;
constexpr int kTextureDimensionCount = 7;
// One default texture value per dimension code (0 to 6): the "default
// TexEnvs" values. Their texture ids are recorded by the built-in textures
// once the device exists.
TexturePropertyValue s_DefaultTextures[kTextureDimensionCount] = {
    {0, 0, 1, 0, -1, -1, -1, -1}, {0, 1, 1, 0, -1, -1, -1, -1}, {0, 2, 1, 0, -1, -1, -1, -1},
    {0, 3, 1, 0, -1, -1, -1, -1}, {0, 4, 1, 0, -1, -1, -1, -1}, {0, 5, 1, 0, -1, -1, -1, -1},
    {0, 6, 1, 0, -1, -1, -1, -1},
};

bool IsBuiltinId(std::int32_t id)
{
    // -1 has both tag bits set, so it must be excluded separately.
    return id != -1 && (static_cast<std::uint32_t>(id) & kBuiltinTagMask) != 0;
}

// Offset -1 and count 1 come from the result's initial values; only the source tells an unset id
// (-1) from an id that was found nowhere.
PropertyLookupResult Default(const void* value, std::int32_t id)
{
    PropertyLookupResult result;
    result.value = value;
    result.source = id == -1 ? kPropertySourceNoProperty : kPropertySourceNotFound;
    return result;
}

// Fills in value, offset and count but not the source, which the caller knows. result is left
// untouched when the sheet is null or lacks the id in that kind.
bool ScanSheet(const ShaderPropertySheet* sheet, int kind, std::int32_t id, PropertyLookupResult& result)
{
    if (sheet == nullptr)
        return false;
    const int index = sheet->FindPropertyIndex(id, kind);
    if (index < 0)
        return false;
    const std::uint32_t descriptor = sheet->GetDescriptor(index);
    result.value = sheet->GetValueAtIndex(index);
    result.offset = static_cast<std::int32_t>(ShaderPropertySheet::GetOffset(descriptor));
    result.count = ShaderPropertySheet::GetArraySize(descriptor);
    return true;
}

// The built-in value of the id for a lookup of `kind`: a float or a vector
// lookup reads a built-in vector (a float its first component), a matrix
// lookup a built-in matrix. A built-in of another group is not a value of the
// kind: reading a vector slot as a matrix would run past the vector table.
bool BuiltinValue(const BuiltinShaderParamValues* builtins, std::int32_t id, int kind, PropertyLookupResult& result)
{
    if (builtins == nullptr)
        return false;
    const std::uint32_t bits = static_cast<std::uint32_t>(id);
    const int index = static_cast<int>(bits & ~kBuiltinTagMask);
    switch (bits & kBuiltinTagMask)
    {
    case kBuiltinVectorTag:
        // The index is whatever the id's low 30 bits hold, so it is checked against the table size
        // before it is used.
        if (kind == kShaderPropertyMatrix || index >= kBuiltinVectorCount)
            return false;
        result.value = &builtins->vectors[index];
        result.count = GetBuiltinVectorArraySize(index);
        break;
    case kBuiltinMatrixTag:
        if (kind != kShaderPropertyMatrix || index >= kBuiltinMatrixCount)
            return false;
        result.value = &builtins->matrices[index];
        result.count = GetBuiltinMatrixArraySize(index);
        break;
    default: return false;
    }
    // For a built-in the offset is the table index, not a byte offset: vector 3 gives offset 3.
    result.offset = index;
    result.source = kPropertySourceBuiltin;
    return true;
}

PropertyLookupResult LookUpValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global, std::int32_t id,
                                 const BuiltinShaderParamValues* builtins, int kind, const void* defaultValue)
{
    if (id == -1)
        return Default(defaultValue, id);
    PropertyLookupResult result;
    if (IsBuiltinId(id))
    {
        if (BuiltinValue(builtins, id, kind, result))
            return result;
        // A built-in id that yields no value gets the default at once; the sheets are not searched
        // for it.
        return Default(defaultValue, id);
    }
    if (ScanSheet(local, kind, id, result))
    {
        result.source = kPropertySourceLocal;
        return result;
    }
    if (ScanSheet(global, kind, id, result))
    {
        result.source = kPropertySourceGlobal;
        return result;
    }
    return Default(defaultValue, id);
}

// Texture id 0 means that none is set. With wanted dimension 2 a texture of dimension 4 fails;
// wanted dimension 1 takes either.
bool TextureQualifies(const TexturePropertyValue& value, int wantedDimension)
{
    return value.textureID != 0 && (wantedDimension == 1 || value.textureDimension == wantedDimension);
}

// Looks the id up among a sheet's textures; a found entry without a fitting
// texture is replaced by its default texture when that is a built-in one.
bool ScanTextures(const ShaderPropertySheet* sheet, std::int32_t id, int wantedDimension,
                  const BuiltinShaderParamValues* builtins, std::int32_t source, PropertyLookupResult& result)
{
    // A separate result is used so that an entry which is found but does not fit leaves the
    // caller's result unchanged for the next sheet.
    PropertyLookupResult found;
    if (!ScanSheet(sheet, kShaderPropertyTexture, id, found))
        return false;
    const TexturePropertyValue* value = static_cast<const TexturePropertyValue*>(found.value);
    if (TextureQualifies(*value, wantedDimension))
    {
        result = found;
        result.source = source;
        return true;
    }
    // defaultTexture may be -1 or an ordinary name id; only a texture-tagged id indexes the
    // built-in textures. A hit here ends the search, so a local entry with a fitting built-in
    // default hides the global sheet's texture.
    if (IsBuiltinId(value->defaultTexture) &&
        (static_cast<std::uint32_t>(value->defaultTexture) & kBuiltinTagMask) == kBuiltinTextureTag)
    {
        const int index = static_cast<int>(static_cast<std::uint32_t>(value->defaultTexture) & ~kBuiltinTagMask);
        if (const BuiltinTextureValue* builtin = GetBuiltinTexture(builtins, index, wantedDimension))
        {
            result.value = builtin;
            result.offset = index;
            result.count = 1;
            result.source = kPropertySourceBuiltin;
            return true;
        }
    }
    return false;
}
}  // namespace

const TexturePropertyValue& GetDefaultTextureValue(int dimension)
{
    // Returned by reference, so a later SetDefaultTextureValue shows through results handed out
    // earlier.
    return s_DefaultTextures[dimension >= 0 && dimension < kTextureDimensionCount ? dimension : 0];
}

void SetDefaultTextureValue(int dimension, std::int32_t textureID)
{
    if (dimension >= 0 && dimension < kTextureDimensionCount)
        s_DefaultTextures[dimension].textureID = textureID;
}

PropertyLookupResult GetFloatPropertyValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                           std::int32_t id, const BuiltinShaderParamValues* builtins)
{
    return LookUpValue(local, global, id, builtins, kShaderPropertyFloat, kZeroFloats);
}

PropertyLookupResult GetVectorPropertyValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                            std::int32_t id, const BuiltinShaderParamValues* builtins)
{
    return LookUpValue(local, global, id, builtins, kShaderPropertyVector, kZeroFloats);
}

PropertyLookupResult GetMatrixPropertyValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                            std::int32_t id, const BuiltinShaderParamValues* builtins)
{
    return LookUpValue(local, global, id, builtins, kShaderPropertyMatrix, kIdentity.GetPtr());
}

const BuiltinTextureValue* GetBuiltinTexture(const BuiltinShaderParamValues* builtins, int index, int wantedDimension)
{
    if (builtins == nullptr || index < 0 || index >= kBuiltinTextureCount)
        return nullptr;
    const BuiltinTextureValue& value = builtins->textures[index];
    if (value.textureID == 0 || (wantedDimension != 1 && value.dimension != wantedDimension))
        return nullptr;
    return &value;
}

PropertyLookupResult GetTexturePropertyValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                             std::int32_t id, int wantedDimension,
                                             const BuiltinShaderParamValues* builtins)
{
    PropertyLookupResult result;
    // Unlike the float, vector and matrix lookups, a built-in id without a fitting built-in
    // texture goes on to the sheets.
    if (IsBuiltinId(id))
    {
        const int index = static_cast<int>(static_cast<std::uint32_t>(id) & ~kBuiltinTagMask);
        if ((static_cast<std::uint32_t>(id) & kBuiltinTagMask) == kBuiltinTextureTag)
            if (const BuiltinTextureValue* builtin = GetBuiltinTexture(builtins, index, wantedDimension))
            {
                result.value = builtin;
                result.offset = index;
                result.count = 1;
                result.source = kPropertySourceBuiltin;
                return result;
            }
    }
    if (id != -1)
    {
        if (ScanTextures(local, id, wantedDimension, builtins, kPropertySourceLocal, result))
            return result;
        if (ScanTextures(global, id, wantedDimension, builtins, kPropertySourceGlobal, result))
            return result;
    }
    // An id of -1 also ends here, with source not-found rather than no-property. The value is the
    // default of the wanted dimension: 4 gives entry 4, while 9 is out of range and gives entry 0.
    result = PropertyLookupResult();
    result.value = &GetDefaultTextureValue(wantedDimension);
    result.source = kPropertySourceNotFound;
    return result;
}

PropertyLookupResult GetBufferPropertyValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                            std::int32_t id)
{
    if (id == -1)
        return Default(&kZeroBuffer, id);
    // The local sheet comes first, but its entry counts only when its handle is non-zero: local 0
    // and global 7 gives 7 with the global source.
    for (const auto& [sheet, source] :
         {std::pair{local, kPropertySourceLocal}, std::pair{global, kPropertySourceGlobal}})
    {
        PropertyLookupResult result;
        if (ScanSheet(sheet, kShaderPropertyBuffer, id, result))
        {
            std::uint32_t handle;
            std::memcpy(&handle, result.value, sizeof(handle));
            if (handle != 0)
            {
                result.source = source;
                return result;
            }
        }
    }
    return Default(&kZeroBuffer, id);
}
