// The screen-space shadow mask of a directional light with cascaded shadow
// maps: one full-screen quad reads the camera's depth, rebuilds each pixel's
// world position from the ray to the far plane (texture coordinate 1; for an
// orthographic camera the ray's x and y, the depth between the planes),
// finds its cascade and compares it with the cascade atlas. The mask's red channel
// is the light that reaches the pixel (1 unshadowed). The first subshader
// filters with one comparison (hard shadows), the one tagged
// ShadowmapFilter=PCF_5x5 with four bilinear ones on a rotated grid (soft
// shadows).
#pragma shader "Hidden/Internal-ScreenSpaceShadows"
#pragma fallback Off
#pragma subshader
#pragma pass
#pragma state ZTest Always
#pragma state ZWrite Off
#pragma state Cull Off
#pragma multi_compile _ SHADOWS_SPLIT_SPHERES
#pragma multi_compile _ SHADOWS_SINGLE_CASCADE
#ifdef VERTEX
in vec4 in_POSITION0;
in vec3 in_TEXCOORD1;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec2 uv;
out vec3 ray;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    // The depth under the pixel is where the pixel itself lands: a device
    // that draws render textures upside down drew the depth so too.
    uv = gl_Position.xy / gl_Position.w * 0.5 + 0.5;
    ray = in_TEXCOORD1;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ProjectionParams;
uniform vec4 ombra_OrthoParams;
uniform vec4 hlslcc_mtx4x4ombra_CameraToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow0[4];
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow1[4];
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow2[4];
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow3[4];
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
uniform vec4 ombra_ShadowSplitSpheres0;
uniform vec4 ombra_ShadowSplitSpheres1;
uniform vec4 ombra_ShadowSplitSpheres2;
uniform vec4 ombra_ShadowSplitSpheres3;
uniform vec4 ombra_ShadowSplitSqRadii;
uniform vec4 _LightShadowData;
uniform vec4 ombra_ShadowFadeCenterAndType;
in vec2 uv;
in vec3 ray;
out vec4 color;

vec4 Transform(vec4 m[4], vec4 p)
{
    return m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3] * p.w;
}

// The camera-space point under the pixel (its z looking forward). A
// perspective camera's: the ray to the far plane scaled by the linear 0-1
// depth. An orthographic camera's rays are parallel (the ray's x and y are
// the point's own) and its stored depth runs linearly from the near plane's
// value to the far plane's; _ZBufferParams, made from q = far / near for
// the device's depth convention, give that fraction as
// (x d + y - q) / (1 - q) whatever the convention.
vec3 ViewPosition(float rawDepth)
{
    if (ombra_OrthoParams.w < 0.5)
        return ray * (1.0 / (_ZBufferParams.x * rawDepth + _ZBufferParams.y));
    float q = _ProjectionParams.y != 0.0 ? _ProjectionParams.z / _ProjectionParams.y : _ProjectionParams.z;
    float along = (_ZBufferParams.x * rawDepth + _ZBufferParams.y - q) / (1.0 - q);
    return vec3(ray.xy, mix(_ProjectionParams.y, _ProjectionParams.z, along));
}

// The cascade of a point: by its view depth between the split distances,
// or, with split spheres, the first sphere that holds it.
vec4 CascadeWeights(vec3 world, float depth)
{
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = world - ombra_ShadowSplitSpheres0.xyz;
    vec3 d1 = world - ombra_ShadowSplitSpheres1.xyz;
    vec3 d2 = world - ombra_ShadowSplitSpheres2.xyz;
    vec3 d3 = world - ombra_ShadowSplitSpheres3.xyz;
    vec4 distancesSq = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
    vec4 weights = vec4(lessThan(distancesSq, ombra_ShadowSplitSqRadii));
    weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);
    return weights;
#else
    return vec4(greaterThanEqual(vec4(depth), _LightSplitsNear)) * vec4(lessThan(vec4(depth), _LightSplitsFar));
#endif
}

