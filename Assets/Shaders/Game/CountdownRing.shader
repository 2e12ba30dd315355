// The overflow countdown ring: a fan of triangles about the centre of a
// unit disc, of which the first ones are drawn. The second uv carries each
// vertex's own position (xy), 0 at the centre and 1 on the rim (z) and its
// rim number (w). The fill, in rim segments clockwise from the first rim
// vertex, cuts the last drawn triangle; within _RingEdge of the radius the
// disc takes the tint's first alpha, beyond it the rim the second; both
// edges are smoothed over about a pixel. The texture (white by default)
// modulates the colour through the first uv.
#pragma shader "Game/Countdown Ring"
#pragma property _Color Color "Ink" 1 1 1 1
#pragma property _MainTex 2D "Grain" white
#pragma property _RingFill Float "Filled rim segments" 0
#pragma property _RingEdge Float "Inner edge of the rim" 0.8
#pragma property _RingTint Vector "Disc alpha, rim alpha" 1 1 0 0
#pragma subshader
#pragma tags Queue=Transparent IgnoreProjector=True RenderType=Transparent
#pragma pass
#pragma state Blend SrcAlpha OneMinusSrcAlpha
#pragma state ZWrite Off
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec2 in_TEXCOORD0;
in vec4 in_TEXCOORD1;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec2 discUv;
out vec3 local;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x +
                 hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3];
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    discUv = in_TEXCOORD0;
    local = in_TEXCOORD1.xyz;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform vec4 _Color;
uniform sampler2D _MainTex;
uniform float _RingFill;
uniform float _RingEdge;
uniform vec4 _RingTint;
in vec2 discUv;
in vec3 local;
out vec4 color;
const float kPi = 3.14159265;
const float kSegments = 64.0;
void main()
{
    // Rim segments clockwise from the first rim vertex, which sits at
    // (-1, 0) of the fan's own frame.
    // The angle jumps where the turn starts again: its width on screen is
    // taken from the position's instead, which runs on smoothly.
    float r = local.z;
    float turn = mod(kPi - atan(local.y, local.x), 2.0 * kPi) / (2.0 * kPi) * kSegments;
    float wedge = length(fwidth(local.xy)) / max(length(local.xy), 1e-3) * kSegments / (2.0 * kPi);
    float filled = _RingFill >= kSegments ? 1.0 : clamp((_RingFill - turn) / max(wedge, 1e-4) + 0.5, 0.0, 1.0);
    float soft = max(fwidth(r), 1e-4);
    float rim = clamp((r - _RingEdge) / soft + 0.5, 0.0, 1.0);
    float outside = clamp((r - 1.0) / soft + 0.5, 0.0, 1.0);
    float alpha = mix(_RingTint.x, _RingTint.y, rim) * (1.0 - outside) * filled;
    vec4 grain = texture(_MainTex, discUv);
    color = vec4(_Color.rgb * grain.rgb, alpha * _Color.a * grain.a);
}
#endif
