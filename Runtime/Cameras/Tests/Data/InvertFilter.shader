// The image filter of the camera-stack test: one pass that writes the
// inverse of its source's colour.
#pragma shader "Test/InvertFilter"
#pragma property _MainTex 2D "Texture" white
#pragma subshader
#pragma pass "INVERT"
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
in vec2 uv;
out vec4 color;
void main()
{
    color = vec4(1.0 - texture(_MainTex, uv).rgb, 1.0);
}
#endif
