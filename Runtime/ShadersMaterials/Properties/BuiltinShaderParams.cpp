/*
 * Turns built-in shader names into fixed indices and back, and gives the block of built-in values
 * its starting contents. The name tables are the source: a name's position is its index, and
 * aliases and array heads add further names for existing indices. Lookups by name and array-size
 * queries go through a lazily built registry of sorted groups, published through one atomic
 * pointer and built or freed under one mutex. Lookups by index read the constant tables directly,
 * so they need no registry and work before it is built or after it is destroyed.
 */
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <span>
#include <vector>

namespace
{
// The order must match BuiltinPerDrawMatrix. Some names also occur in kMatrixNames under another
// index: ombra_MatrixV is 2 here and 1 there, so an index means nothing without its group.
const char* const kPerDrawMatrixNames[kBuiltinPerDrawMatrixCount] = {
    "ombra_ObjectToWorld", "ombra_WorldToObject",       "ombra_MatrixV",
    "ombra_MatrixInvV",    "glstate_matrix_projection", "ombra_MatrixVP",
};

// Position is the index, and the aliases, array heads and BuiltinVectorIndex repeat these
// positions as plain numbers. Inserting or moving a name means updating all of them; _Time, for
// instance, must stay at 73. A table shorter than its count would still compile but end in null
// pointers, which the sort would pass to strcmp.
const char* const kVectorNames[kBuiltinVectorCount] = {
    "ombra_LightColor0",
    "ombra_LightColor1",
    "ombra_LightColor2",
    "ombra_LightColor3",
    "ombra_LightColor4",
    "ombra_LightColor5",
    "ombra_LightColor6",
    "ombra_LightColor7",
    "ombra_LightPosition0",
    "ombra_LightPosition1",
    "ombra_LightPosition2",
    "ombra_LightPosition3",
    "ombra_LightPosition4",
    "ombra_LightPosition5",
    "ombra_LightPosition6",
    "ombra_LightPosition7",
    "ombra_SpotDirection0",
    "ombra_SpotDirection1",
    "ombra_SpotDirection2",
    "ombra_SpotDirection3",
    "ombra_SpotDirection4",
    "ombra_SpotDirection5",
    "ombra_SpotDirection6",
    "ombra_SpotDirection7",
    "ombra_LightAtten0",
    "ombra_LightAtten1",
    "ombra_LightAtten2",
    "ombra_LightAtten3",
    "ombra_LightAtten4",
    "ombra_LightAtten5",
    "ombra_LightAtten6",
    "ombra_LightAtten7",
    "ombra_VertexLightParams",
    "glstate_lightmodel_ambient",
    "_WorldSpaceLightPos0",
    "_LightColor0",
    "_WorldSpaceCameraPos",
    "ombra_WorldTransformParams",
    "_ProjectionParams",
    "_ScreenParams",
    "_ZBufferParams",
    "ombra_OrthoParams",
    "_LightPositionRange",
    "ombra_Ambient",
    "ombra_LightmapFade",
    "ombra_OcclusionMaskSelector",
    "ombra_ProbesOcclusion",
    "_ShadowOffsets0",
    "_ShadowOffsets1",
    "_ShadowOffsets2",
    "_ShadowOffsets3",
    "_LightShadowData",
    "ombra_LightShadowBias",
    "_LightSplitsNear",
    "_LightSplitsFar",
    "ombra_ShadowSplitSpheres0",
    "ombra_ShadowSplitSpheres1",
    "ombra_ShadowSplitSpheres2",
    "ombra_ShadowSplitSpheres3",
    "ombra_ShadowSplitSqRadii",
    "ombra_ShadowCascadeScales",
    "ombra_ShadowFadeCenterAndType",
    "ombra_ShadowColor",
    "ombra_LODFade",
    "ombra_LightmapST",
    "ombra_DynamicLightmapST",
    "ombra_SHAr",
    "ombra_SHAg",
    "ombra_SHAb",
    "ombra_SHBr",
    "ombra_SHBg",
    "ombra_SHBb",
    "ombra_SHC",
    "_Time",
    "_SinTime",
    "_CosTime",
    "_PiTime",
    "ombra_DeltaTime",
    "ombra_4LightPosX0",
    "ombra_4LightPosY0",
    "ombra_4LightPosZ0",
    "ombra_4LightAtten0",
    "ombra_FogStart",
    "ombra_FogEnd",
    "ombra_FogDensity",
    "ombra_FogColor",
    "ombra_FogParams",
    "ombra_CameraWorldClipPlanes0",
    "ombra_CameraWorldClipPlanes1",
    "ombra_CameraWorldClipPlanes2",
    "ombra_CameraWorldClipPlanes3",
    "ombra_CameraWorldClipPlanes4",
    "ombra_CameraWorldClipPlanes5",
    "ombra_AmbientSky",
    "ombra_AmbientEquator",
    "ombra_AmbientGround",
    "ombra_IndirectSpecColor",
    "ombra_SpecCube0_HDR",
    "ombra_SpecCube0_BoxMax",
    "ombra_SpecCube0_BoxMin",
    "ombra_SpecCube0_ProbePosition",
    "ombra_SpecCube1_HDR",
    "ombra_SpecCube1_BoxMax",
    "ombra_SpecCube1_BoxMin",
    "ombra_SpecCube1_ProbePosition",
    "ombra_BillboardNormal",
    "ombra_BillboardTangent",
    "ombra_BillboardCameraParams",
    "ombra_ProbeVolumeMin",
    "ombra_ProbeVolumeSizeInv",
    "ombra_ProbeVolumeParams",
    "ombra_StereoEyeIndex",
    "ombra_StereoScaleOffset",
    "ombra LightIndicesOffsetAndCount",
};

// The first four positions must agree with BuiltinMatrixIndex, and ombra_WorldToShadow0 to 3 must
// stay adjacent at 6 to 9, because the array head covers them as one run.
const char* const kMatrixNames[kBuiltinMatrixCount] = {
    "glstate_matrix_projection",
    "ombra_MatrixV",
    "ombra_MatrixInvV",
    "ombra_MatrixVP",
    "ombra_WorldToCamera",
    "ombra_CameraToWorld",
    "ombra_WorldToShadow0",
    "ombra_WorldToShadow1",
    "ombra_WorldToShadow2",
    "ombra_WorldToShadow3",
    "ombra_LightmapMatrix",
    "ombra_Projector",
    "ombra_ProjectorDistance",
    "ombra_ProjectorClip",
    "ombra_GUIClipTextureMatrix",
    "ombra_WorldToLight",
    "ombra_CameraProjection",
    "ombra_CameraInvProjection",
    "ombra_ProbeVolumeWorldToObject",
};

// Spelling variants are entries of their own here, not aliases: gray is 3 and grey is 4, so each
// has its own slot in the textures of BuiltinShaderParamValues.
const char* const kTextureNames[kBuiltinTextureCount] = {
    "white",
    "black",
    "red",
    "gray",
    "grey",
    "grayscaleRamp",
    "greyscaleRamp",
    "bump",
    "blackCube",
    "lightmap",
    "ombra_Lightmap",
    "ombra_LightmapInd",
    "ombra_ShadowMask",
    "ombra_DynamicLightmap",
    "ombra_DynamicDirectionality",
    "ombra_DynamicNormal",
    "_DitherMaskLOD",
    "_DitherMaskLOD2D",
    "ombra_RandomRotation16",
    "ombra_NHxRoughness",
    "ombra_SpecCube0",
    "ombra_SpecCube1",
    "ombra_ProbeVolumeSH",
};

struct NamedIndex
{
    const char* name;
    int index;
};

// Aliases work in one direction only: _Object2World finds 0, but index 0 gives back
// ombra_ObjectToWorld.
const NamedIndex kPerDrawMatrixAliases[] = {{"_Object2World", 0}, {"_World2Object", 1}};

const NamedIndex kVectorAliases[] = {
    {"glstate_light0_diffuse", 0},        {"glstate_light1_diffuse", 1},        {"glstate_light2_diffuse", 2},
    {"glstate_light3_diffuse", 3},        {"glstate_light0_position", 8},       {"glstate_light1_position", 9},
    {"glstate_light2_position", 10},      {"glstate_light3_position", 11},      {"glstate_light0_attenuation", 24},
    {"glstate_light1_attenuation", 25},   {"glstate_light2_attenuation", 26},   {"glstate_light3_attenuation", 27},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17}, {"glstate_light2_spotDirection", 18},
    {"glstate_light3_spotDirection", 19},
};

