#pragma once
// The part of the graphics device that the player loop calls: the present
// mode, the valid-state test that gates some steps, the inside-frame flag,
// the end of the frame, the present and the reset of the frame statistics.
//
// Contract:
// - The operations keep the names they have on the graphics device: the
//   device derives its GfxDevice from LoopGfxDevice, and graphics start-up
//   installs the main device with SetLoopGfxDevice (and removes it, null,
//   before destroying it). This is not a second device interface; it is the
//   slice of the one interface that the player, which sits below the device,
//   may see.
// - While no device is installed the null device answers: a valid state,
//   present mode kGfxPresentAfterDraw (as every back end), never inside a
//   frame, and every operation does nothing. A loop frame therefore runs
//   without a GPU (headless tools, tests, batch runs).
// - Main thread only, like the loop.

#include <cstdint>

// When the loop presents a rendered frame.
enum GfxPresentMode : int32_t
{
    kGfxPresentBeforeUpdate = 0,  // the previous frame, early in the next loop
    kGfxPresentAfterDraw = 1,     // at the end of the loop that rendered it
};

// Renderer ids that the device reports (the values the back ends set).
enum GfxDeviceRenderer : int32_t
{
    kGfxRendererNull = 4,  // no back end
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
};

class LoopGfxDevice
{
public:
    virtual ~LoopGfxDevice() = default;

    // False while the device is lost.
    virtual bool IsValidState() = 0;
    virtual GfxPresentMode GetPresentMode() = 0;
    virtual GfxDeviceRenderer GetRenderer() = 0;
    // Set between BeginFrame and EndFrame.
    virtual bool IsInsideFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    // Zeroes the current frame statistics.
    virtual void ResetFrameStats() = 0;
};

// The installed device, or the null device while none is installed.
LoopGfxDevice& GetLoopGfxDevice();
// Installs the main device (null: back to the null device); returns the
// previous one (null when it was the null device).
LoopGfxDevice* SetLoopGfxDevice(LoopGfxDevice* device);
// True while a device (not the null device) is installed.
bool IsLoopGfxDeviceInstalled();
