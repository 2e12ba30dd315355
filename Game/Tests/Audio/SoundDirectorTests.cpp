// The sound director's event hub: recent events for one second, listeners in
// registration order over a snapshot, ids never reused, the time scale.

#include <string>
#include <vector>

#include "Game/Audio/SoundDirector.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests
{
namespace
{

using quarn::New;
using quarn::Ref;

std::vector<std::string> s_Calls;

// Every listener this scope registers is removed again at its end, and the
// director's recent events are emptied at both ends.
class DirectorScope
{
public:
    DirectorScope() : director(Game::SoundDirector::GetInstance())
    {
        director->recentEvents->Clear();
        s_Calls.clear();
    }
    ~DirectorScope()
    {
        for (std::int32_t id : m_Ids)
            director->RemoveEventListener(id);
        director->recentEvents->Clear();
    }
    DirectorScope(const DirectorScope&) = delete;
    DirectorScope& operator=(const DirectorScope&) = delete;

    std::int32_t Listen(const char* name, std::uint64_t kinds, Ref<Game::GameEventCallback> then = nullptr)
    {
        Game::EventPattern pattern;
        pattern.Init(kinds);
        std::int32_t id =
            director->AddEventListener(Game::GameEventCallback::FromCallable([name, then](Ref<Game::GameEvent> event) {
                                           s_Calls.push_back(std::string(name) + ":" + std::to_string(event->kind));
                                           if (then)
                                               then->Invoke(event);
                                       }),
                                       pattern);
        m_Ids.push_back(id);
        return id;
    }

    Ref<Game::SoundDirector> director;

private:
    std::vector<std::int32_t> m_Ids;
};

TEST(SoundDirector, ListenersGetMatchingEventsInRegistrationOrder)
{
    DirectorScope scope;
    scope.Listen("a", 1 | 2);
    scope.Listen("b", 2);
    scope.Listen("c", 1);
    scope.director->PostEvent(New<Game::GameEvent>(2, 0.0));
    scope.director->PostEvent(New<Game::GameEvent>(1, 0.0));
    scope.director->PostEvent(nullptr);  // ignored
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"a:2", "b:2", "a:1", "c:1"}));
    EXPECT_EQ(scope.director->recentEvents->Count(), 2);
}

TEST(SoundDirector, IdsCountUpAndAreNeverReused)
{
    DirectorScope scope;
    std::int32_t first = scope.Listen("a", 1);
    std::int32_t second = scope.Listen("b", 1);
    EXPECT_GE(first, 1);
    EXPECT_EQ(second, first + 1);
    scope.director->RemoveEventListener(second);
    scope.director->RemoveEventListener(987654);  // never issued: nothing changes
    EXPECT_EQ(scope.Listen("c", 1), second + 1);
    scope.director->PostEvent(New<Game::GameEvent>(1, 0.0));
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"a:1", "c:1"}));
}

std::int32_t s_AddedId = 0;

void ScopeAdded(const Ref<Game::SoundDirector>& director)
{
    Game::EventPattern pattern;
    pattern.Init(1);
    s_AddedId = director->AddEventListener(Game::GameEventCallback::FromCallable([](Ref<Game::GameEvent> event) {
                                               s_Calls.push_back("added:" + std::to_string(event->kind));
                                           }),
                                           pattern);
}

TEST(SoundDirector, ListenersChangedDuringADispatchTakeEffectAtOnceForRemovalNextPostForAdding)
{
    DirectorScope scope;
    Ref<Game::SoundDirector> director = scope.director;
    std::int32_t victim = 0;
    std::int32_t* victimId = &victim;
    scope.Listen("remover", 1, Game::GameEventCallback::FromCallable([director, victimId](Ref<Game::GameEvent>) {
                     director->RemoveEventListener(*victimId);
                 }));
    victim = scope.Listen("victim", 1);
    scope.Listen("adder", 1, Game::GameEventCallback::FromCallable([director](Ref<Game::GameEvent> event) {
                     if (event->time == 0.0)
                         ScopeAdded(director);
                 }));
    scope.Listen("last", 1);
    director->PostEvent(New<Game::GameEvent>(1, 0.0));
    director->PostEvent(New<Game::GameEvent>(1, 0.5));
    EXPECT_EQ(s_Calls, (std::vector<std::string>{"remover:1", "adder:1", "last:1",  // the victim is gone at once
                                                 "remover:1", "adder:1", "last:1", "added:1"}));
    director->RemoveEventListener(s_AddedId);
}

TEST(SoundDirector, EventsExpireAfterOneSecondOnTheSimulatedClock)
{
    DirectorScope scope;
    Ref<Game::SoundDirector> director = scope.director;
    double start = director->GetDspTime();
    director->PostEvent(New<Game::GameEvent>(1, start));
    director->Update(0.5f);
    director->PostEvent(New<Game::GameEvent>(1, director->GetDspTime()));
    director->Update(0.5f);
    EXPECT_EQ(director->GetDspTime(), start + 1.0);
    EXPECT_EQ(director->recentEvents->Count(), 2);  // exactly one second old: kept
    director->Update(0.25f);
    ASSERT_EQ(director->recentEvents->Count(), 1);
    EXPECT_EQ((*director->recentEvents)[0]->time, start + 0.5);
    director->Update(0.5f);
    EXPECT_EQ(director->recentEvents->Count(), 0);
}

TEST(SoundDirector, TimeScaleStoresTheSharedSetting)
{
    Ref<Game::SoundDirector> director = Game::SoundDirector::GetInstance();
    EXPECT_EQ(director, Game::SoundDirector::GetInstance());
    Ref<Game::TimeScale> before = director->GetTimeScale();
    EXPECT_EQ(before, Game::TimeScale::get_Normal());
    director->SetTimeScale(Game::TimeScale::get_Fast());
    EXPECT_EQ(director->GetTimeScale(), Game::TimeScale::get_Fast());
    director->SetTimeScale(before);
}

}  // namespace
}  // namespace GameTests
