/*
 * Creates the shared speed presets on first request and finds the one that matches a factor.
 * FromFactor returns one of these shared objects, never a new one, so its result can be compared
 * by identity.
 */
#include "Game/Foundation/TimeStep.h"

#include <string>

#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Math/Mathf.h"

namespace Game
{

using quarn::Ref;

Ref<quarn::Array<Ref<TimeScale>>> TimeScale::Presets()
{
    if (!s_Presets)
    {
        s_Presets = quarn::Array<Ref<TimeScale>>::From({quarn::New<TimeScale>(1.0f), quarn::New<TimeScale>(0.75f),
                                                        quarn::New<TimeScale>(2.0f), quarn::New<TimeScale>(1.5f)});
    }
    return s_Presets;
}

Ref<TimeScale> TimeScale::FromFactor(float value)
{
    // Stops before index 3 because FastPaused is also the fallback: 1.5 matches it below without a
    // warning, while 3.0 logs one and gets the same preset.
    for (std::int32_t i = 0; i < 3; ++i)
    {
        Ref<TimeScale> preset = Presets()[i];
        if (OmbraEngine::Mathf::Approximately(preset->factor, value))
            return preset;
    }
    if (OmbraEngine::Mathf::Approximately(get_FastPaused()->factor, value))
        return get_FastPaused();
    // An unknown factor (a damaged replay) still plays, but never silently
    // at a speed nobody chose.
    OmbraEngine::Debug::LogWarning(quarn::Str("TimeScale.FromFactor: no game speed has factor " +
                                              std::to_string(value) + "; playing at the fast paused speed"));
    return get_FastPaused();
}

}  // namespace Game

QUARN_DEFINE(Game::TimeScale);
QUARN_DEFINE(Game::TimeStep);
