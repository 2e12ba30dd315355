#pragma once
// The shader keyword registry: every keyword name interned once into an
// index 0-255, so a set of enabled keywords is a ShaderKeywordSet.
//
// Contract:
// - InitKeywordRegistry (the shader system's start-up row) creates the
//   registry and registers kBuiltinShaderKeywords in their order, so those
//   names have the same indices in every run, before any shader loads.
//   CleanupKeywordRegistry frees every name and the registry.
// - Indices are handed out in order of first registration; a name is never
//   removed while the registry lives, so an index stays valid until
//   CleanupKeywordRegistry.
// - At most kShaderKeywordCount names: a name beyond them is not registered;
//   it gets kShaderKeywordOverflowIndex and the limit is reported once per
//   name (ReportErrorOnce, mode 0x100) with every registered name.
// - GetOrCreateKeywordIndex, GetKeywordName and BuildKeywordSetFromString
//   may run on any thread at once (loading threads parse program keyword
//   masks, the main thread material keyword strings). Readers share the
//   registry's ReadWriteSpinLock; a new name takes it for writing.
// - Before InitKeywordRegistry (and after the clean-up) no name has an index:
//   GetOrCreateKeywordIndex asserts and answers -1, GetKeywordName answers "".

#include <cstdint>

#include "Runtime/ShadersMaterials/Keywords/ShaderKeywordSet.h"

// The index a name beyond the limit gets.
inline constexpr int kShaderKeywordOverflowIndex = 255;

// The built-in keywords, in registration order: entry i has index i.
inline constexpr const char* kBuiltinShaderKeywords[] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_COMBINED",
    "DYNAMICLIGHTMAP_ON",
    "LIGHTMAP_SHADOW_MIXING",
    "SHADOWS_SHADOWMASK",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "_EMISSION",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "OMBRA_HDR_ON",
    "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE",
    "INSTANCING_ON",
    "PROCEDURAL_INSTANCING_ON",
    "OMBRA_SINGLE_PASS_STEREO",
    "ETC1_EXTERNAL_ALPHA",
    "STEREO_INSTANCING_ON",
    "STEREO_MULTIVIEW_ON",
    "EDITOR_VISUALIZATION",
};
inline constexpr int kBuiltinShaderKeywordCount = int(sizeof(kBuiltinShaderKeywords) / sizeof(const char*));
static_assert(kBuiltinShaderKeywordCount == 32, "the engine has 32 built-in shader keywords");

// The indices of the built-in keywords other subsystems name.
enum BuiltinShaderKeyword : int
{
    kKeywordSpot = 0,
    kKeywordDirectional = 1,
    kKeywordShadowsDepth = 5,
    kKeywordShadowsScreen = 6,
    kKeywordShadowsCube = 7,
    kKeywordShadowsSoft = 8,
    kKeywordShadowsSplitSpheres = 9,
    kKeywordShadowsSingleCascade = 10,
    kKeywordLightmapOn = 11,
    kKeywordDirLightmapCombined = 12,
    kKeywordDynamicLightmapOn = 13,
    kKeywordLightmapShadowMixing = 14,
    kKeywordShadowsShadowmask = 15,
    kKeywordFogLinear = 16,
    kKeywordFogExp = 17,
    kKeywordFogExp2 = 18,
    kKeywordEmission = 19,
    kKeywordSoftParticlesOn = 21,
    kKeywordInstancingOn = 25,
    kKeywordProceduralInstancingOn = 26,
    kKeywordEditorVisualization = 31,
};

void InitKeywordRegistry();
void CleanupKeywordRegistry();
bool IsKeywordRegistryInitialized();

// The index of the name, registered now when it is new.
int GetOrCreateKeywordIndex(const char* name);
// The name of the index, or "" when no keyword has it. A linear walk, for
// diagnostics and stored-form conversion. The text lives until
// CleanupKeywordRegistry.
const char* GetKeywordName(int index);
// Clears the set, then enables every keyword the space-separated string
// names (null names none); runs of spaces, and leading and trailing ones,
// name nothing.
void BuildKeywordSetFromString(const char* keywords, ShaderKeywordSet& set);
// The number of registered names.
int GetKeywordCount();
