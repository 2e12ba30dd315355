// The legacy deferred lighting path's light pass: one light into the light
// buffer over the pixels the pre-pass base pass drew, from the depth and the
// normals it wrote ("_CameraNormalsTexture"). Pass 0 serves a
// low-dynamic-range camera: the buffer holds exp2(-light) and lights
// multiply in (DstColor Zero); pass 1 a high-dynamic-range one (One One).
// The objects' final pass reads the buffer as "_LightBuffer".
#pragma shader "Hidden/Internal-PrePassLighting"
#pragma fallback Off
#pragma subshader
#pragma pass "LDR"
#pragma state ZWrite Off
#pragma state Blend DstColor Zero
#pragma multi_compile DIRECTIONAL DIRECTIONAL_COOKIE POINT POINT_COOKIE SPOT
#pragma multi_compile _ SHADOWS_DEPTH SHADOWS_SCREEN SHADOWS_CUBE
#ifdef VERTEX
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
uniform vec4 hlslcc_mtx4x4ombra_WorldToCamera[4];
uniform float _LightAsQuad;
out vec3 ray;
out vec4 screenPosition;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    screenPosition = vec4((gl_Position.xy + gl_Position.ww) * 0.5, 0.0, gl_Position.w);
    // A quad carries the world point of each corner in its normal, a volume
    // its own vertices: either way the camera-space ray (z forward) to it.
    vec3 point = mix(world.xyz, in_NORMAL0, _LightAsQuad);
    ray = (hlslcc_mtx4x4ombra_WorldToCamera[0] * point.x + hlslcc_mtx4x4ombra_WorldToCamera[1] * point.y +
           hlslcc_mtx4x4ombra_WorldToCamera[2] * point.z + hlslcc_mtx4x4ombra_WorldToCamera[3]).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ProjectionParams;
uniform vec4 hlslcc_mtx4x4ombra_CameraToWorld[4];
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform vec4 hlslcc_mtx4x4ombra_WorldToLight[4];
uniform vec4 ombra_LightmapFade;
uniform vec4 ombra_ShadowFadeCenterAndType;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#elif defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#endif
#if defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN) || defined(SHADOWS_CUBE)
uniform vec4 _LightShadowData;
#endif
#if defined(SHADOWS_SCREEN)
uniform sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow0[4];
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow1[4];
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow2[4];
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow3[4];
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
#endif
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
#endif
in vec3 ray;
in vec4 screenPosition;

vec4 Transform(vec4 m[4], vec4 p)
{
    return m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3] * p.w;
}

// The pixel's camera-space point (z forward) from the depth under it.
vec3 ViewPoint(vec2 uv)
{
    float rawDepth = texture(_CameraDepthTexture, uv).r;
    float linearDepth = 1.0 / (_ZBufferParams.x * rawDepth + _ZBufferParams.y);
    return ray * (_ProjectionParams.z / ray.z) * linearDepth;
}