void main()
{
    vec3 view = ViewPosition(texture(_CameraDepthTexture, uv).r);
    vec4 world = Transform(hlslcc_mtx4x4ombra_CameraToWorld, vec4(view, 1.0));
#if defined(SHADOWS_SINGLE_CASCADE)
    vec4 coord = Transform(hlslcc_mtx4x4ombra_WorldToShadow0, world);
#else
    vec4 weights = CascadeWeights(world.xyz, view.z);
    vec4 coord = Transform(hlslcc_mtx4x4ombra_WorldToShadow0, world) * weights.x +
                 Transform(hlslcc_mtx4x4ombra_WorldToShadow1, world) * weights.y +
                 Transform(hlslcc_mtx4x4ombra_WorldToShadow2, world) * weights.z +
                 Transform(hlslcc_mtx4x4ombra_WorldToShadow3, world) * weights.w;
#endif
    float lit = texture(_ShadowMapTexture, coord.xyz);
    // Darkened to the light's strength; faded out towards the shadow distance.
    float fadeDistance = mix(view.z, distance(world.xyz, ombra_ShadowFadeCenterAndType.xyz), ombra_ShadowFadeCenterAndType.w);
    float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    color = vec4(max(mix(_LightShadowData.x, 1.0, lit), fade));
}
#endif
#pragma subshader
#pragma tags ShadowmapFilter=PCF_5x5
#pragma pass
#pragma state ZTest Always
#pragma state ZWrite Off
#pragma state Cull Off
#pragma multi_compile _ SHADOWS_SPLIT_SPHERES
#pragma multi_compile _ SHADOWS_SINGLE_CASCADE
#ifdef VERTEX
in vec4 in_POSITION0;
in vec3 in_TEXCOORD1;
uniform vec4 hlslcc_mtx4x4ombra_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_MatrixVP[4];
out vec2 uv;
out vec3 ray;
void main()
{
    vec4 world = hlslcc_mtx4x4ombra_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4ombra_ObjectToWorld[1] * in_POSITION0.y +
                 hlslcc_mtx4x4ombra_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4ombra_ObjectToWorld[3] * in_POSITION0.w;
    gl_Position = hlslcc_mtx4x4ombra_MatrixVP[0] * world.x + hlslcc_mtx4x4ombra_MatrixVP[1] * world.y +
                  hlslcc_mtx4x4ombra_MatrixVP[2] * world.z + hlslcc_mtx4x4ombra_MatrixVP[3] * world.w;
    // The depth under the pixel is where the pixel itself lands: a device
    // that draws render textures upside down drew the depth so too.
    uv = gl_Position.xy / gl_Position.w * 0.5 + 0.5;
    ray = in_TEXCOORD1;
}
#endif
#ifdef FRAGMENT
precision highp float;
uniform highp sampler2D _CameraDepthTexture;
uniform highp sampler2DShadow _ShadowMapTexture;
uniform vec4 _ZBufferParams;
uniform vec4 _ProjectionParams;
uniform vec4 ombra_OrthoParams;
uniform vec4 hlslcc_mtx4x4ombra_CameraToWorld[4];
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow0[4];
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow1[4];
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow2[4];
uniform vec4 hlslcc_mtx4x4ombra_WorldToShadow3[4];
uniform vec4 _LightSplitsNear;
uniform vec4 _LightSplitsFar;
uniform vec4 ombra_ShadowSplitSpheres0;
uniform vec4 ombra_ShadowSplitSpheres1;
uniform vec4 ombra_ShadowSplitSpheres2;
uniform vec4 ombra_ShadowSplitSpheres3;
uniform vec4 ombra_ShadowSplitSqRadii;
uniform vec4 _LightShadowData;
uniform vec4 ombra_ShadowFadeCenterAndType;
in vec2 uv;
in vec3 ray;
out vec4 color;

vec4 Transform(vec4 m[4], vec4 p)
{
    return m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3] * p.w;
}

// The camera-space point under the pixel (its z looking forward). A
// perspective camera's: the ray to the far plane scaled by the linear 0-1
// depth. An orthographic camera's rays are parallel (the ray's x and y are
// the point's own) and its stored depth runs linearly from the near plane's
// value to the far plane's; _ZBufferParams, made from q = far / near for
// the device's depth convention, give that fraction as
// (x d + y - q) / (1 - q) whatever the convention.
vec3 ViewPosition(float rawDepth)
{
    if (ombra_OrthoParams.w < 0.5)
        return ray * (1.0 / (_ZBufferParams.x * rawDepth + _ZBufferParams.y));
    float q = _ProjectionParams.y != 0.0 ? _ProjectionParams.z / _ProjectionParams.y : _ProjectionParams.z;
    float along = (_ZBufferParams.x * rawDepth + _ZBufferParams.y - q) / (1.0 - q);
    return vec3(ray.xy, mix(_ProjectionParams.y, _ProjectionParams.z, along));
}

