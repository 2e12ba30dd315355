#pragma once
// The parsed form of a shader as the Shader asset stores it (m_ParsedForm):
// property declarations, subshaders with their passes and program stages,
// the fallback and named dependencies.
//
// Contract:
// - Every record stores version 1 and holds no object references.
// - A pass keeps six stage slots; slots 1 to 5 are the stored progVertex to
//   progDomain, slot 0 is never stored and stays empty. Bit n of
//   m_ProgramMask names slot n; only bits 1 to 5 are ever looked at.
// - Around every pass the stored name table is converted
//   (ShaderNameIndices.h): after a read each parameter gets its name and each
//   variant its keyword set (RestoreNamesFromIndices); before a write the
//   table and every index are rebuilt from the names (BuildNameIndices).
// - Arrays read from data are sized to the stored count (new elements take
//   the defaults below) before their elements are read.

#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ShadersMaterials/StoredForm/SerializedShaderState.h"
#include "Runtime/ShadersMaterials/StoredForm/SerializedSubProgram.h"
#include "Runtime/ShadersMaterials/StoredForm/StoredFormTransfer.h"

// Property types of SerializedProperty::m_Type.
enum SerializedPropertyType : std::int32_t
{
    kSerializedPropertyColor = 0,
    kSerializedPropertyVector = 1,
    kSerializedPropertyFloat = 2,
    kSerializedPropertyRange = 3,
    kSerializedPropertyTexture = 4,
};

// SerializedProperty::m_Flags: the value is kept in gamma space.
inline constexpr std::uint32_t kSerializedPropertyGammaFlag = 0x20;

// Pass kinds of SerializedPass::m_Type.
enum SerializedPassType : std::int32_t
{
    kSerializedPassNormal = 0,
    kSerializedPassUse = 1,
    kSerializedPassGrab = 2,
};

// Program stage slots of a pass.
enum ShaderProgramSlot : int
{
    kProgramSlotNone = 0,
    kProgramSlotVertex = 1,
    kProgramSlotFragment = 2,
    kProgramSlotGeometry = 3,
    kProgramSlotHull = 4,
    kProgramSlotDomain = 5,
    kProgramSlotCount = 6,
};

// The bits of m_ProgramMask that name stored slots.
inline constexpr std::uint32_t kStoredProgramSlotMask = 0x3E;

struct SerializedTextureProperty
{
    DECLARE_SERIALIZE(SerializedTextureProperty)
    static constexpr size_t kMinimumStoredSize = 8;

    core::string m_DefaultName;
    std::int32_t m_TexDim = 1;
};

struct SerializedProperty
{
    DECLARE_SERIALIZE(SerializedProperty)
    static constexpr size_t kMinimumStoredSize = 3 * 4 + 4 + 4 + 4 * 4 + SerializedTextureProperty::kMinimumStoredSize;

    core::string m_Name;
    core::string m_Description;
    std::vector<core::string> m_Attributes;
    std::int32_t m_Type = 0;
    std::uint32_t m_Flags = 0;
    float m_DefValue[4] = {};
    SerializedTextureProperty m_DefTexture;
};

struct SerializedProperties
{
    DECLARE_SERIALIZE(SerializedProperties)
    static constexpr size_t kMinimumStoredSize = 4;

    std::vector<SerializedProperty> m_Props;
};

struct SerializedShaderDependency
{
    DECLARE_SERIALIZE(SerializedShaderDependency)
    static constexpr size_t kMinimumStoredSize = 8;

    core::string from;
    core::string to;
};

struct SerializedProgram
{
    DECLARE_SERIALIZE(SerializedProgram)
    static constexpr size_t kMinimumStoredSize = 4;

    std::vector<SerializedSubProgram> m_SubPrograms;
};

struct SerializedPass
{
    DECLARE_SERIALIZE(SerializedPass)
    static constexpr size_t kMinimumStoredSize = 4 + 4 + SerializedShaderState::kMinimumStoredSize + 4 +
                                                 5 * SerializedProgram::kMinimumStoredSize + 1 + 3 * 4 +
                                                 SerializedTagMap::kMinimumStoredSize;

    // Whether the pass has a program in a stored slot (1 to 5).
    bool HasProgram(int slot) const
    {
        return slot >= 0 && slot < kProgramSlotCount && (m_ProgramMask & kStoredProgramSlotMask & (1u << slot)) != 0;
    }

