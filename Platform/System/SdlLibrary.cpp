#include "Platform/System/SdlLibrary.h"

#include <dlfcn.h>

namespace
{
constexpr const char* kSdlLibraryName = "libSDL2-2.0.so.0";

struct SdlLoadResult
{
    SdlLibrary functions;
    std::string error;  // empty when every function was found
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The libraries SDL opens for a window and closes again when it quits (X11
// and its extensions, EGL and OpenGL ES, udev for its input devices) and the
// driver Mesa loads for an X window and unloads with its display (the
// software rasteriser). Some keep a little memory for the process that they
// never free; once they are unloaded the leak checker can no longer tell
// whose it is, and reports it as the program's. Sanitizer builds open them
// first and for good (RTLD_NODELETE), so that SDL's close leaves them loaded
// until exit and the suppressions of system libraries apply. Names that are
// not installed are skipped.
void KeepLibrariesSdlUnloads()
{
    static const char* const kLibraries[] = {
        "libX11.so.6",
        "libXext.so.6",
        "libXcursor.so.1",
        "libXi.so.6",
        "libXinerama.so.1",
        "libXrandr.so.2",
        "libXss.so.1",
        "libXxf86vm.so.1",
        "libxkbcommon.so.0",
        "libEGL.so.1",
        "libGLESv2.so.2",
        "libGLX.so.0",
        "libGL.so.1",
        "libudev.so.1",
        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so",
        "/usr/lib/x86_64-linux-gnu/dri/kms_swrast_dri.so",
    };
    for (const char* name : kLibraries)
        dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
}
#else
void KeepLibrariesSdlUnloads() {}
#endif

SdlLoadResult OpenSdl()
{
    SdlLoadResult result;
    KeepLibrariesSdlUnloads();
    void* handle = dlopen(kSdlLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* reason = dlerror();
        result.error = std::string(kSdlLibraryName) + " could not be loaded: " + (reason != nullptr ? reason : "");
        return result;
    }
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
    static const SdlLoadResult loaded = OpenSdl();
    error = loaded.error;
    return loaded.error.empty() ? &loaded.functions : nullptr;
}
