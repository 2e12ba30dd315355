/*
 * Checks the registry that runs init and cleanup functions by order value, and that static
 * registrations in engine libraries reach this program. Most cases fill a registry of their own
 * with probes; each probe's functions write its order value to a shared journal, which is then
 * compared with the expected sequence. The last two cases look at process-wide state set up before
 * the tests start.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/CoreServices/Startup/StartupLinkCheck.h"
#include "Runtime/CoreServices/Startup/StaticInitCleanupRegistry.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"

namespace static_init_cleanup_registry_tests
{
// Records which entries ran, by order value.
struct Journal
{
    std::vector<int> inits;
    std::vector<int> cleanups;
};

// The user data of one entry. It carries the journal, because the registry calls plain functions
// that have only this pointer to work with.
struct Probe
{
    Journal* journal;
    int order;
    StaticInitCleanupRegistry* registry = nullptr;  // for inits that register more
};

void RecordInit(void* data)
{
    Probe& probe = *static_cast<Probe*>(data);
    probe.journal->inits.push_back(probe.order);
}

void RecordCleanup(void* data)
{
    Probe& probe = *static_cast<Probe*>(data);
    probe.journal->cleanups.push_back(probe.order);
}

// Each case gets its own registry, so nothing it adds reaches the process-wide one.
class RegistryTest : public ::testing::Test
{
protected:
    Probe& MakeProbe(int order)
    {
        m_Probes.push_back(std::make_unique<Probe>(Probe{&m_Journal, order, m_Registry.get()}));
        return *m_Probes.back();
    }
    void Add(int order) { m_Registry->AddEntry(RecordInit, RecordCleanup, order, &MakeProbe(order)); }

    std::unique_ptr<StaticInitCleanupRegistry> m_Registry = std::make_unique<StaticInitCleanupRegistry>();
    // The registry keeps raw pointers to the probes. Holding each in its own allocation keeps
    // those addresses valid when the vector grows.
    std::vector<std::unique_ptr<Probe>> m_Probes;
    Journal m_Journal;
};

TEST_F(RegistryTest, InitsRunInAscendingOrderAndCleanupsInReverse)
{
    Add(5);
    Add(-1);
    Add(3);
    m_Registry->RunInitializations();
    EXPECT_EQ(m_Journal.inits, (std::vector<int>{-1, 3, 5}));
    m_Registry->RunCleanups();
    EXPECT_EQ(m_Journal.cleanups, (std::vector<int>{5, 3, -1}));
    EXPECT_EQ(m_Registry->GetCount(), 3);  // entries stay registered
}

TEST_F(RegistryTest, EntriesAddedByAnInitRunLaterInTheSamePass)
{
    // Static because the lambda below must not capture anything: it is passed as a plain function
    // pointer.
    static Probe* late = nullptr;
    late = &MakeProbe(-100);
    Add(1);
    m_Registry->AddEntry(
        [](void* data) {
            Probe& probe = *static_cast<Probe*>(data);
            probe.journal->inits.push_back(probe.order);
            probe.registry->AddEntry(RecordInit, RecordCleanup, late->order, late);
        },
        RecordCleanup, 2, &MakeProbe(2));
    Add(3);
    m_Registry->RunInitializations();
    // The late entry has the lowest order value but was added while entry 2 ran, so it goes after
    // 3: the running pass does not go back to sort it in.
    EXPECT_EQ(m_Journal.inits, (std::vector<int>{1, 2, 3, -100}));
}

TEST_F(RegistryTest, RunningTheInitPassTwiceRunsEachInitOnce)
{
    Add(1);
    Add(2);
    m_Registry->RunInitializations();
    // Order 0 would come first in a fresh pass, but 1 and 2 are done already, so the second pass
    // runs only this entry.
    Add(0);
    m_Registry->RunInitializations();
    EXPECT_EQ(m_Journal.inits, (std::vector<int>{1, 2, 0}));
}

// The cleanup pass makes an entry's init due again, but only if the entry has a cleanup. Entry 1
// therefore runs twice and entry 2 once.
TEST_F(RegistryTest, AnInitWithACleanupRunsAgainAfterTheCleanupPass)
{
    Add(1);
    m_Registry->AddEntry(RecordInit, nullptr, 2, &MakeProbe(2));  // nothing undoes it: it stays done
    m_Registry->RunInitializations();
    m_Registry->RunCleanups();
    m_Registry->RunInitializations();
    EXPECT_EQ(m_Journal.inits, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(m_Journal.cleanups, (std::vector<int>{1}));
}

// Cleanups do not depend on their init having run, so 8 and 7 are both called, highest order
// first. Entry 9 has no cleanup and is skipped.
TEST_F(RegistryTest, CleanupOnlyEntriesAndUnrunInitsAreStillCleanedUp)
{
    m_Registry->AddEntry(nullptr, RecordCleanup, 7, &MakeProbe(7));
    Add(8);
    m_Registry->AddEntry(RecordInit, nullptr, 9, &MakeProbe(9));
    m_Registry->RunCleanups();  // before any init ran
    EXPECT_EQ(m_Journal.cleanups, (std::vector<int>{8, 7}));
    EXPECT_TRUE(m_Journal.inits.empty());
}

TEST_F(RegistryTest, The401stRegistrationEndsTheProcess)
{
    // The threadsafe style runs the death test in a freshly started process, which does not
    // inherit the state of threads running here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int i = 0; i < StaticInitCleanupRegistry::kMaxEntries; ++i)
        m_Registry->AddEntry(nullptr, nullptr, i, nullptr);
    EXPECT_EQ(m_Registry->GetCount(), 400);
    // The exit happens in a child process, so this one carries on after checking the exit code and
    // the message.
    EXPECT_EXIT(m_Registry->AddEntry(nullptr, nullptr, 0, nullptr), ::testing::ExitedWithCode(255),
                "more than 400 start-up registrations");
}

// Both checks below rely on static objects in library units that nothing in
// this program references: they exist only because engine libraries are
// linked whole.
TEST(StaticRegistrationLinking, RegistrationsInUnreferencedUnitsArePresent)
{
    // This is the process-wide registry that static objects add to, not one made by the fixture.
    const StaticInitCleanupRegistry& registry = StaticInitCleanupRegistry::Get();
    bool found = false;
    for (int i = 0; i < registry.GetCount(); ++i)
    {
        const char* tag = static_cast<const char*>(registry.GetEntry(i).userData);
        if (tag != nullptr && std::strcmp(tag, kStartupLinkCheckTag) == 0)
            found = true;
    }
    EXPECT_TRUE(found) << "a start-up registration was dropped by the linker: link engine libraries whole";
}

TEST(StaticRegistrationLinking, TheMainThreadIsRecordedAtLoad)
{
    // Nothing in this test program calls InitMainThreadID.
    EXPECT_TRUE(pthread_equal(GetMainThreadID(), CurrentThread::GetID()));
    EXPECT_TRUE(CurrentThread::IsMainThread());
}
}  // namespace static_init_cleanup_registry_tests
