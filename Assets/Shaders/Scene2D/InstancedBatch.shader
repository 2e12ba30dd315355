// Instanced batches: many copies of one shape in one mesh, each vertex
// carrying its copy number in the second uv's x. Per copy i, _InstanceData
// holds three entries: 3i the matrix (a, b, c, d), 3i + 1 the translation
// and the frame value, 3i + 2 the colour. Vertices move by their normal x
// _StrokeScale before the copy's matrix; the colour's alpha scales the
// vertex alpha and the texture's alpha. The marker texture is a strip of
// ten frames side by side; the frame value picks one (copies of a mesh have
// no uvs and draw with the default white texture). The array holds 64
// copies (192 vectors: with the two matrices, within the 256 vertex uniform
// vectors OpenGL ES 3 guarantees); the batch never has more, and the copy
// number is clamped so no vertex reads past the array.
#pragma shader "Scene2D/Instanced Batch"
#pragma property _MainTex 2D "Marker Texture" white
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
in vec2 in_TEXCOORD0;
in vec2 in_TEXCOORD1;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
uniform float _StrokeScale;
uniform vec4 _InstanceData[192];
out vec4 vertexColor;
out vec2 uv;
void main()
{
    int copy = clamp(int(in_TEXCOORD1.x + 0.5), 0, 63) * 3;
    vec4 m = _InstanceData[copy];
    vec4 t = _InstanceData[copy + 1];
    vec2 local = in_POSITION0.xy + in_NORMAL0.xy * _StrokeScale;
    vec4 position = vec4(m.x * local.x + m.z * local.y + t.x, m.y * local.x + m.w * local.y + t.y, in_POSITION0.z, 1.0);
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * position.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * position.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * position.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * position.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    vec4 tint = _InstanceData[copy + 2];
    vertexColor = vec4(tint.rgb, tint.a * in_COLOR0.a);
    uv = vec2((t.z + in_TEXCOORD0.x) / 10.0, in_TEXCOORD0.y);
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
