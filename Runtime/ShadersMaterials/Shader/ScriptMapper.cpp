/*
 * Finds shaders by name through an index, with tables of old names as a second chance.
 * NameToObjectMap keeps two maps: shader to name, which is the stored one, and name to shaders,
 * which is derived from it and must be rebuilt whenever the first is replaced. A lookup tries the
 * shaders registered under the exact name; only if none of them resolves does it translate the
 * name through the legacy tables and search the same index once more.
 */
#include "Runtime/ShadersMaterials/Shader/ScriptMapper.h"

#include <string>

#include "Runtime/Persistence/Transfer/TransferBackends.h"

OMBRA_BIND_OBJECT_CLASS(ScriptMapper, nullptr, nullptr, nullptr);
OMBRA_INSTANTIATE_TRANSFER(ScriptMapper);

// The name index is touched only when the shader is new to the first map, so a second name for the
// same shader changes neither map. A multimap puts an equal key after those already there, which
// matters because FindRegistered favours later entries.
void NameToObjectMap::Add(PPtr<Shader> shader, const core::string& name)
{
    if (m_ObjectToName.emplace(shader, name).second)
        m_NameToObject.emplace(name, shader);
}

void NameToObjectMap::RebuildNameIndex()
{
    // Walking the shaders by instance ID gives entries of equal name that order too. With IDs 10
    // and 20 both named "A", 20 comes last.
    m_NameToObject.clear();
    for (const auto& [shader, name] : m_ObjectToName)
        m_NameToObject.emplace(name, shader);
}

