#pragma once
// OmbraEngine.Time: the frame clock as scripts read it, from the engine's
// time manager (game time and real time as floats, the frame counter).

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace OmbraEngine
{

class Time final : public quarn::Object
{
public:
    static float get_time();
    static float get_deltaTime();
    static float get_realtimeSinceStartup();
    static std::int32_t get_frameCount();
    static void set_captureFramerate(std::int32_t value);

    QUARN_CLASS("OmbraEngine", Time, quarn::Object)
    {
        QUARN_METHOD(get_time);
        QUARN_METHOD(get_deltaTime);
        QUARN_METHOD(get_realtimeSinceStartup);
        QUARN_METHOD(get_frameCount);
        QUARN_METHOD(set_captureFramerate);
    }
};

}  // namespace OmbraEngine
