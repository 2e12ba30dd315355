#pragma once
// SectionDefinition: one section of a sound graph's settings as its data
// wrote it: the section's index and the table it was read from (its sample
// names, default and named values), kept as read for the section's build.
//
// Contract:
// - Read (graph, default index, table): a null table gives null. The index
//   is the table's integer under SoundGraphKeys::kSectionIndex, else the
//   default. An index outside 0 to kMaxIndex cannot be placed in the
//   graph's section list: it is refused with the assertion log and Read
//   gives null, so the graph skips the entry.
// - The table is shared, never changed.
// Main thread only.

#include <cstdint>

#include "Game/App/Json/JsonDict.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class SoundGraph;

class SectionDefinition final : public quarn::Object
{
public:
    // The highest index a section may have: a graph's section list holds
    // one entry per index up to the highest defined.
    static constexpr std::int32_t kMaxIndex = 1023;

    std::int32_t index = 0;
    quarn::Ref<JsonDict> data;

    SectionDefinition(std::int32_t index, quarn::Ref<JsonDict> data) : index(index), data(data) {}

    std::int32_t GetIndex() { return index; }
    quarn::Ref<JsonDict> GetData() { return data; }

    static quarn::Ref<SectionDefinition> Read(quarn::Ref<SoundGraph> graph, std::int32_t defaultIndex,
                                              quarn::Ref<JsonDict> table);

    QUARN_CLASS("Game", SectionDefinition, quarn::Object)
    {
        QUARN_FIELD(index, quarn::FieldFlags::Private);
        QUARN_FIELD(data, quarn::FieldFlags::Private);
        QUARN_METHOD(GetIndex);
        QUARN_METHOD(GetData);
        QUARN_METHOD(Read);
    }
};

}  // namespace Game
