#pragma once
// Shared fixture of the threaded device tests: the device under test is a
// recording device, used directly, behind a client without a render thread,
// or behind a client with one. The client is published as the process-wide
// device; every test runs under a watchdog.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Jobs/JobSystem.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

enum class GfxClientMode
{
    Direct,    // the recording device alone
    Client,    // a client without a render thread ("-force-gfx-st")
    Threaded,  // a client with a render thread ("-force-gfx-mt")
};

inline const char* GfxClientModeName(GfxClientMode mode)
{
    return mode == GfxClientMode::Direct ? "direct" : mode == GfxClientMode::Client ? "client" : "threaded";
}

class RecordingDeviceFactory : public GfxDeviceFactory
{
public:
    GfxDevice* CreateDevice(GfxDeviceRenderer renderer) override
    {
        last = new RecordingGfxDevice(renderer);
        return last;
    }
    GpuProgram* CreateGpuProgram(int, const std::uint8_t*, std::size_t, GpuProgramCreateInfo&) override
    {
        ++programRequests;
        return nullptr;
    }
    RecordingGfxDevice* last = nullptr;
    int programRequests = 0;
};

class GfxClientFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        if (GetJobQueue() == nullptr)
        {
            CreateJobSystem();
            m_OwnsJobSystem = true;
        }
        InitializeFastPropertyNames();
        ResetGraphicsCaps();
        m_PreviousFactory = GetGfxDeviceFactorySlot(GfxBackEnd::Metal).Set(&m_Factory);
        m_Previous = SetGfxDevice(nullptr);
    }
    void TearDown() override
    {
        DestroyDevice();
        SetGfxDevice(m_Previous);
        SetGfxThreadingState(kGfxThreadingStateNone);
        GetGfxDeviceFactorySlot(GfxBackEnd::Metal).Set(m_PreviousFactory);
        ResetGraphicsCaps();
        if (m_OwnsJobSystem)
            DestroyJobSystem();
    }

    // The device of the mode, published; the recording device behind it.
    GfxDevice& CreateDevice(GfxClientMode mode, std::uint32_t ringSize = GfxDeviceClient::kDefaultRingSize)
    {
        DestroyDevice();
        if (mode == GfxClientMode::Direct)
        {
            m_Direct = std::make_unique<RecordingGfxDevice>(kGfxRendererMetal);
            m_Real = m_Direct.get();
            m_Device = m_Direct.get();
        }
        else
        {
            m_Client = CreateGfxDeviceClient(kGfxRendererMetal,
                                             mode == GfxClientMode::Threaded ? kGfxCreateRenderThread : 0, ringSize);
            m_Real = m_Factory.last;
            m_Device = m_Client;
        }
        SetGfxDevice(m_Device);
        m_Real->ClearLog();
        return *m_Device;
    }
    void DestroyDevice()
    {
        SetGfxDevice(nullptr);
        delete m_Client;
        m_Client = nullptr;
        m_Direct.reset();
        m_Device = nullptr;
        m_Real = nullptr;
    }
    // Waits until the render thread has replayed everything written so far,
    // then answers the recording device's log without the sync call itself.
    std::vector<std::string> SyncedLog()
    {
        m_Device->FinishRendering();
        std::vector<std::string> log = m_Real->GetLog();
        if (!log.empty() && log.back() == "FinishRendering()")
            log.pop_back();
        return log;
    }

    testsupport::DeadlockGuard m_Guard{"graphics client test"};
    RecordingDeviceFactory m_Factory;
    GfxDeviceFactory* m_PreviousFactory = nullptr;
    GfxDevice* m_Previous = nullptr;
    std::unique_ptr<RecordingGfxDevice> m_Direct;
    GfxDeviceClient* m_Client = nullptr;
    GfxDevice* m_Device = nullptr;
    RecordingGfxDevice* m_Real = nullptr;
    bool m_OwnsJobSystem = false;
};
