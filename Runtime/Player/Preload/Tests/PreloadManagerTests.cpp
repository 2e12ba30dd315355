/*
 * Drives a PreloadManager from the test thread with RecordingOperation objects, which write their
 * perform and integrate steps to a shared EventLog. A test queues work through Queue, steps the
 * manager with UpdatePreloading or lets it run out with WaitForAllOperations, and then compares
 * the log and the operations' state. Each queued operation is referenced by both the test and the
 * manager, so a test ends with DropHeld, and TearDown checks that no operation is left once the
 * manager is gone too.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Tests/Jobs/ThreadTestSupport.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/Player/Preload/PreloadManager.h"
#include "Runtime/Player/Preload/Tests/PreloadTestSupport.h"

namespace preload_manager_tests
{
using preload_test::EventLog;
using preload_test::RecordingOperation;

// Receives the coroutine callbacks through their userData pointer; the order of the strings is the
// order of the calls.
struct Coroutine
{
    std::vector<std::string> calls;
};
void Resume(Object*, void* userData)
{
    static_cast<Coroutine*>(userData)->calls.push_back("resume");
}
void Cleanup(void* userData)
{
    static_cast<Coroutine*>(userData)->calls.push_back("cleanup");
}

class PreloadManagerTest : public preload_test::ObjectUnitTest
{
protected:
    void TearDown() override
    {
        // The manager goes first because it may still hold references to operations; only then can
        // the live count be expected to reach zero.
        manager.reset();
        EXPECT_EQ(live.load(), 0) << "an operation was never released";
        preload_test::ObjectUnitTest::TearDown();
    }

    // A new operation; the test's reference is handed to `held` (released by Drop).
    RecordingOperation* Queue(const std::string& name, int priority = 0)
    {
        // The operation is born with one reference, which belongs to the test, and the manager
        // holds its own besides. The priority is set before AddToQueue, while no other thread can
        // see the operation.
        RecordingOperation* operation = new RecordingOperation(log, name, &live);
        operation->SetPriority(priority);
        manager->AddToQueue(operation);
        held.push_back(operation);
        return operation;
    }
    void DropHeld()
    {
        // Once the manager has let go as well, this deletes the operations, so pointers returned
        // by Queue must not be used after it.
        for (RecordingOperation* operation : held)
            operation->Release();
        held.clear();
    }

    testsupport::DeadlockGuard guard{"preload manager test"};
    // Operations keep a reference to the log and a pointer to the live counter, so both are
    // declared before the manager and are destroyed after it.
    EventLog log;
    std::atomic<int> live{0};
    std::vector<RecordingOperation*> held;
    std::unique_ptr<PreloadManager> manager = std::make_unique<PreloadManager>();
};

TEST_F(PreloadManagerTest, FrameBudgetFollowsTheThreadPriority)
{
    // Pairs of priority and milliseconds. Values without a budget of their own (3, 5 and -1) get
    // 4, the same as priority 1.
    const int budgets[][2] = {{0, 2}, {1, 4}, {2, 10}, {3, 4}, {4, 50}, {5, 4}, {-1, 4}};
    for (const auto& row : budgets)
        EXPECT_EQ(PreloadManager::GetFrameBudgetMs(row[0]), row[1]) << "priority " << row[0];
    EXPECT_EQ(manager->GetThreadPriority(), 1);
}

TEST_F(PreloadManagerTest, PerformsByPriorityThenQueueOrderOnThePreloadThread)
{
    RecordingOperation* first = Queue("a");
    Queue("b");
    Queue("c", 2);
    Queue("d", 1);
    EXPECT_FALSE(manager->IsThreadRunning()) << "the thread starts with the first integration step";

    manager->WaitForAllOperations();

    // The higher number runs first: c has 2 and d has 1, while a and b tie at 0 and keep the order
    // in which they were queued.
    EXPECT_EQ(log.With("perform"), (std::vector<std::string>{"perform c", "perform d", "perform a", "perform b"}));
    EXPECT_EQ(log.With("integrate"),
              (std::vector<std::string>{"integrate c", "integrate d", "integrate a", "integrate b"}));
    EXPECT_TRUE(first->performedOnLoadingThread.load());
    EXPECT_TRUE(first->IsDone());
    EXPECT_FLOAT_EQ(first->GetProgress(), 1.0f);
    EXPECT_TRUE(first->timingsReported);
    EXPECT_FALSE(manager->HasPendingOperations());
    EXPECT_EQ(manager->GetThreadPriority(), 1) << "waiting restores the priority";
    DropHeld();
}

TEST_F(PreloadManagerTest, ActivationHeldAtNinetyPercentBlocksLaterOperations)
{
    RecordingOperation* scene = Queue("scene");
    scene->SetAllowSceneActivation(false);
    RecordingOperation* later = Queue("later");

    // Steps until both are performed; neither may be integrated meanwhile.
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        // The later operation can be performed although the scene is not integrated, because
        // canRunNext is true by default.
        manager->UpdatePreloading();
        return later->GetState() == PreloadManagerOperation::kPerformed;
    }));
    // Further steps show that the hold lasts, and is not just a matter of the first step coming
    // too early.
    for (int frame = 0; frame < 3; ++frame)
        manager->UpdatePreloading();
    EXPECT_FLOAT_EQ(scene->GetProgress(), 0.9f);
    EXPECT_FALSE(scene->IsDone());
    EXPECT_FALSE(later->IsDone());
    EXPECT_EQ(manager->GetIntegrationCount(), 2);
    EXPECT_TRUE(log.With("integrate").empty());

    scene->SetAllowSceneActivation(true);
    // One step is enough for both: the later operation was already performed and only waited for
    // its turn behind the scene.
    manager->UpdatePreloading();
    EXPECT_EQ(log.With("integrate"), (std::vector<std::string>{"integrate scene", "integrate later"}));
    EXPECT_TRUE(later->IsDone());
    DropHeld();
}

TEST_F(PreloadManagerTest, SlicedIntegrationGetsTheFrameBudgetAndFinishesLater)
{
    RecordingOperation* operation = Queue("sliced");
    // IntegrateTimeSliced counts 3 down to 2, 1 and 0 and answers true on the third call, so
    // integration needs three slices.
    operation->slicesLeft = 3;
    manager->SetThreadPriority(2);
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        manager->UpdatePreloading();
        return operation->IsDone();
    }));
    EXPECT_LE(operation->lastBudgetMs, 10);
    // The recorded budget starts at -1, so a positive value also proves that the sliced call was
    // made. Priority 2 limits it to 10 ms.
    EXPECT_GT(operation->lastBudgetMs, 0);
    DropHeld();
}

TEST_F(PreloadManagerTest, MustCompleteNextFrameFinishesEverythingInOneUpdate)
{
    RecordingOperation* first = Queue("first");
    // The first slice answers "not finished", so the single update below has to keep going past it
    // to reach the urgent operation queued behind.
    first->slicesLeft = 2;
    RecordingOperation* urgent = Queue("urgent");
    urgent->mustCompleteNextFrame = true;

    manager->UpdatePreloading();

    EXPECT_TRUE(first->IsDone());
    EXPECT_TRUE(urgent->IsDone());
    EXPECT_FALSE(manager->HasPendingOperations());
    DropHeld();
}

TEST_F(PreloadManagerTest, CompletionResumesTheWaitingCoroutineInTheSameStep)
{
    RecordingOperation* operation = Queue("load");
    Coroutine coroutine;
    // The owner is not destroyed here; the base fixture's TearDown destroys every live object.
    GameObject* owner = static_cast<GameObject*>(
        Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    operation->SetCoroutineCallback(&Resume, owner, &coroutine, &Cleanup);

    manager->WaitForAllOperations();

    // Cleanup must come last, since it is the call after which the user data may be gone.
    EXPECT_EQ(coroutine.calls, (std::vector<std::string>{"resume", "cleanup"}));
    DropHeld();
}

TEST_F(PreloadManagerTest, StoppingIntegratesThePerformedAndDropsTheQueued)
{
    // The first operation holds the thread until it is integrated, so the
    // others are still queued when the manager stops.
    RecordingOperation* holding = Queue("holding");
    // Both settings are needed: canRunNext keeps the thread from performing another operation
    // before integration, and the withheld activation keeps UpdatePreloading from integrating this
    // one.
    holding->canRunNext = false;
    holding->SetAllowSceneActivation(false);
    RecordingOperation* queued = Queue("queued");
    Coroutine coroutine;
    queued->SetCoroutineCallback(&Resume, nullptr, &coroutine, &Cleanup);
    Queue("queued too");

    ASSERT_TRUE(testsupport::WaitUntil([&] {
        manager->UpdatePreloading();
        return holding->GetState() == PreloadManagerOperation::kPerformed;
    }));
    manager->StopPreloadThread();

    EXPECT_FALSE(manager->IsThreadRunning());
    EXPECT_TRUE(holding->IsDone()) << "stopping integrates without activation";
    EXPECT_EQ(log.With("perform"), (std::vector<std::string>{"perform holding"}));
    EXPECT_EQ(queued->GetState(), PreloadManagerOperation::kQueued);
    // A dropped operation never completed, so its coroutine is cleaned up without being resumed.
    EXPECT_EQ(coroutine.calls, (std::vector<std::string>{"cleanup"}));
    EXPECT_FALSE(manager->HasPendingOperations());
    // The one reference left is the test's own in the held list.
    EXPECT_EQ(queued->GetRefCount(), 1) << "the manager released its reference";

    // A later request starts the thread again.
    RecordingOperation* again = Queue("again");
    manager->WaitForAllOperations();
    EXPECT_TRUE(again->IsDone());
    DropHeld();
}

TEST_F(PreloadManagerTest, StoppingBeforeTheThreadStartedDropsEverything)
{
    RecordingOperation* operation = Queue("never");
    manager->StopPreloadThread();
    EXPECT_FALSE(manager->HasPendingOperations());
    EXPECT_EQ(operation->GetState(), PreloadManagerOperation::kQueued);
    // No step was taken, so the thread never started; the empty log shows that the operation was
    // neither performed nor integrated.
    EXPECT_TRUE(log.Events().empty());
    DropHeld();
}

TEST_F(PreloadManagerTest, RepeatedQueueAndIntegrateAcrossTwoThreads)
{
    // Main-thread integration racing the preload thread's performing; run
    // under the thread sanitizer this checks the hand-over.
    for (int round = 0; round < 100; ++round)
    {
        RecordingOperation* a = Queue("a");
        // Even rounds let the thread run ahead of integration and odd rounds make it wait. With
        // the priority of b cycling through 0, 1 and 2, the combinations repeat every six rounds.
        a->canRunNext = (round % 2) == 0;
        Queue("b", round % 3);
        ASSERT_TRUE(testsupport::WaitUntil([&] {
            manager->UpdatePreloading();
            return !manager->HasPendingOperations();
        }));
        DropHeld();
    }
    // 100 rounds of two operations each; a lost or doubled integration would change the total.
    EXPECT_EQ(log.With("integrate").size(), 200u);
}
}  // namespace preload_manager_tests
