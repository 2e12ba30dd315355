#pragma once
// Material: the asset (class id 21) that binds a shader to property values,
// keywords, string tags and a render queue.
//
// Contract:
// - Two views of the values: the saved sheet (m_SavedProperties, what files
//   hold; survives a shader change) and the built ShaderPropertySheet inside
//   the material's SharedMaterialData (what the GPU sees, only the shader's
//   declared properties plus whatever sheet-only setters wrote).
// - The shared data is counted and copy on write: before any change the
//   material makes its reference the only one (UnshareMaterialData), so a
//   render job holding a snapshot (AcquireSharedMaterialData,
//   TryAcquireSharedMaterialData; released with ReleaseSharedMaterialData on
//   any thread) keeps reading consistent values while the main thread edits.
// - Laziness: the sheet is built on first need (built flag); the two hashes
//   (shadow-caster program values, render-state key) are recomputed only
//   when a property they read changes (stale flag), at the next acquire or
//   pass.
// - A missing or destroyed shader is the error shader everywhere; m_Shader
//   keeps the id it had. ResetMaterialsUsingShader is what the shader side
//   calls when shaders go or reload, so no shared data points at a freed
//   shader.
// - Main thread, except SetPassWithSharedData on a held snapshot (render
//   jobs, the render thread) and releasing snapshots.
// - Stored form (version 6), after the named object's "m_Name": "m_Shader"
//   ("PPtr<Shader>"), "m_ShaderKeywords" ("string"), "m_LightmapFlags"
//   ("unsigned int"), "m_EnableInstancingVariants" and "m_DoubleSidedGI"
//   ("bool", aligned after the second), "m_CustomRenderQueue" ("int"),
//   "stringTagMap" ("map" of string pairs, tag names), "disabledShaderPasses"
//   ("vector" of "string") and "m_SavedProperties" ("OmbraPropertySheet").
//   Writing completes the saved sheet from the shader first; the tags and
//   passes go through the tag registry by name ("<unknown tag>" for an id it
//   does not know). A field a checked read does not find keeps its value.
// - Reference remapping visits m_Shader and the saved textures.
//
// Index: the applied-pass record; class Material; the free functions
// (pass application on a snapshot, default materials, the shader reset).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ObjectModel/Named/NamedObject.h"
#include "Runtime/ShadersMaterials/Material/OmbraPropertySheet.h"
#include "Runtime/ShadersMaterials/Material/SharedMaterialData.h"
#include "Runtime/ShadersMaterials/ShaderLab/PassState.h"
#include "Runtime/ShadersMaterials/StoredForm/StoredFormTransfer.h"

class GenericSlowGarbageCollector;
class Shader;
class Texture;
struct ShaderPassState;

namespace ShaderLab
{
class Pass;
class SubProgram;
}  // namespace ShaderLab

// The sub-programs a pass application chose, by program slot (slot 0 always
// null): what a caller needs to bind per-draw values afterwards.
struct AppliedPass
{
    ShaderLab::SubProgram* subPrograms[ShaderLab::kProgramSlotCount] = {};
};
static_assert(sizeof(AppliedPass) == 48, "three 16-byte groups");

class Material : public NamedObject
{
public:
    OMBRA_OBJECT_CLASS(Material, NamedObject)

    static constexpr int kStoredVersion = 6;
    static constexpr std::uint32_t kDefaultLightmapFlags = 4;

    Material(MemoryLabel label, ObjectCreationMode mode);
    ~Material() override;

    void CleanupBeforeDestroy() override;
    void AwakeFromLoad(int awakeMode) override;
    void Reset() override;
    size_t GetRuntimeMemorySize() const override;

    // --- creation ------------------------------------------------------------------
    // A run-time material: a new instance id, Reset, then AwakeFromLoad with
    // the mode.
    static Material* CreateEmpty(int awakeMode = kAwakeCreatedFromCode);
    // A run-time material for the shader, named after it, with the hide
    // flags. A null shader (a failed lookup) uses the error shader and its
    // name; without an error shader the material is nameless and shaderless.
    static Material* CreateMaterial(Shader* shader, int hideFlags);
    // The renderer's own copy of the material (the Standard default material
    // for null), made on the first call for that renderer. Outside play mode
    // and unless quiet, reports that the copy leaks into the scene.
    static Material* GetInstantiatedMaterial(Material* material, const Object& renderer, bool quiet);

