// Mesh objects in two colours: the second uv's x picks "_Color" (below 0.5)
// or "_SecondaryColor", whose alpha the vertex alpha scales; vertices move by
// their normal × _StrokeScale for the constant-width fringe.
#pragma shader "Scene2D/Two Color"
#pragma property _Color Color "Primary Color" 1 1 1 1
#pragma property _SecondaryColor Color "Secondary Color" 1 1 1 1
#pragma property _StrokeScale Float "Stroke Scale" 1
#pragma subshader
#pragma tags Queue=Transparent IgnoreProjector=True RenderType=Transparent
#pragma pass
#pragma state Blend SrcAlpha OneMinusSrcAlpha
#pragma state ZWrite Off
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_NORMAL0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD1;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
uniform float _StrokeScale;
uniform vec4 _Color;
uniform vec4 _SecondaryColor;
out vec4 vertexColor;
void main()
{
    vec4 position = vec4(in_POSITION0.xy + in_NORMAL0.xy * _StrokeScale, in_POSITION0.zw);
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * position.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * position.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * position.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * position.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    vec4 chosen = in_TEXCOORD1.x < 0.5 ? _Color : _SecondaryColor;
    vertexColor = vec4(chosen.rgb, chosen.a * in_COLOR0.a);
}
#endif
#ifdef FRAGMENT
precision mediump float;
in vec4 vertexColor;
out vec4 color;
void main()
{
    color = vertexColor;
}
#endif
