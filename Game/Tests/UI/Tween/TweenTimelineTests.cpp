// Timelines over the manager's passes with exact deltas: flows and chains,
// their start times and durations, members driven by the timeline alone,
// completion (played through and early), endless and empty timelines, refused
// members, the searches through nested timelines and killed members.

#include <limits>
#include <string>
#include <vector>

#include "Game/Tests/UI/Tween/TweenTestSupport.h"
#include "Game/UI/Tween/TweenChain.h"
#include "Game/UI/Tween/TweenCollectionConfig.h"
#include "Game/UI/Tween/TweenFlow.h"

namespace GameTests::tween::timeline_tests
{
namespace
{
using Game::LoopMode;
using Game::TweenChain;
using Game::TweenCollectionConfig;
using Game::TweenFlow;
using Game::TweenManager;
using Game::TweenPass;
using Game::TweenState;

// The same value a TweenProbe's lastTime starts with, so it stands for a member that was never
// ticked. NaN does not equal itself, hence the separate branch in ExpectProbeTime.
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
// The total duration expected of a timeline that never ends, and also a delay that a chain must
// refuse.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A registered tween of `seconds` that drives `probe`.
Ref<Game::Tween> Member(const Ref<TweenProbe>& probe, float seconds, Ref<Game::TweenConfig> config = nullptr)
{
    // A config passed in is changed by the call: the probe is added to it. Using one config for
    // two members would hand both probes to the second tween.
    if (!config)
        config = New<Game::TweenConfig>();
    // Each call makes its own target, so a search for some other target does not find these
    // members.
    return TweenManager::To(New<TweenTarget>(), seconds, config->AddTweenProperty(probe));
}

// Lists the starts in the order of the items, which is not always the order of time, and includes
// pauses.
std::vector<float> StartTimes(const Ref<Game::TweenCollection>& timeline)
{
    std::vector<float> starts;
    for (std::int32_t i = 0; i < timeline->items->Count(); ++i)
        starts.push_back((*timeline->items)[i]->startTime);
    return starts;
}

void ExpectProbeTime(const Ref<TweenProbe>& probe, float expected, const std::string& at)
{
    // An ordinary comparison with NaN would fail even when both sides are NaN.
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(probe->lastTime)) << at;
    else
        EXPECT_FLOAT_EQ(probe->lastTime, expected) << at;
}

// The expectations for one pass. The delta is added to the time already played, while first and
// second are times local to each member.
struct Step
{
    float delta;
    float first;   // the first member's time (NaN: never ticked)
    float second;  // the second member's time
    TweenState state;
    bool registered;
};

// Drives the timeline through the steps in turn, each building on the state the last one left, so
// the timeline must have been played before the call. The checks do not stop the loop; one wrong
// step can make later ones fail too.
void RunSteps(TweenScope& scope, const Ref<Game::TweenCollection>& timeline, const Ref<TweenProbe>& first,
              const Ref<TweenProbe>& second, const std::vector<Step>& steps)
{
    float total = 0.0f;
    for (const Step& step : steps)
    {
        // The running total only labels failures; the manager is given the single delta.
        total += step.delta;
        TweenManager::RunPass(TweenPass::Frame, step.delta);
        const std::string at = "after " + std::to_string(total) + " s";
        ExpectProbeTime(first, step.first, at);
        ExpectProbeTime(second, step.second, at);
        EXPECT_EQ(timeline->state, step.state) << at;
        EXPECT_EQ(scope.IsRegistered(timeline), step.registered) << at;
    }
}

TEST(TweenTimeline, FlowPlacesMembersAtTheirStartTimes)
{
    TweenScope scope;
    auto done = New<CallCount>();
    auto first = New<TweenProbe>();
    auto second = New<TweenProbe>();
    // Both tweens are registered with the manager at first and leave it when the flow takes them
    // in.
    Ref<Game::Tween> a = Member(first, 1.0f);
    Ref<Game::Tween> b = Member(second, 1.0f);
    auto flow = New<TweenFlow>(New<TweenCollectionConfig>()->SetOnComplete(done->Callback()));
    // The later member goes in first, yet the starts come out as 0 and 0.5: a flow orders its
    // items by start time.
    flow->Insert(0.5f, b)->Insert(0.0f, a);
    // The duration reaches to the latest end among the members: 0.5 + 1 = 1.5 against 0 + 1 = 1.
    EXPECT_FLOAT_EQ(flow->duration, 1.5f);
    EXPECT_FLOAT_EQ(flow->totalDuration, 1.5f);
    EXPECT_EQ(StartTimes(flow), (std::vector<float>{0.0f, 0.5f}));
    // The members left the manager: only the timeline is registered.
    EXPECT_EQ(scope.Registered(), 1);
    EXPECT_EQ(flow->state, TweenState::Paused);

    // A timeline starts out paused, unlike a single tween, and does not move until it is played.
    flow->Play();
    // At 0.25 s the second member has not begun; at 0.75 s it stands at 0.75 - 0.5 = 0.25. At 1.25
    // s the first is held at its end of 1, and 1.75 s overshoots the total of 1.5, so both end at
    // 1 and the flow leaves the manager.
    RunSteps(scope, flow, first, second,
             {{0.25f, 0.25f, kNone, TweenState::Running, true},
              {0.5f, 0.75f, 0.25f, TweenState::Running, true},
              {0.5f, 1.0f, 0.75f, TweenState::Running, true},
              {0.5f, 1.0f, 1.0f, TweenState::Destroyed, false}});
    EXPECT_EQ(done->value, 1);
    // The members finish as Complete, whereas the timeline itself goes on to Destroyed.
    EXPECT_EQ(a->state, TweenState::Complete);
    EXPECT_EQ(b->state, TweenState::Complete);
    EXPECT_FLOAT_EQ(second->value, 30.0f);
}

TEST(TweenTimeline, FlowKeepsInsertionOrderForEqualStartTimes)
{
    TweenScope scope;
    auto members = New<quarn::List<Ref<Game::Tween>>>();
    auto flow = New<TweenFlow>();
    // Even numbers start at 1 and odd ones at 0, so every insertion at 0 has to go in front of
    // members that are already there.
    for (int i = 0; i < 6; ++i)
    {
        members->Add(Member(New<TweenProbe>(), 1.0f));
        flow->Insert(i % 2 == 0 ? 1.0f : 0.0f, (*members)[i]);
    }
    // Sorted by start: 1, 3, 5 at 0, then 0, 2, 4 at 1. Within a group the order of insertion
    // holds, which a sort that is not stable could break.
    const std::vector<std::int32_t> expected{1, 3, 5, 0, 2, 4};
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(expected.size()); ++i)
        EXPECT_EQ((*flow->items)[i]->tween.Get(), (*members)[expected[i]].Get()) << i;
}

