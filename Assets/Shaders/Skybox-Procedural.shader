// A sky drawn from the direction alone, on the skybox sphere: a gradient
// from the ground colour below the horizon through the horizon colour to the
// sky tint overhead, and the sun as a soft disc around light 0's direction
// in light 0's colour (no sun: no disc).
#pragma shader "Skybox/Procedural"
#pragma property _SkyTint Color "Sky Tint" 0.35 0.55 0.9 1
#pragma property _HorizonColor Color "Horizon" 0.8 0.85 0.9 1
#pragma property _GroundColor Color "Ground" 0.37 0.35 0.34 1
#pragma property _Exposure Range(0,8) "Exposure" 1
#pragma property _SunSize Range(0,1) "Sun Size" 0.04
#pragma subshader
#pragma tags Queue=Background RenderType=Background PreviewType=Skybox
#pragma pass
#pragma state Cull Off
#pragma state ZWrite Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec3 in_TEXCOORD0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec3 direction;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    direction = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _SkyTint;
uniform vec4 _HorizonColor;
uniform vec4 _GroundColor;
uniform float _Exposure;
uniform float _SunSize;
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
in vec3 direction;
out vec4 color;
void main()
{
    vec3 d = normalize(direction);
    vec3 sky = d.y >= 0.0 ? mix(_HorizonColor.rgb, _SkyTint.rgb, sqrt(d.y))
                          : mix(_HorizonColor.rgb, _GroundColor.rgb, clamp(-d.y * 8.0, 0.0, 1.0));
    float toSun = dot(d, normalize(_WorldSpaceLightPos0.xyz + vec3(0.0, 0.0, 1e-6)));
    float disc = smoothstep(1.0 - _SunSize * _SunSize, 1.0 - _SunSize * _SunSize * 0.5, toSun);
    color = vec4((sky + disc * _LightColor0.rgb) * _Exposure, 1.0);
}
#endif
