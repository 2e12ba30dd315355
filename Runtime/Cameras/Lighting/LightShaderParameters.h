#pragma once
// Light shader parameters: a light's record as shaders take it, the
// attenuation curve, and the built-in values, textures and keywords that the
// forward and vertex-lit passes set before each draw.
//
// Contract:
// - Built-in values go into the device's built-in parameter block by name
//   (written directly, main thread or whichever thread owns the pass set-up);
//   the light texture goes into the pass's property sheet; keywords are bits
//   of the draw's keyword set. Every set-up first clears the five light-type
//   keywords.
// - A set-up never reads the light list: it reads visible-light records and
//   the light records they hold, which nobody changes while they are held.
//
// Sections: records and curves; one light's set-up; forward passes;
// vertex-lit passes; scissor.

#include <cstdint>

#include "Runtime/Cameras/Lighting/SharedLightData.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class ShaderKeywordSet;
class ShaderPropertySheet;
class Texture;
struct ForwardLightBlock;
struct VisibleLight;

// --- Records and curves -----------------------------------------------------

// The record of the light by its type; area lights and unknown types fill
// only colour, range and type (unknown ones report "Unsupported light type").
void BuildLightShaderRecord(const SharedLightData& light, LightShaderRecord& record);

// For x = (distance / range)²: 1 / (1 + 25 x), falling linearly to 0 between
// x = 0.64 and 1, 0 beyond.
float LightAttenuationCurve(float distanceSquaredOverRangeSquared);

// The same falloff, four lights at once: 1 / (1 + (25 / range²) × distance²)
// per lane; a range of 0 gives 0.
Vector4f LightAttenuation4(const Vector4f& distanceSquared, const Vector4f& rangeSquared);

// 25 / range², and 0 for a range of 0 (such a light lights nothing).
float LightAttenuationFactor(float range);

// --- One light's set-up -----------------------------------------------------

// The built-in keywords of the light set-ups, by their fixed numbers.
enum LightKeyword : int
{
    kLightKeywordSpot = 0,
    kLightKeywordDirectional = 1,
    kLightKeywordDirectionalCookie = 2,
    kLightKeywordPoint = 3,
    kLightKeywordPointCookie = 4,
    kLightKeywordVertexLightOn = 20,
};

void SetLightTypeKeywords(const SharedLightData& light, ShaderKeywordSet& keywords);
// "ombra_WorldToLight" of point, spot and cookie directional lights; other
// lights leave it as it was.
void ComputeWorldToLightMatrix(const SharedLightData& light, GfxDevice& device);
// "_LightColor0" = record colour × fade, then "_LightTexture0": the cookie,
// else the default texture of the type (directional lights without a cookie
// set no texture).
void SetLightColorAndCookie(const SharedLightData& light, GfxDevice& device, ShaderPropertySheet& properties,
                            Texture* cookie, Texture* defaultSpotCookie, Texture* defaultPointAttenuation, float fade);

// --- Forward passes ---------------------------------------------------------

// One additional per-pixel light; the fade is the light's weight (times the
// pixel/vertex boundary fade for the last per-pixel light).
void SetupForwardAddLight(const VisibleLight& light, GfxDevice& device, ShaderPropertySheet& properties,
                          ShaderKeywordSet& keywords, Texture* defaultSpotCookie, Texture* defaultPointAttenuation,
                          float fade);
// The main light and up to four vertex lights of the object's block.
void SetupForwardBaseLights(const ForwardLightBlock& block, GfxDevice& device, ShaderPropertySheet& properties,
                            ShaderKeywordSet& keywords, Texture* defaultSpotCookie, Texture* defaultPointAttenuation);

// --- Vertex-lit passes ------------------------------------------------------

inline constexpr int kMaxVertexLitLights = 8;

// The eight-light arrays from `count` records whose colours are already
// weighted, in the camera's view space (the device's view matrix).
void SetupVertexLitLights(int count, const LightShaderRecord* lights, GfxDevice& device, ShaderKeywordSet& keywords);
// The block's first lights (at most 8), each colour scaled by its visible
// light's fade and its weight in the block, alpha 1.
void SetupVertexLitLightsFromBlock(const ForwardLightBlock& block, GfxDevice& device, ShaderKeywordSet& keywords);

// --- Scissor ----------------------------------------------------------------

// The scissor rectangle saved before a light pass.
struct SavedScissor
{
    bool enabled = false;
    RectInt rect;
};

// Sets the device's scissor to the light's screen rectangle (of the eye, when
// the light keeps one per eye) in the viewport's pixels, snapped to whole
// pixels; returns what was set before.
SavedScissor SetLightScissorRect(const VisibleLight& light, int eye, const RectInt& viewport, bool addViewportOrigin,
                                 GfxDevice& device);
void RestoreScissor(const SavedScissor& saved, GfxDevice& device);
