#pragma once
// Shared fixture of the fake-GL tests: a fresh fake driver (ES 3.0), a shell
// stand-in whose context is a fixed marker, the capability record reset
// around each test, and a command line the test may set.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Utilities/CommandLine.h"
#include "Runtime/GfxBackends/opengles/Api/GraphicsApiGLES.h"
#include "Runtime/GfxBackends/opengles/GLESShellHooks.h"
#include "Runtime/GfxBackends/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxBackends/opengles/Tests/FakeGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"

namespace fake_gles
{
// A shell whose GL context always exists (the marker 0x1000) and that logs
// what the device asks of it into the fake's call log.
class FakeShell final : public GLESShellHooks
{
public:
    bool CreateContext(int apiVersion) override
    {
        Mark("shell.CreateContext(" + std::to_string(apiVersion) + ")");
        return createSucceeds;
    }
    void MakeMainContextCurrent() override { Mark("shell.MakeMainContextCurrent()"); }
    void ClearCurrentContext() override { Mark("shell.ClearCurrentContext()"); }
    void ReleaseContext() override { Mark("shell.ReleaseContext()"); }
    GLESBackBufferInfo GetBackBuffer() override { return {7, 64, 32, true, true}; }
    void PresentFrame() override { Mark("shell.PresentFrame()"); }
    void* GetCurrentNativeContext() override { return context; }

    bool createSucceeds = true;
    void* context = reinterpret_cast<void*>(std::uintptr_t(0x1000));
};

// Parses a command line whose texts live as long as the program.
inline void UseFakeCommandLine(std::vector<const char*> arguments)
{
    static std::vector<const char*> kept;
    kept = std::move(arguments);
    kept.insert(kept.begin(), "player");
    ParseCommandLine(static_cast<int>(kept.size()), kept.data());
}

class FakeGLESFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        Reset();
        ResetGraphicsCaps();
        m_PreviousShell = g_GLESShellHooks.Set(&shell);
    }
    void TearDown() override
    {
        g_GLESShellHooks.Set(m_PreviousShell);
        UseFakeCommandLine({});
        ResetGraphicsCaps();
    }

    FakeShell shell;
    GLESShellHooks* m_PreviousShell = nullptr;
};

// The fixture of the API layer's tests: Start makes an API object on the
// fake at `level`, applies the baseline and empties the call log.
class FakeApiFixture : public FakeGLESFixture
{
protected:
    void Start(int level = kGLContextLevelES30)
    {
        api = std::make_unique<GraphicsApiGLES>(&Resolve);
        int used = level;
        api->Init(nullptr, used);
        api->Invalidate(nullptr);
        ClearCalls();
    }
    std::vector<std::string>& Calls() { return Get().calls; }

    std::unique_ptr<GraphicsApiGLES> api;
};

// The fixture of the device tests on the fake: a texture id map and an
// OpenGL ES 3 device on the fake driver, the call log emptied after its
// creation. TearDown destroys the device first.
class FakeDeviceFixture : public FakeGLESFixture
{
protected:
    void SetUp() override
    {
        FakeGLESFixture::SetUp();
        CreateTextureIdMap();
        device.reset(static_cast<GfxDeviceGLES*>(CreateGfxDeviceGLES(kGfxRendererOpenGLES3x, &Resolve)));
        ASSERT_NE(device, nullptr);
        ClearCalls();
    }
    void TearDown() override
    {
        device.reset();
        if (HasTextureIdMap())
            DestroyTextureIdMap();
        FakeGLESFixture::TearDown();
    }

    std::unique_ptr<GfxDeviceGLES> device;
};

// "0x" and the value in upper-case hexadecimal, as the call log prints enums.
inline std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", value);
    return text;
}
}  // namespace fake_gles
