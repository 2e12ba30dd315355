// The forward path's lit surface: albedo texture times colour, diffuse only.
// The base pass adds the object's ambient spherical harmonics, the main
// directional light per pixel and up to four vertex lights; each additive
// pass adds one more per-pixel light (directional, point or spot) on top.
// The base pass can be drawn instanced (INSTANCING_ON): each instance's
// object-to-world matrix then comes from the per-instance block.
// Shadows: the base pass reads the main light's shadow map (SHADOWS_DEPTH)
// or the screen-space shadow mask (SHADOWS_SCREEN); the additive pass a spot
// light's map (SHADOWS_DEPTH) or a point light's distance cube
// (SHADOWS_CUBE); the caster pass writes the maps.
// The deferred shading path draws the deferred pass into the G-buffer
// (albedo, the specular colour the deferred reflections scale the probes
// by, normal, emission with the ambient light); the legacy
// deferred lighting path draws the normals of the pre-pass base pass and,
// once the lights are in the light buffer, the pre-pass final pass. Without
// OMBRA_HDR_ON the emission and the light buffer hold exp2(-light): lights
// multiply into them.
#pragma shader "Lit"
#pragma property _Color Color "Color" 1 1 1 1
#pragma property _MainTex 2D "Albedo" white
#pragma property _SpecColor Color "Specular (deferred reflections)" 0 0 0 0
#pragma subshader
#pragma tags RenderType=Opaque
#pragma lod 200
#pragma pass "FORWARD"
#pragma tags LightMode=ForwardBase
#pragma multi_compile _ VERTEXLIGHT_ON
#pragma multi_compile _ SHADOWS_DEPTH SHADOWS_SCREEN
#pragma multi_compile _ INSTANCING_ON
#ifdef VERTEX
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
#ifdef INSTANCING_ON
// Drawn instanced: every instance's object-to-world matrix, this draw's
// instances from ombra_BaseInstanceID on.
layout(std140) uniform OmbraInstancing_PerDraw
{
    mat4 ombra_ObjectToWorldArray[128];
};
uniform float ombra_BaseInstanceID;
#define OBJECT_TO_WORLD(column) ombra_ObjectToWorldArray[int(ombra_BaseInstanceID) + gl_InstanceID][column]
#else
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
#define OBJECT_TO_WORLD(column) hlslcc_mtx4x4ombra_ObjectToWorld[column]
#endif
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
uniform vec4 ombra_SHAr;
uniform vec4 ombra_SHAg;
uniform vec4 ombra_SHAb;
uniform vec4 ombra_SHBr;
uniform vec4 ombra_SHBg;
uniform vec4 ombra_SHBb;
uniform vec4 ombra_SHC;
#ifdef VERTEXLIGHT_ON
uniform vec4 ombra_4LightPosX0;
uniform vec4 ombra_4LightPosY0;
uniform vec4 ombra_4LightPosZ0;
uniform vec4 ombra_4LightAtten0;
uniform vec4 ombra_LightColor0;
uniform vec4 ombra_LightColor1;
uniform vec4 ombra_LightColor2;
uniform vec4 ombra_LightColor3;
#endif
out vec3 worldNormal;
out vec3 ambient;
out vec2 uv;
#if defined(SHADOWS_DEPTH)
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow0[4];
out vec4 shadowCoord;
out vec3 worldPosition;
#elif defined(SHADOWS_SCREEN)
out vec4 shadowCoord;
out vec3 worldPosition;
#endif

// Second-order spherical harmonics at a unit normal: the band 0 and 1 terms
// (A), the quadratic terms (B) and the last one (C), per colour channel.
vec3 ShadeSH9(vec3 n)
{
    vec4 n1 = vec4(n, 1.0);
    vec3 linear = vec3(dot(ombra_SHAr, n1), dot(ombra_SHAg, n1), dot(ombra_SHAb, n1));
    vec4 b = n.xyzz * n.yzzx;
    vec3 quadratic = vec3(dot(ombra_SHBr, b), dot(ombra_SHBg, b), dot(ombra_SHBb, b));
    return linear + quadratic + ombra_SHC.rgb * (n.x * n.x - n.y * n.y);
}

