// Draining the transform change dispatch on jobs: batches of 32, every change
// reported once per interested system, the queue kept for other systems and
// compacted, the same result with 0, 1, 2 and 7 workers -- and the callbacks
// running on several job threads at once (run under the thread sanitizer).

#include "Runtime/ObjectModel/Tests/GameObjects/GameObjectTestFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <utility>

#include "Runtime/CoreServices/Jobs/BlockRange.h"
#include "Runtime/CoreServices/Jobs/JobQueue.h"
#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"

using namespace gameobject_test;
using ::testing::ElementsAre;

namespace transform_change_dispatch_tests
{
// What a system's callbacks received, per job (each job writes only its own
// slot, so no lock is needed for the refs themselves).
struct Received
{
    std::vector<TransformEntryRef> refs[kMaxJobsPerLoop];
    std::vector<int> batchSizes[kMaxJobsPerLoop];
    // Atomic, so Complete may add to it from whichever thread it runs on.
    std::atomic<int> completions{0};

    // Joined in order of the job index, not of arrival, so an exact list is only meaningful when
    // one job did the work.
    std::vector<int> AllBatchSizes() const
    {
        std::vector<int> sizes;
        for (const auto& job : batchSizes)
            sizes.insert(sizes.end(), job.begin(), job.end());
        return sizes;
    }
    // (hierarchy root name, entry index) of every ref, sorted.
    std::vector<std::pair<std::string, int>> Names() const
    {
        // How entries are shared out among jobs depends on the worker count. Sorting gives a list
        // that can be compared whatever the split.
        std::vector<std::pair<std::string, int>> names;
        for (const auto& job : refs)
        {
            // Reads the name of the entry's own transform, which equals the root's because
            // MakeFamily gives root and children the same name.
            for (const TransformEntryRef& ref : job)
                names.emplace_back(ref.hierarchy->transforms[ref.index]->GetName(), ref.index);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// Copies the refs out during the call, into the slot of the calling job. Callbacks with different
// job indices touch different vectors and need no lock.
void Collect(void* userData, int jobIndex, const TransformEntryRef* refs, int count)
{
    Received& received = *static_cast<Received*>(userData);
    received.batchSizes[jobIndex].push_back(count);
    received.refs[jobIndex].insert(received.refs[jobIndex].end(), refs, refs + count);
}

void Complete(void* userData)
{
    static_cast<Received*>(userData)->completions.fetch_add(1);
}

class TransformChangeDispatchTest : public GameObjectTest
{
protected:
    TransformChangeDispatch& Dispatch() { return *GetTransformChangeDispatch(); }

    // Makes every entry of the transform's block interested in `system`.
    void Interest(Transform& root, int system)
    {
        // Interest is set per entry and per system, so the whole subtree has to be walked. Tests
        // that use both helpers call this before Move, so that the change finds its listeners.
        dynamic_array<Transform*> subtree(kMemTempAlloc);
        CollectTransformSubtree(root, subtree);
        for (Transform* t : subtree)
            Dispatch().SetSystemInterest(*t->GetHierarchy(), t->GetHierarchyIndex(), system, true);
    }

    // A root named `name` with `children` children.
    Transform& MakeFamily(const char* name, int children)
    {
        Transform& root = TransformOf(MakeGameObject(name));
        for (int i = 0; i < children; ++i)
            MakeGameObject(name, &root);
        return root;
    }

    // Moves the root: its whole subtree changes position.
    void Move(Transform& root, float x)
    {
        // Recording the change and queueing the hierarchy are two steps here. Callers pass an x
        // other than 0, so that the position really changes.
        root.SetLocalPositionWithoutNotification(Vector3f(x, 0, 0));
        Dispatch().QueueHierarchy(*root.GetHierarchy());
    }

    // A queued hierarchy stores its own index in the queue, and -1 when it is not queued. The two
    // must agree after the queue has been compacted.
    void ExpectQueuePositionsValid()
    {
        const dynamic_array<TransformHierarchy*>& queue = Dispatch().GetQueue();
        for (size_t i = 0; i < queue.size(); ++i)
            EXPECT_EQ(queue[i]->queuePosition, int32_t(i));
    }
};
}  // namespace transform_change_dispatch_tests
using namespace transform_change_dispatch_tests;

TEST_F(TransformChangeDispatchTest, FortyChangesArriveInBatchesOf32And8)
{
    const int system = Dispatch().RegisterSystem(kTransformChangeKindPosition);
    // The root and 39 children make 40 entries, which split into 32 and 8.
    Transform& root = MakeFamily("Root", 39);
    Interest(root, system);
    Move(root, 1.0f);

    Received received;
    Dispatch().DispatchChangesAsJobs(system, &Collect, &received, &Complete);
    EXPECT_THAT(received.AllBatchSizes(), ElementsAre(32, 8));
    EXPECT_EQ(received.completions.load(), 1);
    // Depth-first from the root: entry 0 first.
    EXPECT_EQ(received.refs[0].front().index, 0);
    // With no other system waiting, the hierarchy leaves the queue, its position goes back to -1
    // and its combined mask is cleared.
    EXPECT_TRUE(Dispatch().GetQueue().empty());
    EXPECT_EQ(root.GetHierarchy()->queuePosition, -1);
    EXPECT_EQ(root.GetHierarchy()->combinedChangedSystems, 0u);
}

TEST_F(TransformChangeDispatchTest, AnEmptyQueueStillCompletes)
{
    const int system = Dispatch().RegisterSystem(kTransformChangeKindPosition);
    Received received;
    Dispatch().DispatchChangesAsJobs(system, &Collect, &received, &Complete);
    // Completion is reported even though Collect was never called, so a caller may wait for it
    // without looking at the queue first.
    EXPECT_EQ(received.completions.load(), 1);
    EXPECT_TRUE(received.AllBatchSizes().empty());
}

TEST_F(TransformChangeDispatchTest, OwnSystemChangesNeverQueueNorDispatch)
{
    const int system = Dispatch().RegisterSystem(kTransformChangeKindPosition);
    Transform& root = MakeFamily("Root", 2);  // changed for the own system since built
    // An explicit request to queue is refused, because the only changes recorded belong to the
    // dispatch's own system.
    Dispatch().QueueHierarchy(*root.GetHierarchy());
    EXPECT_TRUE(Dispatch().GetQueue().empty());
    Received received;
    Dispatch().DispatchChangesAsJobs(system, &Collect, &received, nullptr);
    EXPECT_TRUE(received.AllBatchSizes().empty());
    // The own system's bit on the root entry stays set: a dispatch for another system does not
    // consume it.
    EXPECT_TRUE(root.GetHierarchy()->changedSystems[0] & Dispatch().GetOwnSystemMask());
}

TEST_F(TransformChangeDispatchTest, AHierarchyStaysQueuedWhileAnotherSystemHasChangesInIt)
{
    const int first = Dispatch().RegisterSystem(kTransformChangeKindPosition);
    const int second = Dispatch().RegisterSystem(kTransformChangeKindPosition);
    Transform& quiet = MakeFamily("Quiet", 1);
    Interest(quiet, first);
    Move(quiet, 1.0f);
    Transform& shared = MakeFamily("Shared", 1);
    Interest(shared, first);
    Interest(shared, second);
    Move(shared, 1.0f);
    ASSERT_EQ(Dispatch().GetQueue().size(), 2u);

    Received one;
    Dispatch().DispatchChangesAsJobs(first, &Collect, &one, nullptr);
    // Two hierarchies of two entries each.
    EXPECT_EQ(one.Names().size(), 4u);
    ASSERT_EQ(Dispatch().GetQueue().size(), 1u);
    // The quiet hierarchy is finished and drops out. The shared one still has changes for the
    // second system, so it moves from place 1 to 0 and its stored position has to follow.
    EXPECT_EQ(Dispatch().GetQueue()[0], shared.GetHierarchy());
    ExpectQueuePositionsValid();

    Received again;
    // The shared hierarchy is still queued, so this call does visit it. It finds nothing because
    // the first dispatch cleared this system's changes.
    Dispatch().DispatchChangesAsJobs(first, &Collect, &again, nullptr);
    EXPECT_TRUE(again.Names().empty()) << "each change is reported once";

    Received two;
    Dispatch().DispatchChangesAsJobs(second, &Collect, &two, nullptr);
    const std::string sharedName = "Shared";
    // The first system's two dispatches did not use up the second system's changes: both entries
    // are still delivered.
    EXPECT_THAT(two.Names(), ElementsAre(std::make_pair(sharedName, 0), std::make_pair(sharedName, 1)));
    EXPECT_TRUE(Dispatch().GetQueue().empty());
    EXPECT_EQ(shared.GetHierarchy()->queuePosition, -1);
}

TEST_F(TransformChangeDispatchTest, ASystemMarksItsOwnKind)
{
    const int system = Dispatch().RegisterSystem(kTransformChangeKind3);
    Transform& root = MakeFamily("Root", 2);
    Interest(root, system);
    Move(root, 1.0f);
    EXPECT_TRUE(Dispatch().GetQueue().empty()) << "the transform code never raises kind 3";

    // No QueueHierarchy call follows, so MarkChanged has to queue the hierarchy itself for the
    // dispatch to find it.
    Dispatch().MarkChanged(*root.GetHierarchy(), root.GetChild(1).GetHierarchyIndex(), kTransformChangeKind3);
    Received received;
    Dispatch().DispatchChangesAsJobs(system, &Collect, &received, nullptr);
    EXPECT_THAT(received.AllBatchSizes(), ElementsAre(1));
    // Only the marked child arrives, although its root and sibling are just as interested.
    EXPECT_EQ(received.refs[0][0].index, root.GetChild(1).GetHierarchyIndex());
}

// --- on jobs ------------------------------------------------------------------------------------

class TransformChangeDispatchOnJobs : public TransformChangeDispatchTest, public ::testing::WithParamInterface<int>
{
protected:
    // The parameter is the number of workers, with 0 meaning that no job queue is created. The
    // queue is created after the base fixture and destroyed before it, so no worker is left while
    // the objects are torn down.
    void SetUp() override
    {
        TransformChangeDispatchTest::SetUp();
        if (GetParam() > 0)
            CreateMainJobQueue("Transform Dispatch Jobs", "Transform Dispatch Worker", GetParam());
    }
    void TearDown() override
    {
        if (GetParam() > 0)
            DestroyMainJobQueue();
        TransformChangeDispatchTest::TearDown();
    }
};

TEST_P(TransformChangeDispatchOnJobs, EveryChangeIsReportedOnceAndTheQueueKeepsWhatOthersStillNeed)
{
    testsupport::DeadlockGuard guard("transform change dispatch on jobs");
    const int mover = Dispatch().RegisterSystem(kTransformChangeKindPosition);
    const int scaler = Dispatch().RegisterSystem(kTransformChangeKindScale);

    // 60 hierarchies of 1 to 40 entries. Every one moves (mover); every
    // third also scales (scaler), so a third stays queued after the mover's
    // dispatch, scattered over all the job ranges.
    std::vector<Transform*> roots;
    using EntryName = std::pair<std::string, int>;
    // A set holds each pair once. The names differ from root to root, so a pair of name and index
    // stands for exactly one entry.
    std::set<EntryName> expectedMoved;
    std::vector<TransformHierarchy*> expectedKept;
    for (int i = 0; i < 60; ++i)
    {
        const std::string name = "R" + std::to_string(i);
        // The sizes are spread unevenly: i = 0 gives no children and one entry, i = 17 gives 119 %
        // 40 = 39 children and 40 entries, and i = 6 gives 42 % 40 = 2 children.
        Transform& root = MakeFamily(name.c_str(), (i * 7) % 40);
        Interest(root, mover);
        // Interested in scale everywhere, even where no scale changes, so only real changes and
        // not mere interest may keep a hierarchy queued.
        Interest(root, scaler);
        if (i % 3 == 0)
        {
            // Done before Move, so both kinds of change are recorded by the time the hierarchy is
            // queued.
            root.SetLocalScaleWithoutNotification(Vector3f(2, 2, 2));
            expectedKept.push_back(root.GetHierarchy());
        }
        // i + 1 keeps x away from 0 for the first root too.
        Move(root, float(i + 1));
        for (int e = 0; e < root.GetHierarchy()->UsedEntryCount(); ++e)
            expectedMoved.emplace(name, e);
        roots.push_back(&root);
    }
    ASSERT_EQ(Dispatch().GetQueue().size(), 60u);

    Received moved;
    Dispatch().DispatchChangesAsJobs(mover, &Collect, &moved, &Complete);
    EXPECT_EQ(moved.completions.load(), 1);
    const auto names = moved.Names();
    // The count is compared before the set is built, because the set would hide an entry that was
    // delivered twice.
    EXPECT_EQ(names.size(), expectedMoved.size()) << "no entry twice";
    EXPECT_EQ(std::set<EntryName>(names.begin(), names.end()), expectedMoved);
    for (int size : moved.AllBatchSizes())
        EXPECT_LE(size, TransformChangeDispatch::kBatchSize);

    // The queue holds exactly the scaled hierarchies, each at its place.
    const dynamic_array<TransformHierarchy*>& queue = Dispatch().GetQueue();
    std::set<TransformHierarchy*> queued(queue.begin(), queue.end());
    EXPECT_EQ(queued, std::set<TransformHierarchy*>(expectedKept.begin(), expectedKept.end()));
    // The set comparison above would not notice a hierarchy queued twice; the sizes do.
    EXPECT_EQ(queue.size(), expectedKept.size());
    ExpectQueuePositionsValid();

    Received scaled;
    Dispatch().DispatchChangesAsJobs(scaler, &Collect, &scaled, &Complete);
    size_t scaledEntries = 0;
    // Scaling a root counts for its whole subtree, so the expected number is the sum over the 20
    // kept hierarchies: 390 children and 20 roots, 410 entries.
    for (TransformHierarchy* hierarchy : expectedKept)
        scaledEntries += size_t(hierarchy->UsedEntryCount());
    EXPECT_EQ(scaled.Names().size(), scaledEntries);
    EXPECT_TRUE(Dispatch().GetQueue().empty());
    for (Transform* root : roots)
        EXPECT_EQ(root->GetHierarchy()->queuePosition, -1);
}

TEST_P(TransformChangeDispatchOnJobs, CallbacksOfSeveralJobsRunWhileTheMainThreadWaits)
{
    testsupport::DeadlockGuard guard("transform change dispatch callbacks");
    const int system = Dispatch().RegisterSystem(kTransformChangeKindPosition);
    for (int i = 0; i < 32; ++i)
    {
        // 33 children and the root make 34 entries, more than one batch of 32 per hierarchy, so
        // each job has real work to do.
        Transform& root = MakeFamily(("R" + std::to_string(i)).c_str(), 33);
        Interest(root, system);
        Move(root, 1.0f);
    }
    Received received;
    Dispatch().DispatchChangesAsJobs(system, &Collect, &received, nullptr);
    int jobsThatReported = 0;
    // Counts the job slots that received something, whatever the amount.
    for (const auto& job : received.refs)
        jobsThatReported += job.empty() ? 0 : 1;
    // With 32 queued hierarchies and one as the smallest share, this is the number of jobs the
    // dispatch is expected to use. It must match exactly, so a job that reported nothing fails the
    // test.
    const int expectedJobs = CalculateJobCount(32, 1);
    EXPECT_EQ(jobsThatReported, expectedJobs);
    EXPECT_EQ(received.Names().size(), 32u * 34u);
}

// Runs the whole fixture once per worker count. The generator builds readable suffixes from
// letters and digits, as test names allow no others: 0 becomes "NoJobSystem" and 7 "7Workers".
INSTANTIATE_TEST_SUITE_P(WorkerCounts, TransformChangeDispatchOnJobs, ::testing::Values(0, 1, 2, 7),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("NoJobSystem")
                                                    : std::to_string(info.param) + "Workers";
                         });

// --- structural changes, pushed at once ----------------------------------------------------------------

namespace transform_change_dispatch_tests
{
// Global because the structural callback has no user data argument. One inner list per call, so
// the outer size tells how often a system was called; tests clear it between steps.
std::vector<std::vector<int>> g_StructuralCalls;

// Keeps the entry indices only, copied while the refs are valid.
void RecordIndices(const TransformEntryRef* refs, int count)
{
    std::vector<int> indices;
    for (int i = 0; i < count; ++i)
        indices.push_back(refs[i].index);
    g_StructuralCalls.push_back(indices);
}
}  // namespace transform_change_dispatch_tests
using namespace transform_change_dispatch_tests;

TEST_F(TransformChangeDispatchTest, StructuralChangesReachOnlyInterestedEntriesOfMatchingSystems)
{
    g_StructuralCalls.clear();
    TransformHierarchyChangeDispatch& structural = *GetTransformHierarchyChangeDispatch();
    const int reparenting = structural.RegisterSystem(kHierarchyChangeReparentWithin, &RecordIndices);
    const int destroying = structural.RegisterSystem(kHierarchyChangeDestroy, &RecordIndices);

    // A chain deeper than the 124 refs that fit on the stack, so the scratch
    // comes from the temporary allocator; every other entry is interested.
    Transform* parent = &TransformOf(MakeGameObject("Top"));
    Transform& top = *parent;
    // Adds 129 links below "Top", 130 entries in one chain.
    for (int depth = 1; depth < 130; ++depth)
        parent = &TransformOf(MakeGameObject("Link", parent));
    Transform& bottom = *parent;
    TransformHierarchy& hierarchy = *top.GetHierarchy();
    std::vector<int> interested;  // in depth-first order
    int e = 0;
    // Follows the next links from entry 0, which gives depth-first order whatever the numbering of
    // the entries. Even steps are marked, 65 of 130, ending with step 128; the bottom entry is
    // step 129 and stays unmarked.
    for (int k = 0; k < hierarchy.UsedEntryCount(); ++k, e = hierarchy.next[e])
    {
        if (k % 2 != 0)
            continue;
        structural.SetSystemInterest(hierarchy, e, reparenting, true);
        interested.push_back(e);
    }

    structural.DispatchSelfAndDescendants(hierarchy, 0, kHierarchyChangeReparentWithin);
    // Both systems use the same callback, so a second call here would mean that the destroy system
    // had been told of a move.
    ASSERT_EQ(g_StructuralCalls.size(), 1u) << "the destroy system does not hear of moves";
    EXPECT_EQ(g_StructuralCalls[0], interested);

    g_StructuralCalls.clear();
    // Starts at the bottom entry, which is not interested and is passed over. The walk then goes
    // up, so the indices come in the reverse of the order above.
    structural.DispatchSelfAndAncestors(hierarchy, bottom.GetHierarchyIndex(), kHierarchyChangeReparentWithin);
    ASSERT_EQ(g_StructuralCalls.size(), 1u);
    EXPECT_EQ(g_StructuralCalls[0], std::vector<int>(interested.rbegin(), interested.rend())) << "leaf up to the root";

    g_StructuralCalls.clear();
    structural.DispatchSelfAndDescendants(hierarchy, 0, kHierarchyChangeDestroy);
    // A system without a single interested entry is not called at all, rather than called with an
    // empty list.
    EXPECT_TRUE(g_StructuralCalls.empty()) << "no entry is interested in the destroy system";
    // Interest is kept per system: the bottom entry now listens for destruction only, and the
    // callback gets that one index although the walk covers the whole chain.
    structural.SetSystemInterest(hierarchy, bottom.GetHierarchyIndex(), destroying, true);
    structural.DispatchSelfAndDescendants(hierarchy, 0, kHierarchyChangeDestroy);
    EXPECT_THAT(g_StructuralCalls, ElementsAre(std::vector<int>{bottom.GetHierarchyIndex()}));
    TakeLog();
}
