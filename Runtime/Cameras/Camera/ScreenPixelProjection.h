#pragma once
// The pixel-space projection over the whole screen, for full-screen passes
// drawn in pixels. The other projections and the matrix scopes sit with the
// device (Runtime/GfxDevice/DeviceMatrices.h); this one needs the screen.

// Sets the process-wide device's viewport to the screen's pixels and an
// orthographic projection over them, with the view matrix identity. Without
// a screen manager the screen is taken as empty.
void SetScreenPixelProjection();
