#include "Game/Audio/SectionDefinition.h"

#include "Game/Audio/SoundGraph.h"
#include "Game/Foundation/DebugLog.h"

namespace Game
{

quarn::Ref<SectionDefinition> SectionDefinition::Read(quarn::Ref<SoundGraph> graph, std::int32_t defaultIndex,
                                                      quarn::Ref<JsonDict> table)
{
    (void)graph;
    if (!table)
        return nullptr;
    const std::int32_t index = table->GetInt(quarn::Str(SoundGraphKeys::kSectionIndex), defaultIndex);
    // A section list holds an entry for every index below the highest: an
    // index from data beyond the bound would make millions of them.
    const bool placeable = index >= 0 && index <= kMaxIndex;
    DebugLog::Assert(placeable, "A sound graph's section index lies outside 0 to 1023");
    if (!placeable)
        return nullptr;
    return quarn::New<SectionDefinition>(index, table);
}

}  // namespace Game

QUARN_DEFINE(Game::SectionDefinition);
