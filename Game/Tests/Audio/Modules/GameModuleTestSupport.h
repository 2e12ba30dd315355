#pragma once
// What the game's line, station, train, pattern and cue modules' tests share
// besides the module fixture: a world of four stations whose lines are made
// of Pending links of chosen lengths, a context over it whose first name
// table names each line colour's sample, and a sound graph read from JSON.

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "Game/App/Json/JsonReader.h"
#include "Game/Audio/SoundGraph.h"
#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Tests/Audio/Modules/ModuleTestSupport.h"
#include "Game/Tests/Support/NetworkTestSupport.h"

namespace GameTests::modules
{

class GameModuleTest : public ModuleTest
{
protected:
    void SetUp() override
    {
        ModuleTest::SetUp();
        m_Net = std::make_unique<NetworkScope>();
        m_Stations = quarn::New<quarn::List<Ref<Game::Station>>>();
        for (auto [x, y] : {std::pair{0.0f, 0.0f}, {200.0f, 0.0f}, {400.0f, 0.0f}, {200.0f, -200.0f}})
            m_Stations->Add(m_Net->AddStation(x, y));
        m_Context = quarn::New<TestContext>();
        m_Context->world = m_Net->world.Get();
        m_Context->kinds = quarn::Array<std::int32_t>::New(1);
        m_Context->first = TestContext::Names({"tone_00", "tone_01", "tone_02", "tone_03", "tone_04", "tone_05",
                                               "tone_06", "tone_07", "tone_08", "tone_09"});
    }
    void TearDown() override
    {
        m_Net.reset();
        ModuleTest::TearDown();
    }

    // A line of the colour slot from station slot mod 4 on to the next
    // stations: one Pending link of each given length.
    Ref<Game::TransitLine> Line(std::int32_t slot, std::initializer_list<float> lengths)
    {
        Ref<Game::TransitLine> line = m_Net->NewLine((*m_Stations.Get())[slot % 4], slot);
        Ref<Game::Link> link = line->GetLink(0);
        std::int32_t stop = slot % 4 + 1;
        for (float length : lengths)
        {
            if (stop > slot % 4 + 1)
                link = line->ExtendFrom(link, false, true);
            NetworkScope::Finish(link, (*m_Stations.Get())[stop++ % 4]);
            link->length = length;
        }
        return line;
    }

    // A graph whose variables are the (name, JSON value) pairs.
    static Ref<Game::SoundGraph> Graph(std::initializer_list<std::pair<const char*, const char*>> variables)
    {
        auto graph = quarn::New<Game::SoundGraph>();
        graph->name = quarn::Str("test");
        for (const auto& [name, json] : variables)
            graph->variables->Set(quarn::Str(name),
                                  Game::ParamValue::FromObject(Game::JsonReader::Parse(quarn::Str(json))));
        return graph;
    }

    std::unique_ptr<NetworkScope> m_Net;
    // Held through handles: the collector does not see the fixture.
    quarn::Handle<quarn::List<Ref<Game::Station>>> m_Stations;
    quarn::Handle<TestContext> m_Context;
    Ref<Game::WorldController> World() { return m_Net->world.Get(); }
};

}  // namespace GameTests::modules
