/*
 * Opens the SDL2 shared library at run time and looks up each listed function by name, filling the
 * table that callers use. LoadSdlLibrary hands out that one table, or null with a message.
 */
#include "Platform/Host/Backend/SdlLibrary.h"

#include <dlfcn.h>

namespace host
{
namespace
{
constexpr const char* kSdlLibraryName = "libSDL2-2.0.so.0";

struct SdlLoadResult
{
    SdlLibrary functions;
    std::string error;  // empty when every function was found
};

SdlLoadResult OpenSdl()
{
    SdlLoadResult result;
    void* handle = dlopen(kSdlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* reason = dlerror();
        result.error = std::string(kSdlLibraryName) + " could not be loaded: " + (reason != nullptr ? reason : "");
        return result;
    }
// The pointer type comes from SDL's own declaration. Only the first missing name is reported,
// though the remaining lookups still run.
#define OMBRA_SDL_RESOLVE(name)                                                        \
    result.functions.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    if (result.functions.name == nullptr && result.error.empty())                      \
        result.error = std::string(kSdlLibraryName) + " has no function " #name;
    OMBRA_SDL_FUNCTIONS(OMBRA_SDL_RESOLVE)
#undef OMBRA_SDL_RESOLVE
    return result;
}
}  // namespace

const SdlLibrary* LoadSdlLibrary(std::string& error)
{
    // Runs once per process, so a failure is remembered too: later calls return the same error
    // without trying again.
    static const SdlLoadResult loaded = OpenSdl();
    error = loaded.error;
    return loaded.error.empty() ? &loaded.functions : nullptr;
}
}  // namespace host