// The cascade of a point: by its view depth between the split distances,
// or, with split spheres, the first sphere that holds it.
vec4 CascadeWeights(vec3 world, float depth)
{
#if defined(SHADOWS_SPLIT_SPHERES)
    vec3 d0 = world - ombra_ShadowSplitSpheres0.xyz;
    vec3 d1 = world - ombra_ShadowSplitSpheres1.xyz;
    vec3 d2 = world - ombra_ShadowSplitSpheres2.xyz;
    vec3 d3 = world - ombra_ShadowSplitSpheres3.xyz;
    vec4 distancesSq = vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3));
    vec4 weights = vec4(lessThan(distancesSq, ombra_ShadowSplitSqRadii));
    weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);
    return weights;
#else
    return vec4(greaterThanEqual(vec4(depth), _LightSplitsNear)) * vec4(lessThan(vec4(depth), _LightSplitsFar));
#endif
}

void main()
{
    vec3 view = ViewPosition(texture(_CameraDepthTexture, uv).r);
    vec4 world = Transform(hlslcc_mtx4x4ombra_CameraToWorld, vec4(view, 1.0));
#if defined(SHADOWS_SINGLE_CASCADE)
    vec4 coord = Transform(hlslcc_mtx4x4ombra_WorldToShadow0, world);
#else
    vec4 weights = CascadeWeights(world.xyz, view.z);
    vec4 coord = Transform(hlslcc_mtx4x4ombra_WorldToShadow0, world) * weights.x +
                 Transform(hlslcc_mtx4x4ombra_WorldToShadow1, world) * weights.y +
                 Transform(hlslcc_mtx4x4ombra_WorldToShadow2, world) * weights.z +
                 Transform(hlslcc_mtx4x4ombra_WorldToShadow3, world) * weights.w;
#endif
    // Four bilinear comparisons on a grid turned by about 27 degrees, each
    // 1.58 texels from the point: together they cover the 5 x 5 texel
    // footprint of a regular 3 x 3 grid at 1.5 texels with soft edges, from
    // 16 texels instead of 36. Each sample compares the depth the receiver's
    // own surface has there (its slope in the map, from the screen
    // derivatives of the coordinate), so a surface does not shadow itself
    // where it slopes away from the light; a sample moves by at most a
    // hundredth of the map's depth range, so the steep slopes the
    // derivatives find at silhouettes cannot bend it far.
    vec2 texel = 1.0 / vec2(textureSize(_ShadowMapTexture, 0));
    vec3 dx = dFdx(coord.xyz);
    vec3 dy = dFdy(coord.xyz);
    float determinant = dx.x * dy.y - dx.y * dy.x;
    vec2 slope = abs(determinant) > 1e-12
                     ? vec2(dy.y * dx.z - dx.y * dy.z, dx.x * dy.z - dy.x * dx.z) / determinant
                     : vec2(0.0);
    // What sampling between the map's texels misses of the slope.
    float sampling = min(dot(texel, abs(slope)), 0.01);
    vec2 offset0 = vec2(-0.5, -1.5) * texel;
    vec2 offset1 = vec2(1.5, -0.5) * texel;
    vec4 bend = clamp(vec4(dot(offset0, slope), dot(offset1, slope), -dot(offset0, slope), -dot(offset1, slope)),
                      -0.01, 0.01) + (coord.z - sampling);
    float lit = texture(_ShadowMapTexture, vec3(coord.xy + offset0, bend.x)) +
                texture(_ShadowMapTexture, vec3(coord.xy + offset1, bend.y)) +
                texture(_ShadowMapTexture, vec3(coord.xy - offset0, bend.z)) +
                texture(_ShadowMapTexture, vec3(coord.xy - offset1, bend.w));
    lit *= 0.25;
    // Darkened to the light's strength; faded out towards the shadow distance.
    float fadeDistance = mix(view.z, distance(world.xyz, ombra_ShadowFadeCenterAndType.xyz), ombra_ShadowFadeCenterAndType.w);
    float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);
    color = vec4(max(mix(_LightShadowData.x, 1.0, lit), fade));
}
#endif
