// Finalisers, threads and stress mode.

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <gc/gc.h>

#include "Platform/Quarn/Collector/CollectorInternal.h"
#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace collector_tests
{

// Atomic because destructors write these while the test reads them, and the test must stay well
// defined even if a destructor runs on another thread.
std::atomic<int> g_Destroyed{0};
std::atomic<bool> g_DestroyedOffMain{false};

// Counts its destructions and records whether one of them ran off the main thread. The flag is
// never cleared here, so a test resets both globals before it allocates.
class Finalizable : public quarn::Object
{
public:
    ~Finalizable()
    {
        ++g_Destroyed;
        if (!quarn::IsMainThread())
            g_DestroyedOffMain = true;
    }
    QUARN_CLASS("QuarnTests", Finalizable, quarn::Object) {}
};

class FailingFinalizer : public quarn::Object
{
public:
    // A destructor is noexcept unless declared otherwise, and an exception leaving a noexcept
    // function calls std::terminate. Without noexcept(false) the runtime would never get to report
    // this one.
    ~FailingFinalizer() noexcept(false) { quarn::Throw<quarn::InvalidOperationException>("finaliser failed"); }
    QUARN_CLASS("QuarnTests", FailingFinalizer, quarn::Object) {}
};

// Kept out of line so that its references live in a stack frame that is gone when the collection
// starts. Inlined, a leftover pointer in the caller's frame could keep an object alive and the
// count would stay short of the target.
[[gnu::noinline]] void MakeFinalizable(int count)
{
    for (int i = 0; i < count; ++i)
        New<Finalizable>();
}

TEST(QuarnFinalizers, DestructorsRunOnTheMainThreadAfterCollection)
{
    g_Destroyed = 0;
    g_DestroyedOffMain = false;
    MakeFinalizable(10);
    std::thread worker([] {
        // Attaches the worker for the length of the lambda; the runtime stops a thread that uses
        // it unattached.
        quarn::ThreadAttachment attached;
        quarn::Collect();  // finalisers are queued, not run, off the main thread
    });
    // The worker has ended before the main thread starts waiting for the count, so a destructor
    // run on the worker would already have set g_DestroyedOffMain.
    worker.join();
    EXPECT_TRUE(CollectUntil([] { return g_Destroyed == 10; })) << g_Destroyed;
    EXPECT_FALSE(g_DestroyedOffMain);
    quarn::Collect();
    EXPECT_EQ(g_Destroyed, 10) << "each finaliser runs once";
}

// Counts the reports that reach the handler with the expected exception type; another type leaves
// it unchanged, and the wait for 1 then fails.
std::atomic<int> g_Unhandled{0};
void OnUnhandled(Ref<quarn::Object>, Ref<quarn::UnhandledExceptionEventArgs> args)
{
    if (quarn::Is<quarn::InvalidOperationException>(args->get_ExceptionObject()))
        ++g_Unhandled;
}

[[gnu::noinline]] void MakeFailingFinalizer()
{
    New<FailingFinalizer>();
}

TEST(QuarnFinalizers, AnExceptionLeavingAFinalizerIsReportedAsUnhandled)
{
    // Held in a variable because the same delegate is handed to remove_UnhandledException later.
    auto handler = quarn::MakeDelegate(&OnUnhandled);
    quarn::AppDomain::get_CurrentDomain()->add_UnhandledException(handler);
    g_Unhandled = 0;
    MakeFailingFinalizer();
    EXPECT_TRUE(CollectUntil([] { return g_Unhandled == 1; }));
    quarn::AppDomain::get_CurrentDomain()->remove_UnhandledException(handler);

    // With the handler removed, the second failure has to show up in the log, with the exception's
    // full type name and its message.
    ReportCapture reports;
    MakeFailingFinalizer();
    EXPECT_TRUE(CollectUntil([&] { return reports.Contains("finaliser failed"); }));
    EXPECT_TRUE(reports.Contains("Unhandled managed exception: System.InvalidOperationException: finaliser failed"));
}

TEST(QuarnThreads, AttachedThreadsAreScannedWhileTheMainThreadCollects)
{
    EXPECT_NE(quarn::ScriptingThreadCurrent(), nullptr);
    std::mutex mutex;
    std::condition_variable changed;
    // Steps of the handshake, guarded by mutex: 0 at the start, 1 once the worker has filled its
    // list, 2 once the main thread has finished collecting.
    int stage = 0;
    std::int32_t sum = -1;
    // This flag, sum and detachedAfter start with values the checks at the end reject, so a worker
    // that skipped a step cannot pass by accident.
    bool attachedBefore = true;
    bool detachedAfter = false;
    std::thread worker([&] {
        attachedBefore = quarn::ScriptingThreadCurrent() != nullptr;
        quarn::Thread* self = quarn::ScriptingThreadAttach(quarn::ScriptingDomainGet());
        {
            // The list is a local of the worker, so while it waits, its own stack is what keeps
            // the 300 payloads alive. The inner block ends the list's life before the thread
            // detaches.
            auto list = New<quarn::List<Ref<Payload>>>();
            for (std::int32_t i = 0; i < 300; ++i)
                list->Add(New<Payload>(i));
            std::unique_lock lock(mutex);
            stage = 1;
            changed.notify_all();
            // Waiting releases the mutex, which lets the main thread move the stage on. The
            // predicate covers a wakeup that comes early and a notification sent before the wait
            // began.
            changed.wait(lock, [&] { return stage == 2; });
            sum = 0;
            for (Ref<Payload>& p : *list)
                sum += p->value;
        }
        quarn::ScriptingThreadDetach(self);
        detachedAfter = quarn::ScriptingThreadCurrent() == nullptr;
    });
    {
        // This lock has its own block so that it is released before the collections start.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stage == 1; });
    }
    for (int round = 0; round < 3; ++round)
        quarn::Collect();
    {
        std::lock_guard lock(mutex);
        stage = 2;
    }
    changed.notify_all();
    worker.join();
    EXPECT_FALSE(attachedBefore);
    // The payloads hold 0 to 299, so an intact list adds up to 44850.
    EXPECT_EQ(sum, 299 * 300 / 2);
    EXPECT_TRUE(detachedAfter);
}

TEST(QuarnThreads, AThreadEndingAttachedLeavesTheCollectorWorking)
{
    // The thread ends without detaching. The collection and the allocation after the join must
    // work although its stack no longer exists.
    std::thread([] {
        quarn::AttachCurrentThread();
        New<Payload>(1);
    }).join();
    quarn::Collect();
    EXPECT_NE(New<Payload>(2), nullptr);
}

TEST(QuarnThreadsDeathTest, AllocatingOnAnUnattachedThreadStops)
{
    // The threadsafe style runs the test binary again for the child process instead of continuing
    // in a plain fork, which matters in a process that may already have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([] { New<Payload>(1); }).join(), "not attached to the runtime");
}

// Stress mode: the bad and the good way of keeping objects in a container
// inside a managed object.
class PlainHolder : public quarn::Object
{
public:
    std::vector<Ref<Payload>> items;  // hidden from the collector: wrong
    QUARN_CLASS("QuarnTests", PlainHolder, quarn::Object) {}
};

class GcHolder : public quarn::Object
{
public:
    // Same element type and same use as in PlainHolder; the vector type is the one difference
    // between the two classes, so a different outcome comes from it.
    quarn::GcVector<Ref<Payload>> items;
    QUARN_CLASS("QuarnTests", GcHolder, quarn::Object) {}
};

// Out of line for the same reason as MakeFinalizable: the temporaries made while filling must not
// linger in the caller's frame and hide a missing reference.
template <class Holder>
[[gnu::noinline]] void Fill(Ref<Holder> holder)
{
    for (std::int32_t i = 0; i < 16; ++i)
        holder->items.push_back(New<Payload>(i));
}

// Fills a holder under stress mode, allocates past it, then reads every item back. With the items
// intact the result is 0 + 1 + ... + 15 = 120.
template <class Holder>
std::int32_t FillChurnAndRead()
{
    // The earlier level is put back before returning, so tests that run later in this process keep
    // the setting they started with.
    std::uint32_t previous = quarn::GCStress();
    quarn::SetGCStress(8);
    auto holder = New<Holder>();
    Fill(holder);
    ClobberStack();
    // These objects are dropped at once and hold -1, so an item whose memory had been reused by
    // one of them would pull the sum below 120.
    for (int i = 0; i < 200; ++i)
        New<Payload>(-1);
    std::int32_t sum = 0;
    for (Ref<Payload>& p : holder->items)
        sum += p->value;
    quarn::SetGCStress(previous);
    return sum;
}

TEST(QuarnStressDeathTest, AnObjectKeptOnlyInAPlainVectorFailsVisibly)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(FillChurnAndRead<PlainHolder>(), "used after the collector reclaimed it");
}

