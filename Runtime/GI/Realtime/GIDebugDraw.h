#pragma once
// The GI debug overlay: one GI system texture drawn near the viewport's
// origin corner (5 pixels in) inside a one-pixel border, the UV layout of a
// renderer as a wireframe over it, and a renderer's bounds outlined in the
// scene.
//
// Contract:
// - Main thread, into the current render target, after the frame's other
//   drawing. The viewport and the view, world and projection matrices are
//   restored on every path; wireframe is switched off again after the UV
//   wireframe.
// - The three debug materials ("Hidden/GIDebug/TextureUV", "Unlit/Color",
//   "Hidden/GIDebug/UV1sAsPositions") are made on first use with hide flags
//   61 and made again when they were destroyed; a missing shader or a pass
//   that fails to apply skips the drawing that needs it, silently.
// - Scale s > 0 fits the texture into the screen less 10 pixels, times s,
//   keeping its aspect (white border, UV wireframe drawn); s <= 0 draws it
//   at its own size (orange border, no wireframe).

#include <cstdint>

#include "Runtime/CoreServices/Math/AABB.h"
#include "Runtime/CoreServices/Math/Color.h"
#include "Runtime/CoreServices/Math/Vector4.h"

class BaseRenderer;
class Texture;

inline constexpr ColorRGBA32 kGIDebugWireColor(125, 176, 250, 95);
inline constexpr ColorRGBA32 kGIDebugScaledBorderColor(255, 255, 255, 255);
inline constexpr ColorRGBA32 kGIDebugNativeBorderColor(242, 184, 68, 255);
inline constexpr float kGIDebugBoundsScale = 1.01f;

struct GIOverlaySize
{
    int width;
    int height;
};
// The drawn size of a tw x th texture on a W x H screen at scale s.
GIOverlaySize ComputeGIOverlaySize(int textureWidth, int textureHeight, int screenWidth, int screenHeight, float scale);

// UV set 0: the static lightmap UVs; 1: the realtime ones.
void DrawGITextureOverlay(Texture* texture, int uvSet, const BaseRenderer* renderer, int kind, float scale);
void DrawRendererBounds(const AABB& bounds);

// The "_StaticUV1" value and "_Decode_HDR" vector of a kind's texture
// (decode: the first lightmap's decode values, used by kind 5).
float GetGIDebugStaticUV1(int kind);
Vector4f GetGIDebugDecode(int kind, const Vector4f& lightmapDecode);
// Each returns the pass index applied, or -1.
int SetupTextureUVMaterial(Texture* texture, int kind, const Vector4f& scaleOffset, const Vector4f& decode);
int SetupColorMaterial(const ColorRGBAf& color);
int SetupUVWireMaterial(const ColorRGBAf& color, const Vector4f& scaleOffset, int uvSet);
void SetObjectLightmapST(const Vector4f& scaleOffset);
