/*
 * Answers the events of a step by starting main, line and note voices through ModuleVoices, and
 * registers the factory row that builds the module from a graph node. Step chooses one action;
 * PlaySequence falls back on PlayMain and PlayLineVoices when the graph has no sequence. PlayMain
 * leaves its voice and sample name in mainVoice and mainSample, which later calls use to stop the
 * voice or to avoid doubling it. Start times are offsets from stepTime, spaced by NoteSpacing.
 */
#include "Game/App/Audio/LineVoicesModule.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Game/Audio/Modules/ModuleFactoryRows.h"
#include "Game/Audio/Modules/ModuleStepTrigger.h"
#include "Game/Audio/SoundNames.h"
#include "Game/Network/GameClock.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/World/WorldController.h"

namespace Game
{

using quarn::Ref;
namespace music = SoundNames::Music;

namespace
{

Ref<quarn::String> VoicePrefixed(const char* prefix, const Ref<quarn::String>& name)
{
    // A missing name stays null instead of turning into a bare prefix that looks like a sample
    // name.
    if (!name)
        return nullptr;
    return quarn::Str(std::string(prefix) + name->ToUtf8());
}

bool SameSampleText(const Ref<quarn::String>& a, const Ref<quarn::String>& b)
{
    // Compares text, since TrimSuffix builds a new string and the references would differ.
    return quarn::String::Equals(a.Get(), b.Get());
}

}  // namespace

LineVoicesModule::LineVoicesModule(const EventPattern& pattern, Ref<SoundGraph> graph)
    : SoundModule(pattern), notePans(Pans::New(static_cast<std::int32_t>(kNotePans.size()))), graph(graph)
{
    for (std::size_t i = 0; i < kNotePans.size(); ++i)
        (*notePans)[static_cast<std::int32_t>(i)] = kNotePans[i];
}

double LineVoicesModule::NoteSpacing()
{
    const double beat = clockNode ? clockNode->GetStepDuration() : 0.0;
    // A step length of 0.5 with four steps per beat gives 0.125. Without a clock node the spacing
    // is 0 and all notes start together.
    return beat / static_cast<double>(std::max(stepsPerBeat, 1));
}

double LineVoicesModule::LoopLength()
{
    return GetSpeedValues() ? static_cast<double>(GetSpeedValue()) : 0.0;
}

void LineVoicesModule::Step()
{
    if (!CollectEvents(0))
        return;
    Ref<WorldController> world = GetWorld();
    if (SoundGraph::CountActiveLinks(world) != 0)
    {
        // Kept for PickLineSample, which gives no name until a step has stored a clock.
        clock = world->GetClock();
        bool sequenceOne = false;
        bool sequenceTwo = false;
        bool opening = false;
        for (const Ref<GameEvent>& event : *events)
        {
            // Kinds are compared whole, not as bit masks, so an event of kind 0x8001 matches
            // neither trigger. The walk does not stop at a trigger, so with several of them the
            // last one's pan counts.
            const std::uint64_t kind = event->get_Kind();
            if (kind == kTriggerKindA || kind == kTriggerKindB)
            {
                triggered = true;
                triggerPan = event->get_Pan();
            }
            else if (kind == kSequenceTwoKind)
                sequenceTwo = true;
            else if (kind == kOpeningKind)
                opening = true;
            else if (kind == kSequenceOneKind)
                sequenceOne = true;
        }
        if (triggered)
        {
            PlayMain(nullptr);
            // Cleared only after PlayMain, which reads the flag to choose between triggerPan and
            // the centre.
            triggered = false;
        }
        else if (sequenceOne)
            PlaySequence(1);
        else if (sequenceTwo)
        {
            PlaySequence(2);
            ModuleVoices::Get()->PlayNamed(player, quarn::Str(music::kLineAccentSample), 0.5f, stepTime, 1.0f, 1.0f,
                                           0.0);
        }
        else if (opening)
        {
            PlayMain(nullptr);
            // The note number serves as sample index, pan index and time offset, so kOpeningNotes
            // must not exceed the length of notePans. With a spacing of 0.125 the sixth note
            // starts 0.625 after the step.
            for (std::int32_t j = 0; j < kOpeningNotes; ++j)
                ModuleVoices::Get()->PlayNamed(player, VoicePrefixed(music::kLineVoicePrefix, GetSampleName(j, 0)),
                                               (*notePans)[j], stepTime + j * NoteSpacing(), voiceLevel,
                                               GetJitteredValue(), 0.0);
        }
    }
    // Runs without active links too, so old events are not answered once a link appears.
    events->Clear();
}

void LineVoicesModule::PlayMain(Ref<quarn::String> name)
{
    if (!name && graph)
        name = graph->GetDefaultSample();
    if (!name)
        name = PickLineSample();
    Ref<ModuleVoices> voices = ModuleVoices::Get();
    if (mainVoice)
    {
        Ref<quarn::String> playing = voices->GetName(mainVoice);
        // Only a sample with the stop mark is cut off here. Any other main voice plays on, and its
        // handle is replaced below if the new voice starts.
        if (playing && playing->ToUtf8().find(music::kMainStopMark) != std::string::npos)
        {
            voices->Stop(mainVoice);
            mainVoice = nullptr;
        }
    }
    Ref<quarn::Object> voice =
        voices->PlayNamed(player, VoicePrefixed(music::kMainVoicePrefix, name), triggered ? triggerPan : 0.5f, stepTime,
                          mainLevel, 1.0f, LoopLength() / 1.5);
    if (voice)
    {
        // Ownership is what lets OnVoiceReleased forget this handle once the voice is reclaimed.
        voices->SetOwner(voice, Ref<quarn::Object>(this));
        mainVoice = voice;
    }
    // Stored without the prefix and even when no voice started, because PlayLineVoices compares it
    // with the cut line names.
    mainSample = name;
}

Ref<quarn::String> LineVoicesModule::PickLineSample()
{
    Ref<WorldController> world = GetWorld();
    // No line to pick from, or no day to pick by: no name (and no modulo of
    // nothing).
    if (!world || world->GetLineCount() == 0 || !clock)
        return nullptr;
    std::vector<std::int32_t> indices;
    for (std::int32_t i = 0; i < world->GetLineCount(); ++i)
        indices.push_back(world->GetLine(i)->GetIndex());
    const std::int32_t weekday = ((clock->GetDay() % 7) + 7) % 7;
    const std::int32_t pick = indices[static_cast<std::size_t>(weekday % static_cast<std::int32_t>(indices.size()))];
    return TrimSuffix(GetSampleName(pick, 0));
}

void LineVoicesModule::PlaySequence(std::int32_t key)
{
    Ref<ParamValue::StringArray> names = graph ? graph->GetSampleSequence(key) : nullptr;
    if (!names)
    {
        // Must come before PlayLineVoices, which skips lines that match the mainSample set here.
        PlayMain(nullptr);
        if (lineVoicesWhenEmpty)
            PlayLineVoices();
        return;
    }
    Ref<WorldController> world = GetWorld();
    const std::int32_t lines = world ? world->GetLineCount() : 0;
    // One more than the line count, since names[0] belongs to the main voice: three lines and ten
    // names play entries 0 to 3. Without a world only the main voice plays.
    for (std::int32_t i = 0; i < lines + 1 && i < names->Length(); ++i)
    {
        if (i == 0)
        {
            PlayMain((*names)[0]);
            continue;
        }
        PlayLineName((*names)[i], (*notePans)[i % notePans->Length()], stepTime + i * NoteSpacing(), voiceLevel);
    }
}

void LineVoicesModule::PlayLineVoices()
{
    Ref<WorldController> world = GetWorld();
    if (!world)
        return;
    std::vector<std::string> started;
    for (std::int32_t i = 0; i < world->GetLineCount(); ++i)
    {
        Ref<TransitLine> line = world->GetLine(i);
        Ref<quarn::String> name = GetSampleName(i, 0);
        const std::int32_t index = line->GetIndex();
        // notePans has eight places; a line index of 8 or more wraps.
        const float pan = index != -1 ? (*notePans)[((index % 8) + 8) % 8] : 0.5f;
        if (SameSampleText(TrimSuffix(name), mainSample))
            continue;
        const std::string text = name ? name->ToUtf8() : std::string();
        // The full name is compared here, while the check against the main sample uses the cut
        // one, so two lines that differ only in the last character both play.
        if (std::find(started.begin(), started.end(), text) != started.end())
            continue;
        const float level = voiceLevel * SoundGraph::GetLineDensityRatio(world, index, false);
        // The offset follows the position in the world, so a skipped line leaves its time slot
        // empty instead of moving later voices forward.
        PlayLineName(name, triggered ? triggerPan : pan, stepTime + i * NoteSpacing(), level);
        started.push_back(text);
    }
}

Ref<quarn::Object> LineVoicesModule::PlayLineName(Ref<quarn::String> name, float pan, double start, float level)
{
    // Line voices loop over the full speed value, the main voice over that value / 1.5: a value of
    // 3 gives 3 and 2.
    return ModuleVoices::Get()->PlayNamed(player, VoicePrefixed(music::kLineVoicePrefix, name), pan, start, level,
                                          GetJitteredValue(), LoopLength());
}

Ref<quarn::String> LineVoicesModule::TrimSuffix(Ref<quarn::String> text)
{
    if (quarn::String::IsNullOrEmpty(text))
        return text;
    std::string value = text->ToUtf8();
    // Removes one byte of UTF-8, which is a whole character only if the name ends in an ASCII one.
    // The check above keeps pop_back away from an empty string, where it is undefined.
    value.pop_back();
    return quarn::Str(value);
}

void LineVoicesModule::OnVoiceReleased(Ref<VoiceHandle> handle)
{
    // Compared first because an older main voice may be released after a newer one took its place,
    // and the newer handle must stay.
    if (Ref<quarn::Object>(handle) == mainVoice)
        mainVoice = nullptr;
}

namespace
{

Ref<quarn::String> VoicesKey(const char* key)
{
    return quarn::Str(key);
}

// Kind 4: the beat's subdivision, the line and main levels, whether a
// missing sequence plays line voices; the speed values, when the node gives
// them, for every module.
Ref<quarn::Object> LineVoicesRow(Ref<SoundGraphNode> node, Ref<SoundGraph> graph)
{
    auto module = quarn::New<LineVoicesModule>(node->GetPattern(), graph);
    // These setters run for each module built here, so the class's own initial values, such as 1
    // for stepsPerBeat, do not survive.
    module->SetStepsPerBeat(node->GetInt(graph, VoicesKey(ModuleKeys::kSubdivisions), 12));
    module->SetVoiceLevel(node->GetFloat(graph, VoicesKey(ModuleKeys::kLineGain), 0.0f));
    module->SetLineVoicesWhenEmpty(node->GetBool(graph, VoicesKey(ModuleKeys::kLinePass), true));
    module->SetMainLevel(node->GetFloat(graph, VoicesKey(ModuleKeys::kLineSetting), 0.0f));
    module->set_BaseValue(node->GetFloat(graph, VoicesKey(ModuleKeys::kBaseValue), 1.0f));
    module->set_JitterRange(node->GetFloat(graph, VoicesKey(ModuleKeys::kJitter), 0.0f));
    // The setter is static, so a node without speed values must leave alone those that another
    // node has set.
    if (Ref<ParamValue::FloatArray> speeds = node->GetFloatArray(graph, VoicesKey(ModuleKeys::kSpeedValues), nullptr))
        SoundModule::SetSpeedValues(speeds);
    return node->AttachDriver(graph, module);
}

// The initialiser installs the row during static initialisation. Nothing reads the constant, hence
// maybe_unused.
[[maybe_unused]] const bool s_LineVoicesRowInstalled = [] {
    SoundModuleFactory::SetRow(SoundModuleKind::LineSample, &LineVoicesRow);
    return true;
}();

}  // namespace

}  // namespace Game

QUARN_DEFINE(Game::LineVoicesModule);