void main()
{
    vec4 world = OBJECT_TO_WORLD(0) * in_POSITION0.x + OBJECT_TO_WORLD(1) * in_POSITION0.y +
                 OBJECT_TO_WORLD(2) * in_POSITION0.z + OBJECT_TO_WORLD(3) * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    worldNormal = normalize(mat3(OBJECT_TO_WORLD(0).xyz, OBJECT_TO_WORLD(1).xyz, OBJECT_TO_WORLD(2).xyz) * in_NORMAL0);
    ambient = max(ShadeSH9(worldNormal), vec3(0.0));
#ifdef VERTEXLIGHT_ON
    // Four point lights at once: attenuation 1 / (1 + factor * d²).
    vec4 dx = ombra_4LightPosX0 - world.x;
    vec4 dy = ombra_4LightPosY0 - world.y;
    vec4 dz = ombra_4LightPosZ0 - world.z;
    vec4 lengthSq = max(dx * dx + dy * dy + dz * dz, vec4(1e-6));
    vec4 ndotl = max((dx * worldNormal.x + dy * worldNormal.y + dz * worldNormal.z) * inversesqrt(lengthSq), vec4(0.0));
    vec4 lit = ndotl / (1.0 + lengthSq * ombra_4LightAtten0);
    ambient += ombra_LightColor0.rgb * lit.x + ombra_LightColor1.rgb * lit.y + ombra_LightColor2.rgb * lit.z +
               ombra_LightColor3.rgb * lit.w;
#endif
    uv = in_TEXCOORD0;
#if defined(SHADOWS_DEPTH)
    shadowCoord = hlslcc_mtx4x4ombra_WorldToShadow0[0] * world.x + hlslcc_mtx4x4ombra_WorldToShadow0[1] * world.y +
                  hlslcc_mtx4x4ombra_WorldToShadow0[2] * world.z + hlslcc_mtx4x4ombra_WorldToShadow0[3] * world.w;
    worldPosition = world.xyz;
#elif defined(SHADOWS_SCREEN)
    // The mask is screen sized: the pixel's place on the screen reads it.
    shadowCoord = vec4((gl_Position.xy + gl_Position.ww) * 0.5, 0.0, gl_Position.w);
    worldPosition = world.xyz;
#endif
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
in vec3 worldNormal;
in vec3 ambient;
in vec2 uv;
out vec4 color;
#if defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN)
uniform highp vec4 _LightShadowData;
uniform highp vec4 ombra_ShadowFadeCenterAndType;
uniform highp vec4 _WorldSpaceCameraPos;
// Depths are compared to a few parts in ten thousand: full precision.
in highp vec4 shadowCoord;
in highp vec3 worldPosition;
#if defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
#else
uniform sampler2D _ShadowMapTexture;
#endif

// The light that reaches the pixel, 1 unshadowed: the shadow is darkened to
// the light's strength (x = 1 - strength) and fades out over the last fifth
// of the shadow distance (z, w scale and offset the distance to the fade
// centre, or to the camera without a fade sphere).
float MainLightShadow()
{
#if defined(SHADOWS_DEPTH)
    float lit = texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w);
#else
    float lit = texture(_ShadowMapTexture, shadowCoord.xy / shadowCoord.w).r;
#endif
    vec3 centre = mix(_WorldSpaceCameraPos.xyz, ombra_ShadowFadeCenterAndType.xyz, ombra_ShadowFadeCenterAndType.w);
    float fade = clamp(distance(worldPosition, centre) * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    return max(mix(_LightShadowData.x, 1.0, lit), fade);
}
#else
float MainLightShadow()
{
    return 1.0;
}
#endif
void main()
{
    vec4 albedo = texture(_MainTex, uv) * _Color;
    // The main light is directional: its direction towards the light, w 0.
    float diffuse = max(dot(normalize(worldNormal), normalize(_WorldSpaceLightPos0.xyz + vec3(0.0, 0.0, 1e-6))), 0.0);
    color = vec4(albedo.rgb * (ambient + _LightColor0.rgb * (diffuse * MainLightShadow())), albedo.a);
}
#endif
#pragma pass "FORWARD_DELTA"
#pragma tags LightMode=ForwardAdd
#pragma state Blend One One
#pragma state ZWrite Off
#pragma state ZTest LEqual
#pragma multi_compile DIRECTIONAL POINT SPOT
#pragma multi_compile _ SHADOWS_DEPTH SHADOWS_CUBE
#ifdef VERTEX
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec3 worldNormal;
out vec3 worldPosition;
out vec2 uv;
#if defined(SHADOWS_DEPTH)
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow0[4];
out vec4 shadowCoord;
#endif
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    worldNormal = mat3(hlslcc_mtx4x4ombra_ObjectToWorld[0].xyz, hlslcc_mtx4x4ombra_ObjectToWorld[1].xyz,
                       hlslcc_mtx4x4ombra_ObjectToWorld[2].xyz) * in_NORMAL0;
    worldPosition = world.xyz;
    uv = in_TEXCOORD0;
#if defined(SHADOWS_DEPTH)
    shadowCoord = hlslcc_mtx4x4ombra_WorldToShadow0[0] * world.x + hlslcc_mtx4x4ombra_WorldToShadow0[1] * world.y +
                  hlslcc_mtx4x4ombra_WorldToShadow0[2] * world.z + hlslcc_mtx4x4ombra_WorldToShadow0[3] * world.w;
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 hlslcc_mtx4x4ombra_WorldToLight[4];
in vec3 worldNormal;
in vec3 worldPosition;
in vec2 uv;
out vec4 color;
#if defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)
uniform vec4 _LightShadowData;
#endif
#if defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
in vec4 shadowCoord;
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
#endif

// The light that reaches the pixel, 1 unshadowed, darkened to the light's
// strength (x of the shadow data is 1 - strength). A spot light's map holds
// depths the hardware compares; a point light's cube holds the distance to
// the nearest caster over the range, compared a little short of the pixel's
// own so that a surface does not shadow itself.
float AddLightShadow()
{
#if defined(SHADOWS_DEPTH)
    float lit = texture(_ShadowMapTexture, shadowCoord.xyz / shadowCoord.w);
    return mix(_LightShadowData.x, 1.0, lit);
#elif defined(SHADOWS_CUBE)
    vec3 fromLight = worldPosition - _LightPositionRange.xyz;
    float nearest = texture(_ShadowMapTexture, fromLight).r;
    float own = length(fromLight) * _LightPositionRange.w * 0.97;
    return own > nearest ? _LightShadowData.x : 1.0;
#else
    return 1.0;
#endif
}
void main()
{
    vec4 albedo = texture(_MainTex, uv) * _Color;
    // Directional lights give their direction (w 0), the others their position (w 1).
    vec3 toLight = _WorldSpaceLightPos0.xyz - worldPosition * _WorldSpaceLightPos0.w;
    float diffuse = max(dot(normalize(worldNormal), normalize(toLight + vec3(0.0, 0.0, 1e-6))), 0.0);
    float attenuation = 1.0;
#if defined(POINT) || defined(SPOT)
    // Light space: the light's range is 1; the falloff of the engine's light
    // curve, 1 / (1 + 25 d²), fading to 0 between 0.8 and 1 of the range.
    vec4 light = hlslcc_mtx4x4ombra_WorldToLight[0] * worldPosition.x + hlslcc_mtx4x4ombra_WorldToLight[1] * worldPosition.y +
                 hlslcc_mtx4x4ombra_WorldToLight[2] * worldPosition.z + hlslcc_mtx4x4ombra_WorldToLight[3];
#if defined(POINT)
    float distanceSq = dot(light.xyz, light.xyz);
#else
    float distanceSq = light.z * light.z;
    // Inside the cone: the projected point lies within the disc of radius 0.5.
    vec2 cone = light.xy / max(light.w, 1e-6);
    attenuation = light.z > 0.0 ? clamp((0.5 - length(cone)) * 16.0, 0.0, 1.0) : 0.0;
#endif
    attenuation *= clamp((1.0 - distanceSq) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * distanceSq);
#endif
    color = vec4(albedo.rgb * _LightColor0.rgb * (diffuse * attenuation * AddLightShadow()), 0.0);
}
#endif
#pragma pass "SHADOWCASTER"
#pragma tags LightMode=ShadowCaster
#pragma multi_compile _ SHADOWS_CUBE
#ifdef VERTEX
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
#if defined(SHADOWS_CUBE)
uniform vec4 _LightPositionRange;
out vec3 fromLight;
#else
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 ombra_LightShadowBias;
#endif
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
#if defined(SHADOWS_CUBE)
    fromLight = world.xyz - _LightPositionRange.xyz;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
#else
    // Normal bias (z): the vertex moves against its normal, the more the
    // more the light grazes the surface.
    vec3 n = normalize(mat3(hlslcc_mtx4x4ombra_ObjectToWorld[0].xyz, hlslcc_mtx4x4ombra_ObjectToWorld[1].xyz,
                            hlslcc_mtx4x4ombra_ObjectToWorld[2].xyz) * in_NORMAL0);
    vec3 toLight = normalize(_WorldSpaceLightPos0.xyz - world.xyz * _WorldSpaceLightPos0.w + vec3(0.0, 0.0, 1e-6));
    float cosine = dot(n, toLight);
    world.xyz -= n * (ombra_LightShadowBias.z * sqrt(max(1.0 - cosine * cosine, 0.0)));
    vec4 clip = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    // Depth bias (x), then casters in front of the near plane are flattened
    // onto it (y = 1 for directional lights) so that they still cast.
    clip.z += clamp(ombra_LightShadowBias.x / clip.w, 0.0, 1.0);
    clip.z = mix(clip.z, max(clip.z, -clip.w), ombra_LightShadowBias.y);
    gl_Position = clip;
#endif
}
#endif
#ifdef FRAGMENT
precision highp float;
#if defined(SHADOWS_CUBE)
uniform vec4 _LightPositionRange;
in vec3 fromLight;
out vec4 color;
void main()
{
    // The distance to the light over the range.
    color = vec4(length(fromLight) * _LightPositionRange.w);
}
#else
out vec4 color;
void main()
{
    color = vec4(0.0);
}
#endif
#endif
#pragma pass "DEFERRED"
#pragma tags LightMode=Deferred
#pragma multi_compile _ OMBRA_HDR_ON
#ifdef VERTEX
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
uniform vec4 ombra_SHAr;
uniform vec4 ombra_SHAg;
uniform vec4 ombra_SHAb;
uniform vec4 ombra_SHBr;
uniform vec4 ombra_SHBg;
uniform vec4 ombra_SHBb;
uniform vec4 ombra_SHC;
out vec3 worldNormal;
out vec3 ambient;
out vec2 uv;