TEST(TweenTimeline, ChainPlaysMembersOneAfterAnother)
{
    TweenScope scope;
    auto first = New<TweenProbe>();
    auto second = New<TweenProbe>();
    auto chain = New<TweenChain>();
    // A chain places each addition at its current end: the first fills 0 to 1, the pause 1 to 1.5
    // and the second 1.5 to 2.5.
    chain->Append(Member(first, 1.0f))->AppendDelay(0.5f)->Append(Member(second, 1.0f));
    EXPECT_FLOAT_EQ(chain->duration, 2.5f);
    EXPECT_EQ(StartTimes(chain), (std::vector<float>{0.0f, 1.0f, 1.5f}));
    // A pause is an item without a tween, so code that walks the items has to allow for null.
    EXPECT_FALSE((*chain->items)[1]->tween);  // the pause

    chain->Play();
    // At 1.25 s the chain is inside the pause: the first rests at its end and the second is still
    // unticked. At 1.75 s the second is 0.25 in, and 2.75 s passes the end at 2.5.
    RunSteps(scope, chain, first, second,
             {{0.5f, 0.5f, kNone, TweenState::Running, true},
              {0.75f, 1.0f, kNone, TweenState::Running, true},
              {0.5f, 1.0f, 0.25f, TweenState::Running, true},
              {1.0f, 1.0f, 1.0f, TweenState::Destroyed, false}});
}

