/*
 * Packs lights into shader records and turns those records into the built-in values, textures and
 * keyword bits that passes read. BuildLightShaderRecord fills one record by light type, with its
 * colour already in the active colour space; the forward and vertex-lit set-ups scale that colour
 * and write it out. Parameter slots are looked up by name once. The forward vertex lights use the
 * same colour slots as the first four vertex-lit lights, so the set-up that ran last decides them.
 * The scissor functions bracket a light pass.
 */
#include "Runtime/Cameras/Lighting/LightShaderParameters.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Runtime/Cameras/Lighting/ForwardLightBlock.h"
#include "Runtime/Cameras/Lighting/LightingState.h"
#include "Runtime/Cameras/Lighting/VisibleLights.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Math/FloatMath.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ObjectModel/GameObjects/PPtr.h"
#include "Runtime/ShadersMaterials/Keywords/ShaderKeywordSet.h"
#include "Runtime/ShadersMaterials/Material/MaterialPropertySheets.h"
#include "Runtime/ShadersMaterials/Properties/BuiltinShaderParams.h"
#include "Runtime/ShadersMaterials/Properties/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture.h"

// --- Records and curves -----------------------------------------------------

float LightAttenuationFactor(float range)
{
    // A light of range 0 reaches nothing: no infinite factor.
    return range != 0.0f ? 25.0f / (range * range) : 0.0f;
}

// For spot, directional and point lights the w of positionOrDirection tells the kinds apart: 1
// marks a position, 0 a direction. A spot angle of -1 means that there is no cone.
void BuildLightShaderRecord(const SharedLightData& light, LightShaderRecord& record)
{
    const Vector3f position = light.GetPosition();
    const Vector3f forward = light.GetForward();
    switch (light.type)
    {
    case kLightSpot:
        record.positionOrDirection = Vector4f(position, 1.0f);
        record.spotDirection = Vector4f(forward, 0.0f);
        record.attenuationFactor = LightAttenuationFactor(light.range);
        record.spotAngle = light.spotAngle;
        break;
    case kLightDirectional:
        record.positionOrDirection = Vector4f(forward, 0.0f);
        record.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        record.attenuationFactor = 0.0f;
        record.spotAngle = -1.0f;
        break;
    case kLightPoint:
        record.positionOrDirection = Vector4f(position, 1.0f);
        record.spotDirection = Vector4f(1.0f, 0.0f, 0.0f, 0.0f);
        record.attenuationFactor = LightAttenuationFactor(light.range);
        record.spotAngle = -1.0f;
        break;
    // Position, direction, attenuation and angle keep whatever the caller's record held.
    case kLightArea: break;
    default: ErrorStringObject("Unsupported light type", light.ownerInstanceID); break;
    }
    // finalColor counts as linear and is converted only when rendering in gamma space. Passes
    // scale the converted colour, so there a fade of 0.5 halves the gamma value, not the linear
    // one.
    record.color = GetActiveColorSpace() == kGammaColorSpace ? LinearToGammaSpace(light.finalColor) : light.finalColor;
    record.range = light.type == kLightArea ? light.areaRange : light.range;
    record.type = light.type;
}

// The linear ramp multiplies the curve instead of replacing it. It is 1 at the knee, so the parts
// join without a jump, and 0 at x = 1 because knee and width add up to 1. At x = 0.25 the result
// is 1 / 7.25 = 0.138; at x = 0.82 it is 1 / 21.5 times 0.5, about 0.023.
float LightAttenuationCurve(float x)
{
    constexpr float kKnee = 0.64000005f;
    constexpr float kFalloffWidth = 0.35999995f;
    if (x > 1.0f)
        return 0.0f;
    const float attenuation = 1.0f / (1.0f + 25.0f * x);
    if (x < kKnee)
        return attenuation;
    return attenuation * (1.0f - (x - kKnee) / kFalloffWidth);
}

// These lanes have no ramp to zero: where distance equals range a lane gives 1 / 26, about 0.038,
// while LightAttenuationCurve gives 0 there.
Vector4f LightAttenuation4(const Vector4f& distanceSquared, const Vector4f& rangeSquared)
{
    Vector4f result;
    for (int i = 0; i < 4; ++i)
    {
        const float factor = rangeSquared[i] != 0.0f ? 25.0f / rangeSquared[i] : 0.0f;
        // The range is tested again because a factor of 0 alone would give 1, full brightness at
        // any distance, for a light without range.
        result[i] = rangeSquared[i] != 0.0f ? 1.0f / (1.0f + factor * distanceSquared[i]) : 0.0f;
    }
    return result;
}

