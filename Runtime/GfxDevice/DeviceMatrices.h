#pragma once
// Full-screen projections and the scopes that save the device's matrices.
//
// Full-screen passes (blits, cube filters, deferred lighting, shadow
// collection, texture conversions, the shader warm-up) draw in a normalised
// 0..1 orthographic space or in pixel space and must leave the device's
// matrices as they found them: they open a SavedDeviceMatrices scope, set one
// of the projections below and draw.
//
// Contract:
// - Main thread, on the device given (the threaded client answers the
//   matrix getters from its own copies, so saving never waits for the render
//   thread).
// - A scope restores the projection first, then the view (which resets the
//   device's world matrix to identity), then the world matrix, so a saved
//   non-identity world matrix survives; the device's view-projection is
//   recomputed last from the restored matrices. Restoring never fails.

#include "Runtime/CoreServices/Math/Matrix4x4.h"
#include "Runtime/CoreServices/Math/Rect.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;

// Saves world, view and projection; puts them back when it goes out of scope.
class SavedDeviceMatrices
{
public:
    explicit SavedDeviceMatrices(GfxDevice& device);
    ~SavedDeviceMatrices();
    SavedDeviceMatrices(const SavedDeviceMatrices&) = delete;
    SavedDeviceMatrices& operator=(const SavedDeviceMatrices&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// Saves view and projection only; the world matrix is left as the scope's
// body set it (restoring the view resets it to identity).
class SavedViewProjectionMatrices
{
public:
    explicit SavedViewProjectionMatrices(GfxDevice& device);
    ~SavedViewProjectionMatrices();
    SavedViewProjectionMatrices(const SavedViewProjectionMatrices&) = delete;
    SavedViewProjectionMatrices& operator=(const SavedViewProjectionMatrices&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
};

// The planes every full-screen pass of the engine uses.
constexpr float kFullScreenNearPlane = -1.0f;
constexpr float kFullScreenFarPlane = 100.0f;

// Projection: orthographic over x 0..1, y 0..1 with the given planes; view:
// identity.
void SetFullScreenOrthoProjection(GfxDevice& device, float zNear = kFullScreenNearPlane,
                                  float zFar = kFullScreenFarPlane);

// Projection: orthographic over the rectangle's pixels, planes -1 and 100;
// the view becomes identity too when `setView` is true.
void SetPixelOrthoProjection(const Rectf& rect, GfxDevice& device, bool setView);

// Whole pixels of a rectangle: the corners rounded half up, so adjacent
// rectangles share their edges.
RectInt RoundRectToPixels(const Rectf& rect);

// Sets the process-wide device's world matrix and flips its front-face
// winding when the transform type marks an odd negative scale (bit 2).
void SetWorldMatrixWithWinding(const Matrix4x4f& matrix, int transformType);
