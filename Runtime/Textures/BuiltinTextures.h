#pragma once
// The engine's built-in textures: plain colours, a flat normal map, ramps and
// lookup tables for lighting, dither masks, the default texture of every
// dimension (for texture properties that are not set) and the textures behind
// the device's built-in texture properties ("white", "bump", "blackCube", ...).
// Generated once, when the engine's graphics are up, and kept for the whole
// process as hidden objects that are never saved.
//
// Contract:
// - Main thread. InitializeBuiltinTextures does its work once, and only when a
//   graphics device exists (it answers whether the textures exist now).
// - Textures of dimensions the device lacks (3-D, 2-D arrays, cube arrays)
//   are not made; their accessors answer null and their default id stays 0.
// - GetDefaultTextureID(1) is the default 2-D texture once initialised.
// - Initialisation records each dimension's default texture id as the shader
//   properties' default texture value (GetDefaultTextureValue) before the
//   "any" entry (1) is set, so the default value of dimension 1 carries no
//   texture.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture2D;
class Cubemap;
class Texture2DArray;
class CubemapArray;
class Texture3D;

struct BuiltinTextures
{
    Texture2D* normalMap = nullptr;
    Texture2D* white = nullptr;
    Texture2D* black = nullptr;
    Texture2D* randomRotation = nullptr;
    Texture2D* red = nullptr;
    Texture2D* grey = nullptr;
    Texture2D* grayscaleRamp = nullptr;
    Texture2D* halo = nullptr;
    Texture2D* attenuation = nullptr;
    Texture2D* default2D = nullptr;
    Texture2D* nhxRoughness = nullptr;
    Texture2D* ditherMask2D = nullptr;
    Cubemap* blackCube = nullptr;
    Cubemap* defaultCube = nullptr;
    Texture3D* default3D = nullptr;
    Texture3D* ditherMask3D = nullptr;
    Texture2DArray* default2DArray = nullptr;
    CubemapArray* defaultCubeArray = nullptr;
};

bool InitializeBuiltinTextures();
// Forgets the textures (they are destroyed with every other object at
// shutdown); the next initialisation makes them again.
void ForgetBuiltinTextures();
const BuiltinTextures& GetBuiltinTextures();
// The default texture id of a texture dimension (0-6); 0 outside the table.
TextureID GetDefaultTextureID(int dimension);
