#pragma once
// ThreadedDisplayList: recorded device commands that can be replayed many
// times, each time with fresh values for the shader parameters the recording
// marked as patchable.
//
// Contract:
// - Made by GfxDeviceClient::EndRecording with one reference (the caller's);
//   each threaded Call takes one more, which the render thread drops when the
//   list's end command has played. Drop yours with ReleaseSharedObject
//   (label GfxDevice); the list lives while any queued call still needs it.
// - Call runs on the main thread with the process-wide client. The command
//   bytes are patched and read only by the thread that plays the list.
// - A call inside a list takes its reference when it is played, not when it
//   is recorded, so a list that calls another may be replayed any number of
//   times.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Containers/dynamic_array.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"
#include "Runtime/GfxDevice/Programs/GpuProgramParameterBuffer.h"

class GfxCommandReader;
class GfxCommandWriter;
class GfxDevice;
class ShaderPropertySheet;
struct CommandStreamContext;

class GfxDisplayList : public ThreadSharedObject
{
public:
    virtual void Call(const ShaderPropertySheet* properties) = 0;
};

class ThreadedDisplayList final : public GfxDisplayList
{
public:
    ThreadedDisplayList(const void* commands, std::size_t size, const CommandStreamContext& context);
    ~ThreadedDisplayList() override;

    void Call(const ShaderPropertySheet* properties) override;

    const dynamic_array<std::uint8_t>& GetCommands() const { return m_Commands; }
    std::uint8_t* GetCommandData() { return m_Commands.data(); }
    const ParameterPatchSet& GetPatches() const { return m_Patches; }
    bool SetsShaders() const { return m_SetsShaders; }

    // The patch values of one call, written as one item per kind.
    void WritePatchValues(GfxCommandWriter& writer, const ShaderPropertySheet* properties,
                          const BuiltinShaderParamValues& builtins) const;
    // Reads those items and stores each value at its patch's offset.
    void ApplyPatchValues(GfxCommandReader& reader);
    // Writes the values straight into the command bytes (no render thread).
    void PatchDirect(const ShaderPropertySheet* properties, const BuiltinShaderParamValues& builtins);

private:
    dynamic_array<std::uint8_t> m_Commands = dynamic_array<std::uint8_t>(kMemDynamicArray);
    ParameterPatchSet m_Patches;
    bool m_SetsShaders = false;
    bool m_StageHasProgram[6] = {};
    std::int32_t m_StencilRefBits = 0;
    // Lists this one calls; one reference each, dropped with this list.
    std::vector<ThreadedDisplayList*> m_CalledLists;
};
