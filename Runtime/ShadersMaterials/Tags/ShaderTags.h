#pragma once
// Shader tags: the short texts shaders, subshaders, passes and materials use
// as keys and values ("LIGHTMODE" = "FORWARDBASE", "QUEUE" = "Transparent"),
// interned into 32-bit ids so tag maps hold integer pairs.
//
// Contract:
// - Texts compare without regard to ASCII letter case: "Vertex" and "VERTEX"
//   are one id, and the spelling interned first is the one GetName gives.
// - 0 is no tag: the empty text and "<invalid>" both have it. Other ids are
//   handed out from 1 in the order texts are first interned and are never
//   reused before shutdown. Ids exist only in memory; files keep the texts.
// - InitializeShaderTags (the shader system's start-up row, after property
//   names) interns "<invalid>", then the predefined tags and the light-mode
//   names of kPredefinedShaderTagNames and kLightModeNames, so their ids are
//   the same in every run (1-26). CleanupShaderTags frees the registry. Before
//   start-up GetID asserts and answers 0, GetName answers "".
// - GetID and GetName may run on any thread at once under the registry's
//   ReadWriteSpinLock; a known text costs one shared lookup, a new one takes
//   the lock for writing.

#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/CoreServices/Strings/CoreString.h"

namespace ShaderTag
{
// The id of the text, interned now when it is new. Null and "" give 0.
std::int32_t GetID(const char* text);
inline std::int32_t GetID(const core::string& text)
{
    return GetID(text.c_str());
}
// A copy of the text of the id: "" for 0, "<unknown tag>" for an id never
// handed out.
core::string GetName(std::int32_t id);
}  // namespace ShaderTag

void InitializeShaderTags();
void CleanupShaderTags();
bool AreShaderTagsInitialized();

// The tags the engine looks up, in the order start-up interns them: entry i
// gets id i + 1.
enum PredefinedShaderTag : int
{
    kTagLightMode,
    kTagShadowCaster,
    kTagShadowCollector,
    kTagVertex,
    kTagVertexLM,
    kTagVertexLMRGBM,
    kTagTrue,
    kTagQueue,
    kTagRequireOptions,
    kTagForceNoShadowCasting,
    kTagIgnoreProjector,
    kTagShadowSupport,
    kTagPassFlags,
    kTagRenderType,
    kTagDisableBatching,
    kTagLodFading,
    kTagRenderPipeline,
    kPredefinedShaderTagCount
};
inline constexpr const char* kPredefinedShaderTagNames[kPredefinedShaderTagCount] = {
    "LIGHTMODE",       "SHADOWCASTER",   "SHADOWCOLLECTOR", "Vertex",         "VertexLM",
    "VertexLMRGBM",    "true",           "QUEUE",           "REQUIREOPTIONS", "FORCENOSHADOWCASTING",
    "IGNOREPROJECTOR", "SHADOWSUPPORT",  "PASSFLAGS",       "RenderType",     "DisableBatching",
    "LodFading",       "RenderPipeline",
};

// Light modes: the value of a pass's "LIGHTMODE" tag as an index.
enum LightMode : int
{
    kLightModeAlways,
    kLightModeVertex,
    kLightModeVertexLM,
    kLightModeVertexLMRGBM,
    kLightModeForwardBase,
    kLightModeForwardAdd,
    kLightModePrepassBase,
    kLightModePrepassFinal,
    kLightModeShadowCaster,
    kLightModeShadowCollector,
    kLightModeDeferred,
    kLightModeMeta,
    kLightModeMotionVectors,
    kLightModeNeverExecuted,
    kLightModeCount
};
inline constexpr const char* kLightModeNames[kLightModeCount] = {
    "ALWAYS",       "VERTEX",       "VERTEXLM",        "VERTEXLMRGBM", "FORWARDBASE", "FORWARDADD",    "PREPASSBASE",
    "PREPASSFINAL", "SHADOWCASTER", "SHADOWCOLLECTOR", "DEFERRED",     "META",        "MOTIONVECTORS", "NEVEREXECUTED",
};

// The ids start-up gave the predefined tags and the light modes; 0 before
// start-up. Written only by InitializeShaderTags and CleanupShaderTags.
extern std::int32_t g_PredefinedShaderTagIds[kPredefinedShaderTagCount];
extern std::int32_t g_LightModeTagIds[kLightModeCount];

inline std::int32_t GetPredefinedShaderTagID(PredefinedShaderTag tag)
{
    return g_PredefinedShaderTagIds[tag];
}
inline std::int32_t GetLightModeTagID(int lightMode)
{
    return g_LightModeTagIds[lightMode];
}

// A map of tag ids (key to value), ordered by key. A key may map to 0 (a tag
// whose value text is empty): Contains tells it from an absent key.
class ShaderTagMap
{
public:
    using Entry = std::pair<std::int32_t, std::int32_t>;

    // The value of the key, 0 when absent.
    std::int32_t Find(std::int32_t key) const;
    bool Contains(std::int32_t key) const;
    // Inserts the pair or overwrites the key's value.
    void Set(std::int32_t key, std::int32_t value);
    void Remove(std::int32_t key);
    void Clear() { m_Entries.clear(); }

    bool IsEmpty() const { return m_Entries.empty(); }
    std::size_t GetCount() const { return m_Entries.size(); }
    const std::vector<Entry>& GetEntries() const { return m_Entries; }

    bool operator==(const ShaderTagMap&) const = default;

private:
    std::vector<Entry> m_Entries;
};
