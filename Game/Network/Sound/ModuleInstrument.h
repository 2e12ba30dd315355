#pragma once
// ModuleInstrument: how a line module picks its notes from the music graph.
// Every line colour is a channel; the graph puts each channel in a note
// group and holds sample sets, each set one list of note names per group.
// A channel plays the note at its slot in its group's list: slots are
// handed out per group as channels come (a released slot is reused first),
// so the lines that join the music later climb the list.
//
// The graph's variables it reads (InstrumentKeys; a missing one is its
// default):
// - noteNames: the twelve note names of an octave ("C" ... "B"); the full
//   list is every name followed by its octave, octaves 2 to 5, 48 names.
// - noteGroups: the group of each channel, at min(channel, last) (0 for all).
// - sampleSets: the names of the set variables; a set variable lists the
//   names of its group variables; a group variable lists the note names.
// - densities: a channel's density at min(channel, last) (0 for all).
//
// Contract:
// - ReleaseChannel (c): a slot other than -1 goes to freeSlots, the channel
//   keeps -1.
// - AssignChannel (c): slots grow with -1 up to c; c takes the first free
//   slot, else one more than the highest slot of its group (0 when none).
//   In group 0, baseSlot is then the slot of the group's lowest channel.
// - LowestChannel (c): the channel of c's group with the lowest slot (the
//   later one on equal slots); -1 when no channel has a slot.
// - GetSampleName (c): the set at setIndex (wrapping), the list of c's group
//   (wrapping), the name at c's slot (assigned first when it has none),
//   wrapping; in group 1 at baseSlot + c's rank among the group's channels.
//   A transpose shifts the name within the 48 names by octaves. Null when
//   the graph has no such set or list, or c is negative.
// - Shift (name, k): k places further in the 48 names, brought back into
//   them an octave at a time; a name not among them is returned unchanged.
// - TotalLiveLinks: the live links of every line of the world (0 without).
// - FollowContext: the world is the module context's: a MusicContext's
//   world, the world of the line weights a graph was started with, else
//   none.
// Main thread only.

#include <cstdint>

#include "Game/Audio/SoundGraph.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class WorldController;

namespace InstrumentKeys
{
inline constexpr const char* kNoteNames = "noteNames";
inline constexpr const char* kNoteGroups = "noteGroups";
inline constexpr const char* kSampleSets = "sampleSets";
inline constexpr const char* kDensities = "densities";
}  // namespace InstrumentKeys

class ModuleInstrument final : public quarn::Object
{
public:
    using Names = quarn::Array<quarn::Ref<quarn::String>>;
    using IntList = quarn::List<std::int32_t>;

    static constexpr std::int32_t kNotesPerOctave = 12;
    static constexpr std::int32_t kFirstOctave = 2;
    static constexpr std::int32_t kOctaves = 4;

    quarn::Ref<IntList> slots;
    quarn::Ref<IntList> freeSlots;
    std::int32_t baseSlot = 0;
    std::int32_t setIndex = 0;
    std::int32_t transpose = 0;
    quarn::Ref<SoundGraph> graph;
    quarn::Ref<WorldController> world;

    explicit ModuleInstrument(quarn::Ref<SoundGraph> musicGraph);

    void ReleaseChannel(std::int32_t channel);
    void AssignChannel(std::int32_t channel);
    std::int32_t LowestChannel(std::int32_t channel);
    quarn::Ref<quarn::String> GetSampleName(std::int32_t channel);
    std::int32_t TotalLiveLinks();
    void FollowContext(quarn::Ref<quarn::Object> context);

    // The slot of a channel, -1 for none.
    std::int32_t GetSlot(std::int32_t channel);
    std::int32_t GetGroup(std::int32_t channel);
    float GetDensity(std::int32_t channel);
    // The 48 note names of the graph, octave-major.
    quarn::Ref<Names> GetNoteNames();
    quarn::Ref<quarn::String> Shift(quarn::Ref<quarn::String> name, std::int32_t k);

    QUARN_CLASS("Game", ModuleInstrument, quarn::Object)
    {
        QUARN_FIELD(slots);
        QUARN_FIELD(freeSlots);
        QUARN_FIELD(baseSlot);
        QUARN_FIELD(setIndex);
        QUARN_FIELD(transpose);
        QUARN_FIELD(graph);
        QUARN_FIELD(world);
        QUARN_METHOD(ReleaseChannel);
        QUARN_METHOD(AssignChannel);
        QUARN_METHOD(LowestChannel);
        QUARN_METHOD(GetSampleName);
        QUARN_METHOD(TotalLiveLinks);
        QUARN_METHOD(FollowContext);
        QUARN_METHOD(GetSlot);
        QUARN_METHOD(GetGroup);
        QUARN_METHOD(GetDensity);
        QUARN_METHOD(GetNoteNames);
        QUARN_METHOD(Shift);
    }

private:
    quarn::Ref<ParamValue> Variable(const char* key);
    quarn::Ref<Names> StringsOf(quarn::Ref<ParamValue> value);
};

}  // namespace Game
