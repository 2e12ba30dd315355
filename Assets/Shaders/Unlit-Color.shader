// One colour, no lighting.
#pragma shader "Unlit/Color"
#pragma property _Color Color "Main Color" 1 1 1 1
#pragma subshader
#pragma tags RenderType=Opaque
#pragma lod 100
#pragma pass
#ifdef VERTEX
in vec4 in_POSITION0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
}
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec4 _Color;
out vec4 color;
void main()
{
    color = _Color;
}
#endif