// Prepending moves every start time by the new member's duration; the list
// keeps the order of adding.
TEST(TweenTimeline, ChainPrependMovesEveryStart)
{
    TweenScope scope;
    auto chain = New<TweenChain>();
    chain->Append(Member(New<TweenProbe>(), 1.0f))->AppendDelay(0.5f)->Append(Member(New<TweenProbe>(), 1.0f));
    // The old starts 0, 1 and 1.5 each move on by 1. The new member starts at 0 but stands last in
    // the list.
    chain->Prepend(Member(New<TweenProbe>(), 1.0f));
    EXPECT_FLOAT_EQ(chain->duration, 3.5f);
    EXPECT_EQ(StartTimes(chain), (std::vector<float>{1.0f, 2.0f, 2.5f, 0.0f}));
    // A prepended pause shifts the starts in the same way, by 0.25, including that of the member
    // prepended before it.
    chain->PrependDelay(0.25f);
    EXPECT_FLOAT_EQ(chain->duration, 3.75f);
    EXPECT_EQ(StartTimes(chain), (std::vector<float>{1.25f, 2.25f, 2.75f, 0.25f, 0.0f}));
}

// A ping-pong timeline runs its members back; a member whose start the
// timeline runs back past keeps the last time it was given. At completion
// the members that are not complete yet are shown at their ends.
TEST(TweenTimeline, PingPongRunsMembersBack)
{
    TweenScope scope;
    auto first = New<TweenProbe>();
    auto second = New<TweenProbe>();
    auto flow =
        New<TweenFlow>(New<TweenCollectionConfig>()->SetIterations(2, static_cast<std::int32_t>(LoopMode::PingPong)));
    // The members fill 0 to 1 and 1 to 2, so one iteration lasts 2 and the way there and back 4.
    flow->Insert(0.0f, Member(first, 1.0f))->Insert(1.0f, Member(second, 1.0f));
    EXPECT_FLOAT_EQ(flow->totalDuration, 4.0f);
    flow->Play();
    // The step from 1.5 s to 2.5 s jumps over the turn at 2 s, so the second member is never
    // ticked at its end. At 3.5 s the flow stands at 0.5, before the second's start. The last step
    // passes 4 s and moves the second to 1 while the first stays at 0.5.
    RunSteps(scope, flow, first, second,
             {{1.5f, 1.0f, 0.5f, TweenState::Running, true},
              {1.0f, 1.0f, 0.5f, TweenState::Running, true},  // 1.5 s back from the end
              {1.0f, 0.5f, 0.5f, TweenState::Running, true},  // 0.5: the second is left as it was
              {1.0f, 0.5f, 1.0f, TweenState::Destroyed, false}});
    // The flag can still be read after the timeline has been destroyed.
    EXPECT_TRUE(flow->didComplete);
}

TEST(TweenTimeline, NeverPlayedStaysRegisteredAndStill)
{
    TweenScope scope;
    auto probe = New<TweenProbe>();
    auto chain = New<TweenChain>();
    chain->Append(Member(probe, 1.0f));
    // Three seconds would be more than enough to finish the one-second member if a paused timeline
    // moved at all.
    for (int i = 0; i < 3; ++i)
        TweenManager::RunPass(TweenPass::Frame, 1.0f);
    EXPECT_TRUE(scope.IsRegistered(chain));
    EXPECT_EQ(chain->state, TweenState::Paused);
    EXPECT_EQ(probe->ticks, 0);
    EXPECT_FALSE(chain->didBegin);
}