    // --- shader --------------------------------------------------------------------
    // m_Shader := the shader (0 for null), then the shader change: queue -1,
    // "RenderType" tag removed, keywords and sheet rebuilt. Saved values stay.
    void SetShader(Shader* shader);
    // The shader of m_Shader, or the error shader when it resolves to nothing.
    Shader* GetShader() const;
    PPtr<Shader> GetShaderPPtr() const { return m_Shader; }

    // --- properties ----------------------------------------------------------------
    // Saved entries are updated only where the saved sheet already has the
    // id (the shader declares it); the built sheet is always written. A
    // value of an undeclared id therefore lives until the next rebuild.
    void SetColor(std::int32_t id, const ColorRGBAf& color);
    void SetFloat(std::int32_t id, float value);
    void SetTexture(std::int32_t id, Texture* texture);
    void SetTextureScaleAndOffset(std::int32_t id, const Vector2f& scale, const Vector2f& offset);
    // Sheet-only values (never saved).
    void SetSheetVector(std::int32_t id, const Vector4f& value);
    void SetMatrix(std::int32_t id, const Matrix4x4f& value);
    void SetFloatArray(std::int32_t id, const float* values, int count);
    void SetVectorArray(std::int32_t id, const Vector4f* values, int count);

    // From the built sheet: zero when it has no such entry.
    ColorRGBAf GetColor(std::int32_t id);
    float GetFloat(std::int32_t id);
    // The texture of the saved environment; null when there is none.
    Texture* GetTexture(std::int32_t id) const;
    bool HasProperty(std::int32_t id);

    // --- queue, keywords, tags, settings --------------------------------------------
    // m_CustomRenderQueue when >= 0, else the queue of the shader (or of the
    // error shader; 2000 without either).
    int GetActualRenderQueue() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }

    const core::string& GetShaderKeywords() const { return m_ShaderKeywords; }
    // Enabled keyword names separated by single spaces; the keyword set is
    // rebuilt at once.
    void SetShaderKeywords(const core::string& keywords);
    // A value id of 0 or less removes the tag.
    void SetStringTag(std::int32_t tag, std::int32_t value);
    std::int32_t GetStringTag(std::int32_t tag) const;

    bool GetEnableInstancingVariants() const { return m_EnableInstancingVariants; }
    // Whether passes with an instancing variant may draw this material's
    // renderers instanced (the stored m_EnableInstancingVariants).
    void SetEnableInstancingVariants(bool enable);
    bool GetDoubleSidedGI() const { return m_DoubleSidedGI; }
    std::uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    // The renderer this material is the per-renderer copy of; 0 for none.
    std::int32_t GetOwnerRendererID() const { return m_OwnerRendererID; }
    OmbraPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const OmbraPropertySheet& GetSavedProperties() const { return m_SavedProperties; }

    // --- passes --------------------------------------------------------------------
    // Passes of the active subshader of the shader (or error shader); 0
    // without either.
    int GetPassCount() const;
    // Applies the pass with the material's keywords ORed into the state's
    // (restored afterwards, also when applying fails). Returns the vertex
    // sub-program's channel mask, or -1 when nothing can be drawn. The flag
    // is accepted for callers that pass it and has no effect.
    int SetPass(int passIndex, ShaderPassState& state, int subShaderIndex, bool unusedFlag = false);
    // The same with a shader of the caller's choice (null: the material's).
    int SetPassWithShader(int passIndex, Shader* shader, ShaderPassState& state, int subShaderIndex,
                          AppliedPass* applied = nullptr);

    // --- shared data -----------------------------------------------------------------
    // A reference for the caller (built and hashed first when needed).
    SharedMaterialData* AcquireSharedMaterialData();
    // A reference only when built with fresh hashes; null otherwise.
    SharedMaterialData* TryAcquireSharedMaterialData();
    // Copy on write: makes the material's reference the only one.
    void UnshareMaterialData();
    void BuildProperties();
    void UpdateHashes();
    // The material's own data for inspection (null before the first need).
    const SharedMaterialData* GetSharedMaterialData() const { return m_SharedMaterialData; }

    // --- copies, hash, dependencies --------------------------------------------------
    void CopyPropertiesFromMaterial(Material& other);
    void CopySettingsFrom(const Material& other);
    // CRC-32 of the shader id, the keyword set and the saved sheet.
    std::uint32_t ComputeContentHash() const;
    // Empties the built sheet (its memory too) and marks it unbuilt.
    void ClearProperties();
    // Reports the shader and the saved textures as used.
    void MarkDependencies(GenericSlowGarbageCollector& collector) const;

    OMBRA_DECLARE_TRANSFER_SLOTS(Material)