// --- One light's set-up -----------------------------------------------------

namespace light_shader_parameters
{
// The built-in parameters of the light set-ups, found once by name.
struct LightParameterIndices
{
    LightParameterIndices()
    {
        FindBuiltinVector("_WorldSpaceLightPos0", &worldSpaceLightPos0);
        FindBuiltinVector("_LightColor0", &lightColor0);
        FindBuiltinMatrix("ombra_WorldToLight", &worldToLight);
        FindBuiltinVector("ombra_4LightPosX0", &fourLightPosX);
        FindBuiltinVector("ombra_4LightPosY0", &fourLightPosY);
        FindBuiltinVector("ombra_4LightPosZ0", &fourLightPosZ);
        FindBuiltinVector("ombra_4LightAtten0", &fourLightAtten);
        FindBuiltinVector("ombra_VertexLightParams", &vertexLightParams);
        // The longest generated names, such as ombra_LightPosition7, take 20 characters plus the
        // terminator.
        char name[32];
        for (int i = 0; i < kMaxVertexLitLights; ++i)
        {
            std::snprintf(name, sizeof(name), "ombra_LightColor%d", i);
            FindBuiltinVector(name, &lightColor[i]);
            std::snprintf(name, sizeof(name), "ombra_LightPosition%d", i);
            FindBuiltinVector(name, &lightPosition[i]);
            std::snprintf(name, sizeof(name), "ombra_SpotDirection%d", i);
            FindBuiltinVector(name, &spotDirection[i]);
            std::snprintf(name, sizeof(name), "ombra_LightAtten%d", i);
            FindBuiltinVector(name, &lightAtten[i]);
        }
    }

    int worldSpaceLightPos0 = 0;
    int lightColor0 = 0;
    int worldToLight = 0;
    int fourLightPosX = 0;
    int fourLightPosY = 0;
    int fourLightPosZ = 0;
    int fourLightAtten = 0;
    int vertexLightParams = 0;
    int lightColor[kMaxVertexLitLights] = {};
    int lightPosition[kMaxVertexLitLights] = {};
    int spotDirection[kMaxVertexLitLights] = {};
    int lightAtten[kMaxVertexLitLights] = {};
};

const LightParameterIndices& LightParameters()
{
    static const LightParameterIndices s_Indices;
    return s_Indices;
}

Vector4f LightColorVector(const ColorRGBAf& c)
{
    return Vector4f(c.r, c.g, c.b, c.a);
}

// Relies on the five type keywords having consecutive numbers, 0 to 4. The vertex-light keyword,
// number 20, lies outside the loop and keeps its state.
void ClearLightTypeKeywordBits(ShaderKeywordSet& keywords)
{
    for (int bit = kLightKeywordSpot; bit <= kLightKeywordPointCookie; ++bit)
        keywords.Disable(bit);
}

float LightShaderRange(const SharedLightData& light)
{
    return light.type == kLightArea ? light.areaRange : light.range;
}

// A null texture is written to the property as null, so the texture of an earlier light does not
// stay in the sheet.
void SetLightTextureProperty(ShaderPropertySheet& properties, const Texture* texture)
{
    const int id = g_LightingShaderPropertyNames.lightTexture0.index;
    if (texture == nullptr)
    {
        properties.SetTexture(id, nullptr);
        return;
    }
    const TextureBindingSource source = MakeTextureBindingSource(*texture);
    properties.SetTexture(id, &source);
}
}  // namespace light_shader_parameters

using namespace light_shader_parameters;

// Spot lights have one keyword with or without a cookie; SetLightColorAndCookie gives them a
// texture in both cases, their own or the default.
void SetLightTypeKeywords(const SharedLightData& light, ShaderKeywordSet& keywords)
{
    ClearLightTypeKeywordBits(keywords);
    switch (light.type)
    {
    case kLightPoint: keywords.Enable(light.hasCookie ? kLightKeywordPointCookie : kLightKeywordPoint); break;
    case kLightDirectional:
        keywords.Enable(light.hasCookie ? kLightKeywordDirectionalCookie : kLightKeywordDirectional);
        break;
    case kLightSpot: keywords.Enable(kLightKeywordSpot); break;
    default: break;
    }
}

