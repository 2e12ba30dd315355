#pragma once
// Property value resolution: where the value of a property id comes from when
// a GPU program's parameters are packed or a render state names a property.
//
// Sources, in order: the built-in values (for built-in ids), the local sheet,
// the global sheet, a process-wide default. Lookups only read; the sheets
// must not change meanwhile.

#include <cstdint>

#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

enum PropertySource : std::int32_t
{
    kPropertySourceLocal = 0,
    kPropertySourceGlobal = 1,
    kPropertySourceBuiltin = 2,
    kPropertySourceNoProperty = 3,  // id -1
    kPropertySourceNotFound = 4,
};

struct PropertyLookupResult
{
    const void* value = nullptr;
    std::int32_t offset = -1;  // byte offset in its sheet, the built-in index, or -1
    std::int32_t count = 1;    // array size
    std::int32_t source = kPropertySourceNotFound;
};

// Float, vector and matrix lookups differ only in the kind's range of entries
// and their defaults (0, (0, 0, 0, 0), identity). A built-in id gives the
// device's value when it is of the kind (float and vector lookups read
// built-in vectors, a float their first component; matrix lookups built-in
// matrices); any other built-in id, or any built-in id while `builtins` is
// null, gives the kind's default with source 4.
PropertyLookupResult GetFloatPropertyValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                           std::int32_t id, const BuiltinShaderParamValues* builtins);
PropertyLookupResult GetVectorPropertyValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                            std::int32_t id, const BuiltinShaderParamValues* builtins);
PropertyLookupResult GetMatrixPropertyValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                            std::int32_t id, const BuiltinShaderParamValues* builtins);
// A wanted dimension of 1 accepts any dimension. The value is a
// TexturePropertyValue, or a BuiltinTextureValue for source 2 (both begin
// with the texture id and its dimension).
PropertyLookupResult GetTexturePropertyValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                             std::int32_t id, int wantedDimension,
                                             const BuiltinShaderParamValues* builtins);
PropertyLookupResult GetBufferPropertyValue(const ShaderPropertySheet* local, const ShaderPropertySheet* global,
                                            std::int32_t id);
// The built-in texture record at the index when it has a texture whose
// dimension fits, else null.
const BuiltinTextureValue* GetBuiltinTexture(const BuiltinShaderParamValues* builtins, int index, int wantedDimension);
// The default texture value of a dimension (0-6; others give dimension 0):
// materials use it for texture properties that are not set. Its texture id
// is 0 until the built-in textures record theirs.
const TexturePropertyValue& GetDefaultTextureValue(int dimension);
// Records the texture id of a dimension's default value (0 clears it). Main
// thread, while nothing renders (graphics start-up and shutdown).
void SetDefaultTextureValue(int dimension, std::int32_t textureID);
