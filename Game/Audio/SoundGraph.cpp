#include "Game/Audio/SoundGraph.h"

namespace Game
{

using quarn::Ref;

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

QUARN_DEFINE(Game::SoundGraph);
