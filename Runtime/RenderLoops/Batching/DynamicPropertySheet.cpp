/*
 * Stores shader property values by id and also writes those whose id names a built-in parameter
 * into the BuiltinShaderParamValues given at construction. A built-in id carries a type tag in the
 * kBuiltinTagMask bits and an index in the rest. Each setter checks both tag and index range
 * before the built-in write, then passes the value to the sheet in either case.
 */
#include "Runtime/RenderLoops/Batching/DynamicPropertySheet.h"

#include <cstring>

#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"

namespace
{
bool HasTag(std::int32_t id, std::uint32_t tag)
{
    // -1 has every bit set, so its masked value could equal a tag; it is ruled out first.
    return id != -1 && (static_cast<std::uint32_t>(id) & kBuiltinTagMask) == tag;
}

int IndexOf(std::int32_t id)
{
    return int(static_cast<std::uint32_t>(id) & ~kBuiltinTagMask);
}
}  // namespace

DynamicPropertySheet::DynamicPropertySheet(BuiltinShaderParamValues* builtins)
    : ShaderPropertySheet(kMemTempAlloc), m_Builtins(builtins)
{
}

DynamicPropertySheet::~DynamicPropertySheet() = default;

void DynamicPropertySheet::SetVectorValue(std::int32_t id, const Vector4f& value)
{
    if (HasTag(id, kBuiltinVectorTag) && IndexOf(id) < kBuiltinVectorCount)
        m_Builtins->GetVector(IndexOf(id)) = value;
    if (void* slot = AddPendingProperty(id, kShaderPropertyVector))
        std::memcpy(slot, &value, sizeof(value));
}

void DynamicPropertySheet::SetMatrixValue(std::int32_t id, const Matrix4x4f& value)
{
    if (HasTag(id, kBuiltinMatrixTag) && IndexOf(id) < kBuiltinMatrixCount)
        m_Builtins->GetMatrix(IndexOf(id)) = value;
    if (void* slot = AddPendingProperty(id, kShaderPropertyMatrix))
        std::memcpy(slot, value.GetPtr(), sizeof(Matrix4x4f));
}

void DynamicPropertySheet::SetBuiltinTexture(std::int32_t id, std::int32_t textureID, std::int32_t dimension)
{
    if (HasTag(id, kBuiltinTextureTag) && IndexOf(id) < kBuiltinTextureCount)
    {
        BuiltinTextureValue& texture = m_Builtins->textures[IndexOf(id)];
        texture.textureID = textureID;
        texture.dimension = dimension;
    }
    SetTextureRaw(id, textureID, dimension, 0);
}
