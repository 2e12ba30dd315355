// Vertex colours times a tint, blended by alpha; culling and depth as the
// caller's material sets them.
#pragma shader "Hidden/Internal-Colored"
#pragma property _Color Color "Color" 1 1 1 1
#pragma property _SrcBlend Float "SrcBlend" 5
#pragma property _DstBlend Float "DstBlend" 10
#pragma property _ZWrite Float "ZWrite" 1
#pragma property _ZTest Float "ZTest" 4
#pragma property _Cull Float "Cull" 2
#pragma subshader
#pragma tags Queue=Transparent IgnoreProjector=True RenderType=Transparent
#pragma pass
#pragma state Blend [_SrcBlend] [_DstBlend]
#pragma state ZWrite [_ZWrite]
#pragma state ZTest [_ZTest]
#pragma state Cull [_Cull]
#ifdef VERTEX
in vec4 in_POSITION0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
in vec4 in_COLOR0;
out vec4 vertexColor;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    vertexColor = in_COLOR0;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
in vec4 vertexColor;
out vec4 color;
void main()
{
    color = vertexColor * _Color;
}
#endif
