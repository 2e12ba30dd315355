#pragma once
// Skybox drawing: a camera whose clear mode is the skybox draws its skybox
// material around itself after its opaque geometry. A material whose shader
// has exactly six passes draws one pass per cube face; any other is drawn on
// a tessellated unit sphere. The skybox sits at 10 × the far distance,
// centred on the camera, under a projection with an infinite far plane, with
// the scene's sun as light 0.
//
// Contract:
// - Main thread, inside a camera render (the device's matrices are restored
//   on return).
// - The cube and sphere vertex buffers are made on first use, on the device
//   current then, and kept for the process; ReleaseSkyboxBuffers deletes
//   those of the current device (the library registers it with the engine's
//   shutdown, before the device goes). A buffer whose device is not current
//   when it is replaced or released waits for the next release on its own
//   device: nothing is ever deleted on another device than its own.

#include <cstdint>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Vector3.h"

class Camera;
class GfxDevice;
class Material;

// Does nothing for a null material.
void RenderSkybox(Material* material, Camera& camera);

// Light 0 from the sun ("_WorldSpaceLightPos0", "_LightColor0"), no vertex
// lights, handed to the device.
void SetupSkyboxLighting();
// One face (0-5: +z, -z, +x, -x, +y, -y) with pass `face`; nothing when the
// pass is disabled or cannot be applied.
void DrawSkyboxCubeFace(Material& material, int face);
// Every eligible pass of the shader's active sub-shader over the sphere.
void DrawSkyboxSphere(Material& material);

// The projection the skybox draws with: identity for an orthographic
// camera, else `projection` rebuilt with the near plane 0.01 × nearClip; then
// an infinite far plane with the device's epsilon `epsilon`.
Matrix4x4f MakeSkyboxProjection(const Camera& camera, float epsilon);

// The vertex counts and sizes of the two buffers.
inline constexpr int kSkyboxCubeVertexCount = 36;
inline constexpr int kSkyboxCubeVertexSize = 24;
inline constexpr int kSkyboxSphereVertexSize = 28;

// The sphere's unit positions, three per triangle: the octahedron split
// three times, then refined twice towards the horizon.
void BuildSkyboxSpherePositions(dynamic_array<Vector3f>& positions);

void ReleaseSkyboxBuffers();