// Several spellings may share an index. _World2Shadow finds 6, whose array size is 4, so it
// behaves like the array head ombra_WorldToShadow.
const NamedIndex kMatrixAliases[] = {
    {"_World2Shadow", 6},          {"_World2Shadow0", 6},      {"ombra_World2Shadow", 6}, {"ombra_World2Shadow0", 6},
    {"_World2Shadow1", 7},         {"ombra_World2Shadow1", 7}, {"_World2Shadow2", 8},     {"ombra_World2Shadow2", 8},
    {"_World2Shadow3", 9},         {"ombra_World2Shadow3", 9}, {"_WorldToCamera", 4},     {"_CameraToWorld", 5},
    {"_GUIClipTextureMatrix", 14}, {"_LightMatrix0", 15},      {"_Projector", 11},        {"_ProjectorDistance", 12},
    {"_ProjectorClip", 13},
};

// A name without a number that stands for a run of consecutive table entries, starting at
// firstIndex and size entries long.
struct ArrayHead
{
    const char* name;
    int firstIndex;
    std::uint16_t size;
};

// Each run must lie wholly inside kVectorNames. For example, ombra_CameraWorldClipPlanes starts at
// 87 and covers 87 to 92, the entries ending in 0 to 5.
const ArrayHead kVectorArrayHeads[] = {
    {"ombra_LightColor", 0, 8},
    {"ombra_LightPosition", 8, 8},
    {"ombra_SpotDirection", 16, 8},
    {"ombra_LightAtten", 24, 8},
    {"_ShadowOffsets", 47, 4},
    {"ombra_ShadowSplitSpheres", 55, 4},
    {"ombra_CameraWorldClipPlanes", 87, 6},
};
const ArrayHead kMatrixArrayHeads[] = {{"ombra_WorldToShadow", 6, 4}};