// Completing early puts every member at its end; the next pass completes the
// timeline with one onComplete.
TEST(TweenTimeline, EarlyCompleteShowsEveryMemberAtItsEnd)
{
    // A paused flow must complete just as a playing one does.
    for (const bool played : {true, false})
    {
        SCOPED_TRACE(played ? "played" : "paused");
        // Inside the loop, so each variant gets an empty registry and a new manager.
        TweenScope scope;
        auto done = New<CallCount>();
        auto memberDone = New<CallCount>();
        auto first = New<TweenProbe>();
        auto second = New<TweenProbe>();
        auto flow = New<TweenFlow>(New<TweenCollectionConfig>()->SetOnComplete(done->Callback()));
        // The second member starts at 2, so it has not begun at 0.25 s and Complete has to take it
        // from unstarted to its end.
        flow->Insert(0.0f, Member(first, 1.0f))
            ->Insert(2.0f, Member(second, 1.0f, New<Game::TweenConfig>()->SetOnComplete(memberDone->Callback())));
        if (played)
        {
            flow->Play();
            TweenManager::RunPass(TweenPass::Frame, 0.25f);
        }
        flow->Complete();
        // Read before any further pass: Complete itself moves the members to 10 + 20 = 30 and
        // fires the member's callback, while the flow's own callback waits for the manager.
        EXPECT_FLOAT_EQ(first->value, 30.0f);
        EXPECT_FLOAT_EQ(second->value, 30.0f);
        EXPECT_EQ(memberDone->value, 1);
        EXPECT_EQ(done->value, 0);
        // The first pass finishes the flow; the second is there to show that no callback is
        // repeated.
        TweenManager::RunPass(TweenPass::Frame, 0.1f);
        TweenManager::RunPass(TweenPass::Frame, 0.1f);
        EXPECT_EQ(done->value, 1);
        EXPECT_EQ(memberDone->value, 1);
        EXPECT_FALSE(scope.IsRegistered(flow));
    }
}

// Iterations 0 or fewer never end; neither does a timeline of no length.
TEST(TweenTimeline, EndlessAndEmptyTimelinesNeverComplete)
{
    struct Case
    {
        const char* name;
        std::int32_t iterations;
        bool withMember;
        float totalDuration;
    };
    // The empty chain has a total of 0, not infinity, so a plain test of elapsed time against the
    // total would end it at once.
    for (const Case& c : {Case{"no iterations", 0, true, kInfinity}, Case{"endless", -1, true, kInfinity},
                          Case{"empty", 1, false, 0.0f}})
    {
        SCOPED_TRACE(c.name);
        TweenScope scope;
        auto begun = New<CallCount>();
        auto done = New<CallCount>();
        auto chain = New<TweenChain>(New<TweenCollectionConfig>()
                                         ->SetIterations(c.iterations)
                                         ->SetOnBegin(begun->Callback())
                                         ->SetOnComplete(done->Callback()));
        if (c.withMember)
            chain->Append(Member(New<TweenProbe>(), 1.0f));
        // An exact comparison, which also works for infinity because infinity equals itself.
        EXPECT_EQ(chain->totalDuration, c.totalDuration);
        chain->Play();
        // Asking an endless or empty timeline to complete has no effect: it is still running after
        // the passes below.
        chain->Complete();
        // Ten passes make 7.5 s, several rounds of the one-second member, and yet the begin
        // callback is counted once.
        for (int i = 0; i < 10; ++i)
            TweenManager::RunPass(TweenPass::Frame, 0.75f);
        EXPECT_EQ(chain->state, TweenState::Running);
        EXPECT_TRUE(scope.IsRegistered(chain));
        EXPECT_EQ(begun->value, 1);
        EXPECT_EQ(done->value, 0);
    }
}