TEST(QuarnStress, TheSameCodeWithTheGcAllocatorPasses)
{
    EXPECT_EQ(FillChurnAndRead<GcHolder>(), 15 * 16 / 2);
}

TEST(QuarnCollector, CountsEveryManagedAllocation)
{
    // The counter is compared with an earlier reading because other tests in the process allocate
    // too. The object, the string and the array must add one each.
    std::uint64_t before = quarn::ManagedAllocationCount();
    New<quarn::Object>();
    quarn::Str("seven");
    quarn::Array<std::int32_t>::New(3);
    EXPECT_EQ(quarn::ManagedAllocationCount(), before + 3);
    EXPECT_EQ(quarn::ManagedAllocationCount(), before + 3);  // reading allocates nothing
}

// The collector's warnings in the words and at the level the runtime reports
// them; its advice about large blocks must not read as a fault (no "warning"
// in its words: the clean-launch test reads every log line for one).
TEST(QuarnCollector, CollectorWarningsReachTheLogAtTheirLevel)
{
    struct Case
    {
        const char* format;
        GC_word argument;
        const char* reported;
        quarn::LogSeverity severity;
    };
    // The first row also changes the words, from "GC Warning" to "GC advice", and is reported as
    // Info; the second keeps its words and stays a Warning. In both, the argument replaces the
    // format specifier and the final newline is dropped, while the one inside the text stays.
    const Case cases[] = {
        {"GC Warning: Repeated allocation of very large block (appr. size %ld):\n\tMay lead to memory leak and poor "
         "performance\n",
         4198400,
         "GC advice: Repeated allocation of very large block (appr. size 4198400):\n\tMay lead to memory "
         "leak and poor performance",
         quarn::LogSeverity::Info},
        {"GC Warning: Out of Memory! Heap size: %lu MiB. Returning NULL!\n", 512,
         "GC Warning: Out of Memory! Heap size: 512 MiB. Returning NULL!", quarn::LogSeverity::Warning},
    };
    // The runtime is set up first, so that the procedure fetched next is the one it installed.
    // Calling that procedure directly tests the wording without a real memory shortage.
    quarn::EnsureRuntimeInitialized();
    GC_warn_proc warn = GC_get_warn_proc();
    for (const Case& c : cases)
    {
        ReportCapture capture;
        warn(const_cast<char*>(c.format), c.argument);
        // Stops the test here if nothing was logged, since the next checks index the first
        // message.
        ASSERT_EQ(ReportCapture::Messages().size(), 1u) << c.format;
        EXPECT_EQ(ReportCapture::Messages()[0], c.reported);
        EXPECT_EQ(ReportCapture::Severities()[0], c.severity) << c.reported;
    }
}

