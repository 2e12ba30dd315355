#include "Game/Audio/SoundGraph.h"

namespace Game
{

using quarn::Ref;

bool EventStepSlot::Matches(std::uint64_t eventKinds, std::int32_t sub, bool flag)
{
    if ((eventKinds & kinds) == 0)
        return false;
    if (subMask != 0 && (subMask & sub) == 0)
        return false;
    return flag || !requireFlag;
}

StepPosition EventStepSlot::Step(std::int32_t key)
{
    if (key != lastKey)
    {
        counter = 0;
        lastKey = key;
    }
    std::int32_t step = firstStep;
    if (cycle >= 1)
    {
        step += counter % cycle;
        ++counter;
    }
    return {static_cast<float>(step) / static_cast<float>(stepCount), static_cast<float>(stepCount)};
}

Ref<ParamValue> SoundGraph::FindVariable(Ref<SoundGraph> graph, Ref<quarn::String> name)
{
    if (!name)
        return nullptr;
    for (; graph; graph = graph->parent)
    {
        Ref<ParamValue> found;
        if (graph->variables->TryGetValue(name, found))
            return found;
    }
    return nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::StepPosition);
QUARN_DEFINE(Game::EventStepSlot);
QUARN_DEFINE(Game::SoundGraph);
