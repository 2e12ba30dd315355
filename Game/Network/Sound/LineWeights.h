#pragma once
// LineWeights: the world's link to its music. One loudness weight per line
// colour of the map, so that the line the player is working on (or the line
// marked while an item is dragged over it) stands out in the generative
// music; the map's music graph for the world (started with these weights as
// its owner, updated, paused, reset and stopped here); the voices the line
// sounds started, so the sound modules can cap them; and the music's timing
// values for the world.
//
// Weights: every weight starts at 1. When the editor's line or the marked
// line changes, every weight blends linearly in real time over kBlendTime
// from where it stands towards its target: 0.1 for every line but the
// marked one while a line is marked; otherwise 1 for the editor's line (and
// for every line while the editor holds none), 0.25 for the others. The
// frame of the change already takes its delta.
//
// Contract:
// - The world owns it and reaches it through LineWeightsHooks (installed
//   here): the world stands on the model floor, below the music.
// - The graph (the map's SoundGraph) may be null: then the timing values
//   are their defaults (beat 0.5 s, 2 beats a bar, 2 bars a group, track
//   time 0) and pausing, resetting and updating do nothing.
// - GetWeight past the map's colours raises IndexOutOfRangeException.
// - Voices: the line sounds hand theirs in (AddVoice) and cap them
//   (LimitVoices) before they start another; a finished voice
//   (VoiceHandle::IsFinished) leaves the list in the next update. A stop is
//   the voice's stop request; a fade, its fade from now.
// - Destroy stops the graph and drops the graph and the world; afterwards
//   the weights still read and the update only blends.
// - As the graph's MusicContext its modules hear the events of this world
//   (and of none), name each line colour by kLineColourSamples (one table,
//   every index of kind 0) and read the map's id and colour count; the
//   variant a module picks is kept (GetVariant).
// Main thread only.

#include <cstdint>

#include "Game/Audio/Modules/MusicContext.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Audio/VoiceHandle.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class TimeStep;
class WorldController;

class LineWeights final : public quarn::Object, public MusicContext
{
public:
    using IntList = quarn::List<std::int32_t>;
    using FloatArray = quarn::Array<float>;
    using VoiceList = quarn::List<quarn::Ref<VoiceHandle>>;

    // Seconds of a blend.
    static constexpr float kBlendTime = 0.33333334f;
    // The targets: the raised line, the lines beside the editor's, the
    // lines beside the marked one.
    static constexpr float kRaised = 1.0f;
    static constexpr float kBesideEditor = 0.25f;
    static constexpr float kBesideMarked = 0.1f;
    // A fade shorter than this is a stop.
    static constexpr double kShortestFade = 0.001;
    // The timing values without a graph.
    static constexpr float kDefaultBeatLength = 0.5f;
    static constexpr std::int32_t kDefaultBeatsPerBar = 2;
    static constexpr std::int32_t kDefaultBarsPerGroup = 2;

    quarn::Ref<IntList> spareListA;
    quarn::Ref<IntList> spareListB;
    std::int32_t counterA = 0;
    std::int32_t counterB = 0;
    // Oldest first.
    quarn::Ref<VoiceList> voices;
    quarn::Ref<FloatArray> startWeights;
    quarn::Ref<FloatArray> weights;
    std::int32_t markedLine = -1;
    std::int32_t editorLine = -1;
    float blendTime = -1.0f;
    quarn::Ref<SoundGraph> graph;
    quarn::Ref<WorldController> world;
    quarn::Ref<quarn::Object> owner;
    bool attenuate = false;
    std::int32_t variant = -1;

    // Starts the graph with these weights as its owner; one weight of 1 per
    // line colour of the world's map.
    LineWeights(quarn::Ref<SoundGraph> musicGraph, quarn::Ref<WorldController> owningWorld,
                quarn::Ref<quarn::Object> creator);

    // The frame: finished voices dropped, the graph's update, then the blend
    // (nothing more without a step).
    void Update(quarn::Ref<TimeStep> step);
    float GetWeight(std::int32_t colour);
    std::int32_t GetColourCount() { return weights->Length(); }

    // A line sound's voice, kept to be capped (null is ignored).
    void AddVoice(quarn::Ref<VoiceHandle> voice);
    // With `max` voices or more (max below 1: the world's number of lines),
    // the oldest goes: stopped at once for a fade below kShortestFade, else
    // faded over it. At most one voice a call.
    void LimitVoices(std::int32_t max, double fadeTime);
    std::int32_t GetVoiceCount() { return voices->Count(); }

    // The music's timing from the graph's grid; the defaults without one.
    float GetBeatLength();
    std::int32_t GetBeatsPerBar();
    std::int32_t GetBarsPerGroup();
    // The place of the graph's first step slot that takes an event of
    // `mask` kinds with `filter` and `flag`, stepped for key `a`; 0 without
    // a graph or a slot.
    float GetTrackTime(std::int32_t a, std::uint64_t mask, std::int32_t filter, bool flag);

    void SetAttenuate(bool on) { attenuate = on; }
    bool IsAttenuated() { return attenuate; }
    std::int32_t GetCounterA() { return counterA; }
    void SetCounterA(std::int32_t value) { counterA = value; }
    std::int32_t GetCounterB() { return counterB; }
    void SetCounterB(std::int32_t value) { counterB = value; }

    // Pauses a started graph.
    void Pause();
    // For a game that restarts on the same world: counters, voices,
    // weights, the graph's state and the attenuation back to their start.
    void Reset();
    void Destroy();

    // The graph the world's map names, as the sound director's library
    // holds it; null without a name, a library or such a graph.
    static quarn::Ref<SoundGraph> FindGraph(quarn::Ref<WorldController> world);

    quarn::Ref<SoundGraph> GetGraph() { return graph; }
    quarn::Ref<WorldController> GetWorld() override { return world; }
    quarn::Ref<quarn::Array<std::int32_t>> GetSampleKinds() override;
    quarn::Ref<quarn::Array<quarn::Ref<quarn::String>>> GetSampleNames(std::int32_t table) override;
    quarn::Ref<quarn::String> GetMapId() override;
    std::int32_t GetLineColourCount() override;
    void SetVariant(std::int32_t value) override { variant = value; }
    std::int32_t GetVariant() { return variant; }
    quarn::Ref<quarn::Object> GetOwner() override { return owner; }
    std::int32_t GetMarkedLine() { return markedLine; }
    std::int32_t GetEditorLine() { return editorLine; }
    float GetBlendTime() { return blendTime; }

    // Described in LineWeights.cpp.
    QUARN_CLASS("Game", LineWeights, quarn::Object);

private:
    // The colour of the line the game's editor holds, and of the first line
    // in edit; -1 for none.
    std::int32_t FindEditorColour();
    std::int32_t FindMarkedColour();
};

}  // namespace Game