// An object that counts its collection, with text a C function can keep a
// pointer into.
std::atomic<int> g_TextsDestroyed{0};
class Text : public quarn::Object
{
public:
    ~Text() { ++g_TextsDestroyed; }
    // Stored inside the object itself, so a pointer to a character points into the middle of the
    // managed block.
    char characters[16] = "two words";
    QUARN_CLASS("QuarnTests", Text, quarn::Object) {}
};

// A plain pointer rather than a Ref, so what keeps the object alive is the scan of the program's
// static data.
Text* g_TextOfTheProgram = nullptr;

[[gnu::noinline]] void KeepTextInAGlobalOfTheProgram()
{
    g_TextOfTheProgram = New<Text>().Get();
}

// strtok keeps where it stopped in the C library's own static data.
[[gnu::noinline]] void LeaveTextInTheCLibrary()
{
    // strtok ends the first word at the space and remembers the position after it. The C library
    // then holds a pointer into this object after the local reference is gone.
    Ref<Text> text = New<Text>();
    ASSERT_STREQ(std::strtok(text->characters, " "), "two");
}

// The program's static data is a root, the system libraries' is not: an
// object only a global of the program points at outlives collections, one
// only the C library's data points into does not.
TEST(QuarnCollector, ScansTheProgramsStaticDataAndNotTheSystemLibraries)
{
    g_TextsDestroyed = 0;
    KeepTextInAGlobalOfTheProgram();
    EXPECT_FALSE(CollectUntil([] { return g_TextsDestroyed > 0; }, 3));
    // Clearing the global takes away the last reference, so the same object must now be collected.
    g_TextOfTheProgram = nullptr;
    EXPECT_TRUE(CollectUntil([] { return g_TextsDestroyed == 1; })) << g_TextsDestroyed;

    LeaveTextInTheCLibrary();
    // The counter is not reset in between, so 2 means this second text was collected as well.
    EXPECT_TRUE(CollectUntil([] { return g_TextsDestroyed == 2; })) << g_TextsDestroyed;
}