// A member's own delay, time scale and pass play no part.
TEST(TweenTimeline, MembersAreDrivenByTheTimelineAlone)
{
    TweenScope scope;
    auto probe = New<TweenProbe>();
    // Each setting would show if it were honoured: the delay would keep the probe from starting,
    // the scale would triple its time and the pass would move it in Late.
    auto config = New<Game::TweenConfig>()->SetDelay(5.0f)->SetTimeScale(3)->SetUpdatePass(
        static_cast<std::int32_t>(TweenPass::Late));
    auto flow = New<TweenFlow>();
    flow->Insert(0.25f, Member(probe, 2.0f, config));
    flow->Play();
    // The timeline runs in the Frame pass, so the Late pass named by the member's config must not
    // reach the probe.
    TweenManager::RunPass(TweenPass::Late, 1.0f);
    EXPECT_EQ(probe->ticks, 0);
    TweenManager::RunPass(TweenPass::Frame, 1.0f);
    // Only the start time in the flow counts: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(probe->lastTime, 0.75f);
}

TEST(TweenTimeline, RefusedMembersChangeNothing)
{
    TweenScope scope;
    LogCapture log;
    auto chain = New<TweenChain>();
    // One accepted member gives the later checks a count and a duration that the refusals must
    // leave alone.
    chain->Append(Member(New<TweenProbe>(), 1.0f));

    Ref<Game::Tween> invalid = Member(New<TweenProbe>(), 1.0f);
    invalid->Destroy();  // no target any more
    // A tween without a target is refused silently, and both calls still return the chain so that
    // the chaining goes on.
    chain->Append(invalid)->Prepend(invalid);
    EXPECT_TRUE(log.Texts().empty());

    Ref<Game::Tween> endless = Member(New<TweenProbe>(), 1.0f, New<Game::TweenConfig>()->SetIterations(-1));
    // Nothing could be placed after an item that has no end, so the endless tween and both
    // infinite delays are refused with a message each. The flow below adds the fourth.
    chain->Append(endless)->AppendDelay(kInfinity)->PrependDelay(-kInfinity);
    New<TweenFlow>()->Insert(0.0f, endless);
    EXPECT_EQ(log.Texts().size(), 4u);
    for (const auto& line : log.Lines())
        EXPECT_EQ(line.type, OmbraEngine::LogType::Log);
    EXPECT_TRUE(scope.IsRegistered(endless));  // a refused member stays where it was

    EXPECT_EQ(chain->items->Count(), 1);
    EXPECT_FLOAT_EQ(chain->duration, 1.0f);
    // Null is treated differently from a refused member: it raises and is not logged.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { chain->Append(nullptr); }));
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { New<TweenFlow>()->Insert(0.0f, nullptr); }));
}

