#pragma once
// Built-in shader parameters: the fixed vocabulary of names whose values the
// device holds (camera and object matrices, lights, fog, time, probes,
// default textures), the lookups by name and by index, and the block of
// values every device embeds.
//
// Contract:
// - The name registry is process-wide and read-only once built.
//   BuildBuiltinShaderParamNames builds it (a second call does nothing); start-up
//   calls it before any shader property name is interned, and
//   DestroyBuiltinShaderParamNames frees it at shutdown. Lookups build it on
//   first use, so a program that never ran start-up still finds the names;
//   concurrent first lookups build it once.
// - Four groups, each searched by exact byte-wise name: per-draw matrices (6),
//   vectors (114), matrices (19), textures (23). Aliases and array heads find
//   indices like ordinary names; an array head also gives its first index an
//   array size.
// - Shader property ids tag built-in names in their top two bits (vector
//   0x40000000, matrix 0x80000000, texture 0xC0000000) or-ed with the index.

#include <cstdint>

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector4.h"

constexpr int kBuiltinPerDrawMatrixCount = 6;
constexpr int kBuiltinVectorCount = 114;
constexpr int kBuiltinMatrixCount = 19;
constexpr int kBuiltinTextureCount = 23;

// Per-draw matrices, in slot order.
enum BuiltinPerDrawMatrix : int
{
    kBuiltinObjectToWorld = 0,
    kBuiltinWorldToObject = 1,
    kBuiltinPerDrawMatrixV = 2,
    kBuiltinPerDrawMatrixInvV = 3,
    kBuiltinPerDrawProjection = 4,
    kBuiltinPerDrawMatrixVP = 5,
};

// Indices of the values the device itself writes.
enum BuiltinVectorIndex : int
{
    kBuiltinVectorLightPosition0 = 8,
    kBuiltinVectorProjectionParams = 38,
    kBuiltinVectorTime = 73,
    kBuiltinVectorSinTime = 74,
    kBuiltinVectorCosTime = 75,
    kBuiltinVectorPiTime = 76,
    kBuiltinVectorDeltaTime = 77,
    kBuiltinVectorStereoScaleOffset = 112,
    kBuiltinVectorLightIndicesOffsetAndCount = 113,
};
enum BuiltinMatrixIndex : int
{
    kBuiltinMatrixProjection = 0,
    kBuiltinMatrixView = 1,
    kBuiltinMatrixInvView = 2,
    kBuiltinMatrixViewProjection = 3,
};

// Property-id tags of the built-in groups.
constexpr std::uint32_t kBuiltinVectorTag = 0x40000000u;
constexpr std::uint32_t kBuiltinMatrixTag = 0x80000000u;
constexpr std::uint32_t kBuiltinTextureTag = 0xC0000000u;
constexpr std::uint32_t kBuiltinTagMask = 0xC0000000u;

void BuildBuiltinShaderParamNames();
void DestroyBuiltinShaderParamNames();

// True and the index when the name is one of the group's names; the index is
// left untouched (and may be null) otherwise.
bool FindBuiltinPerDrawMatrix(const char* name, int* index);
bool FindBuiltinVector(const char* name, int* index);
bool FindBuiltinMatrix(const char* name, int* index);
bool FindBuiltinTexture(const char* name, int* index);

std::uint16_t GetBuiltinVectorArraySize(int index);
std::uint16_t GetBuiltinMatrixArraySize(int index);

// The group's name at the index, or "<noninit>" beyond the group (indices are
// compared unsigned, so negative ones too).
const char* GetBuiltinVectorName(int index);
const char* GetBuiltinMatrixName(int index);
const char* GetBuiltinTextureName(int index);
const char* GetBuiltinPerDrawMatrixName(int index);

// One texture value: the texture id, its dimension and three further ints of
// the texture-property record.
struct BuiltinTextureValue
{
    std::int32_t textureID = 0;
    std::int32_t dimension = 0;
    std::int32_t propertyDimension = 1;
    std::int32_t extra = 0;
    std::int32_t defaultTexture = -1;
};
static_assert(sizeof(BuiltinTextureValue) == 20);

// The block of built-in values each device embeds.
struct BuiltinShaderParamValues
{
    BuiltinShaderParamValues();

    Vector4f& GetVector(int index) { return vectors[index]; }
    const Vector4f& GetVector(int index) const { return vectors[index]; }
    Matrix4x4f& GetMatrix(int index) { return matrices[index]; }
    const Matrix4x4f& GetMatrix(int index) const { return matrices[index]; }

    Vector4f vectors[kBuiltinVectorCount];
    Matrix4x4f matrices[kBuiltinMatrixCount];
    BuiltinTextureValue textures[kBuiltinTextureCount];
};
