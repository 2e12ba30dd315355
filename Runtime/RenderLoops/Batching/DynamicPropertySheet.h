#pragma once
// DynamicPropertySheet: the per-object property sheet of a draw part. Values
// gather in the sheet (as pending entries, the fast path) until the part
// hands it to the device, which applies them to the program in use; values
// of built-in properties also go straight into the device's block of
// built-in values the sheet is bound to, so that the next pass applied
// reads them too.
//
// Contract:
// - One sheet per draw part, on its stack, bound to the block of the device
//   the part draws with; never shared between threads.
// - Finalize before the sheet is handed to the device: it commits the
//   pending entries, so the device sees one ordinary sheet.
// - Clear empties the entries and keeps the memory for the next object.

#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"

struct BuiltinShaderParamValues;

class DynamicPropertySheet : public ShaderPropertySheet
{
public:
    explicit DynamicPropertySheet(BuiltinShaderParamValues* builtins);
    ~DynamicPropertySheet() override;

    // Whether the sheet holds any entry, committed or pending.
    bool HasEntries() const { return GetPropertyCount() != 0 || GetPendingPropertyCount() != 0; }
    void Finalize() { CommitPendingProperties(); }
    void Clear() { ShaderPropertySheet::Clear(true); }

    // Every id becomes an entry; built-in ids also write the bound block.
    void SetVectorValue(std::int32_t id, const Vector4f& value);
    void SetMatrixValue(std::int32_t id, const Matrix4x4f& value);
    void SetBuiltinTexture(std::int32_t id, std::int32_t textureID, std::int32_t dimension);

    BuiltinShaderParamValues* GetBuiltins() const { return m_Builtins; }

private:
    BuiltinShaderParamValues* m_Builtins;
};
