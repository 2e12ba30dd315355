#pragma once
// The stored render state of a pass and the tag maps of states, passes and
// subshaders, as they travel inside a shader's parsed form.
//
// Contract:
// - Every setting is a SerializedShaderFloatValue: a fixed float, or (name
//   not -1) the float of the material property of that name at draw time.
//   Names are stored as text ("<noninit>" for a fixed value) and interned
//   when read.
// - SerializedShaderState stores version 2. A checked read of version 1 (one
//   blend state held in the state itself) reads the state-level blend fields
//   into rtBlend[0] and sets rtSeparateBlend false; the binary readers know
//   only version 2.
// - SerializedTagMap holds (tag-name id, tag-value id) pairs of the shader
//   tag registry (ShaderTags.h) and stores them as texts. A read adds to the map (an entry
//   under the same name takes the new value); a written map lists its tags
//   in byte order of the name.
// - Records hold no object references: the reference remapping skips them.

#include <cstdint>

#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/StoredForm/StoredFormTransfer.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"

// The number of render targets a state blends separately.
inline constexpr int kShaderStateBlendTargetCount = 8;

struct SerializedShaderFloatValue
{
    DECLARE_SERIALIZE(SerializedShaderFloatValue)
    // "val" (4) and the name's length word.
    static constexpr size_t kMinimumStoredSize = 8;

    SerializedShaderFloatValue() = default;
    explicit SerializedShaderFloatValue(float value) : val(value) {}

    bool IsFixed() const { return !name.IsValid(); }

    float val = 0.0f;
    FastPropertyName name;
};

struct SerializedShaderVectorValue
{
    DECLARE_SERIALIZE(SerializedShaderVectorValue)
    static constexpr size_t kMinimumStoredSize = 4 * SerializedShaderFloatValue::kMinimumStoredSize + 4;

    SerializedShaderFloatValue x;
    SerializedShaderFloatValue y;
    SerializedShaderFloatValue z;
    SerializedShaderFloatValue w;
    FastPropertyName name;
};

struct SerializedShaderRTBlendState
{
    DECLARE_SERIALIZE(SerializedShaderRTBlendState)
    static constexpr size_t kMinimumStoredSize = 7 * SerializedShaderFloatValue::kMinimumStoredSize;

    SerializedShaderFloatValue srcBlend{1.0f};
    SerializedShaderFloatValue destBlend{0.0f};
    SerializedShaderFloatValue srcBlendAlpha{1.0f};
    SerializedShaderFloatValue destBlendAlpha{0.0f};
    SerializedShaderFloatValue blendOp{0.0f};
    SerializedShaderFloatValue blendOpAlpha{0.0f};
    SerializedShaderFloatValue colMask{15.0f};
};

struct SerializedStencilOp
{
    DECLARE_SERIALIZE(SerializedStencilOp)
    static constexpr size_t kMinimumStoredSize = 4 * SerializedShaderFloatValue::kMinimumStoredSize;

    SerializedShaderFloatValue pass;
    SerializedShaderFloatValue fail;
    SerializedShaderFloatValue zFail;
    SerializedShaderFloatValue comp;
};

struct SerializedTagMap
{
    DECLARE_SERIALIZE(SerializedTagMap)
    static constexpr size_t kMinimumStoredSize = 4;

    ShaderTagMap tags;
};

struct SerializedShaderState
{
    DECLARE_SERIALIZE(SerializedShaderState)
    static constexpr int kStoredVersion = 2;
    // The name's length, the blend states and their flag, twelve single
    // values, three stencil sets, the fog colour, fog mode, program id, tags,
    // level of detail and the lighting flag (padding not counted).
    static constexpr size_t kMinimumStoredSize =
        4 + kShaderStateBlendTargetCount * SerializedShaderRTBlendState::kMinimumStoredSize + 1 +
        12 * SerializedShaderFloatValue::kMinimumStoredSize + 3 * SerializedStencilOp::kMinimumStoredSize +
        SerializedShaderVectorValue::kMinimumStoredSize + 4 + 4 + SerializedTagMap::kMinimumStoredSize + 4 + 1;

    core::string m_Name;
    SerializedShaderFloatValue zTest;
    SerializedShaderFloatValue zWrite;
    SerializedShaderFloatValue culling;
    SerializedShaderFloatValue offsetFactor;
    SerializedShaderFloatValue offsetUnits;
    SerializedShaderFloatValue alphaToMask;
    SerializedShaderRTBlendState rtBlend[kShaderStateBlendTargetCount];
    SerializedStencilOp stencilOp;
    SerializedStencilOp stencilOpFront;
    SerializedStencilOp stencilOpBack;
    SerializedShaderFloatValue stencilReadMask;
    SerializedShaderFloatValue stencilWriteMask;
    SerializedShaderFloatValue stencilRef;
    SerializedShaderFloatValue fogStart;
    SerializedShaderFloatValue fogEnd;
    SerializedShaderFloatValue fogDensity;
    SerializedShaderVectorValue fogColor;
    std::int32_t fogMode = 0;
    std::int32_t gpuProgramID = 0;
    SerializedTagMap m_Tags;
    std::int32_t m_LOD = 0;
    bool lighting = false;
    bool rtSeparateBlend = false;
};

