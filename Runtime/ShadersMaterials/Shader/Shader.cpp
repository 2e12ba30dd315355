// The shader asset: parsing the stored form into the run-time shader, the
// built-in error and clear shaders, name lookups while parsing and the
// deferred reload and unload of shaders whose programs fail on the device.
//
// Index: process-wide state; building the run-time shader (properties,
// render state, passes, subshaders); the asset's life cycle; name lookups;
// the pending lists.

#include "Runtime/ShadersMaterials/Shader/Shader.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Persistence/Transfer/TransferBackends.h"
#include "Runtime/Player/Resources/BuiltinResourceManager.h"
#include "Runtime/ShadersMaterials/PassState/ShaderPassState.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"
#include "Runtime/ShadersMaterials/Shader/ShaderProgramVariants.h"
#include "Runtime/ShadersMaterials/ShaderLab/Programs.h"
#include "Runtime/ShadersMaterials/ShaderLab/RuntimeShader.h"

OMBRA_BIND_OBJECT_CLASS(Shader, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(Shader);

// Can be empty until a function is installed, so both callers test Get() first. The function gets
// the shader being destroyed, or null once the pending lists have been worked through.
InstalledFunctionSlot<ResetMaterialsUsingShaderFunction> g_ResetMaterialsUsingShaderSlot;

// --- process-wide state ---------------------------------------------------------------------

namespace
{
constexpr const char* kErrorShaderName = "Internal-ErrorShader.shader";
constexpr const char* kClearShaderName = "Internal-Clear.shader";
constexpr size_t kMaxReportLength = 254;

Shader* s_ErrorShader = nullptr;
// Borrowed from the error shader's m_Shader, never owned here. Shaders with m_UsesErrorShader read
// it on each GetShaderLabShader call, so clearing or replacing it takes effect for all of them at
// once.
ShaderLab::RuntimeShader* s_ErrorRuntimeShader = nullptr;
Shader* s_ClearShader = nullptr;
bool s_ShaderSystemInitialized = false;
ShaderCacheEntry s_CacheEntry;
dynamic_array<std::int32_t> s_PendingReloads(kMemShader);
dynamic_array<std::int32_t> s_PendingUnloads(kMemShader);
// The shaders being parsed on this thread, innermost last.
thread_local std::vector<const Shader*> s_ParsingStack;

// Does its work once, until UnloadErrorShaderRuntime clears the flag; the next shader constructed
// then sets the LOD limit again.
void InitializeShaderSystem()
{
    if (s_ShaderSystemInitialized)
        return;
    ShaderLab::SetGlobalMaximumShaderLOD(std::numeric_limits<std::int32_t>::max());
    s_ShaderSystemInitialized = true;
}

void InvalidateCacheEntry(std::int32_t instanceID)
{
    if (s_CacheEntry.instanceID == instanceID)
        s_CacheEntry.value = -1;
}

Shader* LoadBuiltinShader(const char* name)
{
    BuiltinResourceManager& resources = GetBuiltinResourceManager();
    if (resources.GetRows().empty())
        return nullptr;
    Object* object = resources.GetResource(TypeOf<Shader>(), name);
    return object != nullptr && object->Is<Shader>() ? static_cast<Shader*>(object) : nullptr;
}

// Looks at this thread's stack only. Parsing a shader can pull in others through fallbacks,
// dependencies and used passes, and this test stops A using B using A from going round for ever.
bool IsBeingParsed(const Shader* shader)
{
    return std::find(s_ParsingStack.begin(), s_ParsingStack.end(), shader) != s_ParsingStack.end();
}

bool HasTagValue(const ShaderTagMap& tags, std::int32_t key, std::int32_t value)
{
    return tags.Contains(key) && tags.Find(key) == value;
}

// --- building the run-time shader ----------------------------------------------------------

ShaderLab::StateValue ConvertValue(const SerializedShaderFloatValue& stored)
{
    // Gives either a constant with property -1, or a property ID with a constant of 0. A fixed 2
    // becomes {2, -1}; a value driven by property 57 becomes {0, 57}. ConvertRenderState relies on
    // the -1 to tell them apart.
    if (stored.IsFixed())
        return {stored.val, -1};
    return {0.0f, stored.name.index};
}

void ConvertStencilOp(const SerializedStencilOp& stored, ShaderLab::StencilOpTemplate& op)
{
    op.pass = ConvertValue(stored.pass);
    op.fail = ConvertValue(stored.fail);
    op.zFail = ConvertValue(stored.zFail);
    op.compare = ConvertValue(stored.comp);
}

void ConvertBlendTarget(const SerializedShaderRTBlendState& stored, ShaderLab::BlendTargetTemplate& target)
{
    target.srcBlend = ConvertValue(stored.srcBlend);
    target.dstBlend = ConvertValue(stored.destBlend);
    target.srcBlendAlpha = ConvertValue(stored.srcBlendAlpha);
    target.dstBlendAlpha = ConvertValue(stored.destBlendAlpha);
    target.blendOp = ConvertValue(stored.blendOp);
    target.blendOpAlpha = ConvertValue(stored.blendOpAlpha);
    target.colorMask = ConvertValue(stored.colMask);
}

bool IsBuiltinPropertyId(std::int32_t id)
{
    // True when either of the two top bits is set: 0x40000000 counts, 0x3FFFFFFF does not.
    return (static_cast<std::uint32_t>(id) & 0xC0000000u) != 0;
}

// The tags of the pass must already be set, because the shadow caster test at the end reads them.
// stateProperties belongs to the whole run-time shader and gathers IDs across its passes.
void ConvertRenderState(const SerializedShaderState& stored, ShaderLab::Pass& pass,
                        dynamic_array<std::int32_t>& stateProperties)
{
    ShaderLab::PassState& state = pass.m_State;
    state.m_Cull = ConvertValue(stored.culling);
    state.m_ZTest = ConvertValue(stored.zTest);
    state.m_ZWrite = ConvertValue(stored.zWrite);
    state.m_OffsetFactor = ConvertValue(stored.offsetFactor);
    state.m_OffsetUnits = ConvertValue(stored.offsetUnits);
    state.m_AlphaToMask = ConvertValue(stored.alphaToMask);
    state.m_SeparateMRTBlend = stored.rtSeparateBlend;
    // Without separate blending only target 0 is converted and the others keep their initial
    // values.
    const int targets = stored.rtSeparateBlend ? kShaderStateBlendTargetCount : 1;
    for (int i = 0; i < targets && i < kMaxColorRenderTargets; ++i)
        ConvertBlendTarget(stored.rtBlend[i], state.m_BlendTargets[i]);
    state.m_StencilRef = ConvertValue(stored.stencilRef);
    state.m_StencilReadMask = ConvertValue(stored.stencilReadMask);
    state.m_StencilWriteMask = ConvertValue(stored.stencilWriteMask);
    ConvertStencilOp(stored.stencilOp, state.m_StencilOp);
    ConvertStencilOp(stored.stencilOpFront, state.m_StencilOpFront);
    ConvertStencilOp(stored.stencilOpBack, state.m_StencilOpBack);
    state.m_GpuProgramID = stored.gpuProgramID;

    // Of all the state values only the stencil reference is tracked. A constant, an ID with a top
    // bit set and an ID already listed are left out, so a property appears once however many
    // passes use it.
    const std::int32_t stencilProperty = state.m_StencilRef.property;
    if (stencilProperty != -1 && !IsBuiltinPropertyId(stencilProperty) &&
        std::find(stateProperties.begin(), stateProperties.end(), stencilProperty) == stateProperties.end())
        stateProperties.push_back(stencilProperty);

    // A shadow caster's default bias of (1, 1) is the device's own business.
    const bool shadowCaster =
        HasTagValue(pass.m_Tags, GetPredefinedShaderTagID(kTagLightMode), GetPredefinedShaderTagID(kTagShadowCaster));
    // Both offsets have to be constants and exactly 1. (1, 1) becomes (0, 0), while (1, 2) or an
    // offset read from a property is kept as stored.
    if (shadowCaster && state.m_OffsetFactor.property == -1 && state.m_OffsetUnits.property == -1 &&
        state.m_OffsetFactor.constant == 1.0f && state.m_OffsetUnits.constant == 1.0f)
    {
        state.m_OffsetFactor.constant = 0.0f;
        state.m_OffsetUnits.constant = 0.0f;
    }
}

// The caller owns a reference to the returned sheet; Build hands the sheet to the run-time shader
// and then releases that reference. Properties of a type the switch does not list are left out.
ShaderPropertySheet* BuildDefaultProperties(const SerializedProperties& properties)
{
    auto* sheet = OMBRA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    for (const SerializedProperty& property : properties.m_Props)
    {
        const std::int32_t id = ShaderPropertyId(property.m_Name.c_str());
        // Colors carry the color flag regardless; floats, ranges and vectors carry it only when
        // the stored gamma flag is set.
        const bool colorTagged = (property.m_Flags & kSerializedPropertyGammaFlag) != 0;
        const Vector4f value(property.m_DefValue[0], property.m_DefValue[1], property.m_DefValue[2],
                             property.m_DefValue[3]);
        switch (property.m_Type)
        {
        case kSerializedPropertyFloat:
        case kSerializedPropertyRange:
            sheet->SetFloat(id, property.m_DefValue[0], colorTagged ? std::uint32_t(kShaderPropertyFlagColor) : 0u);
            break;
        case kSerializedPropertyColor: sheet->SetVector(id, value, kShaderPropertyFlagColor); break;
        case kSerializedPropertyVector:
            sheet->SetVector(id, value, colorTagged ? std::uint32_t(kShaderPropertyFlagColor) : 0u);
            break;
        case kSerializedPropertyTexture: {
            TexturePropertyValue texture;
            texture.propertyDimension = property.m_DefTexture.m_TexDim;
            // A default texture is recorded as the property ID of its name, not as a texture; with
            // an empty name the record keeps its initial value.
            if (!property.m_DefTexture.m_DefaultName.empty())
                texture.defaultTexture = ShaderPropertyId(property.m_DefTexture.m_DefaultName.c_str());
            sheet->SetTextureValueRecord(id, texture);
            break;
        }
        default: break;
        }
    }
    return sheet;
}

// The resolver the run-time shader's completion asks for fallbacks and
// dependencies.
class ParsingResolver final : public ShaderLab::ShaderResolver
{
public:
    ParsingResolver(dynamic_array<PPtr<Shader>>& dependencies, bool baked)
        : m_Dependencies(dependencies), m_Baked(baked)
    {
    }
    ShaderLab::ShaderOwner* FindShaderByName(const core::string& name) override
    {
        return FindShaderForParsing(name, m_Dependencies, m_Baked);
    }

private:
    dynamic_array<PPtr<Shader>>& m_Dependencies;
    bool m_Baked;
};

// Turns one parsed form into one run-time shader. Build drives the rest: subshaders with their
// passes first, then fallback and dependencies through the resolver. The name lookups share
// m_Dependencies, the list of the shader being parsed.
class RuntimeShaderBuilder
{
public:
    RuntimeShaderBuilder(Shader& shader, dynamic_array<PPtr<Shader>>& dependencies, bool baked)
        : m_Shader(shader), m_Dependencies(dependencies), m_Baked(baked)
    {
    }

    ShaderLab::RuntimeShader* Build(const SerializedShader& parsed);

private:
    ShaderLab::SubShader* BuildSubShader(const SerializedSubShader& stored, ShaderLab::RuntimeShader& runtime);
    ShaderLab::Pass* BuildNormalPass(const SerializedPass& stored, ShaderLab::RuntimeShader& runtime);
    bool AddUsedPasses(const SerializedPass& stored, ShaderLab::SubShader& subShader);

    Shader& m_Shader;
    dynamic_array<PPtr<Shader>>& m_Dependencies;
    bool m_Baked;
};

ShaderLab::RuntimeShader* RuntimeShaderBuilder::Build(const SerializedShader& parsed)
{
    // A baked shader's list is the input of its lookups and must survive. Otherwise the list is
    // output, and starts empty so that entries of an earlier parse do not linger.
    if (!m_Baked)
        m_Dependencies.clear();
    auto* runtime = new ShaderLab::RuntimeShader;
    runtime->m_Name = parsed.m_Name;
    runtime->m_CustomEditorName = parsed.m_CustomEditorName;
    // A shader that names itself as its fallback is treated as having none.
    if (!parsed.m_FallbackName.empty() && parsed.m_FallbackName != parsed.m_Name)
        runtime->m_FallbackName = parsed.m_FallbackName;
    for (const SerializedShaderDependency& dependency : parsed.m_Dependencies)
        runtime->m_Dependencies.emplace_back(dependency.from, dependency.to);
    ShaderPropertySheet* defaults = BuildDefaultProperties(parsed.m_PropInfo);
    runtime->SetDefaultProperties(defaults);
    ReleaseSharedObject(defaults, kMemShader);

    for (const SerializedSubShader& stored : parsed.m_SubShaders)
        if (ShaderLab::SubShader* subShader = BuildSubShader(stored, *runtime))
            runtime->AddSubShader(subShader);

    // Has to come after the loop above and before the count below: the fallback can supply
    // subshaders to a shader that has none of its own left.
    ParsingResolver resolver(m_Dependencies, m_Baked);
    runtime->AppendFallback(resolver);
    runtime->CheckDependencies(resolver);
    // Subshaders that were there and all went: the shader cannot run here.
    // A form without any stays empty, which the caller reports itself.
    if (runtime->GetSubShaderCount() == 0 && !parsed.m_SubShaders.empty())
    {
        if (!parsed.m_DisableNoSubshadersMessage)
        {
            PrintConsole("ERROR: Shader ");
            PrintConsole("Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)");
        }
        // Null and an empty result are different answers: Parse reports the first as unsupported
        // and the second as having no subshaders, and calls UseErrorShader for both.
        delete runtime;
        return nullptr;
    }
    return runtime;
}

// A use pass that fails drops the entire subshader, while a normal pass that yields null is merely
// left out. The result can therefore have fewer passes than the stored form, even none.
ShaderLab::SubShader* RuntimeShaderBuilder::BuildSubShader(const SerializedSubShader& stored,
                                                           ShaderLab::RuntimeShader& runtime)
{
    auto* subShader = new ShaderLab::SubShader;
    for (const SerializedPass& pass : stored.m_Passes)
    {
        switch (pass.m_Type)
        {
        case kSerializedPassGrab: {
            auto* grab = new ShaderLab::Pass(ShaderLab::kPassKindGrab);
            grab->m_Name = pass.m_Name;
            grab->m_Tags = pass.m_Tags.tags;
            if (!pass.m_TextureName.empty())
                grab->m_GrabTextureName = ShaderPropertyId(pass.m_TextureName.c_str());
            subShader->AddPass(grab);
            break;
        }
        case kSerializedPassUse:
            if (!AddUsedPasses(pass, *subShader))
            {
                delete subShader;
                return nullptr;
            }
            break;
        default:
            if (ShaderLab::Pass* normal = BuildNormalPass(pass, runtime))
                subShader->AddPass(normal);
            break;
        }
    }
    subShader->m_Tags = stored.m_Tags.tags;
    subShader->m_LOD = stored.m_LOD;
    return subShader;
}

bool RuntimeShaderBuilder::AddUsedPasses(const SerializedPass& stored, ShaderLab::SubShader& subShader)
{
    const core::string& useName = stored.m_UseName;
    // The last slash separates shader name and pass name, as shader names contain slashes
    // themselves: "Legacy Shaders/Diffuse/FORWARD" gives "Legacy Shaders/Diffuse" and "FORWARD".
    // No slash, or only a leading one, fails.
    const size_t slash = useName.rfind('/');
    if (slash == core::string::npos || slash == 0)
        return false;
    Shader* used = FindShaderForParsing(core::string(useName.substr(0, slash)), m_Dependencies, m_Baked);
    const ShaderLab::RuntimeShader* usedForm = used != nullptr ? used->GetShaderLabShader() : nullptr;
    if (usedForm == nullptr || usedForm->GetSubShaderCount() == 0)
        return false;
    // Only the first subshader of the used shader is searched. The count taken here shows
    // afterwards whether a pass matched: 2 before and 2 after means failure, 2 and then 3 success.
    const int before = subShader.GetPassCount();
    const core::string passName(useName.substr(slash + 1));
    ShaderLab::SubShader::AddPassesNamed(usedForm->GetSubShader(0), passName.c_str(), subShader);
    return subShader.GetPassCount() != before;
}

ShaderLab::Pass* RuntimeShaderBuilder::BuildNormalPass(const SerializedPass& stored, ShaderLab::RuntimeShader& runtime)
{
    const SerializedShaderState& state = stored.m_State;
    const std::int32_t lightModeTag = GetPredefinedShaderTagID(kTagLightMode);
    // A deferred pass is left out, without an error, when the device lacks that rendering path.
    // The test comes before the pass is allocated, so there is nothing to free.
    if (!GetGraphicsCaps().supportsRenderingPath3 &&
        HasTagValue(state.m_Tags.tags, lightModeTag, GetLightModeTagID(kLightModeDeferred)))
        return nullptr;

    auto* pass = new ShaderLab::Pass(ShaderLab::kPassKindNormal);
    pass->m_Tags = state.m_Tags.tags;
    // An explicit LightMode tag wins; the lighting flag only fills in Vertex when there is none.
    if (state.lighting && !pass->m_Tags.Contains(lightModeTag))
        pass->m_Tags.Set(lightModeTag, GetPredefinedShaderTagID(kTagVertex));
    ConvertRenderState(state, *pass, runtime.m_StateProperties);
    pass->m_HasInstancingVariant = stored.m_HasInstancingVariant;
    pass->m_Name = state.m_Name;
    pass->ParseLightModeAndFlags();

    for (int slot = kProgramSlotVertex; slot < kProgramSlotCount; ++slot)
    {
        if (!stored.HasProgram(slot))
            continue;
        ShaderLab::Program* program =
            BuildProgram(stored.m_Programs[slot], slot, state.gpuProgramID, &m_Dependencies, &m_Shader, pass);
        pass->m_State.AddProgram(slot, program);
        // The pass state has the program by now, so the reference obtained from BuildProgram is
        // given up.
        ReleaseSharedObjectVirtual(program);
    }
    if (ShaderPassState* passState = GetShaderPassStatePtr())
        pass->m_State.PrepareStateObjects(0, &passState->properties, &passState->properties);
    return pass;
}

// Whether the shader's name is `name`, or the name `name` stands for.
bool IsNamedOrAliased(const Shader& shader, const core::string& name)
{
    if (name == shader.GetName())
        return true;
    // Works one way: a shader called "Legacy Shaders/Diffuse" answers to "Diffuse", but one called
    // "Diffuse" does not answer to the long name.
    const char* alias = FindLegacyShaderAlias(name);
    return alias != nullptr && core::string(alias) == shader.GetName();
}
}  // namespace

ShaderCacheEntry& GetShaderCacheEntry()
{
    return s_CacheEntry;
}

// --- the asset's life cycle ------------------------------------------------------------------

Shader::Shader(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_Dependencies(label)
{
    if (s_ErrorRuntimeShader == nullptr)
        InitializeShaderSystem();
    m_ParsedForm = OMBRA_NEW(SerializedShader, kMemShader)();
    if (mode == ObjectCreationMode::Register)
        SetUpAfterParsing();
}

Shader::~Shader()
{
    OMBRA_DELETE(m_ParsedForm, kMemShader);
}

// A shader without a usable form of its own is redirected to the shared error form here. The
// result can still be null, before parsing or when no error form is loaded, so callers have to
// test it.
ShaderLab::RuntimeShader* Shader::GetShaderLabShader() const
{
    return m_UsesErrorShader ? s_ErrorRuntimeShader : m_Shader;
}

void Shader::AwakeFromLoad(int awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    EnsureParsed();
}

void Shader::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // The two globals are borrowed pointers and must not outlive the asset. The next
    // GetErrorShader or GetClearShader call loads the shader anew.
    if (this == s_ErrorShader)
        s_ErrorShader = nullptr;
    if (this == s_ClearShader)
        s_ClearShader = nullptr;
    DeleteRuntimeShader();
    m_UsesErrorShader = true;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    OMBRA_DELETE(m_ParsedForm, kMemShader);
    // Null tells EnsureParsed that there is nothing to parse, and keeps the destructor from
    // deleting the form a second time.
    m_ParsedForm = nullptr;
    if (ResetMaterialsUsingShaderFunction reset = g_ResetMaterialsUsingShaderSlot.Get())
        reset(this);
}

void Shader::DeleteRuntimeShader()
{
    InvalidateCacheEntry(GetInstanceID());
    // The error shader's own form is the one every unusable shader shares:
    // they see null from now on, never a deleted form.
    if (m_Shader != nullptr && m_Shader == s_ErrorRuntimeShader)
        s_ErrorRuntimeShader = nullptr;
    delete m_Shader;
    m_Shader = nullptr;
}

// Builds a new run-time form from m_ParsedForm and uses that form up, so a stored form is parsed
// once. m_Shader stays null until the build has succeeded. EnsureParsed is the way in that also
// runs SetUpAfterParsing.
void Shader::Parse()
{
    m_NeedsParsing = false;
    DeleteRuntimeShader();
    m_UsesErrorShader = false;
    if (m_ParsedForm == nullptr)
        m_ParsedForm = OMBRA_NEW(SerializedShader, kMemShader)();
    // An empty stored name keeps the asset's current one. The name is set before the build, so the
    // reports below print the stored one.
    if (!m_ParsedForm->m_Name.empty())
        SetName(m_ParsedForm->m_Name.c_str());

    // Marks this shader for IsBeingParsed, so that a lookup made during the build cannot hand it
    // out and recurse. Push and pop must stay paired around the build.
    s_ParsingStack.push_back(this);
    ShaderLab::RuntimeShader* built = RuntimeShaderBuilder(*this, m_Dependencies, m_ShaderIsBaked).Build(*m_ParsedForm);
    s_ParsingStack.pop_back();

    // The programs have been built by now, so neither the parsed form nor the blob is kept.
    OMBRA_DELETE(m_ParsedForm, kMemShader);
    m_ParsedForm = nullptr;
    m_ProgramBlob.clear_dealloc();
    // The old pass pointer went with the old form; SetUpAfterParsing looks for a new one.
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;

    if (built == nullptr)
    {
        PrintConsole("WARNING: Shader ");
        PrintConsole("Unsupported: '%s' - Setting to default shader.\n", GetName());
        UseErrorShader();
        return;
    }
    if (built->GetSubShaderCount() == 0)
    {
        PrintConsole("ERROR: Shader ");
        PrintConsole("%s - Has No SubShaders - Setting to default shader.\n", GetName());
        core::string message = Format("No valid subshaders in '%s'.shader", GetName());
        // A message of 300 characters loses its last 46.
        if (message.size() > kMaxReportLength)
            message.erase(kMaxReportLength);
        ErrorStringObject(message, GetInstanceID());
        delete built;
        UseErrorShader();
        return;
    }
    m_Shader = built;
}

void Shader::UseErrorShader()
{
    // Loads the error shader unless it is the one being parsed.
    if (s_ErrorShader == nullptr && !IsBeingParsed(this))
        GetErrorShader();
    // The error shader cannot stand in for itself. When it fails, its flag stays false and its
    // m_Shader null, so GetShaderLabShader gives null for it.
    m_UsesErrorShader = this != s_ErrorShader;
}

// May be called repeatedly: once parsed, m_ParsedForm is null and the test fails. The shader
// itself is returned whether or not it turned out usable; IsSupported tells that.
Shader* Shader::EnsureParsed()
{
    // A shader whose parsed form is gone has nothing to parse again.
    if ((m_NeedsParsing || GetShaderLabShader() == nullptr) && m_ParsedForm != nullptr)
    {
        Parse();
        SetUpAfterParsing();
    }
    return this;
}

void Shader::ResetToUnparsed()
{
    // A shader with a working form of its own is left as it is.
    if (!m_UsesErrorShader)
        return;
    m_UsesErrorShader = false;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    m_NeedsParsing = true;
}

void Shader::SetUpAfterParsing()
{
    ShaderLab::RuntimeShader* form = GetShaderLabShader();
    if (form == nullptr)
    {
        m_ShadowCasterPassIndex = 0;
        return;
    }
    form->PostLoad(this);
    FindShadowCasterPass();
}

// Remembers the first pass tagged as shadow caster, going through the subshaders in order. The
// index counts within its own subshader: with two passes in subshader 0 and a match on the first
// pass of subshader 1, it is 0, not 2.
void Shader::FindShadowCasterPass()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    const ShaderLab::RuntimeShader* form = GetShaderLabShader();
    if (form == nullptr)
        return;
    const std::int32_t lightMode = GetPredefinedShaderTagID(kTagLightMode);
    const std::int32_t shadowCaster = GetPredefinedShaderTagID(kTagShadowCaster);
    for (int s = 0; s < form->GetSubShaderCount(); ++s)
    {
        const ShaderLab::SubShader& subShader = form->GetSubShader(s);
        for (int p = 0; p < subShader.GetPassCount(); ++p)
        {
            if (HasTagValue(subShader.GetPass(p)->m_Tags, lightMode, shadowCaster))
            {
                m_ShadowCasterPass = subShader.GetPass(p);
                m_ShadowCasterPassIndex = p;
                return;
            }
        }
    }
}

