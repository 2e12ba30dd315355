/*
 * Sets up drawing in screen pixels: the screen's size is rounded to whole pixels, and that one
 * rectangle serves as both the viewport and the extent of the orthographic projection, so that one
 * unit is one pixel.
 */
#include "Runtime/Cameras/Camera/ScreenPixelProjection.h"

#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/Platform/ScreenManager.h"

void SetScreenPixelProjection()
{
    const ScreenManager* screen = GetScreenManagerPtr();
    const float width = screen != nullptr ? static_cast<float>(screen->GetWidth()) : 0.0f;
    const float height = screen != nullptr ? static_cast<float>(screen->GetHeight()) : 0.0f;
    const RectInt pixels = RoundRectToPixels(Rectf(0.0f, 0.0f, width, height));
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(pixels);
    SetPixelOrthoProjection(Rectf(static_cast<float>(pixels.x), static_cast<float>(pixels.y),
                                  static_cast<float>(pixels.width), static_cast<float>(pixels.height)),
                            device, true);
}
