// A blur in three passes for the blit tests: pass 0 averages three texels
// across, pass 1 three texels down, pass 2 halves the colour.
#pragma shader "Test/BlitBlur"
#pragma property _MainTex 2D "Texture" white
#pragma subshader
#pragma pass "ACROSS"
#pragma state ZTest Always
#pragma state ZWrite Off
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
in vec2 in_TEXCOORD0;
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
precision highp float;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
in vec2 uv;
out vec4 color;
void main()
{
    vec2 across = vec2(_MainTex_TexelSize.x, 0.0);
    color = (texture(_MainTex, uv - across) + texture(_MainTex, uv) + texture(_MainTex, uv + across)) / 3.0;
}
#endif
#pragma pass "DOWN"
#pragma state ZTest Always
#pragma state ZWrite Off
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
in vec2 in_TEXCOORD0;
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
precision highp float;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
in vec2 uv;
out vec4 color;
void main()
{
    vec2 down = vec2(0.0, _MainTex_TexelSize.y);
    color = (texture(_MainTex, uv - down) + texture(_MainTex, uv) + texture(_MainTex, uv + down)) / 3.0;
}
#endif
#pragma pass "HALVE"
#pragma state ZTest Always
#pragma state ZWrite Off
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
in vec2 in_TEXCOORD0;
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
precision highp float;
uniform sampler2D _MainTex;
uniform vec4 _MainTex_TexelSize;
in vec2 uv;
out vec4 color;
void main()
{
    color = texture(_MainTex, uv) * 0.5;
}
#endif
