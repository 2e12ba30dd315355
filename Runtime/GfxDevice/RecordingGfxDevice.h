#pragma once
// RecordingGfxDevice: a threadable device for tests that logs every
// state-changing operation with its decoded arguments and keeps buffers,
// textures and surface pixels in RAM.
//
// Contract:
// - One log line per call, "Name(argument, ...)", in call order. Pointers
//   print as hexadecimal addresses (null as "null"); CanonicalizeGfxTrace
//   turns them into "#1", "#2", ... by first appearance, so traces of runs
//   whose objects live at other addresses compare equal. Bulk data prints as
//   its byte count and a content hash, never as an address.
// - The log is guarded by a lock: the device may run on the render thread
//   while a test reads the log after a synchronisation point.
// - Queries are not logged, nor the operations that change no device state
//   of their own (the parts ExecuteScratchArray runs log their own calls).

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/NullGfxDevice.h"

class RecordingGfxDevice : public NullGfxDevice
{
public:
    explicit RecordingGfxDevice(GfxDeviceRenderer renderer = kGfxRendererNull);
    ~RecordingGfxDevice() override;

    std::vector<std::string> GetLog() const;
    void ClearLog();
    // Lines whose operation name is `name`.
    int CountCalls(const char* name) const;

    // RAM contents kept by the device.
    std::vector<std::uint8_t> GetBufferContents(const GfxBuffer* buffer) const;
    std::vector<std::uint8_t> GetTextureContents(TextureID texture) const;
    bool HasTexture(TextureID texture) const;

#define OMBRA_GFX_RECORDING_DECLARE_State(Ret, Name, Params) Ret Name Params override;
#define OMBRA_GFX_RECORDING_DECLARE_Query(Ret, Name, Params)
#define OMBRA_GFX_RECORDING_DECLARE_Quiet(Ret, Name, Params)
#define OMBRA_GFX_RECORDING_DECLARE(Kind, Log, Ret, Name, Params, Args, Value) \
    OMBRA_GFX_RECORDING_DECLARE_##Log(Ret, Name, Params)
    OMBRA_GFX_DEVICE_OPERATIONS(OMBRA_GFX_RECORDING_DECLARE)
#undef OMBRA_GFX_RECORDING_DECLARE

    void NotifyRenderThreadBinding(bool isRenderThread) override;
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                              const std::uint8_t* const* parameterBlocks) override;

    // The formatter of one call (public for the generated overrides).
    template <class... Arguments>
    void RecordCall(const char* name, const Arguments&... arguments);
    // Calls whose arrays and bulk data are decoded.
    void RecordCall(const char* name, ShaderStage stage, const int& count, const GfxTextureBinding* const& bindings);
    void RecordCall(const char* name, GfxBuffer* const& indexBuffer, const VertexStreamSource* const& streams,
                    const int& streamCount, const DrawBuffersRange* const& ranges, const int& rangeCount,
                    VertexDeclaration* const& declaration, const int& flags);
    void RecordCall(const char* name, const GfxBufferDesc& desc, const void* const& data, const std::uint32_t& flags);
    void RecordCall(const char* name, GfxBuffer* const& buffer, const void* const& data, const std::uint32_t& flags);
    void RecordCall(const char* name, GfxBuffer* const& buffer, const std::size_t& bytesWritten);
    void RecordCall(const char* name, const TextureID& texture, const TextureDimensionValue& dimension,
                    const std::uint8_t* const& data, const int& dataSize, const int& width, const int& height,
                    const TextureFormatValue& format, const int& mipCount, const std::uint32_t& uploadFlags,
                    const int& lightmapFormat, const int& colorSpace);
    void RecordCall(const char* name, const TextureID& texture);

    void Append(const std::string& line);

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Log;
    std::map<TextureID, std::vector<std::uint8_t>> m_Textures;
};

// Replaces every hexadecimal address in the lines by "#n", numbered by first
// appearance over all lines.
std::vector<std::string> CanonicalizeGfxTrace(const std::vector<std::string>& lines);
