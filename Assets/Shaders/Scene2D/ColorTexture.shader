// Colour atlases and sprite objects: vertex colour × texture colour × the
// material's tint.
#pragma shader "Scene2D/Color Texture"
#pragma property _MainTex 2D "Atlas" white
#pragma property _Color Color "Tint" 1 1 1 1
#pragma subshader
#pragma tags Queue=Transparent IgnoreProjector=True RenderType=Transparent
#pragma pass
#pragma state Blend SrcAlpha OneMinusSrcAlpha
#pragma state ZWrite Off
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec4 vertexColor;
out vec2 uv;
void main()
{
    vec4 position = in_POSITION0;
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * position.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * position.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * position.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * position.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    vertexColor = in_COLOR0;
    uv = in_TEXCOORD0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
uniform vec4 _Color;
in vec4 vertexColor;
in vec2 uv;
out vec4 color;
void main()
{
    vec4 texel = texture(_MainTex, uv);
    color = vertexColor * texel * _Color;
}
#endif