bool Shader::IsSupported() const
{
    const ShaderLab::RuntimeShader* form = GetShaderLabShader();
    // False for the error shader as well, because its own form is s_ErrorRuntimeShader; the
    // pending lists therefore pass over it.
    return form != nullptr && form != s_ErrorRuntimeShader;
}

int Shader::GetActiveSubShaderIndex() const
{
    const ShaderLab::RuntimeShader* form = GetShaderLabShader();
    // 0 is also the answer without a form, so it does not prove that subshader 0 exists.
    return form != nullptr ? form->m_ActiveSubShader : 0;
}

ShaderLab::Pass* Shader::GetShadowCasterPass(int subShaderIndex, int& passIndex) const
{
    passIndex = 0;
    const ShaderLab::RuntimeShader* form = GetShaderLabShader();
    if (form == nullptr || subShaderIndex < 0 || subShaderIndex >= form->GetSubShaderCount())
        return nullptr;
    const ShaderLab::SubShader& subShader = form->GetSubShader(subShaderIndex);
    if (!subShader.m_CastsShadows)
        return nullptr;
    // A negative index selects the pass found over the whole shader. That pass may belong to
    // another subshader, so passIndex need not refer to subShaderIndex.
    if (subShader.m_ShadowCasterPass < 0)
    {
        passIndex = m_ShadowCasterPassIndex;
        return m_ShadowCasterPass;
    }
    passIndex = subShader.m_ShadowCasterPass;
    return subShader.GetPass(passIndex);
}