private:
    friend void ResetMaterialsUsingShader(Shader* shader);

    // The material's data, made when missing and unshared.
    SharedMaterialData& GetWritableSharedData();
    bool IsBuilt() const;
    void BuildIfNeeded();
    void ApplyShaderChange();
    void ResetWithShader(Shader* shader);
    void CompleteSavedProperties();
    void NotifyPropertyChanged(std::int32_t id);
    void GetStoredTags(StringMap& tags, std::vector<core::string>& disabledPasses) const;
    void ApplyStoredTags(const StringMap& tags, const std::vector<core::string>& disabledPasses);

    PPtr<Shader> m_Shader;
    std::int32_t m_CustomRenderQueue = -1;
    std::int32_t m_OwnerRendererID = 0;
    OmbraPropertySheet m_SavedProperties;
    core::string m_ShaderKeywords;
    bool m_EnableInstancingVariants = false;
    bool m_DoubleSidedGI = false;
    std::uint32_t m_LightmapFlags = kDefaultLightmapFlags;
    SharedMaterialData* m_SharedMaterialData = nullptr;
};

// Applies the pass of a snapshot's shader with its key and sheet, the
// snapshot's keywords ORed into the state's for the call. Reads the snapshot
// only, so any thread that holds it may call. Copies the chosen sub-programs
// to `applied` when given.
int SetPassWithSharedData(const SharedMaterialData& data, ShaderPassState& state, ShaderLab::Pass& pass, int passIndex,
                          AppliedPass* applied = nullptr);

// The process-wide default materials (hide flags 61). GetDefaultMaterial is
// made at graphics start-up (null before) and draws with the error shader;
// the other two on first use, for "Standard" and
// "Hidden/Internal-StencilWrite". The class's clean-up forgets all three.
Material* GetDefaultMaterial();
Material* GetStandardDefaultMaterial();
Material* GetStencilWriteMaterial();

// For every live material: unshares its data and, where the data's shader is
// `shader`, points it at the error shader. Null resets nothing's shader but
// still unshares (after a reload, held snapshots keep their old state).
void ResetMaterialsUsingShader(Shader* shader);

template <class TransferFunction>
void Material::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kStoredVersion);
    TRANSFER(m_Shader);
    if (transfer.IsRemapPPtrTransfer())
    {
        TRANSFER(m_SavedProperties);
        return;
    }
    if (transfer.IsWriting())
        CompleteSavedProperties();
    StringMap tags;
    std::vector<core::string> disabledPasses;
    // Readers start from the current values too, so a field a checked read
    // does not find changes nothing.
    GetStoredTags(tags, disabledPasses);
    TRANSFER(m_ShaderKeywords);
    TRANSFER(m_LightmapFlags);
    TRANSFER(m_EnableInstancingVariants);
    TRANSFER(m_DoubleSidedGI);
    transfer.Align();
    TRANSFER(m_CustomRenderQueue);
    TransferStringMap(tags, "stringTagMap", transfer);
    transfer.Transfer(disabledPasses, "disabledShaderPasses");
    TRANSFER(m_SavedProperties);
    if (transfer.IsReading())
        ApplyStoredTags(tags, disabledPasses);
}
