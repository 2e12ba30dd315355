#pragma once
// ProceduralMaterial (class id 185): a Material whose textures are generated
// by the procedural-texture kit from a graph in a package. It owns a list of
// ProceduralTexture outputs, a list of inputs and a loading behaviour that
// decides whether its textures are generated at load, baked, cached or left
// alone (ProceduralMaterialData.h).
//
// Contract:
// - Main thread only; the generation thread works on snapshots of the
//   material's data (SubstanceSystem.h). Values set while a generation runs
//   survive the integration of its results.
// - Without a SubstanceSystem (always, in the player) nothing is ever queued:
//   the textures show their baked data or the placeholder.
// - A frozen material (0x40000) refuses queueing and input setting: the
//   refusal is reported as an error with the material's instance id
//   ("ProceduralMaterial %s has been frozen with FreezeAndReleaseSourceData()
//   and %s() cannot be used anymore."). Engine code calls these operations, so
//   the refusal is not raised as a managed exception here; a script binding
//   that serves these operations raises it as System.InvalidOperationException
//   with the same text (FormatFrozenMessage).
//
// Stored form (after the Material fields, same object version 6):
//   "m_Width", "m_Height" ("int"; one "m_MaximumSize" in data of version 2 or
//   less, read only by the checked reader), "m_GenerateMipmaps" ("bool",
//   true when a checked read does not find it), align, "m_Textures" ("vector"
//   of "PPtr<ProceduralTexture>"), "m_Flags" ("unsigned int"),
//   "m_LoadingBehavior" ("int"), "m_SubstancePackage"
//   ("PPtr<SubstanceArchive>"), "m_Inputs" ("vector" of "SubstanceInput"),
//   "m_PrototypeName" ("string"), "m_AnimationUpdateRate" ("int"), "m_Hash"
//   ("Hash128"). Reads take the loading behaviour from flag bit 0 unless the
//   data has m_LoadingBehavior, and clear bits 0 and 17 (0x20001); writes and
//   type-tree generation write the flags as they are and then clear bit 17 in
//   the object. An empty prototype name becomes the object's name (in every
//   backend, after the field: a write stores the empty text).
// - Reference remapping visits the Material's references, m_Textures,
//   m_SubstancePackage and every input's texture.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Serialize/Hash128Transfer.h"
#include "Runtime/ShadersMaterials/Material/Material.h"
#include "Runtime/ShadersMaterials/Procedural/ProceduralMaterialData.h"

class ProceduralTexture;

class ProceduralMaterial : public Material
{
public:
    OMBRA_OBJECT_CLASS(ProceduralMaterial, Material)

    static constexpr int32_t kDefaultSizeLog2 = 9;  // 512
    static constexpr int32_t kDefaultAnimationUpdateRate = 42;