// One group: (name, index) sorted by name, and the array size per index.
struct NameGroup
{
    // Holds pointers to the string literals of the tables, not copies.
    std::vector<NamedIndex> sorted;
    // Indexed by the built-in index, not by position in sorted.
    std::vector<std::uint16_t> arraySizes;

    // Names in index order, then aliases, then array heads (which also set
    // their first index's array size); sorted by name for the lookups.
    void Build(std::span<const char* const> names, std::span<const NamedIndex> aliases,
               std::span<const ArrayHead> heads)
    {
        for (size_t i = 0; i < names.size(); ++i)
            sorted.push_back({names[i], static_cast<int>(i)});
        // Must come before the heads are applied, since they write into this vector by index
        // without a range check. Entries that start no array keep size 1.
        arraySizes.assign(names.size(), 1);
        for (const NamedIndex& alias : aliases)
            sorted.push_back(alias);
        for (const ArrayHead& head : heads)
        {
            sorted.push_back({head.name, head.firstIndex});
            // Only the first element carries the size: vector 55 reports 4, while 56 to 58 report
            // 1.
            arraySizes[head.firstIndex] = head.size;
        }
        // Find's binary search needs exactly this strcmp order. Names must be unique within a
        // group, as the sort leaves the order of equal names open.
        std::sort(sorted.begin(), sorted.end(),
                  [](const NamedIndex& a, const NamedIndex& b) { return std::strcmp(a.name, b.name) < 0; });
    }

    bool Find(const char* name, int* index) const
    {
        // Gives the first entry not less than the name, which may be the end or merely the next
        // larger name, hence the equality test below. The name must not be null.
        auto it = std::lower_bound(sorted.begin(), sorted.end(), name, [](const NamedIndex& entry, const char* key) {
            return std::strcmp(entry.name, key) < 0;
        });
        if (it == sorted.end() || std::strcmp(it->name, name) != 0)
            return false;
        if (index != nullptr)
            *index = it->index;
        return true;
    }
};

struct NameRegistry
{
    NameGroup perDraw, vectors, matrices, textures;
};