int Shader::FindSubShaderWithTagValue(std::int32_t tag, std::int32_t value) const
{
    const ShaderLab::RuntimeShader* form = GetShaderLabShader();
    if (form == nullptr)
        return -1;
    for (int i = 0; i < form->GetSubShaderCount(); ++i)
        if (HasTagValue(form->GetSubShader(i).m_Tags, tag, value))
            return i;
    // Stands for a missing form as well as for no match.
    return -1;
}

// --- the built-in shaders --------------------------------------------------------------------

ShaderLab::RuntimeShader* GetErrorRuntimeShader()
{
    // Called for its effect: loading the error shader also sets s_ErrorRuntimeShader, which can
    // remain null if the shader cannot be loaded or run.
    GetErrorShader();
    return s_ErrorRuntimeShader;
}

Shader* GetErrorShader()
{
    if (s_ErrorShader == nullptr)
        SetErrorShader(LoadBuiltinShader(kErrorShaderName));
    return s_ErrorShader;
}

void SetErrorShader(Shader* shader)
{
    // Set before the shader is parsed, because UseErrorShader compares against it. The old form is
    // forgotten first, so that nothing is redirected to it meanwhile.
    s_ErrorShader = shader;
    s_ErrorRuntimeShader = nullptr;
    if (shader == nullptr)
        return;
    shader->EnsureParsed();
    // Its own form; null when even the error shader cannot run here.
    s_ErrorRuntimeShader = shader->GetShaderLabShader();
}

