#pragma once
// DeviceFrameScope: begins a device frame when none is open and ends it
// again when the scope closes, so that work done outside the player's frame
// (a cubemap render, a filter pass) runs inside one. A frame already open is
// left to its owner. Main thread.

#include "Runtime/GfxDevice/GfxDevice.h"

class DeviceFrameScope
{
public:
    explicit DeviceFrameScope(GfxDevice& device) : m_Device(device), m_Began(!device.IsInsideFrame())
    {
        if (m_Began)
            device.BeginFrame();
    }
    ~DeviceFrameScope()
    {
        if (m_Began)
            m_Device.EndFrame();
    }
    DeviceFrameScope(const DeviceFrameScope&) = delete;
    DeviceFrameScope& operator=(const DeviceFrameScope&) = delete;

private:
    GfxDevice& m_Device;
    bool m_Began;
};
