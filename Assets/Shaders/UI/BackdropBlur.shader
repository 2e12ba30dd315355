// The blurred backdrop behind menus, in three passes over two small
// temporaries: pass 0 blurs _MainTex horizontally (_BlurOffsetX: one tap in
// uv), pass 1 vertically (_BlurOffsetY), pass 2 composites the blurred image
// (_MainTex) into the screen: veiled in grey _VeilLevel at _VeilOpacity,
// with the grain texture (_OverlayTex, its alpha times _TextureAlpha) over
// it, and mixed with the sharp source (_SourceTex) by _Strength.
#pragma shader "UI/Backdrop Blur"
#pragma property _MainTex 2D "Image" white
#pragma property _SourceTex 2D "Sharp source" white
#pragma property _OverlayTex 2D "Grain" white
#pragma property _BlurOffsetX Float "Horizontal tap step" 0.005
#pragma property _BlurOffsetY Float "Vertical tap step" 0.005
#pragma property _Strength Float "Strength" 0
#pragma property _TextureAlpha Float "Grain alpha" 0
#pragma property _VeilOpacity Float "Veil opacity" 0.4
#pragma property _VeilLevel Float "Veil level" 0.6
#pragma subshader
#pragma pass "HORIZONTAL"
#pragma state ZTest Always
#pragma state ZWrite Off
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
precision mediump float;
uniform sampler2D _MainTex;
in vec2 uv;
out vec4 color;
// Nine taps, the centre and four on each side, of a Gaussian whose weights
// sum to 1.
const float kWeights[5] = float[5](0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162);
vec4 Blur(vec2 step)
{
    vec4 sum = texture(_MainTex, uv) * kWeights[0];
    for (int i = 1; i < 5; ++i)
    {
        vec2 offset = step * float(i);
        sum += (texture(_MainTex, uv + offset) + texture(_MainTex, uv - offset)) * kWeights[i];
    }
    return sum;
}
uniform float _BlurOffsetX;
void main()
{
    color = Blur(vec2(_BlurOffsetX, 0.0));
}
#endif
#pragma pass "VERTICAL"
#pragma state ZTest Always
#pragma state ZWrite Off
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
precision mediump float;
uniform sampler2D _MainTex;
in vec2 uv;
out vec4 color;
// Nine taps, the centre and four on each side, of a Gaussian whose weights
// sum to 1.
const float kWeights[5] = float[5](0.2270270270, 0.1945945946, 0.1216216216, 0.0540540541, 0.0162162162);
vec4 Blur(vec2 step)
{
    vec4 sum = texture(_MainTex, uv) * kWeights[0];
    for (int i = 1; i < 5; ++i)
    {
        vec2 offset = step * float(i);
        sum += (texture(_MainTex, uv + offset) + texture(_MainTex, uv - offset)) * kWeights[i];
    }
    return sum;
}
uniform float _BlurOffsetY;
void main()
{
    color = Blur(vec2(0.0, _BlurOffsetY));
}
#endif
#pragma pass "COMPOSITE"
#pragma state ZTest Always
#pragma state ZWrite Off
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
precision mediump float;
uniform sampler2D _MainTex;
uniform sampler2D _SourceTex;
uniform sampler2D _OverlayTex;
uniform float _Strength;
uniform float _TextureAlpha;
uniform float _VeilOpacity;
uniform float _VeilLevel;
in vec2 uv;
out vec4 color;
void main()
{
    vec3 blurred = texture(_MainTex, uv).rgb;
    vec3 veiled = mix(blurred, vec3(_VeilLevel), _VeilOpacity);
    vec4 grain = texture(_OverlayTex, uv);
    veiled = mix(veiled, grain.rgb, clamp(grain.a * _TextureAlpha, 0.0, 1.0));
    vec3 sharp = texture(_SourceTex, uv).rgb;
    color = vec4(mix(sharp, veiled, clamp(_Strength, 0.0, 1.0)), 1.0);
}
#endif
