#pragma once
// Shared fixture of the graphics device tests: a recording device published
// as the process-wide device for the test's lifetime, with the job system and
// the shader property names started and the caps at their defaults.

#include <gtest/gtest.h>

#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Jobs/JobSystem.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RecordingGfxDevice.h"
#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

class RecordingDeviceFixture : public testing::Test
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
        m_Previous = SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        SetGfxDevice(m_Previous);
        ResetGraphicsCaps();
        m_Device.EndAllGeometryJobs();
        if (m_OwnsJobSystem)
            DestroyJobSystem();
    }

    RecordingGfxDevice m_Device;
    GfxDevice* m_Previous = nullptr;
    bool m_OwnsJobSystem = false;
};
