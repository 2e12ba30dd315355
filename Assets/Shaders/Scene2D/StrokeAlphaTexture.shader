// Meshes with a constant-width fringe: each vertex moves by its normal ×
// _StrokeScale (points per pixel over the scale the mesh is drawn at), then
// draws as the alpha-texture shader.
#pragma shader "Scene2D/Stroke Alpha Texture"
#pragma property _MainTex 2D "Atlas" white
#pragma property _StrokeScale Float "Stroke Scale" 1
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
in vec4 in_NORMAL0;
uniform float _StrokeScale;
out vec4 vertexColor;
out vec2 uv;
void main()
{
    vec4 position = vec4(in_POSITION0.xy + in_NORMAL0.xy * _StrokeScale, in_POSITION0.zw);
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
in vec4 vertexColor;
in vec2 uv;
out vec4 color;
void main()
{
    vec4 texel = texture(_MainTex, uv);
    color = vec4(vertexColor.rgb, vertexColor.a * texel.a);
}
#endif
