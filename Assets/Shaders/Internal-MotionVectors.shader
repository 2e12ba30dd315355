// Screen-space motion for the motion-vector pass, into an RG texture: the
// clip-space position now (_NonJitteredVP) minus the one a frame ago
// (_PreviousVP), halved, so that a full-screen move is 1.
// Pass 0 (light mode MotionVectors): a renderer's own motion, its previous
// world matrix in _PreviousM; _ForceNoMotion 1 writes zero motion.
// Passes 1 and 2: the camera's motion over the whole viewport, each pixel's
// world position rebuilt from _CameraDepthTexture along the view ray that
// the quad's normals carry (world points at the near plane); pass 1 runs over
// the target's depth, pass 2 also writes the scene's depth into the motion
// texture's own depth buffer, which the objects' pass then tests against.
#pragma shader "Hidden/Internal-MotionVectors"
#pragma subshader
#pragma pass "MOTIONVECTORS"
#pragma tags LightMode=MotionVectors
#pragma state ZWrite Off
#pragma state ZTest LEqual
#pragma state Cull Back
#ifdef VERTEX
in vec4 in_POSITION0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
uniform vec4 hlslcc_mtx4x4_PreviousM[4];
uniform vec4 hlslcc_mtx4x4_PreviousVP[4];
uniform vec4 hlslcc_mtx4x4_NonJitteredVP[4];
uniform float _MotionVectorDepthBias;
out vec4 currentClip;
out vec4 previousClip;
vec4 Transform(vec4 m[4], vec4 p)
{
    return m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3] * p.w;
}
void main()
{
    vec4 world = Transform(hlslcc_mtx4x4ombra_ObjectToWorld, in_POSITION0);
    gl_Position = Transform(hlslcc_mtx4x4ombra_MatrixVP, world);
    // Drawn over the opaque depth of the same objects: pulled a little closer.
    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;
    currentClip = Transform(hlslcc_mtx4x4_NonJitteredVP, world);
    previousClip = Transform(hlslcc_mtx4x4_PreviousVP, Transform(hlslcc_mtx4x4_PreviousM, in_POSITION0));
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform float _ForceNoMotion;
in vec4 currentClip;
in vec4 previousClip;
out vec4 color;
void main()
{
    vec2 motion = (currentClip.xy / currentClip.w - previousClip.xy / previousClip.w) * 0.5;
    color = vec4(_ForceNoMotion > 0.5 ? vec2(0.0) : motion, 0.0, 1.0);
}
#endif
#pragma pass "CAMERA_TARGET_DEPTH"
#pragma state ZWrite Off
#pragma state ZTest Always
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec2 uv;
out vec3 nearPoint;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    uv = in_POSITION0.xy;
    nearPoint = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _CameraDepthTexture;
uniform vec4 hlslcc_mtx4x4_PreviousVP[4];
uniform vec4 hlslcc_mtx4x4_NonJitteredVP[4];
uniform vec4 _WorldSpaceCameraPos;
uniform vec4 _ZBufferParams;
uniform vec4 _ProjectionParams;
in vec2 uv;
in vec3 nearPoint;
out vec4 color;
void main()
{
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 world = _WorldSpaceCameraPos.xyz + (nearPoint - _WorldSpaceCameraPos.xyz) * (eyeDepth / _ProjectionParams.y);
    vec4 p = vec4(world, 1.0);
    vec4 current = hlslcc_mtx4x4_NonJitteredVP[0] * p.x + hlslcc_mtx4x4_NonJitteredVP[1] * p.y +
                   hlslcc_mtx4x4_NonJitteredVP[2] * p.z + hlslcc_mtx4x4_NonJitteredVP[3];
    vec4 previous = hlslcc_mtx4x4_PreviousVP[0] * p.x + hlslcc_mtx4x4_PreviousVP[1] * p.y +
                    hlslcc_mtx4x4_PreviousVP[2] * p.z + hlslcc_mtx4x4_PreviousVP[3];
    color = vec4((current.xy / current.w - previous.xy / previous.w) * 0.5, 0.0, 1.0);
}
#endif
#pragma pass "CAMERA_OWN_DEPTH"
#pragma state ZWrite On
#pragma state ZTest Always
#pragma state Cull Off
#ifdef VERTEX
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec2 uv;
out vec3 nearPoint;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    uv = in_POSITION0.xy;
    nearPoint = in_NORMAL0;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform sampler2D _CameraDepthTexture;
uniform vec4 hlslcc_mtx4x4_PreviousVP[4];
uniform vec4 hlslcc_mtx4x4_NonJitteredVP[4];
uniform vec4 _WorldSpaceCameraPos;
uniform vec4 _ZBufferParams;
uniform vec4 _ProjectionParams;
in vec2 uv;
in vec3 nearPoint;
out vec4 color;
void main()
{
    float depth = texture(_CameraDepthTexture, uv).r;
    float eyeDepth = 1.0 / (_ZBufferParams.z * depth + _ZBufferParams.w);
    vec3 world = _WorldSpaceCameraPos.xyz + (nearPoint - _WorldSpaceCameraPos.xyz) * (eyeDepth / _ProjectionParams.y);
    vec4 p = vec4(world, 1.0);
    vec4 current = hlslcc_mtx4x4_NonJitteredVP[0] * p.x + hlslcc_mtx4x4_NonJitteredVP[1] * p.y +
                   hlslcc_mtx4x4_NonJitteredVP[2] * p.z + hlslcc_mtx4x4_NonJitteredVP[3];
    vec4 previous = hlslcc_mtx4x4_PreviousVP[0] * p.x + hlslcc_mtx4x4_PreviousVP[1] * p.y +
                    hlslcc_mtx4x4_PreviousVP[2] * p.z + hlslcc_mtx4x4_PreviousVP[3];
    color = vec4((current.xy / current.w - previous.xy / previous.w) * 0.5, 0.0, 1.0);
    // The scene's depth into the texture's own buffer, for the objects' pass.
    gl_FragDepth = depth;
}
#endif
