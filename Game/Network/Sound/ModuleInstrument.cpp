/*
 * Turns a line's channel into a note name by following names through the graph's variables and
 * indexing the final list with the channel's slot. AssignChannel and ReleaseChannel keep slots and
 * freeSlots in step, and GetSampleName assigns a slot itself when a channel outside group 1 has
 * none. Assigning in group 0 also moves baseSlot, from which the notes of group 1 are counted.
 * TotalLiveLinks depends on the world that FollowContext last set.
 */
#include "Game/Network/Sound/ModuleInstrument.h"

#include <algorithm>
#include <string>

#include "Game/Audio/Modules/MusicContext.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Sound/LineWeights.h"
#include "Game/Network/World/WorldController.h"

namespace Game
{

using quarn::Ref;

namespace
{

const char* const kDefaultNoteNames[ModuleInstrument::kNotesPerOctave] = {"C",  "C#", "D",  "D#", "E",  "F",
                                                                          "F#", "G",  "G#", "A",  "A#", "B"};

std::int32_t WrapIndex(std::int32_t index, std::int32_t length)
{
    // The remainder takes the sign of index, so -1 with length 5 gives -1 and becomes 4. The
    // length must not be 0; callers rule out empty lists first.
    const std::int32_t r = index % length;
    return r < 0 ? r + length : r;
}

}  // namespace

ModuleInstrument::ModuleInstrument(Ref<SoundGraph> musicGraph)
    : slots(quarn::New<IntList>()), freeSlots(quarn::New<IntList>()), graph(musicGraph)
{
}

Ref<ParamValue> ModuleInstrument::Variable(const char* key)
{
    return graph ? SoundGraph::FindVariable(graph, quarn::Str(key)) : nullptr;
}

Ref<ModuleInstrument::Names> ModuleInstrument::StringsOf(Ref<ParamValue> value)
{
    // A missing variable passes through as null, so callers need one null test per lookup.
    return value ? value->GetStringArray(graph) : nullptr;
}

std::int32_t ModuleInstrument::GetSlot(std::int32_t channel)
{
    return channel >= 0 && channel < slots->Count() ? (*slots)[channel] : -1;
}

std::int32_t ModuleInstrument::GetGroup(std::int32_t channel)
{
    Ref<ParamValue> value = Variable(InstrumentKeys::kNoteGroups);
    Ref<quarn::Array<std::int32_t>> groups = value ? value->GetIntArray(graph) : nullptr;
    // An empty array must leave here: clamp needs its upper bound to be no lower than 0.
    if (!groups || groups->Length() == 0)
        return 0;
    return (*groups)[std::clamp(channel, 0, groups->Length() - 1)];
}

float ModuleInstrument::GetDensity(std::int32_t channel)
{
    Ref<ParamValue> value = Variable(InstrumentKeys::kDensities);
    Ref<quarn::Array<float>> densities = value ? value->GetFloatArray(graph) : nullptr;
    if (!densities || densities->Length() == 0)
        return 0.0f;
    return (*densities)[std::clamp(channel, 0, densities->Length() - 1)];
}

void ModuleInstrument::ReleaseChannel(std::int32_t channel)
{
    const std::int32_t slot = GetSlot(channel);
    if (slot == -1)
        return;
    // The list entry stays, set to -1, so later channels keep their index and a second release
    // does not free the slot twice.
    freeSlots->Add(slot);
    (*slots)[channel] = -1;
}

void ModuleInstrument::AssignChannel(std::int32_t channel)
{
    if (channel < 0)
        return;
    const std::int32_t group = GetGroup(channel);
    while (slots->Count() <= channel)
        slots->Add(-1);
    // One free list serves all groups, and the slot released earliest is taken first.
    if (freeSlots->Count() > 0)
    {
        (*slots)[channel] = (*freeSlots)[0];
        freeSlots->RemoveAt(0);
    }
    else
    {
        // Starting at -1 gives the first channel of a group slot 0; with slots 0 and 2 in use the
        // next is 3.
        std::int32_t highest = -1;
        for (std::int32_t c = 0; c < slots->Count(); ++c)
            if ((*slots)[c] != -1 && GetGroup(c) == group)
                highest = std::max(highest, (*slots)[c]);
        (*slots)[channel] = highest + 1;
    }
    // Runs after the slot is stored, so LowestChannel finds at least this channel.
    if (group == 0)
        baseSlot = GetSlot(LowestChannel(channel));
}

std::int32_t ModuleInstrument::LowestChannel(std::int32_t channel)
{
    const std::int32_t group = GetGroup(channel);
    std::int32_t lowest = -1;
    for (std::int32_t c = 0; c < slots->Count(); ++c)
    {
        const std::int32_t slot = (*slots)[c];
        if (slot == -1 || GetGroup(c) != group)
            continue;
        // The test for -1 comes first, so slots is not read at -1.
        if (lowest == -1 || slot <= (*slots)[lowest])
            lowest = c;
    }
    return lowest;
}

Ref<quarn::String> ModuleInstrument::GetSampleName(std::int32_t channel)
{
    Ref<Names> sets = StringsOf(Variable(InstrumentKeys::kSampleSets));
    if (channel < 0 || !sets || sets->Length() == 0)
        return nullptr;
    Ref<quarn::String> setName = (*sets)[WrapIndex(setIndex, sets->Length())];
    // The sets were read through Variable, so graph is not null here.
    Ref<Names> groups = setName ? StringsOf(SoundGraph::FindVariable(graph, setName)) : nullptr;
    if (!groups || groups->Length() == 0)
        return nullptr;
    const std::int32_t group = GetGroup(channel);
    Ref<quarn::String> listName = (*groups)[WrapIndex(group, groups->Length())];
    Ref<Names> names = listName ? StringsOf(SoundGraph::FindVariable(graph, listName)) : nullptr;
    if (!names || names->Length() == 0)
        return nullptr;
    std::int32_t index = 0;
    if (group == 1)
    {
        // The rank counts lower channels of group 1 whether or not they hold a slot: with groups
        // 0, 1, 0, 1 and baseSlot 2, channel 3 has rank 1 and index 3.
        std::int32_t rank = 0;
        for (std::int32_t c = 0; c < channel; ++c)
            rank += GetGroup(c) == 1 ? 1 : 0;
        index = baseSlot + rank;
    }
    else
    {
        if (GetSlot(channel) == -1)
            AssignChannel(channel);
        index = GetSlot(channel);
    }
    Ref<quarn::String> name = (*names)[WrapIndex(index, names->Length())];
    return transpose != 0 ? Shift(name, transpose) : name;
}

Ref<ModuleInstrument::Names> ModuleInstrument::GetNoteNames()
{
    Ref<Names> octave = StringsOf(Variable(InstrumentKeys::kNoteNames));
    const bool given = octave && octave->Length() > 0;
    const std::int32_t perOctave = given ? octave->Length() : kNotesPerOctave;
    Ref<Names> all = Names::New(perOctave * kOctaves);
    for (std::int32_t o = 0; o < kOctaves; ++o)
        for (std::int32_t n = 0; n < perOctave; ++n)
        {
            // A null entry in the graph's octave leaves just the octave number as the name.
            const std::string note =
                given ? ((*octave)[n] ? (*octave)[n]->ToUtf8() : std::string()) : std::string(kDefaultNoteNames[n]);
            (*all)[o * perOctave + n] = quarn::Str(note + std::to_string(kFirstOctave + o));
        }
    return all;
}

Ref<quarn::String> ModuleInstrument::Shift(Ref<quarn::String> name, std::int32_t k)
{
    if (!name)
        return name;
    Ref<Names> all = GetNoteNames();
    const std::int32_t count = all->Length();
    const std::int32_t octave = count / kOctaves;
    std::int32_t position = -1;
    for (std::int32_t i = 0; i < count && position == -1; ++i)
        if (quarn::String::Equals((*all)[i].Get(), name.Get()))
            position = i;
    if (position == -1 || octave == 0)
        return name;
    // With the default names, B5 at 47 shifted by 1 gives 48, then 36, which is C5; C2 shifted by
    // -1 gives 11, B2.
    std::int32_t shifted = position + k;
    while (shifted < 0)
        shifted += octave;
    while (shifted >= count)
        shifted -= octave;
    return (*all)[shifted];
}

std::int32_t ModuleInstrument::TotalLiveLinks()
{
    if (!world)
        return 0;
    std::int32_t total = 0;
    for (std::int32_t i = 0; i < world->GetLineCount(); ++i)
        total += world->GetLine(i)->CountLiveLinks();
    return total;
}

void ModuleInstrument::FollowContext(Ref<quarn::Object> context)
{
    // A context of neither kind clears world, so TotalLiveLinks gives 0 instead of counting an
    // earlier world.
    if (MusicContext* music = quarn::AsInterface<MusicContext>(context))
        world = music->GetWorld();
    else if (Ref<LineWeights> weights = quarn::As<LineWeights>(context))
        world = weights->GetWorld();
    else
        world = nullptr;
}

}  // namespace Game

QUARN_DEFINE(Game::ModuleInstrument);