Shader* GetClearShader()
{
    if (s_ClearShader == nullptr)
    {
        s_ClearShader = LoadBuiltinShader(kClearShaderName);
        if (s_ClearShader != nullptr)
            s_ClearShader->EnsureParsed();
    }
    return s_ClearShader;
}

void UnloadErrorShaderRuntime()
{
    // Shaders that rely on the error form get null from here on, until GetErrorShader loads it
    // again.
    if (s_ErrorShader != nullptr)
        s_ErrorShader->DeleteRuntimeShader();
    s_ErrorRuntimeShader = nullptr;
    s_ErrorShader = nullptr;
    s_ClearShader = nullptr;
    s_ShaderSystemInitialized = false;
}

void UnloadAllShaderRuntimes()
{
    dynamic_array<Object*> shaders(kMemTempAlloc);
    Object::FindObjectsOfType(*TypeOf<Shader>(), shaders, false);
    // The error shader waits until last, since the others are switched to its form as they are
    // unloaded.
    for (Object* object : shaders)
        if (object != s_ErrorShader)
            static_cast<Shader*>(object)->UnloadRuntimeShader();
    UnloadErrorShaderRuntime();
}

// --- name lookups ----------------------------------------------------------------------------

Shader* FindShaderForParsing(const core::string& name, dynamic_array<PPtr<Shader>>& dependencies, bool baked)
{
    // A baked shader searches only its own dependency list; any other goes through the
    // ScriptMapper and records what it finds. Null stands for no mapper, no match, or a match that
    // is still being parsed.
    Shader* found = nullptr;
    if (baked)
    {
        for (const PPtr<Shader>& dependency : dependencies)
        {
            Shader* shader = dependency.Resolve();
            if (shader == nullptr || IsBeingParsed(shader))
                continue;
            // Parsed before the names are compared, because Parse can change what GetName returns.
            if (shader->NeedsParsing())
                shader->EnsureParsed();
            if (IsNamedOrAliased(*shader, name))
            {
                found = shader;
                break;
            }
        }
    }
    else if (ScriptMapper* mapper = GetScriptMapperPtr())
    {
        found = mapper->FindShader(name);
    }
    // A shader being parsed further out on this thread would recurse.
    if (found == nullptr || IsBeingParsed(found))
        return nullptr;
    if (found->NeedsParsing())
        found->EnsureParsed();
    if (!baked && std::find(dependencies.begin(), dependencies.end(), PPtr<Shader>(found)) == dependencies.end())
        dependencies.push_back(PPtr<Shader>(found));
    return found;
}

