// The deferred shading path's reflections. Pass 0 draws one reflection
// probe (or, over the whole screen, the scene's default reflection) into the
// reflection target: the specular colour of the G-buffer times the probe's
// cube map along the reflected view ray (box projected when the probe asks
// for it), with the probe's weight as alpha, 1 inside its box and falling to
// 0 over its blend distance (w of ombra_SpecCube1_ProbePosition) outside.
// Pass 1 adds the reflection target into the lighting target: as it is into
// a high-dynamic-range target (One One), as exp2(-reflection) into an
// encoded one (DstColor Zero).
#pragma shader "Hidden/Internal-DeferredReflections"
#pragma property _SrcBlend Float "Source blend" 1
#pragma property _DstBlend Float "Destination blend" 0
#pragma fallback Off
#pragma subshader
#pragma pass "PROBE"
#pragma state ZWrite Off
#pragma state Blend [_SrcBlend] [_DstBlend]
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
    vec3 point = mix(world.xyz, in_NORMAL0, _LightAsQuad);
    ray = (hlslcc_mtx4x4ombra_WorldToCamera[0] * point.x + hlslcc_mtx4x4ombra_WorldToCamera[1] * point.y +
           hlslcc_mtx4x4ombra_WorldToCamera[2] * point.z + hlslcc_mtx4x4ombra_WorldToCamera[3]).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraGBufferTexture0;
uniform sampler2D _CameraGBufferTexture1;
uniform sampler2D _CameraGBufferTexture2;
uniform samplerCube ombra_SpecCube0;
uniform vec4 ombra_SpecCube0_HDR;
uniform vec4 ombra_SpecCube0_BoxMin;
uniform vec4 ombra_SpecCube0_BoxMax;
uniform vec4 ombra_SpecCube0_ProbePosition;
uniform vec4 ombra_SpecCube1_ProbePosition;
uniform vec4 _ZBufferParams;
uniform vec4 _ProjectionParams;
uniform vec4 _WorldSpaceCameraPos;
uniform vec4 hlslcc_mtx4x4ombra_CameraToWorld[4];
in vec3 ray;
in vec4 screenPosition;
out vec4 color;

// The direction from the probe's position to where the ray from `world`
// leaves the box.
vec3 BoxProjected(vec3 direction, vec3 world)
{
    vec3 towardsMax = (ombra_SpecCube0_BoxMax.xyz - world) / direction;
    vec3 towardsMin = (ombra_SpecCube0_BoxMin.xyz - world) / direction;
    vec3 exit = max(towardsMax, towardsMin);
    float distanceToExit = min(min(exit.x, exit.y), exit.z);
    return world + direction * distanceToExit - ombra_SpecCube0_ProbePosition.xyz;
}

void main()
{
    vec2 uv = screenPosition.xy / screenPosition.w;
    float rawDepth = texture(_CameraDepthTexture, uv).r;
    float linearDepth = 1.0 / (_ZBufferParams.x * rawDepth + _ZBufferParams.y);
    vec3 view = ray * (_ProjectionParams.z / ray.z) * linearDepth;
    vec3 world = (hlslcc_mtx4x4ombra_CameraToWorld[0] * view.x + hlslcc_mtx4x4ombra_CameraToWorld[1] * view.y +
                  hlslcc_mtx4x4ombra_CameraToWorld[2] * view.z + hlslcc_mtx4x4ombra_CameraToWorld[3]).xyz;
    vec3 normal = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);
    vec3 direction = reflect(normalize(world - _WorldSpaceCameraPos.xyz), normal);
    if (ombra_SpecCube0_ProbePosition.w > 0.0)
        direction = BoxProjected(direction, world);
    vec4 texel = texture(ombra_SpecCube0, direction);
    // Decode values: x scales, y is the exponent of alpha (0: plain colours).
    vec3 reflection = texel.rgb * (ombra_SpecCube0_HDR.x * pow(max(texel.a, 1e-4), ombra_SpecCube0_HDR.y));
    vec3 outside = max(max(ombra_SpecCube0_BoxMin.xyz - world, world - ombra_SpecCube0_BoxMax.xyz), vec3(0.0));
    float weight = 1.0 - clamp(max(max(outside.x, outside.y), outside.z) / ombra_SpecCube1_ProbePosition.w, 0.0, 1.0);
    vec3 specular = texture(_CameraGBufferTexture1, uv).rgb;
    float occlusion = texture(_CameraGBufferTexture0, uv).a;
    color = vec4(reflection * specular * occlusion, weight);
}
#endif
#pragma pass "COPY"
#pragma state ZTest Always
#pragma state ZWrite Off
#pragma state Cull Off
#pragma state Blend [_SrcBlend] [_DstBlend]
#pragma multi_compile _ OMBRA_HDR_ON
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
    vec3 point = mix(world.xyz, in_NORMAL0, _LightAsQuad);
    ray = (hlslcc_mtx4x4ombra_WorldToCamera[0] * point.x + hlslcc_mtx4x4ombra_WorldToCamera[1] * point.y +
           hlslcc_mtx4x4ombra_WorldToCamera[2] * point.z + hlslcc_mtx4x4ombra_WorldToCamera[3]).xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _CameraReflectionsTexture;
in vec3 ray;
in vec4 screenPosition;
out vec4 color;
void main()
{
    vec3 reflection = texture(_CameraReflectionsTexture, screenPosition.xy / screenPosition.w).rgb;
#ifdef OMBRA_HDR_ON
    color = vec4(reflection, 0.0);
#else
    color = vec4(exp2(-reflection), 1.0);
#endif
}
#endif
