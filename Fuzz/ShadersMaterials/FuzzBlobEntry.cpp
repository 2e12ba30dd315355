// libFuzzer target: one program blob entry from hostile bytes, peeked and
// read as a shader variant's program is; a variant that reads must write an
// entry that reads again. Seeds: FuzzShaderSeeds writes the entries of its
// shaders. Any crash, leak, hang or sanitizer report is a fault.

#include <cstdint>

#include "Fuzz/ShadersMaterials/FuzzShaderSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool started = (fuzz_shader::StartEngine(), true);
    (void)started;
    fuzz_shader::UseEntry(data, data + size);
    return 0;
}
