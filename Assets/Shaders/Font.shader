// Text: the vertex colour with the glyph texture's alpha as coverage.
#pragma shader "GUI/Text Shader"
#pragma property _MainTex 2D "Font Texture" white
#pragma property _Color Color "Text Color" 1 1 1 1
#pragma subshader
#pragma tags Queue=Transparent IgnoreProjector=True RenderType=Transparent
#pragma pass
#pragma state Blend SrcAlpha OneMinusSrcAlpha
#pragma state ZWrite Off
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec4 vertexColor;
out vec2 uv;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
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
    color = vec4(vertexColor.rgb, vertexColor.a * texture(_MainTex, uv).a);
}
#endif