    std::int32_t m_Type = kSerializedPassNormal;
    SerializedShaderState m_State;
    std::uint32_t m_ProgramMask = 0;
    SerializedProgram m_Programs[kProgramSlotCount];
    bool m_HasInstancingVariant = false;
    core::string m_UseName;
    core::string m_Name;
    core::string m_TextureName;
    SerializedTagMap m_Tags;
    // Name text to the index the pass's subprograms use for it.
    std::map<core::string, std::int32_t> m_NameIndices;
};

struct SerializedSubShader
{
    DECLARE_SERIALIZE(SerializedSubShader)
    static constexpr size_t kMinimumStoredSize = 4 + SerializedTagMap::kMinimumStoredSize + 4;

    std::vector<SerializedPass> m_Passes;
    SerializedTagMap m_Tags;
    std::int32_t m_LOD = 0;
};

struct SerializedShader
{
    DECLARE_SERIALIZE(SerializedShader)
    static constexpr size_t kMinimumStoredSize = 4 + 4 + 3 * 4 + 4 + 1;

    SerializedProperties m_PropInfo;
    std::vector<SerializedSubShader> m_SubShaders;
    core::string m_Name;
    core::string m_CustomEditorName;
    core::string m_FallbackName;
    std::vector<SerializedShaderDependency> m_Dependencies;
    bool m_DisableNoSubshadersMessage = false;
};

// The stored field names of the pass's stage slots; slot 0 has none.
inline constexpr const char* kProgramSlotFieldNames[kProgramSlotCount] = {nullptr,        "progVertex", "progFragment",
                                                                          "progGeometry", "progHull",   "progDomain"};

// The pass hooks (ShaderNameIndices.cpp).
void BuildNameIndices(SerializedPass& pass);
void RestoreNamesFromIndices(SerializedPass& pass);

// --- stored forms ---------------------------------------------------------------------------

template <class TransferFunction>
void SerializedTextureProperty::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_DefaultName);
    TRANSFER(m_TexDim);
}

template <class TransferFunction>
void SerializedProperty::Transfer(TransferFunction& transfer)
{
    static const char* const kDefValueNames[4] = {"m_DefValue[0]", "m_DefValue[1]", "m_DefValue[2]", "m_DefValue[3]"};
    TRANSFER(m_Name);
    TRANSFER(m_Description);
    TRANSFER(m_Attributes);
    TRANSFER(m_Type);
    TRANSFER(m_Flags);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(m_DefValue[i], kDefValueNames[i]);
    TRANSFER(m_DefTexture);
}

template <class TransferFunction>
void SerializedProperties::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_Props);
}

template <class TransferFunction>
void SerializedShaderDependency::Transfer(TransferFunction& transfer)
{
    TRANSFER(from);
    TRANSFER(to);
}

template <class TransferFunction>
void SerializedProgram::Transfer(TransferFunction& transfer)
{
    TRANSFER(m_SubPrograms);
}

template <class TransferFunction>
void SerializedPass::Transfer(TransferFunction& transfer)
{
    if (transfer.IsRemapPPtrTransfer())
        return;
    if (transfer.IsWriting())
        BuildNameIndices(*this);
    TransferStoredMap(m_NameIndices, "m_NameIndices", transfer);
    TRANSFER(m_Type);
    TRANSFER(m_State);
    TRANSFER(m_ProgramMask);
    for (int slot = kProgramSlotVertex; slot < kProgramSlotCount; ++slot)
        transfer.Transfer(m_Programs[slot], kProgramSlotFieldNames[slot]);
    TRANSFER(m_HasInstancingVariant);
    transfer.Align();
    TRANSFER(m_UseName);
    TRANSFER(m_Name);
    TRANSFER(m_TextureName);
    TRANSFER(m_Tags);
    if (transfer.IsReading())
        RestoreNamesFromIndices(*this);
}

template <class TransferFunction>
void SerializedSubShader::Transfer(TransferFunction& transfer)
{
    if (transfer.IsRemapPPtrTransfer())
        return;
    TRANSFER(m_Passes);
    TRANSFER(m_Tags);
    TRANSFER(m_LOD);
}

template <class TransferFunction>
void SerializedShader::Transfer(TransferFunction& transfer)
{
    if (transfer.IsRemapPPtrTransfer())
        return;
    TRANSFER(m_PropInfo);
    TRANSFER(m_SubShaders);
    TRANSFER(m_Name);
    TRANSFER(m_CustomEditorName);
    TRANSFER(m_FallbackName);
    TRANSFER(m_Dependencies);
    TRANSFER(m_DisableNoSubshadersMessage);
    transfer.Align();
}