    ProceduralMaterial(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralMaterial() override;

    void CleanupBeforeDestroy() override;
    // Refreshes from the package and, for loading behaviours 1 and 4, queues
    // the first generation; registers an animated material.
    void AwakeFromLoad(int awakeMode) override;

    // --- generation ------------------------------------------------------------------
    // Requests a generation (a cloned material first gets its own textures).
    void RebuildTextures();
    // Sets the input by name (else by label) to the value; the texture only
    // counts for image inputs.
    void SetInputValue(const char* name, const SubstanceValue& value);
    // The animation step: "$time" and a rebuild when the rate allows.
    void UpdateTime(float time);
    void CloneTexturesAndQueue(bool rename);
    void RefreshFromPackage();
    void ReleaseLinkedData();
    void FixAlphaSourceIdentifiers();
    // False (reported) for a frozen material.
    bool CheckNotFrozen(const char* operation) const;
    static core::string FormatFrozenMessage(const char* materialName, const char* operation);
    // Main thread: copies a snapshot's results into the material (see the source).
    void IntegrateData(ProceduralMaterialData& snapshot);
    // Every output's texture takes its descriptor (UpdateTextures).
    void UpdateTextures();

    // The copy a renderer's material instance is made from: package,
    // prototype, size, mipmaps, textures (the same ones), rate, inputs,
    // package data, behaviour and hash; flags without 0x8, 0x20 and 0x80, then
    // with 0x8 and 0x80, so the copy gets its own textures at its first
    // rebuild.
    static ProceduralMaterial* Clone(ProceduralMaterial& source);

    // --- state -----------------------------------------------------------------------
    ProceduralMaterialData& GetData() { return m_Data; }
    const ProceduralMaterialData& GetData() const { return m_Data; }
    uint32_t GetFlags() const { return m_Data.flags; }
    void SetFlags(uint32_t flags) { m_Data.flags = flags; }
    bool HasFlag(uint32_t flag) const { return m_Data.HasFlag(flag); }
    void AddFlags(uint32_t flags) { m_Data.flags |= flags; }
    void ClearFlags(uint32_t flags) { m_Data.flags &= ~flags; }
    int32_t GetLoadingBehavior() const { return m_Data.loadingBehavior; }
    void SetLoadingBehavior(int32_t behavior) { m_Data.loadingBehavior = behavior; }
    bool IsReadable() const { return HasFlag(kProceduralFlagReadable); }
    int32_t GetPendingGenerations() const { return m_PendingGenerations; }
    void AddPendingGenerations(int32_t delta) { m_PendingGenerations += delta; }
    std::vector<PPtr<ProceduralTexture>>& GetTextures() { return m_Textures; }
    const std::vector<PPtr<ProceduralTexture>>& GetTextures() const { return m_Textures; }
    SubstancePackageRef& GetPackage() { return m_SubstancePackage; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    void SetSize(int32_t width, int32_t height)
    {
        m_Width = width;
        m_Height = height;
    }
    bool GetGenerateMipmaps() const { return m_GenerateMipmaps; }
    int32_t GetAnimationUpdateRate() const { return m_AnimationUpdateRate; }
    void SetAnimationUpdateRate(int32_t rate) { m_AnimationUpdateRate = rate; }
    float GetLastTime() const { return m_LastTime; }
    uint32_t GetLoadCounter() const { return m_LoadCounter; }

    OMBRA_DECLARE_TRANSFER_SLOTS(ProceduralMaterial)

private:
    void CopyGenerationSettings(const ProceduralMaterial& source);
    bool ValidateInputValue(const SubstanceInput& input, SubstanceValue& value) const;

    int32_t m_Width = kDefaultSizeLog2;
    int32_t m_Height = kDefaultSizeLog2;
    bool m_GenerateMipmaps = true;
    std::vector<PPtr<ProceduralTexture>> m_Textures;
    SubstancePackageRef m_SubstancePackage;
    int32_t m_AnimationUpdateRate = kDefaultAnimationUpdateRate;
    int32_t m_PendingGenerations = 0;
    ProceduralMaterialData m_Data;
    float m_LastTime = 0.0f;
    uint32_t m_LoadCounter = 0;
};

// Waits for the system, unloads (textures with generated or baked data give
// them up) and/or regenerates every procedural material, and waits again.
// Quality changes and device resets call it through the textures.
void RebuildAllProceduralTextures(bool unload, bool reload);

template <class TransferFunction>
void ProceduralMaterial::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if (transfer.IsRemapPPtrTransfer())
    {
        TRANSFER(m_Textures);
        TRANSFER(m_SubstancePackage);
        for (SubstanceInput& input : m_Data.inputs)
            transfer.Transfer(input.value.texture, "texture");
    }
    else
    {
        if (transfer.IsCheckedRead() && transfer.IsStoredVersionAtMost(2))
        {
            int32_t maximumSize = m_Width;
            transfer.Transfer(maximumSize, "m_MaximumSize");
            if (WasFieldStored(transfer))
                m_Width = m_Height = maximumSize;
        }
        else
        {
            TRANSFER(m_Width);
            TRANSFER(m_Height);
        }
        TRANSFER(m_GenerateMipmaps);
        if (transfer.IsCheckedRead() && !WasFieldStored(transfer))
            m_GenerateMipmaps = true;
        transfer.Align();
        TRANSFER(m_Textures);
        transfer.Transfer(m_Data.flags, "m_Flags");
        if (transfer.IsReading() && WasFieldStored(transfer))
        {
            m_Data.loadingBehavior = int32_t(m_Data.flags & kProceduralFlagLoadingBehavior);
            m_Data.flags &= ~uint32_t(kProceduralFlagLoadingBehavior | kProceduralFlagInputsChanged);
        }
        else if (!transfer.IsReading())
            m_Data.flags &= ~uint32_t(kProceduralFlagInputsChanged);
        int32_t behavior = m_Data.loadingBehavior;
        transfer.Transfer(behavior, "m_LoadingBehavior");
        if (transfer.IsReading() && WasFieldStored(transfer))
            m_Data.loadingBehavior = behavior;
        TRANSFER(m_SubstancePackage);
        transfer.Transfer(m_Data.inputs, "m_Inputs");
        transfer.Transfer(m_Data.prototypeName, "m_PrototypeName");
    }
    if (m_Data.prototypeName.empty())
        m_Data.prototypeName = GetName();
    if (transfer.IsRemapPPtrTransfer())
        return;
    TRANSFER(m_AnimationUpdateRate);
    transfer.Transfer(m_Data.hash, "m_Hash");
}