// The result is m * worldToLocal: a world position goes into the light's local space first, and
// the per-type matrix m then scales or projects it.
void ComputeWorldToLightMatrix(const SharedLightData& light, GfxDevice& device)
{
    Matrix4x4f m;
    if (light.type == kLightPoint)
    {
        // A local point at distance range ends up at length 1: with range 10, (0, 10, 0) becomes
        // (0, 1, 0).
        const float s = 1.0f / light.range;
        m.SetScale(Vector3f(s, s, s));
    }
    else if (light.type == kLightDirectional && light.hasCookie)
    {
        // Centres the cookie on the light's axis and drops depth. With cookieSize 10, local x from
        // -5 to 5 maps to 0 to 1. The translation has to stand left of the scale, or the 0.5 would
        // be scaled as well.
        const float s = 1.0f / light.cookieSize;
        Matrix4x4f scale;
        scale.SetScale(Vector3f(s, s, 0.0f));
        m.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        m = m * scale;
    }
    else if (light.type == kLightSpot)
    {
        const float s = 1.0f / LightShaderRange(light);
        Matrix4x4f scale;
        scale.SetScale(Vector3f(s, s, s));
        // Only two elements are written, so this depends on a new matrix being the identity. The
        // last row makes w the scaled z times 2 / spotCotangent, so x / w is x * spotCotangent /
        // (2 z) and the range cancels out. Local x = 1, z = 2 and a cotangent of 2 give 0.5.
        Matrix4x4f projection;
        projection.Get(3, 2) = 2.0f / light.spotCotangent;
        projection.Get(3, 3) = 0.0f;
        m = projection * scale;
    }
    else
    {
        return;
    }
    device.GetBuiltinParamValues().GetMatrix(LightParameters().worldToLight) = m * light.worldToLocal;
}

void SetLightColorAndCookie(const SharedLightData& light, GfxDevice& device, ShaderPropertySheet& properties,
                            Texture* cookie, Texture* defaultSpotCookie, Texture* defaultPointAttenuation, float fade)
{
    device.GetBuiltinParamValues().GetVector(LightParameters().lightColor0) =
        LightColorVector(light.shaderRecord.color * fade);
    // hasCookie alone makes the choice: if it is set and the cookie is null, the property becomes
    // null and the default is not used.
    switch (light.type)
    {
    case kLightPoint: SetLightTextureProperty(properties, light.hasCookie ? cookie : defaultPointAttenuation); break;
    case kLightSpot: SetLightTextureProperty(properties, light.hasCookie ? cookie : defaultSpotCookie); break;
    case kLightDirectional:
        if (light.hasCookie)
            SetLightTextureProperty(properties, cookie);
        break;
    default: break;
    }
}

// --- Forward passes ---------------------------------------------------------

namespace light_shader_parameters
{
Texture* LightCookieTexture(const SharedLightData& light)
{
    return light.hasCookie ? PPtr<Texture>(light.cookie).Resolve() : nullptr;
}
}  // namespace light_shader_parameters

void SetupForwardAddLight(const VisibleLight& visible, GfxDevice& device, ShaderPropertySheet& properties,
                          ShaderKeywordSet& keywords, Texture* defaultSpotCookie, Texture* defaultPointAttenuation,
                          float fade)
{
    const SharedLightData& light = *visible.light;
    Vector4f& position = device.GetBuiltinParamValues().GetVector(LightParameters().worldSpaceLightPos0);
    // A directional light gives the direction towards the light, hence the minus sign; w = 0 keeps
    // it apart from a position.
    position =
        light.type == kLightDirectional ? Vector4f(-light.GetForward(), 0.0f) : Vector4f(light.GetPosition(), 1.0f);
    ComputeWorldToLightMatrix(light, device);
    SetLightTypeKeywords(light, keywords);
    SetLightColorAndCookie(light, device, properties, LightCookieTexture(light), defaultSpotCookie,
                           defaultPointAttenuation, fade);
}

