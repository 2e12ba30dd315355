// A GI system texture drawn on a unit quad for the GI debug overlay:
// realtime textures as they are ("_Decode_HDR" x below 0), RGBM-encoded ones
// decoded with x times alpha to the power y, optionally taken to linear space.
#pragma shader "Hidden/GIDebug/TextureUV"
#pragma property _MainTex 2D "Texture" white
#pragma property _StaticUV1 Float "Static UVs" 0
#pragma property _Decode_HDR Vector "Decode" -1 1 0 0
#pragma property _ConvertToLinearSpace Float "To linear" 0
#pragma subshader
#pragma tags RenderType=Opaque
#pragma pass
#pragma state ZWrite Off
#pragma state ZTest Always
#pragma state Cull Off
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
precision highp float;
uniform sampler2D _MainTex;
uniform vec4 _Decode_HDR;
uniform float _ConvertToLinearSpace;
in vec2 uv;
out vec4 color;
void main()
{
    vec4 texel = texture(_MainTex, uv);
    vec3 rgb = _Decode_HDR.x < 0.0 ? texel.rgb : _Decode_HDR.x * pow(texel.a, _Decode_HDR.y) * texel.rgb;
    if (_ConvertToLinearSpace > 0.5)
        rgb = pow(max(rgb, vec3(0.0)), vec3(2.2));
    color = vec4(rgb, 1.0);
}
#endif
