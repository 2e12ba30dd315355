#pragma once
// SharedLightData: the render-side record of one light, and the small rules
// the culling and render code classify lights by.
//
// Contract:
// - A record is reference counted (SharedObject). The light holds one
//   reference; every visible-light record built for a frame holds another.
//   Only the main thread writes a record, and only while its count is 1: a
//   light whose record is shared copies it first (Light::MakeSharedDataUnique),
//   so jobs and the render thread never see a record change under them.
// - The copy constructor copies every field and starts a new count of 1.
// - The derived fields (spot cotangent and secant, shader record, final
//   colour, area range) are written by PrecalculateLightDerivedValues on every
//   refresh; nothing else writes them. The render loops derive all but the
//   shader record (RenderLoopHooks::PrecalcLightValues): until they are
//   installed those fields keep what they hold.

#include <cstdint>

#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector2.h"
#include "Runtime/CoreServices/Math/Vector4.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"
#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

enum LightType : std::int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

enum LightRenderMode : std::int32_t
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,     // always per pixel
    kLightRenderModeNotImportant = 2,  // never per pixel, never the main light
};

// Bake-type bits of a light record (0 is read as realtime) and the bake modes
// GetLightBakeMode answers.
enum LightBakeTypeBits : std::int32_t
{
    kLightBakeTypeRealtime = 1,
    kLightBakeTypeBaked = 2,
    kLightBakeTypeMixed = 4,
};
enum LightBakeMode : std::int32_t
{
    kLightBakeModeRealtime = 0,
    kLightBakeModeMixed = 1,
    kLightBakeModeBaked = 2,
};

// The light as shaders take it: 16 floats.
struct LightShaderRecord
{
    Vector4f positionOrDirection;  // spot, point: (position, 1); directional: (forward, 0)
    Vector4f spotDirection;        // spot: (forward, 0); others (1, 0, 0, 0)
    ColorRGBAf color;              // final colour, in gamma space when the colour space is gamma
    float range = 0.0f;            // area lights: the area range
    float attenuationFactor = 0.0f;
    float spotAngle = -1.0f;  // degrees; -1 for lights that are not spots
    std::int32_t type = kLightSpot;
};
static_assert(sizeof(LightShaderRecord) == 16 * sizeof(float));

class Texture;

// What the render code needs of a light's cookie texture; texture id 0 and
// nothing else when there is no cookie.
struct LightTextureInfo
{
    TextureID textureID = 0;
    std::int32_t dimension = 0;
    std::int32_t encoding = 0;  // the texture's lightmap format
    float texelSizeX = 0.0f;
    float texelSizeY = 0.0f;
    std::int32_t width = 0;
    std::int32_t height = 0;
    Vector4f decodeValues;
};

// The shadow values a light stores; read by the shadow code. Stored as
// "ShadowSettings": "m_Type" (int) and "m_Strength" (float).
struct LightShadowSettings
{
    DECLARE_SERIALIZE_WITH_TYPE_NAME("ShadowSettings")

    std::int32_t type = 0;  // 0 no shadows; any other value casts shadows
    float strength = 1.0f;
    float bias = 0.05f;
    float normalBias = 0.4f;
    float nearPlane = 0.2f;
    std::int32_t resolution = -1;       // 0-3; -1: the quality level's
    std::int32_t customResolution = 0;  // texels; 0 or less: none
};

template <class TransferFunction>
void LightShadowSettings::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(type, "m_Type");
    transfer.Transfer(strength, "m_Strength");
}

// Every field of the record; a plain struct so that a copy is one copy.
struct LightRecordFields
{
    MemoryLabel label = kMemDefault;
    std::int32_t ownerInstanceID = 0;  // the object of error reports
    ColorRGBAf color{1.0f, 1.0f, 1.0f, 1.0f};
    std::uint32_t cullingMask = 0xFFFFFFFFu;
    std::int32_t type = kLightPoint;
    float intensity = 1.0f;
    float range = 10.0f;
    Vector2f areaSize{1.0f, 1.0f};
    float spotAngle = 30.0f;  // full cone, degrees
    float cookieSize = 10.0f;
    float spotCotangent = 0.0f;  // derived: cos(a/2)/sin(a/2)
    float spotSecant = 0.0f;     // derived: 1/cos(a/2)
    std::int32_t renderMode = kLightRenderModeAuto;
    std::int32_t visibleLightSettings[2] = {};  // copied into visible-light records
    std::int32_t bakeTypeBits = 0;
    std::int32_t occlusionMaskChannel = -1;
    bool hasCookie = false;  // derived: the cookie resolves to a texture
    bool drawHalo = false;
    bool flags[2] = {};
    std::int32_t cookie = 0;  // instance id of a Texture, 0 = none
    LightTextureInfo cookieInfo;
    float colorTemperature = 6570.0f;
    bool useColorTemperature = false;
    LightShadowSettings shadows;
    LightShaderRecord shaderRecord;  // derived
    ColorRGBAf finalColor;           // derived, linear, intensity applied
    float areaRange = 0.0f;          // derived
    Matrix4x4f localToWorld;         // column 2 forward, column 3 position
    Matrix4x4f worldToLocal;
    float bounceIntensity = 1.0f;
};

struct SharedLightData : SharedObject, LightRecordFields
{
    SharedLightData() = default;
    explicit SharedLightData(MemoryLabel memoryLabel) { label = memoryLabel; }
    // Every field; the copy's count starts at 1.
    SharedLightData(const SharedLightData& other) : SharedObject(), LightRecordFields(other) {}
    SharedLightData& operator=(const SharedLightData&) = delete;

    Vector3f GetPosition() const { return localToWorld.GetPosition(); }
    Vector3f GetForward() const { return localToWorld.GetAxisZ(); }
    bool CastsShadows() const { return shadows.type != 0; }
};

// False when the light is baked, affects none of the layers, has an
// intensity below 0.001, or (point) a range below 1e-8, or (spot) a range or
// spot angle below 0.001.
bool IsLightActiveForMask(const SharedLightData& light, std::uint32_t layerMask);
// The bake mode of the light's bake flags word (RenderLoopHooks::
// GetLightBakeFlags: area lights are baked).
int GetLightBakeMode(const SharedLightData& light);
// The bake mode of a bake flags word: realtime wins over baked over mixed; 0
// reads as realtime.
int GetLightBakeType(std::uint32_t bakeFlags);
// intensity × luminance of the set colour, × 16 for a shadow caster.
float GetLightImportance(const SharedLightData& light);
// The index of the first light with the strictly greatest importance, never
// a not-important one; -1 when none qualifies.
int FindMostImportantLight(const SharedLightData* const* lights, int count);

// The cookie's record; a null texture gives the empty record. The decode
// values take the texture's own colour space only when the project renders
// in linear space.
void FillLightTextureInfo(const Texture* texture, LightTextureInfo& info);

// The derived values of a refresh: final colour, spot cotangent and secant
// and the area range from the render loops' hooks, then the shader record.
void PrecalculateLightDerivedValues(SharedLightData& light);
