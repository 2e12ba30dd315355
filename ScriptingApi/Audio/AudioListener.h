#pragma once
// OmbraEngine.AudioListener: the global volume and pause of everything the
// engine plays, as scripts set them (static members only; main thread).
// Without a running audio manager the volume reads 0, the pause false, and
// setting either does nothing.

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace OmbraEngine
{

class AudioListener final : public Behaviour
{
public:
    static float get_volume();
    static void set_volume(float value);
    static bool get_pause();
    static void set_pause(bool value);

    QUARN_CLASS("OmbraEngine", AudioListener, Behaviour)
    {
        QUARN_METHOD(get_volume);
        QUARN_METHOD(set_volume);
        QUARN_METHOD(get_pause);
        QUARN_METHOD(set_pause);
    }
};

}  // namespace OmbraEngine