namespace
{
// Hide flags 1, 4, 8, 16 and 32 together: a shader hidden like that never
// replaces one already found under the same name.
constexpr int kHiddenFromLookup = 61;

struct LegacyAlias
{
    std::string_view name;
    // Handed out through data() as a C string, so it has to be a literal with its terminating
    // zero.
    std::string_view alias;
};

// Names whose alias is "Legacy Shaders/" followed by the name itself.
constexpr std::string_view kLegacyPrefix = "Legacy Shaders/";
constexpr std::string_view kPrefixedLegacyNames[] = {
    "Diffuse",
    "Bumped Specular",
    "Bumped Diffuse",
    "VertexLit",
    "Parallax Specular",
    "Parallax Diffuse",
    "Specular",
    "Diffuse Detail",
    "Decal",
    "Reflective/Bumped Diffuse",
    "Reflective/VertexLit",
    "Reflective/Parallax Specular",
    "Reflective/Parallax Diffuse",
    "Reflective/Specular",
    "Reflective/Diffuse",
    "Reflective/Bumped VertexLit",
    "Reflective/Bumped Specular",
    "Reflective/Bumped Unlit",
    "Self-Illumin/Bumped Diffuse",
    "Self-Illumin/Parallax Specular",
    "Self-Illumin/Parallax Diffuse",
    "Self-Illumin/Specular",
    "Self-Illumin/Diffuse",
    "Self-Illumin/Bumped Specular",
    "Self-Illumin/VertexLit",
    "Transparent/Bumped Diffuse",
    "Transparent/VertexLit",
    "Transparent/Parallax Specular",
    "Transparent/Parallax Diffuse",
    "Transparent/Specular",
    "Transparent/Diffuse",
    "Transparent/Bumped Specular",
    "Transparent/Cutout/VertexLit",
    "Transparent/Cutout/Soft Edge Unlit",
    "Transparent/Cutout/Specular",
    "Transparent/Cutout/Diffuse",
    "Transparent/Cutout/Bumped Specular",
    "Transparent/Cutout/Bumped Diffuse",
    "Lightmapped/VertexLit",
    "Lightmapped/Diffuse",
    "Lightmapped/Specular",
    "Lightmapped/Bumped Diffuse",
    "Lightmapped/Bumped Specular",
    "Diffuse Fast",
};

// The other legacy names (several begin with a space).
constexpr LegacyAlias kLegacyAliases[] = {
    {"RenderFX/Skybox Cubed", "Skybox/Cubemap"},
    {"RenderFX/Skybox", "Skybox/6 Sided"},
    {" VertexLit", "Legacy Shaders/VertexLit"},
    {" Diffuse", "Legacy Shaders/Diffuse"},
    {" Glossy", "Legacy Shaders/Specular"},
    {" Bumped", "Legacy Shaders/Bumped Diffuse"},
    {" BumpedSpecular", "Legacy Shaders/Bumped Specular"},
    {"ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse"},
    {"ParallaxBump/Specular", "Legacy Shaders/Parallax Specular"},
    {"Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit"},
    {"Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse"},
    {"Alpha/Glossy", "Legacy Shaders/Transparent/Specular"},
    {"Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse"},
    {"Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular"},
    {"ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse"},
    {"ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular"},
    {"Reflective/Glossy", "Legacy Shaders/Reflective/Specular"},
    {"Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse"},
    {"Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular"},
    {"ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse"},
    {"ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular"},
    {"Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular"},
    {"Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse"},
    {"Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular"},
    {"Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular"},
    {"Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse"},
    {"Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular"},
    {"ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse"},
    {"ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular"},
    {" DiffuseDetail", "Legacy Shaders/Diffuse Detail"},
    {" Diffuse (fast)", "Legacy Shaders/Diffuse Fast"},
    {" Decal", "Legacy Shaders/Decal"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse"},
    {"Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass"},
};

// The prefixed aliases, spelled out once so lookups hand out stable texts.
struct PrefixedAliasTexts
{
    PrefixedAliasTexts()
    {
        for (size_t i = 0; i < std::size(kPrefixedLegacyNames); ++i)
            texts[i] = std::string(kLegacyPrefix) + std::string(kPrefixedLegacyNames[i]);
    }
    // Must not change after construction, as FindLegacyShaderAlias returns pointers into these
    // strings. Entry i belongs to entry i of kPrefixedLegacyNames.
    std::string texts[std::size(kPrefixedLegacyNames)];
};

Shader* FindRegistered(const NameToObjectMap::NameToObject& index, const core::string& name)
{
    Shader* result = nullptr;
    const auto [first, last] = index.equal_range(name);
    for (auto it = first; it != last; ++it)
    {
        Shader* shader = it->second.Resolve();
        if (shader == nullptr)
            continue;
        // The flags are tested only once there is a result, so a hidden shader is still found when
        // it comes first. Hidden then visible gives the visible one, visible then hidden keeps the
        // visible one, and two hidden ones give the first.
        if (result != nullptr && (shader->GetHideFlags() & kHiddenFromLookup) == kHiddenFromLookup)
            continue;
        result = shader;
    }
    return result;
}
}  // namespace

// The match is exact, leading spaces included: "Decal" is answered from the first table and "
// Decal" from the second, both with "Legacy Shaders/Decal".
const char* FindLegacyShaderAlias(std::string_view name)
{
    // Built on the first call and kept for the rest of the run, so the returned pointers stay
    // valid.
    static const PrefixedAliasTexts s_PrefixedTexts;
    for (size_t i = 0; i < std::size(kPrefixedLegacyNames); ++i)
        if (kPrefixedLegacyNames[i] == name)
            return s_PrefixedTexts.texts[i].c_str();
    for (const LegacyAlias& row : kLegacyAliases)
        if (row.name == name)
            return row.alias.data();
    return nullptr;
}

Shader* ScriptMapper::FindShader(const core::string& name) const
{
    const NameToObjectMap::NameToObject& index = m_Shaders.GetNameIndex();
    if (Shader* shader = FindRegistered(index, name))
        return shader;
    // One step only: the alias is searched in the index but never translated again.
    const char* alias = FindLegacyShaderAlias(std::string_view(name.c_str(), name.size()));
    return alias != nullptr ? FindRegistered(index, core::string(alias)) : nullptr;
}

ScriptMapper* GetScriptMapperPtr()
{
    GameManager* manager = GetGameManagerPtr(ManagerIndex::ScriptMapper);
    // The type check keeps the cast valid if the slot holds some other manager.
    return manager != nullptr && manager->Is<ScriptMapper>() ? static_cast<ScriptMapper*>(manager) : nullptr;
}

// For callers that know the manager is loaded; GetScriptMapperPtr is the one with a null result to
// test.
ScriptMapper& GetScriptMapper()
{
    return *static_cast<ScriptMapper*>(GetGameManager(ManagerIndex::ScriptMapper));
}