// Vertex light positions are laid out by component, so lane i of the x, y, z and attenuation
// vectors together describes light i. The main light is set up separately, and either part may be
// absent.
void SetupForwardBaseLights(const ForwardLightBlock& block, GfxDevice& device, ShaderPropertySheet& properties,
                            ShaderKeywordSet& keywords, Texture* defaultSpotCookie, Texture* defaultPointAttenuation)
{
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const LightParameterIndices& indices = LightParameters();
    const int vertexCount = std::min(block.vertexCount, 4);
    Vector4f x, y, z, attenuation;
    Vector4f colors[4];
    const VisibleLight* const* lights = block.GetVertexLights();
    const float* weights = block.GetVertexWeights();
    for (int i = 0; i < 4; ++i)
    {
        if (i >= vertexCount)
        {
            attenuation[i] = 1.0f;
            continue;
        }
        // The first vertex light takes the share that pixelVertexFade leaves: 0.75 gives it 0.25,
        // and a weight of 0.5 then makes that 0.125. Otherwise the last light gets
        // vertexAmbientFade. A single light that meets both conditions takes only the first
        // factor.
        float w = 1.0f;
        if (i == 0 && block.pixelVertexFade != 1.0f)
            w = 1.0f - block.pixelVertexFade;
        else if (i == vertexCount - 1)
            w = block.vertexAmbientFade;
        w *= weights[i];
        const SharedLightData& light = *lights[i]->light;
        const Vector3f p = light.GetPosition();
        x[i] = p.x;
        y[i] = p.y;
        z[i] = p.z;
        attenuation[i] = LightAttenuationFactor(LightShaderRange(light));
        colors[i] = LightColorVector(light.shaderRecord.color * w);
    }
    if (vertexCount > 0)
    {
        values.GetVector(indices.fourLightPosX) = x;
        values.GetVector(indices.fourLightPosY) = y;
        values.GetVector(indices.fourLightPosZ) = z;
        values.GetVector(indices.fourLightAtten) = attenuation;
        // Writes all four colours, not just vertexCount of them, so that no colour of an earlier
        // object remains in an unused lane.
        for (int i = 0; i < 4; ++i)
            values.GetVector(indices.lightColor[i]) = colors[i];
        keywords.Enable(kLightKeywordVertexLightOn);
    }
    else
    {
        keywords.Disable(kLightKeywordVertexLightOn);
    }

    if (block.mainLight != nullptr)
    {
        const SharedLightData& main = *block.mainLight->light;
        values.GetVector(indices.worldSpaceLightPos0) = Vector4f(-main.GetForward(), 0.0f);
        ComputeWorldToLightMatrix(main, device);
        SetLightTypeKeywords(main, keywords);
        SetLightColorAndCookie(main, device, properties, LightCookieTexture(main), defaultSpotCookie,
                               defaultPointAttenuation, block.mainLightWeight);
    }
    else
    {
        // Zeroes replace the main light of the previous set-up, which would otherwise carry over
        // to this object.
        values.GetVector(indices.worldSpaceLightPos0) = Vector4f();
        values.GetVector(indices.lightColor0) = Vector4f();
    }
}

// --- Vertex-lit passes ------------------------------------------------------

