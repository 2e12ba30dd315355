// A line melody's note on a stop where passengers wait, in the running
// player (passengers need its shapes): the volume is the stop's loudness
// (its waiting passengers against its capacity and lines) times the line's
// music weight, the extra value the speed's value less the stop's crowding.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Game/App/Json/JsonReader.h"
#include "Game/Audio/Modules/MusicContext.h"
#include "Game/Audio/ParamValue.h"
#include "Game/Audio/SoundDirector.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/Sound/LineMelodyModule.h"
#include "Game/Network/Sound/LineWeights.h"
#include "Game/Tests/Support/NetworkTestSupport.h"
#include "Game/Tests/Support/PassengerPlayer.h"
#include "ScriptingApi/Audio/AudioSettings.h"

namespace GameTests::passenger_player::line_melody_player_tests
{
namespace
{

using Game::GameEvent;
using Game::LineMelodyModule;

// The notes asked of the sample player, none played.
class NoteRecorder final : public Game::ModuleVoices
{
public:
    struct Note
    {
        // Held as a UTF-8 copy, so a recorded note keeps no reference to the collected string it
        // came from.
        std::string name;
        float volume;
        double extra;
    };
    std::vector<Note> notes;

    // Keeps the name, the volume and the extra value, which the test checks, and drops the unnamed
    // arguments. The null result hands the caller no voice object.
    Ref<quarn::Object> PlayNote(Ref<quarn::String> name, float, double, float volume, float, double extra) override
    {
        notes.push_back({name->ToUtf8(), volume, extra});
        return nullptr;
    }

    // The body lists no fields because the notes hold only plain strings and numbers, no collected
    // references.
    QUARN_CLASS("GameTests", NoteRecorder, Game::ModuleVoices) {}
};

using LineMelodyInPlayer = PassengersInPlayer;

TEST_F(LineMelodyInPlayer, ANoteOnACrowdedStopTakesItsLoudnessAndCrowding)
{
    Ref<Game::MapDefinition> map = NetworkScope::TestMap();
    map->GetTheme()->passengerColour = theme->passengerColour;
    // The 6 that the four waiting passengers are measured against in both expected values.
    map->stationCapacity = 6;
    auto world = New<Game::WorldController>(map, New<Game::SeededRandom>(1), 0, false);
    Ref<Game::Station> a = world->AddStation(1, 0, false, -1, true, OmbraEngine::Vector2(0.0f, 0.0f));
    Ref<Game::Station> b = world->AddStation(2, 0, false, -1, true, OmbraEngine::Vector2(200.0f, 0.0f));
    for (std::int32_t i = 0; i < 4; ++i)
        b->GetQueue()->Add(New<Peep>(map->GetTheme(), 1, world->TakePeepId()), -1);
    ASSERT_EQ(b->GetWaitingCount(), 4);
    // The line starts at A, and its first link's far end is put on B before the edit is finished.
    // B then has exactly one line, which both expected values count on.
    auto line = New<Game::TransitLine>(world, 0, a, true);
    world->lines->Add(line);
    line->GetLink(0)->GetEnd1()->SetStation(b);
    line->FinishEdit(false, nullptr, false, false);

    // Each variable lists names that are looked up as the next variable: "sampleSets" gives "set",
    // "set" gives "notes", "notes" gives "E3". With one entry at each level, the note can only be
    // E3.
    auto graph = New<Game::SoundGraph>();
    graph->variables->Set(quarn::Str("sampleSets"),
                          Game::ParamValue::FromObject(Game::JsonReader::Parse(quarn::Str(R"(["set"])"))));
    graph->variables->Set(quarn::Str("set"),
                          Game::ParamValue::FromObject(Game::JsonReader::Parse(quarn::Str(R"(["notes"])"))));
    graph->variables->Set(quarn::Str("notes"),
                          Game::ParamValue::FromObject(Game::JsonReader::Parse(quarn::Str(R"(["E3"])"))));
    // Entry 0 belongs to the line of index 0, the one the pattern names below. At 0.5 it halves
    // the volume, so a weight left out would show.
    auto weights = New<Game::LineWeights>(nullptr, world, nullptr);
    (*weights->weights)[0] = 0.5f;
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    // The time scale and the speed values outlive this test, so both are saved here and put back
    // before the first check on the notes, where a failed ASSERT would leave the function.
    Ref<Game::TimeScale> savedScale = director->GetTimeScale();
    director->timeScale = Game::TimeScale::get_Normal();
    Ref<quarn::Array<float>> savedSpeeds = Game::SoundModule::GetSpeedValues();
    auto speeds = quarn::Array<float>::New(4);
    // Gives 0.5, 1.0, 1.5 and 2.0. The four differ, so the expected 1.0 also shows that the normal
    // speed's entry was the one read.
    for (std::int32_t i = 0; i < 4; ++i)
        (*speeds)[i] = 0.5f * float(i + 1);
    Game::SoundModule::SetSpeedValues(speeds);
    auto recorder = New<NoteRecorder>();
    Game::ModuleVoices::Install(recorder);

    Game::EventPattern pattern;
    pattern.Init(LineMelodyModule::kLineKind);
    pattern.lineIndex = 0;
    auto periods = quarn::Array<std::int32_t>::New(1);
    (*periods)[0] = 4;
    auto melody = New<LineMelodyModule>(pattern, graph, periods, 0.0f);
    melody->Attach(weights);
    melody->Reset();
    director->PostEvent(GameEvent::CreateForLine(Game::TransitLine::kEventStationAdded, line, b, 0.0));
    auto step = New<Game::PulseInfo>();
    // Step 8 is a whole multiple of the only period, 4, and its time lies one second ahead on the
    // audio clock.
    step->stepCount = 8;
    step->period = 0.1;
    step->time = OmbraEngine::AudioSettings::get_dspTime() + 1.0;
    melody->Trigger(nullptr, step, 0.0);
    melody->Detach();
    Game::ModuleVoices::Install(nullptr);
    Game::SoundModule::SetSpeedValues(savedSpeeds);
    director->timeScale = savedScale;

    // Stops the test here if nothing was recorded, since the next line reads the first note.
    ASSERT_EQ(recorder->notes.size(), 1u);
    const NoteRecorder::Note& note = recorder->notes[0];
    EXPECT_EQ(note.name, "triangle_E3") << "the walk's first note is on B";
    // 4 of 6 waiting at a stop of one line: (2/3 x 6/7)^2, at weight 0.5.
    EXPECT_NEAR(note.volume, 0.5f * (4.0f / 7.0f) * (4.0f / 7.0f), 1e-5f);
    // The normal speed's 1.0 less 4 x (1 / 6) / (one line + 1).
    EXPECT_NEAR(note.extra, 1.0 - 4.0 / 12.0, 1e-6);
}

}  // namespace
}  // namespace GameTests::passenger_player::line_melody_player_tests

// Stands outside the namespaces, so it needs the full name. The class is in an unnamed namespace,
// which no other source file can reach, so the definition has to be in this one.
QUARN_DEFINE(GameTests::passenger_player::line_melody_player_tests::NoteRecorder);
