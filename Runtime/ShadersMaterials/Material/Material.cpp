// The material: life cycle, building the sheet from the shader and the saved
// values, the setters and getters, pass application, per-renderer copies,
// the content hash, the default materials and the shader-side reset.
//
// Index: the class's process-wide state and callbacks; life cycle; shared
// data (copy on write, build, hashes); setters and getters; passes; copies
// and the content hash; default materials; the shader reset.

#include "Runtime/ShadersMaterials/Material/Material.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Hashing/Checksum.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Unloading/UnusedAssetCollector.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywords.h"
#include "Runtime/ShadersMaterials/Material/MaterialPropertySheets.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Procedural/ProceduralMaterial.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Shader/Shader.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"
#include "Runtime/ShadersMaterials/Tags/ShaderTags.h"
#include "Runtime/Textures/Texture.h"

// --- process-wide state ---------------------------------------------------------------------

namespace
{
constexpr int kDefaultMaterialHideFlags = 61;
// The answer of GetActualRenderQueue when neither the material's shader nor the error shader has a
// runtime form.
constexpr int kQueueWithoutShader = 2000;
constexpr const char* kEditModeInstanceMessage =
    "Instantiating material due to calling renderer.material during edit mode. This will leak materials into the "
    "scene. You most likely want to use renderer.sharedMaterial instead.";

// Raw pointers that own nothing. CleanupBeforeDestroy nulls the entry of a default that is
// destroyed. The latter two are then made again on the next request, while s_DefaultMaterial is
// set only by the graphics callback.
Material* s_DefaultMaterial = nullptr;
Material* s_StandardDefaultMaterial = nullptr;
Material* s_StencilWriteMaterial = nullptr;

void CreateDefaultMaterialWithGraphics()
{
    if (s_DefaultMaterial != nullptr)
        return;
    s_DefaultMaterial = Material::CreateEmpty(kAwakeCreatedFromCode);
    if (s_DefaultMaterial != nullptr)
        s_DefaultMaterial->SetHideFlags(kDefaultMaterialHideFlags);
}

// The cast is unchecked: the function is registered for the Material type, so the object must be
// one.
void MarkMaterialDependencies(Object& object, GenericSlowGarbageCollector& collector)
{
    static_cast<Material&>(object).MarkDependencies(collector);
}

void InitializeMaterialClass()
{
    g_ResetMaterialsUsingShaderSlot.Set(&ResetMaterialsUsingShader);
    SetMarkDependenciesFunction(*TypeOf<Material>(), &MarkMaterialDependencies);
}

// Class post-initialisation runs as the engine's graphics start, after the
// shader system's row registered its own graphics callback (the pass state),
// so the default material is made after it.
void PostInitializeMaterialClass()
{
    CallbackArray<>& callbacks = GetGlobalCallbacks().afterEngineGraphicsInitialized;
    if (!callbacks.IsRegistered(&CreateDefaultMaterialWithGraphics))
        callbacks.Register(&CreateDefaultMaterialWithGraphics);
}

// Takes back what the two initialisers registered. The cached pointers are only forgotten here;
// this function destroys no material.
void CleanupMaterialClass()
{
    GetGlobalCallbacks().afterEngineGraphicsInitialized.Unregister(&CreateDefaultMaterialWithGraphics);
    // The slot is emptied only while it still holds this function, so a handler set by someone
    // else stays in place.
    if (g_ResetMaterialsUsingShaderSlot.Get() == &ResetMaterialsUsingShader)
        g_ResetMaterialsUsingShaderSlot.Set(nullptr);
    SetMarkDependenciesFunction(*TypeOf<Material>(), nullptr);
    s_DefaultMaterial = nullptr;
    s_StandardDefaultMaterial = nullptr;
    s_StencilWriteMaterial = nullptr;
}

// Null for a null shader as well as for one without a ShaderLab form, so callers need a single
// test for "nothing to build or draw with".
ShaderLab::RuntimeShader* RuntimeOf(const Shader* shader)
{
    return shader != nullptr ? shader->GetShaderLabShader() : nullptr;
}

const ShaderPropertySheet* GlobalProperties()
{
    const ShaderPassState* state = GetShaderPassStatePtr();
    return state != nullptr ? &state->properties : nullptr;
}

// Puts the state's keyword set back when the pass application leaves, however
// it leaves.
class KeywordRestore
{
public:
    // m_Saved is a copy by value, taken before the body adds the material's keywords. With SPOT
    // (index 0) in the state and FOG_EXP (17) and _EMISSION (19) in the material, the pass is
    // chosen with {0, 17, 19} and the destructor puts {0} back. The added set is read only here,
    // so its owner may replace it afterwards.
    KeywordRestore(ShaderPassState& state, const ShaderKeywordSet& added) : m_State(state), m_Saved(state.keywords)
    {
        m_State.keywords |= added;
    }
    ~KeywordRestore() { m_State.keywords = m_Saved; }
    KeywordRestore(const KeywordRestore&) = delete;
    KeywordRestore& operator=(const KeywordRestore&) = delete;

private:
    ShaderPassState& m_State;
    ShaderKeywordSet m_Saved;
};

// The common end of SetPassWithShader and SetPassWithSharedData. The sub-programs go to a local
// first, so ApplyPass has somewhere to write even when the caller passes null for applied. The
// state's keywords must already include the material's, which is why both callers create a
// KeywordRestore before calling this.
int ApplyPassOf(ShaderLab::Pass& pass, const SharedMaterialData& data, ShaderPassState& state, Shader* shader,
                int passIndex, AppliedPass* applied)
{
    AppliedPass chosen;
    const int result =
        pass.ApplyPass(data.m_StateKey, &data.m_Properties, state, shader, passIndex, chosen.subPrograms);
    if (applied != nullptr)
        *applied = chosen;
    return result;
}

// A missing mapper and an unknown name both lead to a null shader, which CreateMaterial replaces
// with the error shader. The result is null only when the material object itself can't be created.
Material* CreateDefaultForShaderName(const char* name)
{
    const ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(name) : nullptr;
    return Material::CreateMaterial(shader, kDefaultMaterialHideFlags);
}
}  // namespace