// --- the pending lists -----------------------------------------------------------------------

void Shader::QueueReload(Shader* shader)
{
    // A null shader is queued as 0. That entry still makes the list non-empty, so the next
    // processing call gets as far as resetting the materials.
    s_PendingReloads.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void Shader::QueueUnload(Shader* shader)
{
    s_PendingUnloads.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

void ProcessPendingShaderReloads()
{
    if (s_PendingReloads.empty() && s_PendingUnloads.empty())
        return;
    // Reloads go first, because a shader that fails its recheck is added to the unload list and
    // dealt with in the same call.
    for (std::int32_t id : s_PendingReloads)
    {
        Shader* shader = PPtr<Shader>(id).Resolve();
        if (shader == nullptr || !shader->IsSupported())
            continue;
        int passIndex = 0;
        // Asked before the recheck, and for subshader 0 only. A shader that had a shadow caster
        // then gets the search repeated.
        const bool hadShadowCaster = shader->GetShadowCasterPass(0, passIndex) != nullptr;
        if (!shader->GetShaderLabShader()->RecheckSupport(shader))
            s_PendingUnloads.push_back(id);
        else if (hadShadowCaster)
            shader->ResetShadowCasterAfterReload();
    }
    s_PendingReloads.clear();
    // IsSupported is asked for each entry, so an ID queued twice is unloaded once: after the first
    // time the shader is on the error form.
    for (std::int32_t id : s_PendingUnloads)
        if (Shader* shader = PPtr<Shader>(id).Resolve(); shader != nullptr && shader->IsSupported())
            shader->UnloadRuntimeShader();
    s_PendingUnloads.clear();
    if (ResetMaterialsUsingShaderFunction reset = g_ResetMaterialsUsingShaderSlot.Get())
        reset(nullptr);
}

void ClearPendingShaderReloads()
{
    // Drops the entries without working on them and gives back the lists' memory too.
    s_PendingReloads.clear_dealloc();
    s_PendingUnloads.clear_dealloc();
}

void Shader::ResetShadowCasterAfterReload()
{
    FindShadowCasterPass();
}

// The asset stays alive and turns to the shared error form. The flag has to be set, or
// GetShaderLabShader would return the null m_Shader; the shadow caster is cleared because it
// pointed into the deleted form.
void Shader::UnloadRuntimeShader()
{
    DeleteRuntimeShader();
    m_UsesErrorShader = true;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
}