// The light that reaches the pixel, 1 unshadowed, darkened to the light's
// strength (x of the shadow data is 1 - strength) and faded out towards the
// shadow distance (z, w scale and offset the fade distance). `depth` is the
// view depth, which picks a directional light's cascade.
float LightShadow(vec2 uv, vec3 world, float depth, float fadeDistance)
{
    float lit = 1.0;
#if defined(SHADOWS_SCREEN)
    // The mask already holds the light's strength.
    float shadowed = texture(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    vec4 weights = vec4(greaterThanEqual(vec4(depth), _LightSplitsNear)) * vec4(lessThan(vec4(depth), _LightSplitsFar));
    vec4 p = vec4(world, 1.0);
    vec4 coord = Transform(hlslcc_mtx4x4ombra_WorldToShadow0, p) * weights.x +
                 Transform(hlslcc_mtx4x4ombra_WorldToShadow1, p) * weights.y +
                 Transform(hlslcc_mtx4x4ombra_WorldToShadow2, p) * weights.z +
                 Transform(hlslcc_mtx4x4ombra_WorldToShadow3, p) * weights.w;
    lit = texture(_ShadowMapTexture, coord.xyz);
#else
    vec4 coord = Transform(hlslcc_mtx4x4ombra_WorldToShadow0, vec4(world, 1.0));
    lit = texture(_ShadowMapTexture, coord.xyz / coord.w);
#endif
#elif defined(SHADOWS_CUBE)
    // A point light's cube holds the distance to the nearest caster over the
    // range, compared a little short of the pixel's own.
    vec3 fromLight = world - _LightPositionRange.xyz;
    float nearest = texture(_ShadowMapTexture, fromLight).r;
    lit = length(fromLight) * _LightPositionRange.w * 0.97 > nearest ? 0.0 : 1.0;
#endif
#if defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)
    float shadowed = mix(_LightShadowData.x, 1.0, lit);
#endif
#if defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE) || defined(SHADOWS_SCREEN)
    float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    return max(shadowed, fade);
#else
    return lit;
#endif
}

// The light's colour arriving at a surface point with its normal, shadows
// and cookie included; w of the result is unused.
vec3 LightAt(vec2 uv, vec3 view, vec3 normal)
{
    vec3 world = Transform(hlslcc_mtx4x4ombra_CameraToWorld, vec4(view, 1.0)).xyz;
    float attenuation = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    vec3 toLight = -_LightDir.xyz;
#if defined(DIRECTIONAL_COOKIE)
    attenuation = texture(_LightTexture0, Transform(hlslcc_mtx4x4ombra_WorldToLight, vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    // The engine's light curve, 1 / (1 + 25 d²) over the range (w is
    // 1 / range²), fading to 0 between 0.8 and 1 of the range.
    float distanceSq = dot(toLight, toLight) * _LightPos.w;
    attenuation = clamp((1.0 - distanceSq) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * distanceSq);
#if defined(SPOT)
    // The cookie through the spot's projection; w < 0 in front of the light.
    vec4 cookie = Transform(hlslcc_mtx4x4ombra_WorldToLight, vec4(world, 1.0));
    attenuation *= cookie.w < 0.0 ? texture(_LightTexture0, cookie.xy / cookie.w).a : 0.0;
#elif defined(POINT_COOKIE)
    attenuation *= texture(_LightTexture0, Transform(hlslcc_mtx4x4ombra_WorldToLight, vec4(world, 1.0)).xyz).a;
#endif
#endif
    // The shadows' fade distance: the view depth, or with a fade sphere the
    // distance to its centre.
    float fadeDistance = mix(view.z, distance(world, ombra_ShadowFadeCenterAndType.xyz), ombra_ShadowFadeCenterAndType.w);
    attenuation *= LightShadow(uv, world, view.z, fadeDistance);
    // Lightmapped pixels of a mixed light (its second pass) fade from the
    // real-time light into their lightmaps; elsewhere z and w are 0.
    attenuation *= 1.0 - clamp(fadeDistance * ombra_LightmapFade.z + ombra_LightmapFade.w, 0.0, 1.0);
    float diffuse = max(dot(normal, normalize(toLight + vec3(0.0, 0.0, 1e-6))), 0.0);
    return _LightColor.rgb * (diffuse * attenuation);
}
uniform sampler2D _CameraNormalsTexture;
out vec4 color;
void main()
{
    vec2 uv = screenPosition.xy / screenPosition.w;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    vec3 light = LightAt(uv, ViewPoint(uv), normal);
    color = vec4(exp2(-light), 1.0);
}
#endif
#pragma pass "HDR"
#pragma state ZWrite Off
#pragma state Blend One One
#pragma multi_compile DIRECTIONAL DIRECTIONAL_COOKIE POINT POINT_COOKIE SPOT
#pragma multi_compile _ SHADOWS_DEPTH SHADOWS_SCREEN SHADOWS_CUBE
#ifdef VERTEX
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
uniform vec4 hlslcc_mtx4x4ombra_WorldToCamera[4];
uniform float _LightAsQuad;
out vec3 ray;
out vec4 screenPosition;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    screenPosition = vec4((gl_Position.xy + gl_Position.ww) * 0.5, 0.0, gl_Position.w);
    // A quad carries the world point of each corner in its normal, a volume
    // its own vertices: either way the camera-space ray (z forward) to it.
    vec3 point = mix(world.xyz, in_NORMAL0, _LightAsQuad);
    ray = (hlslcc_mtx4x4ombra_WorldToCamera[0] * point.x + hlslcc_mtx4x4ombra_WorldToCamera[1] * point.y +
           hlslcc_mtx4x4ombra_WorldToCamera[2] * point.z + hlslcc_mtx4x4ombra_WorldToCamera[3]).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ProjectionParams;
uniform vec4 hlslcc_mtx4x4ombra_CameraToWorld[4];
uniform vec4 _LightPos;
uniform vec4 _LightDir;
uniform vec4 _LightColor;
uniform vec4 hlslcc_mtx4x4ombra_WorldToLight[4];
uniform vec4 ombra_LightmapFade;
uniform vec4 ombra_ShadowFadeCenterAndType;
#if defined(SPOT) || defined(DIRECTIONAL_COOKIE)
uniform sampler2D _LightTexture0;
#elif defined(POINT_COOKIE)
uniform samplerCube _LightTexture0;
#endif
#if defined(SHADOWS_DEPTH) || defined(SHADOWS_SCREEN) || defined(SHADOWS_CUBE)
uniform vec4 _LightShadowData;
#endif
#if defined(SHADOWS_SCREEN)
uniform sampler2D _ShadowMapTexture;
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow0[4];
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow1[4];
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow2[4];
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow3[4];
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
#endif
#elif defined(SHADOWS_CUBE)
uniform samplerCube _ShadowMapTexture;
uniform vec4 _LightPositionRange;
#endif
in vec3 ray;
in vec4 screenPosition;

vec4 Transform(vec4 m[4], vec4 p)
{
    return m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3] * p.w;
}

// The pixel's camera-space point (z forward) from the depth under it.
vec3 ViewPoint(vec2 uv)
{
    float rawDepth = texture(_CameraDepthTexture, uv).r;
    float linearDepth = 1.0 / (_ZBufferParams.x * rawDepth + _ZBufferParams.y);
    return ray * (_ProjectionParams.z / ray.z) * linearDepth;
}

// The light that reaches the pixel, 1 unshadowed, darkened to the light's
// strength (x of the shadow data is 1 - strength) and faded out towards the
// shadow distance (z, w scale and offset the fade distance). `depth` is the
// view depth, which picks a directional light's cascade.
float LightShadow(vec2 uv, vec3 world, float depth, float fadeDistance)
{
    float lit = 1.0;
#if defined(SHADOWS_SCREEN)
    // The mask already holds the light's strength.
    float shadowed = texture(_ShadowMapTexture, uv).r;
#elif defined(SHADOWS_DEPTH)
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    vec4 weights = vec4(greaterThanEqual(vec4(depth), _LightSplitsNear)) * vec4(lessThan(vec4(depth), _LightSplitsFar));
    vec4 p = vec4(world, 1.0);
    vec4 coord = Transform(hlslcc_mtx4x4ombra_WorldToShadow0, p) * weights.x +
                 Transform(hlslcc_mtx4x4ombra_WorldToShadow1, p) * weights.y +
                 Transform(hlslcc_mtx4x4ombra_WorldToShadow2, p) * weights.z +
                 Transform(hlslcc_mtx4x4ombra_WorldToShadow3, p) * weights.w;
    lit = texture(_ShadowMapTexture, coord.xyz);
#else
    vec4 coord = Transform(hlslcc_mtx4x4ombra_WorldToShadow0, vec4(world, 1.0));
    lit = texture(_ShadowMapTexture, coord.xyz / coord.w);
#endif
#elif defined(SHADOWS_CUBE)
    // A point light's cube holds the distance to the nearest caster over the
    // range, compared a little short of the pixel's own.
    vec3 fromLight = world - _LightPositionRange.xyz;
    float nearest = texture(_ShadowMapTexture, fromLight).r;
    lit = length(fromLight) * _LightPositionRange.w * 0.97 > nearest ? 0.0 : 1.0;
#endif
#if defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE)
    float shadowed = mix(_LightShadowData.x, 1.0, lit);
#endif
#if defined(SHADOWS_DEPTH) || defined(SHADOWS_CUBE) || defined(SHADOWS_SCREEN)
    float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    return max(shadowed, fade);
#else
    return lit;
#endif
}

// The light's colour arriving at a surface point with its normal, shadows
// and cookie included; w of the result is unused.
vec3 LightAt(vec2 uv, vec3 view, vec3 normal)
{
    vec3 world = Transform(hlslcc_mtx4x4ombra_CameraToWorld, vec4(view, 1.0)).xyz;
    float attenuation = 1.0;
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE)
    vec3 toLight = -_LightDir.xyz;
#if defined(DIRECTIONAL_COOKIE)
    attenuation = texture(_LightTexture0, Transform(hlslcc_mtx4x4ombra_WorldToLight, vec4(world, 1.0)).xy).a;
#endif
#else
    vec3 toLight = _LightPos.xyz - world;
    // The engine's light curve, 1 / (1 + 25 d²) over the range (w is
    // 1 / range²), fading to 0 between 0.8 and 1 of the range.
    float distanceSq = dot(toLight, toLight) * _LightPos.w;
    attenuation = clamp((1.0 - distanceSq) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * distanceSq);
#if defined(SPOT)
    // The cookie through the spot's projection; w < 0 in front of the light.
    vec4 cookie = Transform(hlslcc_mtx4x4ombra_WorldToLight, vec4(world, 1.0));
    attenuation *= cookie.w < 0.0 ? texture(_LightTexture0, cookie.xy / cookie.w).a : 0.0;
#elif defined(POINT_COOKIE)
    attenuation *= texture(_LightTexture0, Transform(hlslcc_mtx4x4ombra_WorldToLight, vec4(world, 1.0)).xyz).a;
#endif
#endif
    // The shadows' fade distance: the view depth, or with a fade sphere the
    // distance to its centre.
    float fadeDistance = mix(view.z, distance(world, ombra_ShadowFadeCenterAndType.xyz), ombra_ShadowFadeCenterAndType.w);
    attenuation *= LightShadow(uv, world, view.z, fadeDistance);
    // Lightmapped pixels of a mixed light (its second pass) fade from the
    // real-time light into their lightmaps; elsewhere z and w are 0.
    attenuation *= 1.0 - clamp(fadeDistance * ombra_LightmapFade.z + ombra_LightmapFade.w, 0.0, 1.0);
    float diffuse = max(dot(normal, normalize(toLight + vec3(0.0, 0.0, 1e-6))), 0.0);
    return _LightColor.rgb * (diffuse * attenuation);
}
uniform sampler2D _CameraNormalsTexture;
out vec4 color;
void main()
{
    vec2 uv = screenPosition.xy / screenPosition.w;
    vec3 normal = normalize(texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0);
    vec3 light = LightAt(uv, ViewPoint(uv), normal);
    color = vec4(light, 1.0);
}
#endif