vec3 ShadeSH9(vec3 n)
{
    vec4 n1 = vec4(n, 1.0);
    vec3 linear = vec3(dot(ombra_SHAr, n1), dot(ombra_SHAg, n1), dot(ombra_SHAb, n1));
    vec4 b = n.xyzz * n.yzzx;
    vec3 quadratic = vec3(dot(ombra_SHBr, b), dot(ombra_SHBg, b), dot(ombra_SHBb, b));
    return linear + quadratic + ombra_SHC.rgb * (n.x * n.x - n.y * n.y);
}

void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    worldNormal = normalize(mat3(hlslcc_mtx4x4ombra_ObjectToWorld[0].xyz, hlslcc_mtx4x4ombra_ObjectToWorld[1].xyz,
                                 hlslcc_mtx4x4ombra_ObjectToWorld[2].xyz) * in_NORMAL0);
    ambient = max(ShadeSH9(worldNormal), vec3(0.0));
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _SpecColor;
in vec3 worldNormal;
in vec3 ambient;
in vec2 uv;
// Albedo and occlusion; specular colour and smoothness; the world normal;
// emission, which collects the lighting.
layout(location = 0) out vec4 gbuffer0;
layout(location = 1) out vec4 gbuffer1;
layout(location = 2) out vec4 gbuffer2;
layout(location = 3) out vec4 gbuffer3;
void main()
{
    vec4 albedo = texture(_MainTex, uv) * _Color;
    gbuffer0 = vec4(albedo.rgb, 1.0);
    gbuffer1 = vec4(_SpecColor.rgb, 0.0);
    gbuffer2 = vec4(normalize(worldNormal) * 0.5 + 0.5, 1.0);
    vec3 emission = albedo.rgb * ambient;
#ifdef OMBRA_HDR_ON
    gbuffer3 = vec4(emission, 1.0);
#else
    gbuffer3 = vec4(exp2(-emission), 1.0);
#endif
}
#endif
#pragma pass "PREPASS"
#pragma tags LightMode=PrePassBase
#ifdef VERTEX
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec3 worldNormal;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    worldNormal = mat3(hlslcc_mtx4x4ombra_ObjectToWorld[0].xyz, hlslcc_mtx4x4ombra_ObjectToWorld[1].xyz,
                       hlslcc_mtx4x4ombra_ObjectToWorld[2].xyz) * in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
