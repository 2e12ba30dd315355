// The event listener module's registration with the sound director and its
// object slot.

#include <string>
#include <vector>

#include "Game/Audio/SoundDirector.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/UI/Screens/EventListenerModule.h"

namespace GameTests
{
namespace
{

using quarn::New;
using quarn::Ref;

// Both hooks write to one log, so a test can check the order of starts, stops and events against
// each other and not just how many there were.
class ProbeModule final : public Game::EventListenerModule
{
public:
    explicit ProbeModule(Game::EventPattern filter)
        : EventListenerModule(filter, nullptr, quarn::Str(""), 1.0f, 2.0f, 3.0f)
    {
    }
    void OnModuleEvent(Ref<Game::GameEvent> event) override { log.push_back("event:" + std::to_string(event->kind)); }
    void OnStartStop(bool started) override { log.push_back(started ? "start" : "stop"); }

    std::vector<std::string> log;  // quarn-lint: allow (plain strings, no managed references)

    QUARN_CLASS("GameTests", ProbeModule, Game::EventListenerModule) {}
};

// The filter is a bit mask of event kinds: kind 8 passes it, while kind 16 shares no bit with it
// and is dropped.
Ref<ProbeModule> MakeProbe()
{
    Game::EventPattern filter;
    filter.Init(8);
    return New<ProbeModule>(filter);
}

TEST(EventListenerModule, ConstructionStoresTheParametersUnregistered)
{
    // The three parameters are distinct numbers, so two of them stored in each other's place would
    // show. An id of -1 means not registered.
    Ref<ProbeModule> module = MakeProbe();
    EXPECT_EQ(module->ListenerId, -1);
    EXPECT_EQ(module->ParamA, 1.0f);
    EXPECT_EQ(module->ParamB, 2.0f);
    EXPECT_EQ(module->ParamC, 3.0f);
    EXPECT_EQ(module->Filter.kinds, 8u);
}

TEST(EventListenerModule, StopBeforeStartOnlyRunsTheHook)
{
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    // The director is shared and may already hold listeners of others, so the count is compared
    // with its earlier value rather than with 0.
    std::int32_t listeners = director->listeners->Count();
    Ref<ProbeModule> module = MakeProbe();
    module->Stop();
    EXPECT_EQ(module->log, (std::vector<std::string>{"stop"}));
    EXPECT_EQ(module->ListenerId, -1);
    EXPECT_EQ(director->listeners->Count(), listeners);
}

TEST(EventListenerModule, TwoStartsRegisterOnceAndOneStopUnregisters)
{
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    Ref<ProbeModule> module = MakeProbe();
    module->Start(2);
    std::int32_t id = module->ListenerId;
    // A second start while registered keeps the listener id but still takes the new Active value
    // and runs the start hook again, which is why the log has "start" twice.
    module->Start(5);
    EXPECT_EQ(module->ListenerId, id);
    EXPECT_EQ(module->Active, 5);
    // Delivery happens inside PostEvent: no update runs in between, yet "event:8" is logged ahead
    // of "stop".
    director->PostEvent(New<Game::GameEvent>(8, 0.0));
    director->PostEvent(New<Game::GameEvent>(16, 0.0));  // not in the filter
    module->Stop();
    EXPECT_EQ(module->Active, 0);
    EXPECT_EQ(module->ListenerId, -1);
    // This kind passes the filter, so its absence from the log can only come from the listener
    // having been removed.
    director->PostEvent(New<Game::GameEvent>(8, 0.0));
    EXPECT_EQ(module->log, (std::vector<std::string>{"start", "start", "event:8", "stop"}));
    // The posted events would otherwise stay in the shared director's recent list for the tests
    // that follow.
    director->recentEvents->Clear();
}

TEST(EventListenerModule, SlotReportsWhetherTheReferencesWereEqual)
{
    // The slot starts with the null given by the probe's constructor, so both calls below compare
    // their argument with null.
    Ref<ProbeModule> module = MakeProbe();
    Ref<OmbraEngine::Object> destroyed = New<OmbraEngine::Object>();  // no native object: equals none
    EXPECT_TRUE(module->SetSlotValue(nullptr));
    EXPECT_TRUE(module->SetSlotValue(destroyed));
    EXPECT_EQ(module->GetSlotValue(), nullptr);  // equal: not stored
}

}  // namespace
}  // namespace GameTests

QUARN_DEFINE(GameTests::ProbeModule);
