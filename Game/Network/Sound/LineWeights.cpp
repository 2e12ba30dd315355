/*
 * Keeps one volume weight per line colour and blends the weights when the line being edited or
 * marked changes, while also owning the music graph and the list of sounding line voices. Update
 * drives it all: it drops finished voices, advances the graph, then moves the weights towards
 * their targets. The world calls in through a table of hooks that take a plain object and cast it
 * back. The constructor starts the graph before the weight arrays exist, and after Destroy the
 * timing queries fall back to defaults.
 */
#include "Game/Network/Sound/LineWeights.h"

#include <algorithm>

#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundLibrary.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Foundation/TimeStep.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/World/GameControllerHooks.h"
#include "Game/Network/World/LineWeightsHooks.h"
#include "Game/Network/World/WorldController.h"

namespace Game
{

using quarn::Ref;

namespace
{

// Turns the untyped object of a hook back into line weights. A null result throws here, with a
// message, before any hook can use it.
Ref<LineWeights> WeightsOf(const Ref<quarn::Object>& weights)
{
    Ref<LineWeights> lineWeights = quarn::Cast<LineWeights>(weights);
    if (!lineWeights)
        quarn::Throw<quarn::NullReferenceException>("no line weights");
    return lineWeights;
}

// A world reaches its line weights through LineWeightsHooks; installed while
// the library is loaded.
[[maybe_unused]] const bool s_LineWeightsHooksInstalled = [] {
    g_LineWeightsHooks.Update = [](Ref<quarn::Object> weights, Ref<TimeStep> step) {
        WeightsOf(weights)->Update(step);
    };
    g_LineWeightsHooks.GetWeight = [](Ref<quarn::Object> weights, std::int32_t colour) {
        return WeightsOf(weights)->GetWeight(colour);
    };
    g_LineWeightsHooks.IsAttenuated = [](Ref<quarn::Object> weights) { return WeightsOf(weights)->IsAttenuated(); };
    // Gives null when the map names no graph or the library has none by that name, so a world can
    // end up without weights. The caller has to check for that, since the hooks that take weights
    // throw on null.
    g_LineWeightsHooks.Create = [](Ref<WorldController> world, Ref<quarn::Object> owner) -> Ref<quarn::Object> {
        Ref<SoundGraph> graph = LineWeights::FindGraph(world);
        return graph ? quarn::New<LineWeights>(graph, world, owner) : nullptr;
    };
    g_LineWeightsHooks.GetBeatLength = [](Ref<quarn::Object> weights) { return WeightsOf(weights)->GetBeatLength(); };
    g_LineWeightsHooks.GetBeatsPerBar = [](Ref<quarn::Object> weights) { return WeightsOf(weights)->GetBeatsPerBar(); };
    g_LineWeightsHooks.GetBarsPerGroup = [](Ref<quarn::Object> weights) {
        return WeightsOf(weights)->GetBarsPerGroup();
    };
    g_LineWeightsHooks.GetTrackTime = [](Ref<quarn::Object> weights, std::int32_t a, std::uint64_t mask,
                                         std::int32_t filter,
                                         bool flag) { return WeightsOf(weights)->GetTrackTime(a, mask, filter, flag); };
    g_LineWeightsHooks.Reset = [](Ref<quarn::Object> weights) { WeightsOf(weights)->Reset(); };
    g_LineWeightsHooks.Destroy = [](Ref<quarn::Object> weights) { WeightsOf(weights)->Destroy(); };
    // Zero selects counter A and any other value counter B, here and in SetCounter.
    g_LineWeightsHooks.GetCounter = [](Ref<quarn::Object> weights, std::int32_t which) {
        return which == 0 ? WeightsOf(weights)->GetCounterA() : WeightsOf(weights)->GetCounterB();
    };
    g_LineWeightsHooks.SetCounter = [](Ref<quarn::Object> weights, std::int32_t which, std::int32_t value) {
        if (which == 0)
            WeightsOf(weights)->SetCounterA(value);
        else
            WeightsOf(weights)->SetCounterB(value);
    };
    return true;
}();

}  // namespace

// Order matters: the lists, graph, world and owner are set before Activate, because the starting
// graph is handed this object and can query it while the constructor is still running.
LineWeights::LineWeights(Ref<SoundGraph> musicGraph, Ref<WorldController> owningWorld, Ref<quarn::Object> creator)
{
    // 1.
    spareListA = quarn::New<IntList>();
    spareListB = quarn::New<IntList>();
    voices = quarn::New<VoiceList>();
    graph = musicGraph;
    world = owningWorld;
    owner = creator;
    // 2. The graph's nodes are built on its first start and given these
    // weights.
    if (graph)
        graph->Activate(Ref<quarn::Object>(this));
    // 3.
    const std::int32_t n = std::max(0, world ? world->GetLineColourCount() : 0);
    // Both arrays get their length here once and are never resized, so they always match each
    // other, which the copy in Update relies on. A missing world or a negative count gives empty
    // arrays.
    startWeights = FloatArray::New(n);
    weights = FloatArray::New(n);
    for (float& w : *weights)
        w = kRaised;
    // With both colours at -1 and a negative blend time, Update has nothing to blend until a line
    // is edited or marked.
    markedLine = editorLine = -1;
    blendTime = -1.0f;
}

Ref<quarn::Array<std::int32_t>> LineWeights::GetSampleKinds()
{
    return quarn::Array<std::int32_t>::New(0);
}

// The table covers at least every line colour and repeats the names when there are more colours
// than names: with 3 names and 5 colours the entries use names 0, 1, 2, 0, 1. The argument is
// ignored.
Ref<quarn::Array<Ref<quarn::String>>> LineWeights::GetSampleNames(std::int32_t)
{
    const auto& names = SoundNames::Music::kLineColourSamples;
    const auto count = static_cast<std::int32_t>(names.size());
    const std::int32_t length = std::max(GetLineColourCount(), count);
    auto table = quarn::Array<Ref<quarn::String>>::New(length);
    for (std::int32_t i = 0; i < length; ++i)
        (*table)[i] = quarn::Str(names[static_cast<std::size_t>(i % count)]);
    return table;
}

// Null without a world or a map, and so also after Destroy.
Ref<quarn::String> LineWeights::GetMapId()
{
    return world && world->GetMap() ? world->GetMap()->GetId() : nullptr;
}

std::int32_t LineWeights::GetLineColourCount()
{
    // Asked while the graph starts in the constructor too, before the
    // weights are made.
    return world ? std::max(0, world->GetLineColourCount()) : 0;
}

// Static because the Create hook needs the answer before it makes an object. An absent map, an
// empty name and a missing library all give null.
Ref<SoundGraph> LineWeights::FindGraph(Ref<WorldController> world)
{
    Ref<quarn::String> name = world && world->GetMap() ? world->GetMap()->GetMusicGraphName() : nullptr;
    if (!name || name->Length() == 0)
        return nullptr;
    Ref<SoundLibrary> library = SoundDirector::GetInstance()->GetLibrary();
    return library ? library->GetGraph(name) : nullptr;
}

std::int32_t LineWeights::FindEditorColour()
{
    if (!world)
        return -1;
    Ref<quarn::Object> game = world->GetGame();
    if (!game)
        return -1;
    Ref<TransitLine> line = g_GameControllerHooks.GetEditorLine(game);
    return line ? line->GetColorSlot() : -1;
}

// Returns the colour slot, not the line's index, since the weights are indexed by colour. If
// several lines are in edit, the first in the world's order wins.
std::int32_t LineWeights::FindMarkedColour()
{
    if (!world)
        return -1;
    for (std::int32_t i = 0; i < world->GetLineCount(); ++i)
        if (Ref<TransitLine> line = world->GetLine(i); line->IsInEdit())
            return line->GetColorSlot();
    return -1;
}

void LineWeights::Update(Ref<TimeStep> step)
{
    // 1.
    for (std::int32_t i = 0; i < voices->Count();)
    {
        // The index stays put after a removal because the next voice has moved into that place.
        // Removing in place keeps the voices in order of age, which LimitVoices depends on.
        if ((*voices)[i]->IsFinished())
            voices->RemoveAt(i);
        else
            ++i;
    }
    // 2.
    if (graph)
        graph->Update();
    // 3-4.
    const std::int32_t e = FindEditorColour();
    const std::int32_t h = FindMarkedColour();
    // 5-6. A change starts a new blend from the weights reached.
    float left = blendTime;
    // The same selection as last time either ends the update, when no blend is running, or carries
    // on with the time left.
    if (e == editorLine && h == markedLine)
    {
        if (blendTime <= 0.0f)
            return;
    }
    else
    {
        markedLine = h;
        editorLine = e;
        // Starting from the current weights rather than the old targets avoids a jump in volume
        // when the selection changes in the middle of a blend.
        std::copy(weights->begin(), weights->end(), startWeights->begin());
        blendTime = kBlendTime;
        left = kBlendTime;
    }
    // 7.
    if (!step)
        return;
    // The ratio r falls from 1 to 0 as the blend runs. At r = 0.25 a weight is three quarters
    // target and one quarter start; at 0 it equals the target exactly, and later updates return
    // early until the selection changes.
    blendTime = std::max(0.0f, left - step->GetRealDelta());
    const float r = blendTime / kBlendTime;
    for (std::int32_t j = 0; j < weights->Length(); ++j)
    {
        float target = kRaised;
        // The marked line is tested first. With h = 2 and e = 3, colour 2 passes this test and
        // gets kBesideEditor, while every other colour, 3 included, gets kBesideMarked. If both
        // are 2, colour 2 stays at kRaised.
        if (h != -1 && j != h)
            target = kBesideMarked;
        else if (e != -1 && j != e)
            target = kBesideEditor;
        (*weights)[j] = (1.0f - r) * target + r * (*startWeights)[j];
    }
}

// The colour must lie between 0 and one less than the colour count read in the constructor.
float LineWeights::GetWeight(std::int32_t colour)
{
    return (*weights)[colour];
}

void LineWeights::AddVoice(Ref<VoiceHandle> voice)
{
    if (voice)
        voices->Add(voice);
}

// Makes room for one new voice, so it belongs before AddVoice: with a limit of 3 and 3 voices it
// drops the oldest, leaving 2. A call removes at most one voice, however far the list is over the
// limit. A limit below 1 means the world's line count.
void LineWeights::LimitVoices(std::int32_t max, double fadeTime)
{
    if (max < 1)
        max = world ? world->GetLineCount() : 0;
    if (voices->Count() == 0 || voices->Count() < max)
        return;
    Ref<VoiceHandle> oldest = (*voices)[0];
    if (fadeTime < kShortestFade)
        oldest->RequestStop();
    else
        oldest->SetValue(fadeTime);
    // The voice leaves the list at once in both cases, so it no longer counts towards the limit
    // even if it is still fading.
    voices->RemoveAt(0);
}

float LineWeights::GetBeatLength()
{
    return graph ? graph->GetGridFraction() : kDefaultBeatLength;
}

std::int32_t LineWeights::GetBeatsPerBar()
{
    return graph ? graph->GetGridSteps() : kDefaultBeatsPerBar;
}

std::int32_t LineWeights::GetBarsPerGroup()
{
    return graph ? graph->GetGridOffset() : kDefaultBarsPerGroup;
}

// Without a graph the position is 0.
float LineWeights::GetTrackTime(std::int32_t a, std::uint64_t mask, std::int32_t filter, bool flag)
{
    return graph ? graph->FindSlot(a, mask, filter, flag).position : 0.0f;
}

void LineWeights::Pause()
{
    if (graph)
        graph->Silence();
}

// Returns to the state the constructor leaves, but keeps the graph, world, owner and array
// lengths. startWeights can stay stale, since the next change of selection overwrites it before it
// is read.
void LineWeights::Reset()
{
    spareListA->Clear();
    spareListB->Clear();
    counterA = counterB = 0;
    voices->Clear();
    if (graph)
        graph->Reset();
    attenuate = false;
    for (float& w : *weights)
        w = kRaised;
    // Clearing the remembered colours makes a line that is still being edited count as a change,
    // so the next Update blends to it afresh from kRaised.
    markedLine = editorLine = -1;
    blendTime = -1.0f;
}

// The graph is deactivated before its reference is dropped. Update may still be called afterwards:
// it goes on removing finished voices and finds no edited or marked line.
void LineWeights::Destroy()
{
    if (graph)
        graph->Deactivate();
    graph = nullptr;
    world = nullptr;
}

// A member added to the class stays undescribed until it gets a line here.
void LineWeights::QuarnDescribe(quarn::ClassBuilder<LineWeights>& quarnBuilder)
{
    QUARN_IMPLEMENTS(MusicContext);
    QUARN_FIELD(spareListA);
    QUARN_FIELD(spareListB);
    QUARN_FIELD(counterA);
    QUARN_FIELD(counterB);
    QUARN_FIELD(voices);
    QUARN_FIELD(startWeights);
    QUARN_FIELD(weights);
    QUARN_FIELD(markedLine);
    QUARN_FIELD(editorLine);
    QUARN_FIELD(blendTime);
    QUARN_FIELD(graph);
    QUARN_FIELD(world);
    QUARN_FIELD(owner);
    QUARN_FIELD(attenuate);
    QUARN_FIELD(variant);
    QUARN_METHOD(Update);
    QUARN_METHOD(GetWeight);
    QUARN_METHOD(GetColourCount);
    QUARN_METHOD(AddVoice);
    QUARN_METHOD(LimitVoices);
    QUARN_METHOD(GetVoiceCount);
    QUARN_METHOD(GetBeatLength);
    QUARN_METHOD(GetBeatsPerBar);
    QUARN_METHOD(GetBarsPerGroup);
    QUARN_METHOD(GetTrackTime);
    QUARN_METHOD(SetAttenuate);
    QUARN_METHOD(IsAttenuated);
    QUARN_METHOD(GetCounterA);
    QUARN_METHOD(SetCounterA);
    QUARN_METHOD(GetCounterB);
    QUARN_METHOD(SetCounterB);
    QUARN_METHOD(Pause);
    QUARN_METHOD(Reset);
    QUARN_METHOD(Destroy);
    QUARN_METHOD(GetGraph);
    QUARN_METHOD(GetWorld);
    QUARN_METHOD(GetOwner);
    QUARN_METHOD(GetMarkedLine);
    QUARN_METHOD(GetEditorLine);
    QUARN_METHOD(GetBlendTime);
    QUARN_METHOD(FindGraph);
    QUARN_METHOD(FindEditorColour, quarn::MethodFlags::Private);
    QUARN_METHOD(FindMarkedColour, quarn::MethodFlags::Private);
}

}  // namespace Game

QUARN_DEFINE(Game::LineWeights);
