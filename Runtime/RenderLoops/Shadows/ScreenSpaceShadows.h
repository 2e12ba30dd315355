#pragma once
// Screen-space shadow collection: for a directional light with cascaded
// shadow maps the loops do not sample the cascade atlas in every lit shader.
// One full-screen quad drawn with the screen-space shadow material (the
// graphics settings' built-in shader for screen-space shadows) reads the
// camera's depth and the atlas and writes a screen-sized mask, the
// "Screenspace ShadowMap"; the light is then drawn with the mask bound as its
// shadow map and the keyword SHADOWS_SCREEN.
//
// Contract:
// - Main thread, between a shadow map's rendering and the drawing of its
//   light; the camera's depth texture must already be bound.
// - Ownership: the mask is a temporary of the pool the caller gives back
//   after the light is drawn. The shadow map goes back to the pool only when
//   the caller hands it over (`releaseShadowMap`); a map the camera's
//   shadow-map cache holds is never released here.
// - A disabled setting or a missing material reports once and answers null;
//   the caller then draws the light without shadows.

#include <cstdint>

class RenderLoopContext;
class RenderTexture;
struct ShaderPassState;
namespace ShaderLab
{
class RuntimeShader;
}

// The subshader the collection draws with: a soft filter asks for the
// subshader tagged ShadowmapFilter "PCF_5x5" (with a forced inverse
// projection "PCF_5x5_FORCE_INV_PROJECTION_IN_PS" first), a hard one with a
// forced inverse projection for "HardShadow_FORCE_INV_PROJECTION_IN_PS";
// anything not found, and hard shadows of an ordinary projection, draw with
// subshader 0.
int ChooseScreenSpaceShadowSubShader(const ShaderLab::RuntimeShader& shader, bool softFiltering,
                                     bool forceInverseProjection);

// Collects the light's shadows into a new mask of the camera's screen size
// (width x height) and answers it (null when nothing was collected).
// `shadowType` is the light's after the loop's
// adjustment (0 none, 1 hard, 2 soft), `shadowProjection` the quality
// level's (1 stable fit with split spheres). On return the pass context's
// shadow keywords are the light's with exactly SHADOWS_SCREEN among the
// three type keywords.
RenderTexture* CollectScreenSpaceShadows(const RenderLoopContext& context, int width, int height,
                                         RenderTexture* shadowMap, bool releaseShadowMap, int shadowType,
                                         int shadowProjection, ShaderPassState& passContext, int targetFlags);
