// The backdrop where the blur does not run: no blur, a veil and a texture
// over what is on the screen. Pass 0 lays the veil (_VeilColor, its colour
// premultiplied by its strength, its alpha how much of the screen is
// covered); pass 1 draws _MainTex tinted by _TextureTint over it.
#pragma shader "UI/Backdrop Fallback"
#pragma property _MainTex 2D "Texture" white
#pragma property _TextureTint Color "Texture tint" 1 1 1 0
#pragma property _VeilColor Color "Veil" 0 0 0 0
#pragma subshader
#pragma pass "VEIL"
#pragma state ZTest Always
#pragma state ZWrite Off
#pragma state Cull Off
#pragma state Blend One OneMinusSrcAlpha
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
uniform vec4 _VeilColor;
in vec2 uv;
out vec4 color;
void main()
{
    color = _VeilColor;
}
#endif
#pragma pass "TEXTURE"
#pragma state ZTest Always
#pragma state ZWrite Off
#pragma state Cull Off
#pragma state Blend SrcAlpha OneMinusSrcAlpha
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
uniform sampler2D _MainTex;
uniform vec4 _TextureTint;
in vec2 uv;
out vec4 color;
void main()
{
    color = texture(_MainTex, uv) * _TextureTint;
}
#endif
