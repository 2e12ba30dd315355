/*
 * Compiles Metal shader source at run time and keeps the resulting function in a program object.
 * CreateGpuProgramMetal unpacks a blob holding a 4-byte source offset, a null-terminated entry
 * name and the source text, then passes them through CreateFromShaderLabSource, which picks the
 * stage, to CreateFromSource, which compiles. A failure still yields a program object, marked by
 * m_NotSupported, so callers must check that flag.
 */
#include "Runtime/GfxBackends/metal/GpuProgramMetal.h"

#include <cstring>

#include "Platform/Metal/MetalDevice.h"
#include "Platform/Metal/MetalPipelines.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"

// Prints one line per call and works by length, so the source needs no terminator.
void PrintMetalSourceLines(const char* source, std::size_t length)
{
    std::size_t start = 0;
    while (start < length)
    {
        std::size_t end = start;
        while (end < length && source[end] != '\n')
            ++end;
        PrintConsole("%.*s\n", int(end - start), source + start);
        start = end + 1;
    }
}

GpuProgramMetal::GpuProgramMetal()
{
    m_ProgramKind = 2;
}

GpuProgramMetal::~GpuProgramMetal() = default;

int GpuProgramMetal::GetAttributeIndex(int channel) const
{
    if (channel < 0 || channel >= 8)
        return -1;
    // Channels 0..3 come from the first table and 4..7 from the second, so channel 6 reads
    // m_InputSlotsB[2].
    return channel < 4 ? m_InputSlotsA[channel] : m_InputSlotsB[channel - 4];
}

bool GpuProgramMetal::CreateFromShaderLabSource(metal::MTLDevice& device, int programType, const char* entryName,
                                                const char* source, std::size_t length)
{
    return CreateFromSource(device, programType == 23 ? 1 : 2, entryName, source, length);
}

bool GpuProgramMetal::CreateFromSource(metal::MTLDevice& device, int stage, const char* entryName, const char* source,
                                       std::size_t length)
{
    using namespace metal;
    if (IsShaderDebugPrinting())
    {
        PrintConsole("CreateFromShaderLabSource %p\n", static_cast<const void*>(this));
        PrintMetalSourceLines(source, length);
    }
    m_Stage = stage == 1 ? 1 : 2;
    // The old function is dropped first, so a failed recompile cannot leave it in use.
    m_Function = Ref<MTLFunction>();
    auto options = Ref<MTLCompileOptions>::Adopt(new MTLCompileOptions());
    options->fastMathEnabled = true;
    MTLError* error = nullptr;
    auto library =
        Ref<MTLLibrary>::Adopt(device.NewLibraryWithSource(std::string(source, length), options.Get(), &error));
    // Metal can report warnings here and still return a library, so an error alone does not stop
    // the load.
    if (error != nullptr)
    {
        const std::string& description = error->GetLocalizedDescription();
        PrintConsole("%s\n%s\n\n", description.empty() ? "<unknown>" : description.c_str(), "");
        PrintMetalSourceLines(source, length);
        error->Release();
    }
    if (library)
    {
        m_Function = Ref<MTLFunction>::Adopt(library->NewFunctionWithName(entryName));
        if (!m_Function)
            PrintConsole("Metal: Failed to get shader entry point '%s'\n", entryName);
    }
    m_NotSupported = !m_Function;
    return !m_NotSupported;
}

GpuProgramMetal* CreateGpuProgramMetal(metal::MTLDevice& device, int programType, const std::uint8_t* blob,
                                       std::size_t size)
{
    auto* program = new GpuProgramMetal();
    std::uint32_t sourceOffset = 0;
    // Four bytes of offset plus at least one for the name's terminator.
    if (blob == nullptr || size < 5)
    {
        program->m_NotSupported = true;
        return program;
    }
    // Copied bytewise because the blob need not be aligned for a 32-bit read.
    std::memcpy(&sourceOffset, blob, sizeof(sourceOffset));
    // The entry name must end inside the blob, before the source.
    const char* name = reinterpret_cast<const char*>(blob + 4);
    // An offset of 12 leaves 8 bytes for the name and its terminator. An offset within the first
    // four bytes or past the end gives 0 and is rejected.
    const std::size_t nameRoom = sourceOffset > 4 && sourceOffset <= size ? sourceOffset - 4 : 0;
    if (sourceOffset > size || nameRoom == 0 || std::memchr(name, '\0', nameRoom) == nullptr)
    {
        program->m_NotSupported = true;
        return program;
    }
    program->CreateFromShaderLabSource(device, programType, name, reinterpret_cast<const char*>(blob + sourceOffset),
                                       size - sourceOffset);
    return program;
}
