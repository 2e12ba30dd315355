#pragma once
// The camera module's process-wide set-up: the shader property names it
// interns, the list of all cameras, and the mesh preparation of
// command-buffer draws.
//
// Contract:
// - The names are interned during static initialisation (deferred until the
//   property names start up, see FastPropertyName) and never change.
// - The camera list holds every live camera, in construction order; cameras
//   add themselves when constructed and remove themselves when destroyed.
//   Main thread only. The list's storage is freed at process exit.

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

class Camera;
class Mesh;
class StaticVertexFormat;

// The property names of the camera module, interned at start-up in this
// order. Blits keep a handle of their own to "_MainTex".
struct CameraModuleNames
{
    FastPropertyName cameraDepthTexture{"_CameraDepthTexture"};
    FastPropertyName cameraDepthNormalsTexture{"_CameraDepthNormalsTexture"};
    FastPropertyName lastCameraDepthTexture{"_LastCameraDepthTexture"};
    FastPropertyName lastCameraDepthNormalsTexture{"_LastCameraDepthNormalsTexture"};
    FastPropertyName reflection{"_Reflection"};
    FastPropertyName mainTex{"_MainTex"};
    FastPropertyName texel{"_Texel"};
    FastPropertyName level{"_Level"};
    FastPropertyName scale{"_Scale"};
    FastPropertyName radius{"_Radius"};
    FastPropertyName texA{"_TexA"};
    FastPropertyName texB{"_TexB"};
    FastPropertyName value{"_value"};
    FastPropertyName blitMainTex{"_MainTex"};
    FastPropertyName cameraDepthTextureST{"_CameraDepthTexture_ST"};
    FastPropertyName cameraDepthNormalsTextureST{"_CameraDepthNormalsTexture_ST"};
    FastPropertyName lastCameraDepthTextureST{"_LastCameraDepthTexture_ST"};
    FastPropertyName lastCameraDepthNormalsTextureST{"_LastCameraDepthNormalsTexture_ST"};
};
extern CameraModuleNames g_CameraModuleNames;

// The list of all live cameras.
dynamic_array<Camera*>& GetCameraList();
void AddToCameraList(Camera* camera);
// Removes every entry of the camera; absent cameras are ignored.
void RemoveFromCameraList(Camera* camera);

// The vertex format of halo geometry: position, colour and the first texture
// coordinate (channel mask 13), declared statically and resolved by the mesh
// code at start-up.
StaticVertexFormat& GetHaloVertexFormat();

// Applies the mesh's pending vertex or index changes before a draw; returns
// the mesh (null stays null).
Mesh* PrepareMeshForDrawing(Mesh* mesh);