OMBRA_BIND_OBJECT_CLASS(Material, &InitializeMaterialClass, &PostInitializeMaterialClass, &CleanupMaterialClass);
OMBRA_INSTANTIATE_TRANSFER(Material);

// --- life cycle -----------------------------------------------------------------------------

Material::Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

// Usually finds nothing to release, because CleanupBeforeDestroy has already dropped the reference
// and nulled the pointer. The test keeps the reference from being released twice.
Material::~Material()
{
    if (m_SharedMaterialData != nullptr)
        ReleaseSharedMaterialData(m_SharedMaterialData);
}

void Material::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // The cached defaults must not outlive the objects.
    for (Material** cached : {&s_DefaultMaterial, &s_StandardDefaultMaterial, &s_StencilWriteMaterial})
        if (*cached == this)
            *cached = nullptr;
    if (m_SharedMaterialData == nullptr)
        return;
    // Render jobs may still hold the data: the flag changes atomically, and
    // holders see it unbuilt from now on.
    m_SharedMaterialData->SetFlag(kSharedMaterialPropertiesValid, false);
    // Gives up this material's reference only; a render job that acquired the block still has its
    // own.
    ReleaseSharedMaterialData(m_SharedMaterialData);
    m_SharedMaterialData = nullptr;
}

// Rebuilds the runtime block from the serialized fields: the keyword set from the keyword string,
// the instancing flag from its field, the sheet from the shader and the saved values. The keywords
// must be parsed before BuildProperties, since the hashes it computes at its end read them.
void Material::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    SharedMaterialData& data = GetWritableSharedData();
    data.m_KeywordSet = ShaderKeywordSet();
    BuildKeywordSetFromString(m_ShaderKeywords.c_str(), data.m_KeywordSet);
    data.m_Properties.Clear(true);
    // BuildProperties returns early when no shader has a runtime form. With the flag cleared
    // first, the emptied sheet then counts as unbuilt instead of passing for a finished one.
    data.SetFlag(kSharedMaterialPropertiesValid, false);
    data.SetFlag(kSharedMaterialEnableInstancingVariants, m_EnableInstancingVariants);
    BuildProperties();
}

// The value is kept twice: the field is what AwakeFromLoad starts from, the flag is what holders
// of the shared block can see. Changing one without the other would make them disagree until the
// next load.
void Material::SetEnableInstancingVariants(bool enable)
{
    m_EnableInstancingVariants = enable;
    GetWritableSharedData().SetFlag(kSharedMaterialEnableInstancingVariants, enable);
}

void Material::Reset()
{
    Super::Reset();
    ResetWithShader(m_Shader.Resolve());
}

void Material::ResetWithShader(Shader* shader)
{
    SharedMaterialData& data = GetWritableSharedData();
    data.m_Properties.Clear(true);
    data.SetFlag(kSharedMaterialPropertiesValid, false);
    // Without this the rebuild would lay the old saved values over the shader's defaults, and
    // nothing would be reset.
    m_SavedProperties.Clear();
    if (shader == nullptr)
        shader = GetErrorShader();
    data.m_ResolvedShader = shader;
    // Without even an error shader there is nothing to build from. The material stays unbuilt, and
    // BuildIfNeeded tries again on each later use.
    if (shader == nullptr)
        return;
    m_EnableInstancingVariants = false;
    m_DoubleSidedGI = false;
    ApplyShaderChange();
}

size_t Material::GetRuntimeMemorySize() const
{
    size_t size = Super::GetRuntimeMemorySize();
    if (IsBuilt())
        size += m_SharedMaterialData->m_Properties.GetSerializedSize() + sizeof(ShaderPropertySheet);
    return size;
}