// Serialises building and destroying; lookups that find a registry don't take it.
std::mutex s_RegistryMutex;
std::atomic<NameRegistry*> s_Registry{nullptr};

NameRegistry* BuildRegistry()
{
    NameRegistry* registry = new NameRegistry;
    registry->perDraw.Build(kPerDrawMatrixNames, kPerDrawMatrixAliases, {});
    registry->vectors.Build(kVectorNames, kVectorAliases, kVectorArrayHeads);
    registry->matrices.Build(kMatrixNames, kMatrixAliases, kMatrixArrayHeads);
    registry->textures.Build(kTextureNames, {}, {});
    return registry;
}

// The fast path is one acquire load, paired with the release store in
// BuildBuiltinShaderParamNames, so a reader that sees the pointer also sees the filled groups. The
// reference is valid only until DestroyBuiltinShaderParamNames runs.
const NameRegistry& GetRegistry()
{
    NameRegistry* registry = s_Registry.load(std::memory_order_acquire);
    if (registry != nullptr)
        return *registry;
    BuildBuiltinShaderParamNames();
    return *s_Registry.load(std::memory_order_acquire);
}

template <size_t N>
const char* NameAt(const char* const (&names)[N], int index)
{
    return static_cast<unsigned>(index) < N ? names[index] : "<noninit>";
}
}  // namespace

void BuildBuiltinShaderParamNames()
{
    std::lock_guard<std::mutex> lock(s_RegistryMutex);
    // The mutex already orders this check against other builders, so a relaxed load is enough. The
    // registry is stored only once complete.
    if (s_Registry.load(std::memory_order_relaxed) == nullptr)
        s_Registry.store(BuildRegistry(), std::memory_order_release);
}

// No lookup may be running at this point, because lookups use the registry without the lock. A
// later lookup by name builds a new one; calling this with nothing built deletes null, which does
// nothing.
void DestroyBuiltinShaderParamNames()
{
    std::lock_guard<std::mutex> lock(s_RegistryMutex);
    delete s_Registry.exchange(nullptr, std::memory_order_acq_rel);
}

bool FindBuiltinPerDrawMatrix(const char* name, int* index)
{
    return GetRegistry().perDraw.Find(name, index);
}
bool FindBuiltinVector(const char* name, int* index)
{
    return GetRegistry().vectors.Find(name, index);
}
bool FindBuiltinMatrix(const char* name, int* index)
{
    return GetRegistry().matrices.Find(name, index);
}
bool FindBuiltinTexture(const char* name, int* index)
{
    return GetRegistry().textures.Find(name, index);
}

// Out-of-range indices, negative ones included, count as single values and give 1. The query
// builds the registry if needed.
std::uint16_t GetBuiltinVectorArraySize(int index)
{
    const NameGroup& group = GetRegistry().vectors;
    return static_cast<unsigned>(index) < group.arraySizes.size() ? group.arraySizes[index] : 1;
}
std::uint16_t GetBuiltinMatrixArraySize(int index)
{
    const NameGroup& group = GetRegistry().matrices;
    return static_cast<unsigned>(index) < group.arraySizes.size() ? group.arraySizes[index] : 1;
}

const char* GetBuiltinVectorName(int index)
{
    return NameAt(kVectorNames, index);
}
const char* GetBuiltinMatrixName(int index)
{
    return NameAt(kMatrixNames, index);
}
const char* GetBuiltinTextureName(int index)
{
    return NameAt(kTextureNames, index);
}
const char* GetBuiltinPerDrawMatrixName(int index)
{
    return NameAt(kPerDrawMatrixNames, index);
}

BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    for (Matrix4x4f& matrix : matrices)
        matrix.SetZero();
    // Covers vectors 8 to 15, the eight ombra_LightPosition entries; a ninth step would write into
    // ombra_SpotDirection0 at 16. Only x is set here.
    for (int light = 0; light < 8; ++light)
        vectors[kBuiltinVectorLightPosition0 + light].x = 1.0f;
    // A scale of one and an offset of zero, so the value changes nothing until a device writes its
    // own.
    vectors[kBuiltinVectorStereoScaleOffset] = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
}
