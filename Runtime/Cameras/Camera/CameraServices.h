#pragma once
// The cameras' side of the render textures' seam (RenderTextureCameraServices):
// the registry's current camera, the screen size, and every camera
// forgetting a surface or texture that goes away; and the grab passes' seam
// (GrabPassCameraServices): the current camera and its grab rectangles.
// Installed with the camera registry, each where no other implementation (a
// test's) is installed.

// The screen size in pixels a camera without a target renders to: the
// screen manager's, else the device's back buffer (0 x 0 without either).
void GetCameraScreenSize(int& width, int& height);

void InstallCameraServices();
void RemoveCameraServices();