// Reset runs before AwakeFromLoad, so the awake step works on initialised fields, as it would
// after loading them. Returns null when the object can't be produced.
Material* Material::CreateEmpty(int awakeMode)
{
    auto* material =
        static_cast<Material*>(Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    if (material == nullptr)
        return nullptr;
    material->Reset();
    material->AwakeFromLoad(awakeMode);
    return material;
}

Material* Material::CreateMaterial(Shader* shader, int hideFlags)
{
    // Callers pass the result of name lookups that can fail: such a material
    // is the error shader's rather than one that reads a null shader.
    if (shader == nullptr)
        shader = GetErrorShader();
    Material* material = CreateEmpty(kAwakeCreatedFromCode);
    if (material == nullptr)
        return nullptr;
    material->SetHideFlags(hideFlags);
    if (shader == nullptr)
        return material;
    material->SetName(shader->GetName());
    material->m_Shader = shader;
    material->GetWritableSharedData().m_ResolvedShader = shader;
    // CreateEmpty has already built a sheet, but before m_Shader was set. This second build
    // replaces that sheet with one for the requested shader.
    material->BuildProperties();
    return material;
}

// --- shared data ----------------------------------------------------------------------------

SharedMaterialData& Material::GetWritableSharedData()
{
    // The gate for writes to the block: it creates a missing block and separates one that others
    // hold, so a holder keeps the values it acquired. The reference is good only for the block of
    // this moment. After AcquireSharedMaterialData hands the block out, the next write may move
    // the material to a new one, so call this again rather than keeping the reference.
    if (m_SharedMaterialData == nullptr)
        m_SharedMaterialData = CreateSharedMaterialData();
    // A count of 1 needs no copy; reads of a loading thread end here.
    else if (m_SharedMaterialData->GetRefCount() != 1)
        MakeSharedMaterialDataUnique(m_SharedMaterialData);
    return *m_SharedMaterialData;
}

// Unlike GetWritableSharedData, this creates nothing for a material without a block.
// ResetMaterialsUsingShader relies on that to leave such materials untouched.
void Material::UnshareMaterialData()
{
    if (m_SharedMaterialData != nullptr && m_SharedMaterialData->GetRefCount() != 1)
        MakeSharedMaterialDataUnique(m_SharedMaterialData);
}

// Says only that the sheet was filled. The hashes may still be out of date
// (kSharedMaterialStateKeysDirty), and the shader it was built for may have been forgotten.
bool Material::IsBuilt() const
{
    return m_SharedMaterialData != nullptr && m_SharedMaterialData->HasFlag(kSharedMaterialPropertiesValid);
}

// A null m_ResolvedShader counts as unbuilt even when the valid flag is set: that is the state
// ResetMaterialsUsingShader leaves behind. The dereference is sound because IsBuilt is already
// false without a block.
void Material::BuildIfNeeded()
{
    if (!IsBuilt() || m_SharedMaterialData->m_ResolvedShader == nullptr)
        BuildProperties();
}

// Fills the sheet in layers: the shader's defaults first, then the saved values over them.
// GetShader supplies the error shader when the material's own can't be resolved. If that has no
// runtime form either, the function returns before touching the block, so nothing is created or
// copied for a build that can't happen.
void Material::BuildProperties()
{
    Shader* shader = GetShader();
    const ShaderLab::RuntimeShader* runtime = RuntimeOf(shader);
    if (runtime == nullptr)
        return;
    SharedMaterialData& data = GetWritableSharedData();
    if (const ShaderPropertySheet* defaults = runtime->GetDefaultProperties())
        data.m_Properties.CopyFrom(*defaults);
    else
        data.m_Properties.Clear(true);
    // This must come before the saved values are applied: here the sheet still holds the plain
    // defaults. In the other order, the saved set would be completed from a sheet that the saved
    // values had already changed.
    AddSheetPropertiesToSaved(m_SavedProperties, data.m_Properties);
    ApplySavedPropertiesToSheet(m_SavedProperties, data.m_Properties);
    data.m_ResolvedShader = shader;
    data.SetFlag(kSharedMaterialPropertiesValid, true);
    data.m_OwnerInstanceID = GetInstanceID();
    // Has to come last: UpdateHashes leaves both hashes at 0 unless the valid flag is set, and it
    // reads the finished sheet.
    UpdateHashes();
}

// Recomputes the two values derived from the sheet: the program values hash of the shadow caster
// pass, which also depends on the keywords, and the state key, from which the runtime shader
// prepares its state objects. Setters don't call this directly. They set
// kSharedMaterialStateKeysDirty, and the next AcquireSharedMaterialData or SetPassWithShader pays
// for one update, however many values changed.
void Material::UpdateHashes()
{
    SharedMaterialData& data = GetWritableSharedData();
    // Cleared before the early return, so a material that has no hashes to compute isn't treated
    // as dirty on each use.
    data.SetFlag(kSharedMaterialStateKeysDirty, false);
    data.m_ProgramValuesHash = 0;
    data.m_StateKey = 0;
    // Resolves the material's own shader without the error shader fallback, so a material shown
    // with the error shader keeps both values at 0.
    Shader* shader = m_Shader.Resolve();
    ShaderLab::RuntimeShader* runtime = RuntimeOf(shader);
    if (runtime == nullptr || !data.HasFlag(kSharedMaterialPropertiesValid))
        return;
    int casterIndex = 0;
    const ShaderPassState* state = GetShaderPassStatePtr();
    // With no shadow caster pass, or before the pass state exists, the program values hash stays
    // 0. The state key below is computed either way.
    if (ShaderLab::Pass* caster = shader->GetShadowCasterPass(shader->GetActiveSubShaderIndex(), casterIndex);
        caster != nullptr && state != nullptr)
        data.m_ProgramValuesHash = caster->ComputeProgramValuesHash(data.m_KeywordSet, &data.m_Properties, *state);
    const ShaderPropertySheet* global = GlobalProperties();
    data.m_StateKey = ShaderLab::ComputeStateKey(runtime->m_StateProperties, &data.m_Properties, global);
    runtime->PrepareStateObjects(data.m_StateKey, &data.m_Properties, global);
}

// Hands out the block with sheet and hashes brought up to date, plus one reference that the caller
// must release. While that reference is held the count is not 1, so the material's next write goes
// to a separate block and the holder's values stay as they were.
SharedMaterialData* Material::AcquireSharedMaterialData()
{
    BuildIfNeeded();
    if (m_SharedMaterialData == nullptr)
        GetWritableSharedData();
    if (m_SharedMaterialData->HasFlag(kSharedMaterialStateKeysDirty))
        UpdateHashes();
    // The reference is added only after the build and the hash update. Taken earlier, it would
    // make those writes split off a new block.
    m_SharedMaterialData->AddRef();
    return m_SharedMaterialData;
}

// The variant that never builds, hashes or copies: it answers null where AcquireSharedMaterialData
// would have to fill the sheet or refresh the hashes. A non-null result carries a reference, just
// as there.
SharedMaterialData* Material::TryAcquireSharedMaterialData()
{
    if (m_SharedMaterialData == nullptr)
        return nullptr;
    // Both conditions are tested on one reading of the flags, so they describe the same moment
    // even if a flag changes meanwhile.
    const std::uint8_t flags = m_SharedMaterialData->GetFlags();
    if ((flags & kSharedMaterialPropertiesValid) == 0 || (flags & kSharedMaterialStateKeysDirty) != 0)
        return nullptr;
    m_SharedMaterialData->AddRef();
    return m_SharedMaterialData;
}

void Material::ClearProperties()
{
    if (m_SharedMaterialData == nullptr)
        return;
    SharedMaterialData& data = GetWritableSharedData();
    data.m_Properties.Clear(false);
    // With the flag down, the next BuildIfNeeded fills the sheet again from the shader and the
    // saved values, which are left alone here.
    data.SetFlag(kSharedMaterialPropertiesValid, false);
}

// Gives the saved set the shader's default properties without building a sheet. A built material
// is skipped because BuildProperties has already done this step.
void Material::CompleteSavedProperties()
{
    if (IsBuilt())
        return;
    if (const ShaderLab::RuntimeShader* runtime = RuntimeOf(m_Shader.Resolve()))
        if (const ShaderPropertySheet* defaults = runtime->GetDefaultProperties())
            AddSheetPropertiesToSaved(m_SavedProperties, *defaults);
}

// --- shader, queue, keywords, tags ----------------------------------------------------------

void Material::SetShader(Shader* shader)
{
    // The saved values are kept across the change: the build starts from the new shader's defaults
    // and applies them again.
    m_Shader = PPtr<Shader>(shader);
    ApplyShaderChange();
}

// Null only when there is no error shader either. Code that must tell the material's own shader
// from the fallback resolves m_Shader itself.
Shader* Material::GetShader() const
{
    if (Shader* shader = m_Shader.Resolve())
        return shader;
    return GetErrorShader();
}

void Material::ApplyShaderChange()
{
    // A negative queue means "use the shader's", as GetActualRenderQueue shows, so an override
    // chosen for the previous shader ends here. The RenderType tag likewise returns to 0, the
    // value GetStringTag gives for a material without a block.
    m_CustomRenderQueue = -1;
    SetStringTag(GetPredefinedShaderTagID(kTagRenderType), 0);
    SharedMaterialData& data = GetWritableSharedData();
    data.m_KeywordSet = ShaderKeywordSet();
    BuildKeywordSetFromString(m_ShaderKeywords.c_str(), data.m_KeywordSet);
    BuildProperties();
}

int Material::GetActualRenderQueue() const
{
    // Zero is a valid override: 0 is returned as it is, while -1 falls through to the queue of the
    // active sub-shader.
    if (m_CustomRenderQueue >= 0)
        return m_CustomRenderQueue;
    const Shader* shader = GetShader();
    const ShaderLab::RuntimeShader* runtime = RuntimeOf(shader);
    return runtime != nullptr ? runtime->GetRenderQueue(shader->GetActiveSubShaderIndex()) : kQueueWithoutShader;
}

// Keeps the string, which is what later loads and shader changes parse, and the set made from it,
// which passes use. "FOG_EXP _EMISSION" enables indices 17 and 19. The sheet needs no rebuild, as
// keywords don't change its values.
void Material::SetShaderKeywords(const core::string& keywords)
{
    m_ShaderKeywords = keywords;
    SharedMaterialData& data = GetWritableSharedData();
    data.m_KeywordSet = ShaderKeywordSet();
    BuildKeywordSetFromString(m_ShaderKeywords.c_str(), data.m_KeywordSet);
    // The shadow caster's program values depend on the keywords.
    data.SetFlag(kSharedMaterialStateKeysDirty, true);
}

// No hash is marked dirty: UpdateHashes reads keywords and properties, not tags.
void Material::SetStringTag(std::int32_t tag, std::int32_t value)
{
    GetWritableSharedData().SetTag(tag, value);
}

std::int32_t Material::GetStringTag(std::int32_t tag) const
{
    return m_SharedMaterialData != nullptr ? m_SharedMaterialData->GetTag(tag) : 0;
}

// Without a block, both outputs keep whatever the caller put in them.
void Material::GetStoredTags(StringMap& tags, std::vector<core::string>& disabledPasses) const
{
    if (m_SharedMaterialData == nullptr)
        return;
    m_SharedMaterialData->GetTagsForStoring(tags);
    m_SharedMaterialData->GetDisabledPassesForStoring(disabledPasses);
}

void Material::ApplyStoredTags(const StringMap& tags, const std::vector<core::string>& disabledPasses)
{
    SharedMaterialData& data = GetWritableSharedData();
    data.SetTagsFromStored(tags);
    data.SetDisabledPassesFromStored(disabledPasses);
}

// --- setters and getters --------------------------------------------------------------------

void Material::NotifyPropertyChanged(std::int32_t id)
{
    // The last step of each property setter: it decides whether the change makes the hashes stale.
    // An id that neither the shadow caster pass nor the render state uses leaves them valid, so
    // frequent changes to such a property cost no recomputation.
    Shader* shader = m_Shader.Resolve();
    if (shader == nullptr || !IsBuilt())
        return;
    SharedMaterialData& data = GetWritableSharedData();
    data.m_ResolvedShader = shader;
    bool affectsHashes = false;
    int casterIndex = 0;
    if (ShaderLab::Pass* caster = shader->GetShadowCasterPass(shader->GetActiveSubShaderIndex(), casterIndex))
    {
        const std::vector<std::int32_t> used = caster->GetUsedProperties();
        // The binary search depends on the pass's used-property list being sorted by id. The state
        // property list below is searched linearly and needs no order.
        affectsHashes = std::binary_search(used.begin(), used.end(), id);
    }
    if (!affectsHashes)
        if (const ShaderLab::RuntimeShader* runtime = shader->GetShaderLabShader())
            affectsHashes = std::find(runtime->m_StateProperties.begin(), runtime->m_StateProperties.end(), id) !=
                            runtime->m_StateProperties.end();
    if (affectsHashes)
        data.SetFlag(kSharedMaterialStateKeysDirty, true);
}

// The saved entry is updated before BuildIfNeeded, because a build started there reads the saved
// values. The colour goes into the sheet as a vector, r, g, b, a in x, y, z, w: (1, 0.5, 0, 1) is
// stored unchanged, and GetColor maps it back.
void Material::SetColor(std::int32_t id, const ColorRGBAf& color)
{
    // An existing entry is changed, but none is added here. A value for an id the saved set
    // doesn't know lives in the sheet and is gone after the next build.
    if (auto saved = m_SavedProperties.m_Colors.find(id); saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    BuildIfNeeded();
    GetWritableSharedData().m_Properties.SetVector(id, Vector4f(color.r, color.g, color.b, color.a));
    NotifyPropertyChanged(id);
}

void Material::SetFloat(std::int32_t id, float value)
{
    if (auto saved = m_SavedProperties.m_Floats.find(id); saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    BuildIfNeeded();
    GetWritableSharedData().m_Properties.SetFloat(id, value);
    NotifyPropertyChanged(id);
}

void Material::SetTexture(std::int32_t id, Texture* texture)
{
    if (auto saved = m_SavedProperties.m_TexEnvs.find(id); saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = PPtr<Texture>(texture);
    BuildIfNeeded();
    SharedMaterialData& data = GetWritableSharedData();
    // The sheet is written only when the material's own shader has a runtime form; otherwise just
    // the saved entry, if there is one, takes the new texture.
    if (RuntimeOf(m_Shader.Resolve()) != nullptr)
    {
        if (texture != nullptr)
        {
            const TextureBindingSource source = MakeTextureBindingSource(*texture);
            data.m_Properties.SetTexture(id, &source);
        }
        else
            data.m_Properties.SetTexture(id, nullptr);
    }
    NotifyPropertyChanged(id);
}

// Scale and offset share the texture's id. The saved entry's texture reference is not touched, so
// this and SetTexture can be called in either order.
void Material::SetTextureScaleAndOffset(std::int32_t id, const Vector2f& scale, const Vector2f& offset)
{
    if (auto saved = m_SavedProperties.m_TexEnvs.find(id); saved != m_SavedProperties.m_TexEnvs.end())
    {
        saved->second.m_Scale = scale;
        saved->second.m_Offset = offset;
    }
    BuildIfNeeded();
    GetWritableSharedData().m_Properties.SetTextureScaleOffset(id, scale, offset);
    NotifyPropertyChanged(id);
}

// Writes the sheet and not the saved values, as do SetMatrix, SetFloatArray and SetVectorArray.
// Such values last until the sheet is next rebuilt, for example by SetShader or AwakeFromLoad, and
// must then be set again.
void Material::SetSheetVector(std::int32_t id, const Vector4f& value)
{
    BuildIfNeeded();
    GetWritableSharedData().m_Properties.SetVector(id, value);
    NotifyPropertyChanged(id);
}

void Material::SetMatrix(std::int32_t id, const Matrix4x4f& value)
{
    BuildIfNeeded();
    GetWritableSharedData().m_Properties.SetMatrix(id, value);
    NotifyPropertyChanged(id);
}

void Material::SetFloatArray(std::int32_t id, const float* values, int count)
{
    BuildIfNeeded();
    GetWritableSharedData().m_Properties.SetArrayProperty(id, kShaderPropertyFloat, values, count);
    NotifyPropertyChanged(id);
}

void Material::SetVectorArray(std::int32_t id, const Vector4f* values, int count)
{
    BuildIfNeeded();
    GetWritableSharedData().m_Properties.SetArrayProperty(id, kShaderPropertyVector, values, count);
    NotifyPropertyChanged(id);
}

// Not const, since a read may first have to build the sheet, and may separate a block that others
// hold. An unknown id gives (0, 0, 0, 0), the same as a stored transparent black; HasProperty
// tells the two apart.
ColorRGBAf Material::GetColor(std::int32_t id)
{
    BuildIfNeeded();
    const ShaderPropertySheet& sheet = GetWritableSharedData().m_Properties;
    const int entry = sheet.FindPropertyIndex(id, kShaderPropertyVector);
    if (entry < 0)
        return ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    const Vector4f value = sheet.GetVectorAtIndex(entry);
    return ColorRGBAf(value.x, value.y, value.z, value.w);
}

float Material::GetFloat(std::int32_t id)
{
    BuildIfNeeded();
    const ShaderPropertySheet& sheet = GetWritableSharedData().m_Properties;
    const int entry = sheet.FindPropertyIndex(id, kShaderPropertyFloat);
    return entry < 0 ? 0.0f : sheet.GetFloatAtIndex(entry);
}

// Answers from the saved values, not the sheet, so it needs no build and can be const. An id
// without a saved entry gives null.
Texture* Material::GetTexture(std::int32_t id) const
{
    const auto saved = m_SavedProperties.m_TexEnvs.find(id);
    return saved != m_SavedProperties.m_TexEnvs.end() ? saved->second.m_Texture.Resolve() : nullptr;
}

bool Material::HasProperty(std::int32_t id)
{
    BuildIfNeeded();
    return GetWritableSharedData().m_Properties.HasProperty(id);
}

// --- passes ---------------------------------------------------------------------------------

int Material::GetPassCount() const
{
    // Counts the passes of the active sub-shader only. SetPass takes its sub-shader index from the
    // caller, so the count fits it only when that index is the active one.
    const Shader* shader = GetShader();
    const ShaderLab::RuntimeShader* runtime = RuntimeOf(shader);
    if (runtime == nullptr)
        return 0;
    const int subShader = shader->GetActiveSubShaderIndex();
    if (subShader < 0 || subShader >= runtime->GetSubShaderCount())
        return 0;
    return runtime->GetSubShader(subShader).GetPassCount();
}

int Material::SetPass(int passIndex, ShaderPassState& state, int subShaderIndex, bool /*unusedFlag*/)
{
    return SetPassWithShader(passIndex, nullptr, state, subShaderIndex);
}

int Material::SetPassWithShader(int passIndex, Shader* shader, ShaderPassState& state, int subShaderIndex,
                                AppliedPass* applied)
{
    // A caller may draw with another shader's pass; the sheet, hashes and keywords still come from
    // this material.
    if (shader == nullptr)
        shader = GetShader();
    // The block must exist before the next line reads its keyword set.
    if (m_SharedMaterialData == nullptr)
        GetWritableSharedData();
    // Stays in effect until the function returns, so the state's keywords are put back on the -1
    // paths too.
    KeywordRestore keywords(state, m_SharedMaterialData->m_KeywordSet);
    BuildIfNeeded();
    if (m_SharedMaterialData->HasFlag(kSharedMaterialStateKeysDirty))
        UpdateHashes();
    const ShaderLab::RuntimeShader* runtime = RuntimeOf(shader);
    // Both indices are checked here, not by the callers. On -1 nothing has been applied and
    // *applied is unchanged.
    if (runtime == nullptr || subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
        return -1;
    const ShaderLab::SubShader& subShader = runtime->GetSubShader(subShaderIndex);
    if (passIndex < 0 || passIndex >= subShader.GetPassCount())
        return -1;
    return ApplyPassOf(*subShader.GetPass(passIndex), *m_SharedMaterialData, state, shader, passIndex, applied);
}

// For holders of an acquired block, with no Material at hand. Nothing is built, hashed or
// range-checked, so the block must come with a finished sheet and current hashes, and pass must be
// the one passIndex names.
int SetPassWithSharedData(const SharedMaterialData& data, ShaderPassState& state, ShaderLab::Pass& pass, int passIndex,
                          AppliedPass* applied)
{
    KeywordRestore keywords(state, data.m_KeywordSet);
    return ApplyPassOf(pass, data, state, data.m_ResolvedShader, passIndex, applied);
}

// --- copies, content hash, dependencies -----------------------------------------------------

Material* Material::GetInstantiatedMaterial(Material* material, const Object& renderer, bool quiet)
{
    // Returns the renderer's private copy of a material, making it on first use. For renderer 42
    // and material "Red", the first call creates "Red (Instance)" with m_OwnerRendererID 42, and
    // passing that copy in again returns it unchanged. Passing it for renderer 57 makes a further
    // copy, "Red (Instance) (Instance)". A null material stands for the standard default.
    if (material == nullptr)
        material = GetStandardDefaultMaterial();
    if (material == nullptr)
        return nullptr;
    const std::int32_t rendererID = renderer.GetInstanceID();
    if (material->m_OwnerRendererID == rendererID)
        return material;
    if (!quiet && !IsWorldPlaying())
        ErrorStringObject(kEditModeInstanceMessage, rendererID);

    // Building the source first lets the copy take over a finished sheet and hashes instead of
    // having to build its own.
    material->BuildIfNeeded();
    // A procedural material's copy is procedural too and gets its own textures.
    Material* copy = material->Is<ProceduralMaterial>()
                         ? ProceduralMaterial::Clone(*static_cast<ProceduralMaterial*>(material))
                         : CreateEmpty(kAwakeCreatedFromCode);
    if (copy == nullptr)
        return nullptr;
    core::string name(material->GetName());
    name += " (Instance)";
    copy->SetName(name.c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_OwnerRendererID = rendererID;

    // Holders never write the source's data, so it is copied as it is.
    if (material->m_SharedMaterialData == nullptr)
        material->GetWritableSharedData();
    // The new material already has a block from its creation. Its reference is released before the
    // pointer is overwritten, or that block would leak.
    ReleaseSharedMaterialData(copy->m_SharedMaterialData);
    copy->m_SharedMaterialData = OMBRA_NEW(SharedMaterialData, kMemMaterial)(*material->m_SharedMaterialData);
    // The duplicated block still carries the source's instance ID.
    copy->m_SharedMaterialData->m_OwnerInstanceID = copy->GetInstanceID();
    copy->CopySettingsFrom(*material);
    copy->m_SavedProperties = material->m_SavedProperties;
    return copy;
}

// Copies the settings that are not property values. It doesn't mark the hashes dirty although the
// keywords may change: CopyPropertiesFromMaterial does that afterwards, and
// GetInstantiatedMaterial has already copied the hashes along with the same keywords.
void Material::CopySettingsFrom(const Material& other)
{
    m_ShaderKeywords = other.m_ShaderKeywords;
    m_EnableInstancingVariants = other.m_EnableInstancingVariants;
    m_DoubleSidedGI = other.m_DoubleSidedGI;
    m_CustomRenderQueue = other.m_CustomRenderQueue;
    m_LightmapFlags = other.m_LightmapFlags;
    BuildIfNeeded();
    SharedMaterialData& data = GetWritableSharedData();
    // Tags and disabled passes exist only in the block. When the source has none, this material
    // keeps its own, and the keyword set is parsed from the copied string instead.
    if (const SharedMaterialData* source = other.m_SharedMaterialData)
    {
        data.m_KeywordSet = source->m_KeywordSet;
        data.m_TagMap = source->m_TagMap;
        data.m_DisabledPassTags = source->m_DisabledPassTags;
        data.SetFlag(kSharedMaterialEnableInstancingVariants, source->HasFlag(kSharedMaterialEnableInstancingVariants));
        return;
    }
    data.m_KeywordSet = ShaderKeywordSet();
    BuildKeywordSetFromString(m_ShaderKeywords.c_str(), data.m_KeywordSet);
    data.SetFlag(kSharedMaterialEnableInstancingVariants, m_EnableInstancingVariants);
}

// Takes over values and settings but not the shader: m_Shader is left as it is.
void Material::CopyPropertiesFromMaterial(Material& other)
{
    if (&other == this)
        return;
    m_SavedProperties = other.m_SavedProperties;
    other.BuildIfNeeded();
    const SharedMaterialData& source = other.GetWritableSharedData();
    SharedMaterialData& data = GetWritableSharedData();
    data.m_Properties.CopyFrom(source.m_Properties);
    data.SetFlag(kSharedMaterialPropertiesValid, true);
    CopySettingsFrom(other);
    // A copied sheet is only used while the data has a shader: without one
    // the next use would build over it.
    if (data.m_ResolvedShader == nullptr)
        data.m_ResolvedShader = GetShader();
    // The stored hashes belong to the previous sheet and keywords, so they are recomputed on next
    // use.
    GetWritableSharedData().SetFlag(kSharedMaterialStateKeysDirty, true);
}

// Covers the shader, the keywords and the saved textures, floats and colours. Values set only in
// the sheet, tags and the render queue don't change the result. Shader and textures count by
// instance ID, so editing a texture's contents leaves the hash as it was.
std::uint32_t Material::ComputeContentHash() const
{
    std::uint32_t crc = CRC32Begin();
    auto add = [&crc](const void* bytes, size_t size) { crc = CRC32Update(crc, bytes, size); };
    const std::int32_t shaderID = m_Shader.GetInstanceID();
    add(&shaderID, sizeof(shaderID));
    // A material without a block hashes like one with no keywords enabled.
    const ShaderKeywordSet keywords =
        m_SharedMaterialData != nullptr ? m_SharedMaterialData->m_KeywordSet : ShaderKeywordSet();
    add(&keywords, sizeof(keywords));
    for (const auto& [id, env] : m_SavedProperties.m_TexEnvs)
    {
        const std::int32_t textureID = env.m_Texture.GetInstanceID();
        add(&id, sizeof(id));
        add(&env.m_Scale, sizeof(env.m_Scale));
        add(&env.m_Offset, sizeof(env.m_Offset));
        add(&textureID, sizeof(textureID));
    }
    for (const auto& [id, value] : m_SavedProperties.m_Floats)
    {
        add(&id, sizeof(id));
        add(&value, sizeof(value));
    }
    for (const auto& [id, color] : m_SavedProperties.m_Colors)
    {
        add(&id, sizeof(id));
        add(&color, sizeof(color));
    }
    return CRC32End(crc);
}

// Passes on instance IDs without resolving the references, so marking doesn't need the shader or
// textures to be loaded.
void Material::MarkDependencies(GenericSlowGarbageCollector& collector) const
{
    collector.MarkInstanceID(m_Shader.GetInstanceID());
    for (const auto& [id, env] : m_SavedProperties.m_TexEnvs)
        collector.MarkInstanceID(env.m_Texture.GetInstanceID());
}

// --- default materials ----------------------------------------------------------------------

Material* GetDefaultMaterial()
{
    // Null until the graphics start-up callback has run; unlike the two getters below, this one
    // creates nothing.
    return s_DefaultMaterial;
}

Material* GetStandardDefaultMaterial()
{
    if (s_StandardDefaultMaterial == nullptr)
        s_StandardDefaultMaterial = CreateDefaultForShaderName("Standard");
    return s_StandardDefaultMaterial;
}

Material* GetStencilWriteMaterial()
{
    if (s_StencilWriteMaterial == nullptr)
        s_StencilWriteMaterial = CreateDefaultForShaderName("Hidden/Internal-StencilWrite");
    return s_StencilWriteMaterial;
}

// --- the shader reset -----------------------------------------------------------------------

void ResetMaterialsUsingShader(Shader* shader)
{
    dynamic_array<Object*> materials(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<Material>(), materials, false);
    for (Object* object : materials)
    {
        auto* material = static_cast<Material*>(object);
        // The write below must go to this material's own block, not to one that a render job is
        // reading.
        material->UnshareMaterialData();
        SharedMaterialData* data = material->m_SharedMaterialData;
        // The shader is being destroyed: the data forgets it, and the next
        // use builds with the error shader (loading that here could reach
        // into resources that are being destroyed themselves).
        if (shader != nullptr && data != nullptr && data->m_ResolvedShader == shader)
            data->m_ResolvedShader = nullptr;
    }
}
