// CountdownEntry: one pulse frame by frame (swell, hold, elastic settle, the
// exact end), and the counts, stops, restarts and callbacks an owner that
// updates it every frame and fires it when due sees.

#include <vector>

#include "Game/Scene2D/Nodes/CountdownEntry.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::countdown_entry_tests
{
namespace
{
using Game::CountdownEntry;
using Game::SceneNode;
using quarn::New;
using quarn::Ref;

// A frame of 1/32 s: the pulse's timer stays exact, so a pulse is 23 frames.
constexpr float kFrame = 1.0f / 32.0f;

// The frames (counted from 1) at which the callbacks ran.
class Calls final : public quarn::Object
{
public:
    std::int32_t frame = 0;
    Ref<quarn::List<std::int32_t>> peaks = New<quarn::List<std::int32_t>>();
    Ref<quarn::List<std::int32_t>> dones = New<quarn::List<std::int32_t>>();

    void Watch(const Ref<CountdownEntry>& entry)
    {
        Ref<Calls> self = this;
        entry->SetPeakCallback(quarn::MakeDelegate<void()>([self] { self->peaks->Add(self->frame); }));
        entry->SetDoneCallback(quarn::MakeDelegate<void()>([self] { self->dones->Add(self->frame); }));
    }
    static std::vector<std::int32_t> Of(const Ref<quarn::List<std::int32_t>>& list)
    {
        std::vector<std::int32_t> values;
        for (std::int32_t value : *list)
            values.push_back(value);
        return values;
    }

    QUARN_CLASS("GameTests", Calls, quarn::Object) {}
};

// The owner's frame: the update, then the next pulse when one is due.
void OwnerFrames(const Ref<CountdownEntry>& entry, const Ref<Calls>& calls, int count)
{
    for (int i = 0; i < count; ++i)
    {
        ++calls->frame;
        entry->Update(kFrame);
        entry->FireIfDue();
    }
}

Ref<SceneNode> NodeAtScale(float scale)
{
    auto node = New<SceneNode>();
    node->set_Scale(scale);
    return node;
}

TEST(CountdownEntry, OnePulseFrameByFrame)
{
    auto node = NodeAtScale(1.0f);
    auto entry = New<CountdownEntry>(node);
    auto calls = New<Calls>();
    calls->Watch(entry);
    entry->Restart(false, 1);
    EXPECT_FLOAT_EQ(entry->timer, 0.70000005f);
    const float expected[] = {
        1.518506f,  // the swell, sine in-out over 0.05 s
        1.75f,      // the peak: 1.75 × the base scale
        1.75f,      // held until 0.1 s
        1.361160f, 0.850140f, 0.728104f, 0.897791f, 1.066291f, 1.092318f, 1.027218f, 0.972674f,  // the settle
        0.969190f, 0.993443f, 1.010746f, 1.010102f, 1.001282f, 0.995918f, 0.996750f, 0.999891f,
        1.001509f, 1.001024f, 0.999926f,
        1.0f,  // the end: the base scale exactly
    };
    for (int frame = 0; frame < 23; ++frame)
    {
        OwnerFrames(entry, calls, 1);
        EXPECT_NEAR(node->get_ScaleX(), expected[frame], 1e-5f) << "frame " << frame + 1;
        EXPECT_EQ(node->get_ScaleY(), node->get_ScaleX()) << "frame " << frame + 1;
    }
    EXPECT_EQ(node->get_ScaleX(), 1.0f);
    EXPECT_EQ(Calls::Of(calls->peaks), std::vector<std::int32_t>{2});
    EXPECT_EQ(Calls::Of(calls->dones), std::vector<std::int32_t>{23});
    EXPECT_FALSE(entry->IsActive());
    OwnerFrames(entry, calls, 10);
    EXPECT_EQ(calls->dones->Count(), 1);
}

// What the owner sees over its frames: the frames of each peak and of the
// done callback, for restarts, stops and count changes at given frames.
TEST(CountdownEntry, CountsStopsAndRestarts)
{
    struct Action
    {
        int afterFrame;  // 0: before the first frame
        enum
        {
            kRestart,
            kRestartNoFire,
            kStop,
        } kind;
        std::int32_t count;
    };
    struct Row
    {
        const char* name;
        std::vector<Action> actions;
        int frames;
        std::vector<std::int32_t> peaks;
        std::vector<std::int32_t> dones;
    };
    const Row rows[] = {
        {"three pulses, one done callback after the third", {{0, Action::kRestart, 3}}, 100, {2, 25, 48}, {69}},
        {"for ever until stopped: the current pulse finishes",
         {{0, Action::kRestart, -1}, {100, Action::kStop, 0}},
         150,
         {2, 25, 48, 71, 94},
         {115}},
        {"a restart during a pulse changes only the count",
         {{0, Action::kRestart, 1}, {5, Action::kRestart, 2}},
         100,
         {2, 25, 48},
         {69}},
        {"without firing at once, the owner's due test fires", {{0, Action::kRestartNoFire, 1}}, 40, {3}, {24}},
        {"a stop before the first frame ends the pulse under way",
         {{0, Action::kRestart, 5}, {0, Action::kStop, 0}},
         40,
         {2},
         {23}},
    };
    for (const Row& row : rows)
    {
        auto node = NodeAtScale(1.0f);
        auto entry = New<CountdownEntry>(node);
        auto calls = New<Calls>();
        calls->Watch(entry);
        for (int frame = 0; frame <= row.frames; ++frame)
        {
            for (const Action& action : row.actions)
            {
                if (action.afterFrame != frame)
                    continue;
                if (action.kind == Action::kStop)
                    entry->Stop();
                else
                    entry->Restart(action.kind == Action::kRestartNoFire, action.count);
            }
            if (frame < row.frames)
                OwnerFrames(entry, calls, 1);
        }
        EXPECT_EQ(Calls::Of(calls->peaks), row.peaks) << row.name;
        EXPECT_EQ(Calls::Of(calls->dones), row.dones) << row.name;
        EXPECT_EQ(node->get_ScaleX(), 1.0f) << row.name;
        EXPECT_FALSE(entry->IsActive()) << row.name;
    }
}

TEST(CountdownEntry, AStepPastTheEndFinishesWithoutThePeak)
{
    auto node = NodeAtScale(1.0f);
    auto entry = New<CountdownEntry>(node);
    auto calls = New<Calls>();
    calls->Watch(entry);
    entry->Restart(false, 1);
    entry->Update(1.0f);
    EXPECT_EQ(calls->peaks->Count(), 0);
    EXPECT_EQ(calls->dones->Count(), 1);
    EXPECT_EQ(node->get_ScaleX(), 1.0f);
    EXPECT_EQ(entry->timer, -1.0f);
}

// The swell starts from the node's scale at the pulse's start and peaks at
// 1.75 × the base scale; Reset puts the base scale back and keeps the count.
TEST(CountdownEntry, BaseScaleStartScaleAndReset)
{
    auto node = NodeAtScale(2.0f);
    auto entry = New<CountdownEntry>(node);
    EXPECT_EQ(entry->get_BaseScale(), 2.0f);
    node->set_Scale(1.0f);
    entry->Restart(false, -1);
    EXPECT_EQ(entry->startScale, 1.0f);
    entry->Update(kFrame);
    EXPECT_NEAR(node->get_ScaleX(), 1.0f + 2.5f * 0.69134f, 1e-4f);
    entry->Update(kFrame);
    EXPECT_EQ(node->get_ScaleX(), 3.5f);
    entry->Reset();
    EXPECT_EQ(node->get_ScaleX(), 2.0f);
    EXPECT_EQ(entry->timer, -1.0f);
    EXPECT_EQ(entry->repeats, -1);
    entry->set_BaseScale(4.0f);
    EXPECT_TRUE(entry->FireIfDue());
    entry->Update(2.0f * kFrame);
    EXPECT_EQ(node->get_ScaleX(), 7.0f);
}

// Firing with no repeats left finishes at once; the active and ends-within
// tests by state; combined handlers run in the order they were added.
TEST(CountdownEntry, StateQueriesAndCombinedCallbacks)
{
    auto node = NodeAtScale(1.0f);
    auto entry = New<CountdownEntry>(node);
    auto order = New<quarn::List<std::int32_t>>();
    Ref<CountdownEntry::Callback> done = quarn::MakeDelegate<void()>([order] { order->Add(1); });
    done += quarn::MakeDelegate<void()>([order] { order->Add(2); });
    entry->SetDoneCallback(done);

    EXPECT_FALSE(entry->IsActive());
    EXPECT_FALSE(entry->EndsWithin(0.1f));
    EXPECT_FALSE(entry->FireIfDue());
    entry->Fire();
    EXPECT_EQ(Calls::Of(order), (std::vector<std::int32_t>{1, 2}));

    entry->Restart(true, 2);
    EXPECT_TRUE(entry->IsActive());
    EXPECT_TRUE(entry->EndsWithin(0.01f));  // idle: ends within any step
    EXPECT_TRUE(entry->FireIfDue());
    EXPECT_EQ(entry->repeats, 1);
    EXPECT_FALSE(entry->FireIfDue());  // running
    EXPECT_FALSE(entry->EndsWithin(0.5f));
    EXPECT_TRUE(entry->EndsWithin(0.75f));
    entry->Stop();
    EXPECT_TRUE(entry->IsActive());  // the running pulse
    EXPECT_FALSE(entry->EndsWithin(0.75f));

    EXPECT_TRUE(Raises<quarn::NullReferenceException>([] { New<CountdownEntry>(nullptr); }));
}

}  // namespace
}  // namespace GameTests::countdown_entry_tests

QUARN_DEFINE(GameTests::countdown_entry_tests::Calls);
