// The sound director's event hub: recent events for one second, listeners in
// registration order over a snapshot, ids never reused, the time scale.

#include <cstdio>
#include <string>
#include <vector>

#include "Game/Audio/SoundDirector.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Platform/Quarn/Collector/GcAllocator.h"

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
    // GetInstance hands every scope the same director, so events left over from an earlier test
    // would otherwise show up in this one's counts.
    DirectorScope() : director(Game::SoundDirector::GetInstance())
    {
        director->recentEvents->Clear();
        s_Calls.clear();
    }
    ~DirectorScope()
    {
        // Some tests remove a listener themselves. Its id is still in the list, and removing it a
        // second time changes nothing.
        for (std::int32_t id : m_Ids)
            director->RemoveEventListener(id);
        director->recentEvents->Clear();
    }
    // A copy would hold the same ids, and its destructor would remove listeners the first scope
    // still needs.
    DirectorScope(const DirectorScope&) = delete;
    DirectorScope& operator=(const DirectorScope&) = delete;

    // The kinds are bits, so 1 | 2 listens for both. The call is recorded before the optional
    // callback runs, so the trace shows the order of dispatch whatever that callback does. Only
    // the name's pointer is captured, so pass a literal.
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
    // Earlier tests may have taken ids from the shared director, so the first one is only known to
    // be at least 1. The later checks are relative to it: after ids 7 and 8, with 8 removed, the
    // next is 9.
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

