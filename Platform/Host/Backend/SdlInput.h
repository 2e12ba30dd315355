#pragma once
// The SDL back end's text input and game controllers. Internal to
// Platform/Host; main thread, between the back end's start and stop.
//
// - Text input runs only while a text view is the first responder
//   (TextInput.h): SDL's text events become typed text, and Return (also the
//   keypad's Enter), Escape and Backspace its keys. Those keys are taken
//   from the window only then.
// - Controllers: SDL's game-controller API with its standard mapping
//   (GameController.h). A controller that SDL adds is opened and connected
//   with its SDL instance id; removed, it is closed and disconnected. Start
//   is the pause button; stick y axes are turned so that up is positive;
//   triggers are buttons with a value.

#include <SDL.h>

struct SdlLibrary;

namespace host
{
void StartSdlInput(const SdlLibrary& sdl);
void StopSdlInput();
void SetSdlTextInput(bool active);
// True when the event was text input or a controller's.
bool HandleSdlInputEvent(const SDL_Event& event);
}  // namespace host
