#pragma once
// SDL2, opened when it is first needed (a window by the host's SDL back end,
// sound by the audio kit's SDL output) instead of being linked into the
// program: SDL and the libraries it needs (X11, Wayland, PulseAudio, ALSA and
// theirs, about fifty) then cost a headless run nothing at its start. Used by
// Platform/Host and Platform/AudioKit only; the engine never sees SDL.
//
// Contract:
// - `LoadSdlLibrary` opens "libSDL2-2.0.so.0" once (the Debian package's
//   library) and resolves every function of OMBRA_SDL_FUNCTIONS; it returns
//   the table, or null with `error` saying what was missing. Later calls return
//   the same result. Any thread: the first call opens the library, the others
//   wait for it; the table never changes afterwards.
// - The library stays loaded until the process ends.

#include <SDL.h>

#include <string>

// clang-format off
#define OMBRA_SDL_FUNCTIONS(X) \
    X(SDL_SetHint) \
    X(SDL_InitSubSystem) \
    X(SDL_QuitSubSystem) \
    X(SDL_GetError) \
    X(SDL_CreateWindow) \
    X(SDL_DestroyWindow) \
    X(SDL_ShowWindow) \
    X(SDL_GetWindowSize) \
    X(SDL_SetWindowSize) \
    X(SDL_GetPerformanceCounter) \
    X(SDL_GetPerformanceFrequency) \
    X(SDL_WaitEventTimeout) \
    X(SDL_PollEvent) \
    X(SDL_GL_SetAttribute) \
    X(SDL_GL_CreateContext) \
    X(SDL_GL_DeleteContext) \
    X(SDL_GL_MakeCurrent) \
    X(SDL_GL_GetCurrentContext) \
    X(SDL_GL_GetDrawableSize) \
    X(SDL_GL_SwapWindow) \
    X(SDL_GL_GetProcAddress) \
    X(SDL_GL_SetSwapInterval) \
    X(SDL_GetWindowFlags) \
    X(SDL_SetWindowFullscreen) \
    X(SDL_SetWindowIcon) \
    X(SDL_RWFromFile) \
    X(SDL_LoadBMP_RW) \
    X(SDL_FreeSurface) \
    X(SDL_GetWindowDisplayIndex) \
    X(SDL_GetDisplayDPI) \
    X(SDL_EnableScreenSaver) \
    X(SDL_DisableScreenSaver) \
    OMBRA_SDL_INPUT_FUNCTIONS(X) \
    OMBRA_SDL_AUDIO_FUNCTIONS(X)
// Text input and game controllers (SdlInput.cpp).
#define OMBRA_SDL_INPUT_FUNCTIONS(X) \
    X(SDL_StartTextInput) \
    X(SDL_StopTextInput) \
    X(SDL_GameControllerOpen) \
    X(SDL_GameControllerClose) \
    X(SDL_GameControllerName) \
    X(SDL_GameControllerGetJoystick) \
    X(SDL_JoystickInstanceID)
// Output devices and their callback (the audio kit's SDL output).
#define OMBRA_SDL_AUDIO_FUNCTIONS(X) \
    X(SDL_GetNumAudioDevices) \
    X(SDL_GetAudioDeviceName) \
    X(SDL_GetAudioDeviceSpec) \
    X(SDL_OpenAudioDevice) \
    X(SDL_PauseAudioDevice) \
    X(SDL_CloseAudioDevice)
// clang-format on

struct SdlLibrary
{
#define OMBRA_SDL_POINTER(name) decltype(&::name) name = nullptr;
    OMBRA_SDL_FUNCTIONS(OMBRA_SDL_POINTER)
#undef OMBRA_SDL_POINTER
};

const SdlLibrary* LoadSdlLibrary(std::string& error);