// Searches reach into registered timelines, nested ones included, only when
// asked to; rewinding a timeline leaves its members where they are.
TEST(TweenTimeline, SearchesFindMembersOfNestedTimelines)
{
    TweenScope scope;
    // Shared by one member of the outer flow and one of the inner chain; the third tween has a
    // target of its own.
    auto target = New<TweenTarget>();
    auto outerProbe = New<TweenProbe>();
    Ref<Game::Tween> outerMember = TweenManager::To(target, 1.0f, ConfigWith(outerProbe));
    Ref<Game::Tween> innerMember = TweenManager::To(target, 1.0f, ConfigWith(New<OtherTweenProbe>()));
    Ref<Game::Tween> elsewhere = Member(New<TweenProbe>(), 1.0f);
    auto inner = New<TweenChain>();
    // The tween called elsewhere runs from 0 to 1 of the inner chain and innerMember from 1 to 2.
    inner->Append(elsewhere)->Append(innerMember);
    auto outer = New<TweenFlow>();
    // With the inner chain inserted, the outer flow is the sole registered item; the tweens and
    // the chain have all left the manager.
    outer->Insert(0.0f, outerMember)->Insert(0.5f, inner);
    EXPECT_EQ(scope.Registered(), 1);

    Ref<TweenManager::TargetTweenList> found = TweenManager::TweensWithTarget(target, true);
    ASSERT_EQ(found->Count(), 2);
    // The results follow the order of the items, going into a nested timeline where it stands.
    EXPECT_EQ((*found)[0].Get(), outerMember.Get());
    EXPECT_EQ((*found)[1].Get(), innerMember.Get());
    // Without the nested search only registered items themselves are looked at, and here that is
    // just the outer flow.
    EXPECT_EQ(TweenManager::TweensWithTarget(target, false)->Count(), 0);
    EXPECT_TRUE(TweenManager::IsTweening(target, true));
    EXPECT_FALSE(TweenManager::IsTweening(target, false));
    EXPECT_FALSE(TweenManager::IsTweening(New<TweenTarget>(), true));
    EXPECT_TRUE(inner->ContainsTweenWithTarget(target));
    EXPECT_FALSE(inner->ContainsTweenWithTarget(New<TweenTarget>()));

    // The type sits two levels down, in the inner chain's second member.
    EXPECT_TRUE(outer->ContainsTweenPropertyOfType(New<OtherTweenProbe>()->GetType()));
    EXPECT_FALSE(inner->ContainsTweenPropertyOfType(New<NamedTweenProbe>("x")->GetType()));
    EXPECT_TRUE(outer->ContainsProperty(outerProbe));
    EXPECT_FALSE(outer->ContainsProperty(New<NamedTweenProbe>("x")));
    EXPECT_EQ(outer->AllProperties()->Count(), 3);
    // The first member holding an equal property gives it up.
    EXPECT_TRUE(outer->RemoveProperty(outerProbe));
    // The tween called elsewhere holds an equal TweenProbe too, but removal stops at the first
    // match: of three properties two are left.
    EXPECT_EQ(outerMember->properties->Count(), 0);
    EXPECT_EQ(outer->AllProperties()->Count(), 2);

    outer->Play();
    // The inner chain starts at 0.5, so after 1 s its first member stands at 0.5. Rewinding the
    // outer flow resets its own clock and leaves that time as it is.
    TweenManager::RunPass(TweenPass::Frame, 1.0f);
    outer->Rewind();
    EXPECT_EQ(outer->state, TweenState::Paused);
    EXPECT_EQ(outer->elapsedTime, 0.0f);
    EXPECT_FLOAT_EQ(elsewhere->elapsedTime, 0.5f);
}

// A killed member stays in its timeline with no target: one warning however
// often the timeline drives it, and nothing moves.
TEST(TweenTimeline, KilledMemberWarnsOnceAndStaysStill)
{
    TweenScope scope;
    LogCapture log;
    auto target = New<TweenTarget>();
    auto probe = New<TweenProbe>();
    // Endless, so the chain goes on driving its member past the one-second duration instead of
    // completing.
    auto chain = New<TweenChain>(New<TweenCollectionConfig>()->SetIterations(-1));
    chain->Append(TweenManager::To(target, 1.0f, ConfigWith(probe)));
    chain->Play();
    // One tick while the target is still there; it is the only one counted at the end.
    TweenManager::RunPass(TweenPass::Frame, 0.25f);
    // The kill reaches a member inside a timeline, which is not registered with the manager
    // itself.
    TweenManager::KillTweensOf(target);
    // All five passes meet the member without a target, but the log may hold only one message.
    for (int i = 0; i < 5; ++i)
        TweenManager::RunPass(TweenPass::Frame, 0.25f);
    EXPECT_EQ(probe->ticks, 1);
    EXPECT_EQ(log.Texts(),
              std::vector<std::string>{"A tween's target was destroyed while it ran: GameTests.TweenTarget"});
    // Losing a member's target does not end the timeline.
    EXPECT_TRUE(scope.IsRegistered(chain));
}

}  // namespace
}  // namespace GameTests::tween::timeline_tests
