#pragma once
// GpuProgramMetal: one compiled shader stage of the Metal device. The Metal
// shading-language source of a program blob is compiled into a library at
// creation; the program keeps the entry point's function, which the
// pipeline caches combine into pipeline states.
//
// Program blob: a 32-bit offset O of the source; from byte 4 the entry-point
// name, zero-terminated; from byte O to the end the source (not
// zero-terminated).
//
// Contract: created, compiled and used on the device's thread. A program that
// fails to compile is kept, marked not supported and has no function;
// compile errors and warnings are printed with the whole source.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Platform/Metal/MetalObject.h"
#include "Runtime/GfxDevice/Programs/GpuProgram.h"

namespace metal
{
class MTLDevice;
class MTLFunction;
}  // namespace metal

class GpuProgramMetal : public GpuProgram
{
public:
    GpuProgramMetal();
    ~GpuProgramMetal() override;

    // Program type 23 is a vertex program, anything else a fragment program.
    bool CreateFromShaderLabSource(metal::MTLDevice& device, int programType, const char* entryName, const char* source,
                                   std::size_t length);
    // Stage 1 vertex, anything else fragment (the device's built-in programs).
    bool CreateFromSource(metal::MTLDevice& device, int stage, const char* entryName, const char* source,
                          std::size_t length);

    metal::MTLFunction* GetFunction() const { return m_Function.Get(); }
    // 1 vertex, 2 fragment.
    int GetStage() const { return m_Stage; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name != nullptr ? name : ""; }
    // The program's attribute index for vertex channel 0-7, or -1.
    int GetAttributeIndex(int channel) const;

private:
    std::string m_Name;
    metal::Ref<metal::MTLFunction> m_Function;
    int m_Stage = 0;
};

// A program from a blob of program type 23 or 24; the program exists (not
// supported, without function) also when the blob is malformed or does not
// compile.
GpuProgramMetal* CreateGpuProgramMetal(metal::MTLDevice& device, int programType, const std::uint8_t* blob,
                                       std::size_t size);

// Prints text line by line through the console.
void PrintMetalSourceLines(const char* source, std::size_t length);
