// A skybox of six textures, one pass per cube face in the order the skybox
// draws them: +z (front), -z (back), +x (left), -x (right), +y (up), -y
// (down). Each face is tinted and scaled by the exposure.
#pragma shader "Skybox/6 Sided"
#pragma property _Tint Color "Tint Color" 0.5 0.5 0.5 0.5
#pragma property _Exposure Range(0,8) "Exposure" 1
#pragma property _FrontTex 2D "Front (+Z)" gray
#pragma property _BackTex 2D "Back (-Z)" gray
#pragma property _LeftTex 2D "Left (+X)" gray
#pragma property _RightTex 2D "Right (-X)" gray
#pragma property _UpTex 2D "Up (+Y)" gray
#pragma property _DownTex 2D "Down (-Y)" gray
#pragma subshader
#pragma tags Queue=Background RenderType=Background PreviewType=Skybox
#pragma pass "FRONT"
#pragma state Cull Off
#pragma state ZWrite Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec2 in_TEXCOORD0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec2 uv;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _FrontTex;
uniform vec4 _Tint;
uniform float _Exposure;
in vec2 uv;
out vec4 color;
void main()
{
    vec3 texel = texture(_FrontTex, uv).rgb;
    color = vec4(texel * _Tint.rgb * 2.0 * _Exposure, 1.0);
}
#endif
#pragma pass "BACK"
#pragma state Cull Off
#pragma state ZWrite Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec2 in_TEXCOORD0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec2 uv;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _BackTex;
uniform vec4 _Tint;
uniform float _Exposure;
in vec2 uv;
out vec4 color;
void main()
{
    vec3 texel = texture(_BackTex, uv).rgb;
    color = vec4(texel * _Tint.rgb * 2.0 * _Exposure, 1.0);
}
#endif
#pragma pass "LEFT"
#pragma state Cull Off
#pragma state ZWrite Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec2 in_TEXCOORD0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec2 uv;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _LeftTex;
uniform vec4 _Tint;
uniform float _Exposure;
in vec2 uv;
out vec4 color;
void main()
{
    vec3 texel = texture(_LeftTex, uv).rgb;
    color = vec4(texel * _Tint.rgb * 2.0 * _Exposure, 1.0);
}
#endif
#pragma pass "RIGHT"
#pragma state Cull Off
#pragma state ZWrite Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec2 in_TEXCOORD0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec2 uv;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _RightTex;
uniform vec4 _Tint;
uniform float _Exposure;
in vec2 uv;
out vec4 color;
void main()
{
    vec3 texel = texture(_RightTex, uv).rgb;
    color = vec4(texel * _Tint.rgb * 2.0 * _Exposure, 1.0);
}
#endif
#pragma pass "UP"
#pragma state Cull Off
#pragma state ZWrite Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec2 in_TEXCOORD0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec2 uv;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _UpTex;
uniform vec4 _Tint;
uniform float _Exposure;
in vec2 uv;
out vec4 color;
void main()
{
    vec3 texel = texture(_UpTex, uv).rgb;
    color = vec4(texel * _Tint.rgb * 2.0 * _Exposure, 1.0);
}
#endif
#pragma pass "DOWN"
#pragma state Cull Off
#pragma state ZWrite Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec2 in_TEXCOORD0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec2 uv;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _DownTex;
uniform vec4 _Tint;
uniform float _Exposure;
in vec2 uv;
out vec4 color;
void main()
{
    vec3 texel = texture(_DownTex, uv).rgb;
    color = vec4(texel * _Tint.rgb * 2.0 * _Exposure, 1.0);
}
#endif