TEST(QuarnCollector, ScansTheStaticDataOfTheProgramTheEngineAndTheCollectorLibrariesOnly)
{
    struct Case
    {
        const char* objectName;
        bool scanned;
    };
    // Some names differ little: libgcc_s.so.1 also begins with "libgc" but must not match, and
    // libombra.so differs from the engine's libraries in case. An empty or null name counts as the
    // program itself.
    const Case cases[] = {
        {"", true},
        {nullptr, true},
        {"/usr/lib/x86_64-linux-gnu/libgc.so.1", true},
        {"/usr/lib/x86_64-linux-gnu/libgccpp.so.1", true},
        {"libgc.so.1", true},
        {"build/Platform/Quarn/libOmbraQuarn.so", true},
        {"libOmbraGame.so", true},
        {"/usr/lib/x86_64-linux-gnu/libombra.so", false},
        {"/usr/lib/x86_64-linux-gnu/libavcodec.so.59", false},
        {"/lib/x86_64-linux-gnu/libgcc_s.so.1", false},
        {"/lib/x86_64-linux-gnu/libc.so.6", false},
        {"linux-vdso.so.1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quarn::detail::ScansStaticDataOf(c.objectName), c.scanned)
            << (c.objectName != nullptr ? c.objectName : "(null)");
}

}  // namespace collector_tests
using namespace collector_tests;
}  // namespace QuarnTests

// The classes declared with QUARN_CLASS in the namespaces above are defined here at global scope,
// so they are written with their full names.
QUARN_DEFINE(QuarnTests::collector_tests::Finalizable);
QUARN_DEFINE(QuarnTests::collector_tests::FailingFinalizer);
QUARN_DEFINE(QuarnTests::collector_tests::PlainHolder);
QUARN_DEFINE(QuarnTests::collector_tests::GcHolder);
QUARN_DEFINE(QuarnTests::collector_tests::Text);
