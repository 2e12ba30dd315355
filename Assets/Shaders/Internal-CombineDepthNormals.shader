// The camera's depth-normals texture of the deferred paths, made from the
// depth and the world normals they drew ("_CameraNormalsTexture": the
// G-buffer's normals, or the light pre-pass's): xy the view-space normal
// (stereographic), zw the linear 0-1 depth in two 8-bit halves; the
// background keeps (0.5, 0.5, 1, 1).
#pragma shader "Hidden/Internal-CombineDepthNormals"
#pragma fallback Off
#pragma subshader
#pragma pass
#pragma state ZTest Always
#pragma state ZWrite Off
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec4 screenPosition;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    screenPosition = vec4((gl_Position.xy + gl_Position.ww) * 0.5, 0.0, gl_Position.w);
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform sampler2D _CameraNormalsTexture;
uniform vec4 _ZBufferParams;
uniform vec4 hlslcc_mtx4x4ombra_WorldToCamera[4];
in vec4 screenPosition;
out vec4 color;

vec2 EncodeViewNormal(vec3 n)
{
    const float kScale = 1.7777;
    return (n.xy / (n.z + 1.0)) / kScale * 0.5 + 0.5;
}

vec2 EncodeDepth(float depth)
{
    vec2 encoded = fract(vec2(1.0, 255.0) * depth);
    encoded.x -= encoded.y / 255.0;
    return encoded;
}

void main()
{
    vec2 uv = screenPosition.xy / screenPosition.w;
    float rawDepth = texture(_CameraDepthTexture, uv).r;
    if (rawDepth >= 1.0)
    {
        color = vec4(0.5, 0.5, 1.0, 1.0);
        return;
    }
    float linearDepth = 1.0 / (_ZBufferParams.x * rawDepth + _ZBufferParams.y);
    vec3 world = texture(_CameraNormalsTexture, uv).rgb * 2.0 - 1.0;
    // Camera space looking down -z, as the forward path's texture holds it.
    vec3 view = (hlslcc_mtx4x4ombra_WorldToCamera[0].xyz * world.x + hlslcc_mtx4x4ombra_WorldToCamera[1].xyz * world.y +
                 hlslcc_mtx4x4ombra_WorldToCamera[2].xyz * world.z) * vec3(1.0, 1.0, -1.0);
    color = vec4(EncodeViewNormal(normalize(view)), EncodeDepth(min(linearDepth, 0.99999)));
}
#endif