in vec3 worldNormal;
out vec4 color;
void main()
{
    // The world normal; no specular power (the surface is diffuse).
    color = vec4(normalize(worldNormal) * 0.5 + 0.5, 0.0);
}
#endif
#pragma pass "PREPASSFINAL"
#pragma tags LightMode=PrePassFinal
#pragma multi_compile _ OMBRA_HDR_ON
#ifdef VERTEX
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec2 in_TEXCOORD0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
uniform vec4 ombra_SHAr;
uniform vec4 ombra_SHAg;
uniform vec4 ombra_SHAb;
uniform vec4 ombra_SHBr;
uniform vec4 ombra_SHBg;
uniform vec4 ombra_SHBb;
uniform vec4 ombra_SHC;
out vec3 ambient;
out vec2 uv;
out vec4 screenPosition;

vec3 ShadeSH9(vec3 n)
{
    vec4 n1 = vec4(n, 1.0);
    vec3 linear = vec3(dot(ombra_SHAr, n1), dot(ombra_SHAg, n1), dot(ombra_SHAb, n1));
    vec4 b = n.xyzz * n.yzzx;
    vec3 quadratic = vec3(dot(ombra_SHBr, b), dot(ombra_SHBg, b), dot(ombra_SHBb, b));
    return linear + quadratic + ombra_SHC.rgb * (n.x * n.x - n.y * n.y);
}

void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    vec3 worldNormal = normalize(mat3(hlslcc_mtx4x4ombra_ObjectToWorld[0].xyz, hlslcc_mtx4x4ombra_ObjectToWorld[1].xyz,
                                      hlslcc_mtx4x4ombra_ObjectToWorld[2].xyz) * in_NORMAL0);
    ambient = max(ShadeSH9(worldNormal), vec3(0.0));
    uv = in_TEXCOORD0;
    // The light buffer has the target's size: the pixel's place reads it.
    screenPosition = vec4((gl_Position.xy + gl_Position.ww) * 0.5, 0.0, gl_Position.w);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform sampler2D _LightBuffer;
in vec3 ambient;
in vec2 uv;
in vec4 screenPosition;
out vec4 color;
void main()
{
    vec4 albedo = texture(_MainTex, uv) * _Color;
    vec3 light = texture(_LightBuffer, screenPosition.xy / screenPosition.w).rgb;
#ifndef OMBRA_HDR_ON
    light = -log2(max(light, vec3(1.0 / 65536.0)));
#endif
    color = vec4(albedo.rgb * (ambient + light), albedo.a);
}
#endif