// ScopeAdded registers directly with the director, so the scope's destructor knows nothing of this
// id and the test has to remove it itself.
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
    // The remover must be registered ahead of its victim to run first, when the victim's id does
    // not exist yet. It therefore keeps a pointer and reads the id during the dispatch.
    std::int32_t* victimId = &victim;
    scope.Listen("remover", 1, Game::GameEventCallback::FromCallable([director, victimId](Ref<Game::GameEvent>) {
                     director->RemoveEventListener(*victimId);
                 }));
    victim = scope.Listen("victim", 1);
    scope.Listen("adder", 1, Game::GameEventCallback::FromCallable([director](Ref<Game::GameEvent> event) {
                     // Only the event at time 0.0 adds a listener. Adding on the second post too
                     // would overwrite s_AddedId and leave the first added listener registered.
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
    // The shared director's clock may already have moved, so the times below are offsets from
    // here.
    double start = director->GetDspTime();
    director->PostEvent(New<Game::GameEvent>(1, start));
    director->Update(0.5f);
    director->PostEvent(New<Game::GameEvent>(1, director->GetDspTime()));
    director->Update(0.5f);
    EXPECT_EQ(director->GetDspTime(), start + 1.0);
    EXPECT_EQ(director->recentEvents->Count(), 2);  // exactly one second old: kept
    // At start + 1.25 the first event is 1.25 s old and goes, while the second, posted at start +
    // 0.5, is 0.75 s old and stays until the next update makes it 1.25 s.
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
    // This holds only while every test that changes the shared director's scale puts it back, as
    // the last line here does.
    EXPECT_EQ(before, Game::TimeScale::get_Normal());
    director->SetTimeScale(Game::TimeScale::get_Fast());
    EXPECT_EQ(director->GetTimeScale(), Game::TimeScale::get_Fast());
    director->SetTimeScale(before);
}

// Steps the fallback clock announced, as "cycle/number@time".
std::vector<std::string> s_Steps;

Ref<Game::StepCallback> StepTracer(const char* name)
{
    return Game::StepCallback::FromCallable([name](std::int32_t cycle, std::int32_t number, double time) {
        char text[96];
        std::snprintf(text, sizeof text, "%s%d/%d@%.17g", name, cycle, number, time);
        s_Steps.emplace_back(text);
    });
}

TEST(SoundDirector, TheFallbackClockAnnouncesEachStepUpToATenthOfASecondEarly)
{
    struct Row
    {
        const char* name;
        std::vector<float> frames;
        std::vector<std::string> steps;
    };
    // The first step is due at 0.8333 s and its window opens at 0.7333 s; the first two rows use
    // neighbouring floats on either side of that. One update announces all the steps it reaches:
    // 2.0 s looks ahead to 2.1 s and finds two, and the step at 2.5 s needs the clock at 2.4 s.
    const Row rows[] = {
        {"just before the first step's window", {0.7333333f}, {}},
        {"the first step's window", {0.73333335f}, {"0/0@0.83333333333333337"}},
        {"a long first frame", {2.0f}, {"0/0@0.83333333333333337", "1/1@1.6666666666666667"}},
        {"the third step after the long frame",
         {2.0f, 0.4f},
         {"0/0@0.83333333333333337", "1/1@1.6666666666666667", "2/2@2.5"}},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        s_Steps.clear();
        auto director = New<Game::SoundDirector>();
        director->add_Step(StepTracer(""));
        for (float frame : row.frames)
            director->Update(frame);
        EXPECT_EQ(s_Steps, row.steps);
    }
}

TEST(SoundDirector, StepsWrapTheirCycleAndFollowTheTimeScaleFromTheNextStep)
{
    s_Steps.clear();
    auto director = New<Game::SoundDirector>();
    Ref<Game::StepCallback> second = StepTracer("b");
    director->add_Step(StepTracer("a"));
    director->add_Step(second);
    director->Update(10.0f);  // steps 0 to 11 fall within 10.1 s
    ASSERT_EQ(s_Steps.size(), 24u);
    EXPECT_EQ(s_Steps[22], "a11/11@10");
    EXPECT_EQ(s_Steps[23], "b11/11@10") << "subscribers in subscription order";
    s_Steps.clear();
    director->remove_Step(second);
    director->SetTimeScale(Game::TimeScale::get_Fast());
    EXPECT_DOUBLE_EQ(director->GetStepPeriod(), 0.41666666666666669);
    EXPECT_EQ(director->GetEffectiveTimeScale(), Game::TimeScale::get_Fast()) << "no pulse to lag behind";
    // The clock reaches 11.2 s and looks ahead to 11.3 s, which takes in 10.8333 and 11.25 but not
    // 11.6667. The cycle wraps to 0 after 11, while the number runs on to 12.
    director->Update(1.2f);
    // The step at 10.83 was scheduled at the old speed; the ones after it
    // come every 0.4166 s.
    EXPECT_EQ(s_Steps, (std::vector<std::string>{"a0/12@10.833333333333334", "a1/13@11.25"}));
}

TEST(SoundDirector, GetEventsStartsAtTheSerialAndKeepsTheMatchesOfTheWorld)
{
    DirectorScope scope;
    Ref<Game::SoundDirector> director = scope.director;
    quarn::GcVector<Ref<Game::GameEvent>> posted;
    for (std::uint64_t kind : {1, 2, 1, 1})
    {
        posted.push_back(New<Game::GameEvent>(kind, 0.0));
        director->PostEvent(posted.back());
    }
    Game::EventPattern ones;
    ones.Init(1);
    // The ids are copied out at once, because the next GetEvents call refills the same list.
    auto ids = [](const Ref<Game::SoundDirector::Events>& events) {
        std::vector<std::int32_t> result;
        for (const Ref<Game::GameEvent>& event : *events)
            result.push_back(event->id);
        return result;
    };
    const std::int32_t first = posted[0]->id;
    EXPECT_EQ(ids(director->GetEvents(0, ones, nullptr)), (std::vector<std::int32_t>{first, first + 2, first + 3}));
    // The serial is inclusive and need not belong to a match: first + 1 is the event of kind 2, so
    // the result begins at first + 2.
    EXPECT_EQ(ids(director->GetEvents(first + 1, ones, nullptr)), (std::vector<std::int32_t>{first + 2, first + 3}));
    EXPECT_EQ(ids(director->GetEvents(first + 4, ones, nullptr)), std::vector<std::int32_t>{});
    Ref<Game::SoundDirector::Events> shared = director->GetEvents(0, ones, nullptr);
    EXPECT_EQ(shared.Get(), director->GetEvents(first + 3, ones, nullptr).Get()) << "one list, reused";
    // The first call put three events in this list; the second, from first + 3, left only the last
    // one.
    EXPECT_EQ(shared->Count(), 1);
}

}  // namespace
}  // namespace GameTests
