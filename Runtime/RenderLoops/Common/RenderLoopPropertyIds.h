#pragma once
// RenderLoopPropertyIds: the shader property ids the render loops share,
// one table interned once at start-up (the names are static FastPropertyName
// objects: their ids stay -1 until the property names start up, are
// interned then, and are only read afterwards, from any thread).
//
// Each loop group has its own ids: a name listed in two groups is interned
// twice and yields the same id. The per-object group holds the built-in
// values the batcher's state trackers write (their ids carry the built-in
// tag and index, see BuiltinShaderParams.h).

#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

struct DeferredShadingPropertyIds
{
    FastPropertyName lightPos{"_LightPos"};
    FastPropertyName lightDir{"_LightDir"};
    FastPropertyName lightColor{"_LightColor"};
    FastPropertyName lightTexture0{"_LightTexture0"};
    FastPropertyName lightBuffer{"_LightBuffer"};
    FastPropertyName lightAsQuad{"_LightAsQuad"};
    FastPropertyName stencilNonBackground{"_StencilNonBackground"};
    FastPropertyName shadowMapTexture{"_ShadowMapTexture"};
    FastPropertyName cameraDepthTexture{"_CameraDepthTexture"};
    FastPropertyName cameraNormalsTexture{"_CameraNormalsTexture"};
    FastPropertyName lastCameraDepthTexture{"_LastCameraDepthTexture"};
    FastPropertyName lastCameraNormalsTexture{"_LastCameraNormalsTexture"};
    FastPropertyName cameraReflectionsTexture{"_CameraReflectionsTexture"};
    FastPropertyName cameraGBufferTexture0{"_CameraGBufferTexture0"};
    FastPropertyName cameraGBufferTexture1{"_CameraGBufferTexture1"};
    FastPropertyName cameraGBufferTexture2{"_CameraGBufferTexture2"};
    FastPropertyName cameraGBufferTexture3{"_CameraGBufferTexture3"};
    FastPropertyName cameraGBufferTexture4{"_CameraGBufferTexture4"};
    FastPropertyName srcBlend{"_SrcBlend"};
    FastPropertyName dstBlend{"_DstBlend"};
};

// The light cookie and the forward loop's shadow map.
struct LightTexturePropertyIds
{
    FastPropertyName lightTexture0{"_LightTexture0"};
    FastPropertyName shadowMapTexture{"_ShadowMapTexture"};
    FastPropertyName lightTextureB0{"_LightTextureB0"};
    FastPropertyName lightSplitsNear{"_LightSplitsNear"};
    FastPropertyName lightSplitsFar{"_LightSplitsFar"};
    FastPropertyName cameraDepthNormalsTexture{"_CameraDepthNormalsTexture"};
};

struct MotionVectorPropertyIds
{
    FastPropertyName hasLastPositionData{"_HasLastPositionData"};
    FastPropertyName forceNoMotion{"_ForceNoMotion"};
    FastPropertyName previousM{"_PreviousM"};
    FastPropertyName previousVP{"_PreviousVP"};
    FastPropertyName nonJitteredVP{"_NonJitteredVP"};
    FastPropertyName motionVectorDepthBias{"_MotionVectorDepthBias"};
    FastPropertyName cameraMotionVectorsTexture{"_CameraMotionVectorsTexture"};
};

struct LegacyDeferredPropertyIds
{
    FastPropertyName lightPos{"_LightPos"};
    FastPropertyName lightDir{"_LightDir"};
    FastPropertyName lightColor{"_LightColor"};
    FastPropertyName lightTexture0{"_LightTexture0"};
    FastPropertyName lightBuffer{"_LightBuffer"};
    FastPropertyName lightAsQuad{"_LightAsQuad"};
    FastPropertyName shadowMapTexture{"_ShadowMapTexture"};
};

// The built-in values of the per-object state trackers.
struct PerObjectPropertyIds
{
    FastPropertyName shAr{"ombra_SHAr"};
    FastPropertyName shAg{"ombra_SHAg"};
    FastPropertyName shAb{"ombra_SHAb"};
    FastPropertyName shBr{"ombra_SHBr"};
    FastPropertyName shBg{"ombra_SHBg"};
    FastPropertyName shBb{"ombra_SHBb"};
    FastPropertyName shC{"ombra_SHC"};
    FastPropertyName specCube0{"ombra_SpecCube0"};
    FastPropertyName specCube1{"ombra_SpecCube1"};
    FastPropertyName specCube0HDR{"ombra_SpecCube0_HDR"};
    FastPropertyName specCube0BoxMin{"ombra_SpecCube0_BoxMin"};
    FastPropertyName specCube0BoxMax{"ombra_SpecCube0_BoxMax"};
    FastPropertyName specCube0ProbePosition{"ombra_SpecCube0_ProbePosition"};
    FastPropertyName specCube1HDR{"ombra_SpecCube1_HDR"};
    FastPropertyName specCube1BoxMin{"ombra_SpecCube1_BoxMin"};
    FastPropertyName specCube1BoxMax{"ombra_SpecCube1_BoxMax"};
    FastPropertyName specCube1ProbePosition{"ombra_SpecCube1_ProbePosition"};
    FastPropertyName probeVolumeMin{"ombra_ProbeVolumeMin"};
    FastPropertyName probeVolumeSizeInv{"ombra_ProbeVolumeSizeInv"};
    FastPropertyName probeVolumeParams{"ombra_ProbeVolumeParams"};
    FastPropertyName probeVolumeWorldToObject{"ombra_ProbeVolumeWorldToObject"};
    FastPropertyName probeVolumeSH{"ombra_ProbeVolumeSH"};
    FastPropertyName lightmapST{"ombra_LightmapST"};
    FastPropertyName dynamicLightmapST{"ombra_DynamicLightmapST"};
    FastPropertyName lodFade{"ombra_LODFade"};
    FastPropertyName worldTransformParams{"ombra_WorldTransformParams"};
    FastPropertyName lightmapMatrix{"ombra_LightmapMatrix"};
};

// Light 0 as the skybox sees it: the scene's sun.
struct SkyboxPropertyIds
{
    FastPropertyName worldSpaceLightPos0{"_WorldSpaceLightPos0"};
    FastPropertyName lightColor0{"_LightColor0"};
};

struct RenderLoopPropertyIds
{
    DeferredShadingPropertyIds deferred;
    LightTexturePropertyIds lightTextures;
    MotionVectorPropertyIds motionVectors;
    LegacyDeferredPropertyIds legacyDeferred;
    PerObjectPropertyIds perObject;
    SkyboxPropertyIds skybox;
};

extern RenderLoopPropertyIds g_RenderLoopPropertyIds;

// The index of a built-in vector, matrix or texture id in its group.
inline int BuiltinIndexOf(const FastPropertyName& name)
{
    return int(static_cast<unsigned>(name.index) & 0x3FFFFFFFu);
}
