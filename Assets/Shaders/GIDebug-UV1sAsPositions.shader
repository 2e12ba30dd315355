// A mesh drawn at its lightmap UVs (the static set when "_StaticUV1" is 1,
// the realtime set otherwise, each with its scale-offset) in one colour: the
// UV layout the GI debug overlay puts over a system texture.
#pragma shader "Hidden/GIDebug/UV1sAsPositions"
#pragma property _Color Color "Color" 1 1 1 1
#pragma property _StaticUV1 Float "Static UVs" 0
#pragma subshader
#pragma tags Queue=Transparent RenderType=Transparent
#pragma pass
#pragma state Blend SrcAlpha OneMinusSrcAlpha
#pragma state ZWrite Off
#pragma state ZTest Always
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec2 in_TEXCOORD1;
in vec2 in_TEXCOORD2;
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
uniform vec4 ombra_LightmapST;
uniform vec4 ombra_DynamicLightmapST;
uniform float _StaticUV1;
void main()
{
    vec2 uv = _StaticUV1 > 0.5 ? in_TEXCOORD1 * ombra_LightmapST.xy + ombra_LightmapST.zw
                               : in_TEXCOORD2 * ombra_DynamicLightmapST.xy + ombra_DynamicLightmapST.zw;
    vec4 position = vec4(uv, 0.0, 1.0) + in_POSITION0 * 0.0;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * position.x + hlslcc_mtx4x4ombra_MatrixVP[1] * position.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * position.z + hlslcc_mtx4x4ombra_MatrixVP[3] * position.w;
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