void SetupVertexLitLights(int count, const LightShaderRecord* lights, GfxDevice& device, ShaderKeywordSet& keywords)
{
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const LightParameterIndices& indices = LightParameters();
    const Matrix4x4f& view = device.GetViewMatrix();
    count = std::clamp(count, 0, kMaxVertexLitLights);
    bool anySpot = false;
    bool anyLocal = false;
    for (int i = 0; i < count; ++i)
    {
        const LightShaderRecord& light = lights[i];
        values.GetVector(indices.lightColor[i]) = LightColorVector(light.color);
        // The record holds the light's forward, so it is negated to point towards the light.
        // MultiplyVector3 leaves out the view matrix's translation, which must not shift a
        // direction.
        if (light.type == kLightDirectional)
            values.GetVector(indices.lightPosition[i]) =
                Vector4f(-view.MultiplyVector3(light.positionOrDirection.xyz()), 0.0f);
        else
            values.GetVector(indices.lightPosition[i]) =
                Vector4f(view.MultiplyPoint3(light.positionOrDirection.xyz()), 1.0f);
        const float rangeSquared = light.range * light.range;
        if (light.type == kLightSpot && light.spotAngle > 0.0f)
        {
            const float angle = Deg2Rad(light.spotAngle);
            // With x = c2 and y = 1 / (c4 - c2), the term (cosine - x) * y runs from 0 at the
            // cone's edge to 1 halfway to the axis. For 60 degrees c2 is 0.866, c4 is 0.966 and y
            // is about 10. For tiny angles the cosines can come out equal; y is then 1 instead of
            // a division by zero.
            const float c2 = std::cos(angle * 0.5f);
            const float c4 = std::cos(angle * 0.25f);
            values.GetVector(indices.spotDirection[i]) =
                Vector4f(-view.MultiplyVector3(light.spotDirection.xyz()), 0.0f);
            values.GetVector(indices.lightAtten[i]) =
                Vector4f(c2, c4 != c2 ? 1.0f / (c4 - c2) : 1.0f, light.attenuationFactor, rangeSquared);
        }
        else
        {
            // Lights without a cone, including spots whose angle is not positive, get a threshold
            // of -1, which no cosine falls below.
            values.GetVector(indices.spotDirection[i]) = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
            values.GetVector(indices.lightAtten[i]) = Vector4f(-1.0f, 1.0f, light.attenuationFactor, rangeSquared);
        }
        anySpot |= light.type == kLightSpot;
        anyLocal |= light.type != kLightDirectional;
    }
    // Slots past count turn black, so a draw with fewer lights does not inherit colours from the
    // one before.
    for (int i = count; i < kMaxVertexLitLights; ++i)
    {
        values.GetVector(indices.lightPosition[i]) = Vector4f(0.0f, 0.0f, 1.0f, 0.0f);
        values.GetVector(indices.lightColor[i]) = Vector4f();
    }
    values.GetVector(indices.vertexLightParams) = Vector4f(float(count), 0.0f, 1.0f, 0.0f);
    ClearLightTypeKeywordBits(keywords);
    // One keyword covers the whole set, and a spot outranks the rest: one spot among seven point
    // lights selects the spot keyword, while directional lights alone select none.
    if (anySpot)
        keywords.Enable(kLightKeywordSpot);
    else if (anyLocal)
        keywords.Enable(kLightKeywordPoint);
}

void SetupVertexLitLightsFromBlock(const ForwardLightBlock& block, GfxDevice& device, ShaderKeywordSet& keywords)
{
    LightShaderRecord records[kMaxVertexLitLights];
    const int count = std::min(block.GetLightCount(), kMaxVertexLitLights);
    const VisibleLight* const* lights = block.GetLights();
    const float* weights = block.GetWeights();
    for (int i = 0; i < count; ++i)
    {
        // Scales a copy, because the light's own record is shared with its other holders.
        records[i] = lights[i]->light->shaderRecord;
        const float scale = lights[i]->fade * weights[i];
        records[i].color =
            ColorRGBAf(records[i].color.r * scale, records[i].color.g * scale, records[i].color.b * scale, 1.0f);
    }
    SetupVertexLitLights(count, records, device, keywords);
}

// --- Scissor ----------------------------------------------------------------

SavedScissor SetLightScissorRect(const VisibleLight& light, int eye, const RectInt& viewport, bool addViewportOrigin,
                                 GfxDevice& device)
{
    SavedScissor saved;
    saved.enabled = device.IsScissorEnabled();
    if (saved.enabled)
        saved.rect = device.GetScissorRect();
    // The rectangles are fractions of the viewport. A light with a single one uses entry 0 for
    // either eye; otherwise the clamp keeps the index inside the pair.
    const Rectf& r = light.screenRects[light.eyeCountMinusOne > 0 ? std::clamp(eye, 0, 1) : 0];
    float x = r.x * float(viewport.width);
    float y = r.y * float(viewport.height);
    if (addViewportOrigin)
    {
        x += float(viewport.x);
        y += float(viewport.y);
    }
    // Rounds the edges, not the size, so that partly covered pixels stay in. In a viewport 100
    // wide, x = 0.255 and width = 0.1 give edges 25.5 and 35.5, which become 25 and 36: a width of
    // 11, not 10.
    const int left = int(std::floor(x));
    const int bottom = int(std::floor(y));
    const int right = int(std::ceil(x + r.width * float(viewport.width)));
    const int top = int(std::ceil(y + r.height * float(viewport.height)));
    RectInt rect;
    rect.x = left;
    rect.y = bottom;
    rect.width = right - left;
    rect.height = top - bottom;
    device.SetScissorRect(rect);
    return saved;
}

// Takes the value returned by the matching SetLightScissorRect. Its rect was filled only if a
// scissor was on, so enabled is tested first.
void RestoreScissor(const SavedScissor& saved, GfxDevice& device)
{
    if (saved.enabled)
        device.SetScissorRect(saved.rect);
    else
        device.DisableScissor();
}