// --- stored forms ---------------------------------------------------------------------------

template <class TransferFunction>
void SerializedShaderFloatValue::Transfer(TransferFunction& transfer)
{
    TRANSFER(val);
    TransferPropertyName(name, "name", transfer);
}

template <class TransferFunction>
void SerializedShaderVectorValue::Transfer(TransferFunction& transfer)
{
    TRANSFER(x);
    TRANSFER(y);
    TRANSFER(z);
    TRANSFER(w);
    TransferPropertyName(name, "name", transfer);
}

template <class TransferFunction>
void SerializedShaderRTBlendState::Transfer(TransferFunction& transfer)
{
    TRANSFER(srcBlend);
    TRANSFER(destBlend);
    TRANSFER(srcBlendAlpha);
    TRANSFER(destBlendAlpha);
    TRANSFER(blendOp);
    TRANSFER(blendOpAlpha);
    TRANSFER(colMask);
}

template <class TransferFunction>
void SerializedStencilOp::Transfer(TransferFunction& transfer)
{
    TRANSFER(pass);
    TRANSFER(fail);
    TRANSFER(zFail);
    TRANSFER(comp);
}

template <class TransferFunction>
void SerializedTagMap::Transfer(TransferFunction& transfer)
{
    if (transfer.IsRemapPPtrTransfer())
        return;
    StringMap texts;
    if (transfer.IsWriting())
        for (const auto& [name, value] : tags.GetEntries())
            texts.emplace(ShaderTag::GetName(name), ShaderTag::GetName(value));
    TransferStringMap(texts, "tags", transfer);
    if (transfer.IsReading() && WasFieldStored(transfer))
        for (const auto& [name, value] : texts)
            tags.Set(ShaderTag::GetID(name), ShaderTag::GetID(value));
}

template <class TransferFunction>
void SerializedShaderState::Transfer(TransferFunction& transfer)
{
    if (transfer.IsRemapPPtrTransfer())
        return;
    transfer.SetVersion(kStoredVersion);
    TRANSFER(m_Name);
    // Version 1 kept one blend state in the state itself; only a checked
    // read meets it.
    const bool storedAsVersion1 = transfer.IsCheckedRead() && transfer.IsStoredVersionAtMost(1);
    if (storedAsVersion1)
    {
        SerializedShaderRTBlendState& blend = rtBlend[0];
        transfer.Transfer(blend.srcBlend, "srcBlend");
        transfer.Transfer(blend.destBlend, "destBlend");
        transfer.Transfer(blend.srcBlendAlpha, "srcBlendAlpha");
        transfer.Transfer(blend.destBlendAlpha, "destBlendAlpha");
        transfer.Transfer(blend.blendOp, "blendOp");
        transfer.Transfer(blend.blendOpAlpha, "blendOpAlpha");
        transfer.Transfer(blend.colMask, "colMask");
        rtSeparateBlend = false;
    }
    else
    {
        static const char* const kBlendNames[kShaderStateBlendTargetCount] = {
            "rtBlend0", "rtBlend1", "rtBlend2", "rtBlend3", "rtBlend4", "rtBlend5", "rtBlend6", "rtBlend7"};
        for (int i = 0; i < kShaderStateBlendTargetCount; ++i)
            transfer.Transfer(rtBlend[i], kBlendNames[i]);
        TRANSFER(rtSeparateBlend);
        transfer.Align();
    }
    TRANSFER(zTest);
    TRANSFER(zWrite);
    TRANSFER(culling);
    TRANSFER(offsetFactor);
    TRANSFER(offsetUnits);
    TRANSFER(alphaToMask);
    TRANSFER(stencilOp);
    TRANSFER(stencilOpFront);
    TRANSFER(stencilOpBack);
    TRANSFER(stencilReadMask);
    TRANSFER(stencilWriteMask);
    TRANSFER(stencilRef);
    TRANSFER(fogStart);
    TRANSFER(fogEnd);
    TRANSFER(fogDensity);
    TRANSFER(fogColor);
    TRANSFER(fogMode);
    TRANSFER(gpuProgramID);
    TRANSFER(m_Tags);
    TRANSFER(m_LOD);
    TRANSFER(lighting);
    transfer.Align();
}
