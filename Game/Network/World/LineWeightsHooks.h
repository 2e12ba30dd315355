#pragma once
// LineWeightsHooks: what a world asks of its line weights (LineWeights, the
// world's link to its music). The line weights stand on the presentation
// floor (Network/Sound, beside the sound director and its graphs), above
// the model, so a world holds them as a plain object and reaches them only
// through this table, which LineWeights.cpp installs while the library
// loads.
//
// Contract:
// - A world calls the entries with its own line weights, never with null: a
//   world without line weights hears every point fully and gives every line
//   the weight 1 without asking.
// - Update: the per-frame step (the world's update, right after the clock).
// - GetWeight: the weight of a line colour; a colour past the map's colours
//   raises IndexOutOfRangeException.
// - IsAttenuated: whether sounds fade with their distance from the view's
//   centre (WorldController::ProximityFactor).
// - The timing entries read the weights' music grid (LineWeights'
//   defaults without a graph); Reset and Destroy are the weights' own.
// - Create: new line weights for the world, on the music graph its map
//   names, when the sound director's library holds one of that name; null
//   when it holds none (or the map names none). `owner` is kept by them.
// - Until LineWeights.cpp has installed the table (a program without the
//   presentation floor), the weights read 1, nothing is attenuated, the
//   update does nothing and no world gets line weights: a model without music is still a whole model.
// Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class TimeStep;
class WorldController;

struct LineWeightsHooks
{
    void (*Update)(quarn::Ref<quarn::Object> weights, quarn::Ref<TimeStep> step);
    float (*GetWeight)(quarn::Ref<quarn::Object> weights, std::int32_t colour);
    bool (*IsAttenuated)(quarn::Ref<quarn::Object> weights);
    quarn::Ref<quarn::Object> (*Create)(quarn::Ref<WorldController> world, quarn::Ref<quarn::Object> owner);
    // The music's timing: beat length, beats per bar, bars per group, and
    // the swing (the time of the first timing track that takes an event of
    // `mask` with `filter` and `flag`, stepped for key `a`).
    float (*GetBeatLength)(quarn::Ref<quarn::Object> weights);
    std::int32_t (*GetBeatsPerBar)(quarn::Ref<quarn::Object> weights);
    std::int32_t (*GetBarsPerGroup)(quarn::Ref<quarn::Object> weights);
    float (*GetTrackTime)(quarn::Ref<quarn::Object> weights, std::int32_t a, std::uint64_t mask, std::int32_t filter,
                          bool flag);
    // A game restarting on the same world; the world going.
    void (*Reset)(quarn::Ref<quarn::Object> weights);
    void (*Destroy)(quarn::Ref<quarn::Object> weights);
    // The music's two counters a saved game keeps (0 and 1).
    std::int32_t (*GetCounter)(quarn::Ref<quarn::Object> weights, std::int32_t which);
    void (*SetCounter)(quarn::Ref<quarn::Object> weights, std::int32_t which, std::int32_t value);
};

inline LineWeightsHooks g_LineWeightsHooks = {
    [](quarn::Ref<quarn::Object>, quarn::Ref<TimeStep>) {},
    [](quarn::Ref<quarn::Object>, std::int32_t) { return 1.0f; },
    [](quarn::Ref<quarn::Object>) { return false; },
    [](quarn::Ref<WorldController>, quarn::Ref<quarn::Object>) { return quarn::Ref<quarn::Object>(); },
    [](quarn::Ref<quarn::Object>) { return 0.5f; },
    [](quarn::Ref<quarn::Object>) { return std::int32_t(2); },
    [](quarn::Ref<quarn::Object>) { return std::int32_t(2); },
    [](quarn::Ref<quarn::Object>, std::int32_t, std::uint64_t, std::int32_t, bool) { return 0.0f; },
    [](quarn::Ref<quarn::Object>) {},
    [](quarn::Ref<quarn::Object>) {},
    [](quarn::Ref<quarn::Object>, std::int32_t) { return std::int32_t(0); },
    [](quarn::Ref<quarn::Object>, std::int32_t, std::int32_t) {},
};

}  // namespace Game
