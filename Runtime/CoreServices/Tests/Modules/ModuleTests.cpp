/*
 * Tests module-level support code: statics created and destroyed by a registry, shared reference
 * counts, CRC-32, a rate-limited advertising identifier request and the module callback lists.
 * Results are mostly seen through globals, such as construction counters and a call log, which
 * tests reset before relying on them. Registries and platform sources are injected where possible,
 * so the test decides when passes run and what time it is. The callback test instead works on
 * process-wide lists and resets them before and after.
 */
#include "Runtime/CoreServices/Advertising/AdvertisingIdRequest.h"
#include "Runtime/CoreServices/Hashing/Crc32Table.h"
#include "Runtime/CoreServices/Memory/SharedObject.h"
#include "Runtime/CoreServices/Modules/ModuleCallbacks.h"
#include "Runtime/CoreServices/Modules/ModuleStatic.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace module_tests
{
int g_Constructed = 0;
int g_Destroyed = 0;

struct Counted
{
    Counted() { ++g_Constructed; }
    ~Counted() { ++g_Destroyed; }
    int value = 7;
};

struct alignas(32) OverAligned
{
    char bytes[32];
};

// The registry belongs to the fixture, so it outlives the holders that tests create as locals and
// register with it.
class ModuleStaticTest : public ::testing::Test
{
protected:
    StaticInitCleanupRegistry registry;  // a private registry, run by the test
    // The counters are globals that survive from test to test, and the checks below expect
    // absolute values.
    void SetUp() override { g_Constructed = g_Destroyed = 0; }
};

TEST_F(ModuleStaticTest, ImmediateModeCreatesAtOnce)
{
    ModuleStatic<Counted> holder(kMemTest, 16, "Counted", "", ModuleStaticMode::Immediate, 0, registry);
    ASSERT_NE(holder.Get(), nullptr);
    EXPECT_EQ(holder->value, 7);
    EXPECT_EQ(g_Constructed, 1);

    registry.RunInitializations();
    EXPECT_EQ(g_Constructed, 1);
    // The object was created outside the init pass, yet the cleanup pass still destroys it and
    // clears the pointer, so immediate holders are registered too.
    registry.RunCleanups();
    EXPECT_EQ(holder.Get(), nullptr);
    EXPECT_EQ(g_Destroyed, 1);
}

TEST_F(ModuleStaticTest, StartupModeCreatesInTheInitPass)
{
    ModuleStatic<Counted> holder(kMemTest, 16, "", "", ModuleStaticMode::AtStartup, 5, registry);
    // Until the init pass runs, Get returns null; code that may run earlier has to allow for that.
    EXPECT_EQ(holder.Get(), nullptr);
    registry.RunInitializations();
    ASSERT_NE(holder.Get(), nullptr);
    EXPECT_EQ(uintptr_t(holder.Get()) % 16, 0u);
    registry.RunInitializations();  // a second pass creates nothing new
    EXPECT_EQ(g_Constructed, 1);
    registry.RunCleanups();
    EXPECT_EQ(holder.Get(), nullptr);
    EXPECT_EQ(g_Destroyed, 1);
    registry.RunCleanups();  // nothing left to destroy
    EXPECT_EQ(g_Destroyed, 1);
}

TEST_F(ModuleStaticTest, NamesKeepAtMost31Characters)
{
    const char* forty = "0123456789012345678901234567890123456789";
    ModuleStatic<Counted> holder(kMemTest, 16, forty, nullptr, ModuleStaticMode::AtStartup, 0, registry);
    // The 40 digits are cut to the first 31, and the kept name is still a terminated string.
    EXPECT_EQ(std::string(holder.GetFirstName()), std::string(forty, 31));
    // A null name is accepted and reads back as an empty string.
    EXPECT_STREQ(holder.GetSecondName(), "");
    EXPECT_EQ(holder.GetLabel(), kMemTest);
    EXPECT_EQ(holder.GetAlignment(), 16u);
    // No init pass ran here, so the cleanup pass also has to cope with a holder that never created
    // its object.
    registry.RunCleanups();
}

TEST_F(ModuleStaticTest, AlignmentCoversTheObjectsOwn)
{
    ModuleStatic<OverAligned> holder(kMemTest, 16, "", "", ModuleStaticMode::Immediate, 0, registry);
    // The larger of the requested 16 and the type's own 32 wins.
    EXPECT_EQ(holder.GetAlignment(), 32u);
    EXPECT_EQ(uintptr_t(holder.Get()) % 32, 0u);
    registry.RunCleanups();
}

std::atomic<int> g_SharedDestroyed{0};

// Its destructor counter is atomic because one test below releases from two threads.
class Shared : public SharedObject
{
public:
    ~Shared() override { ++g_SharedDestroyed; }
};

TEST(SharedObject, ReleaseDestroysAtTheLastReference)
{
    g_SharedDestroyed = 0;
    Shared* shared = OMBRA_NEW(Shared, kMemTest)();
    EXPECT_EQ(shared->GetRefCount(), 1);
    shared->AddRef();
    // The caller supplies the label on release, so it must be the one the object was allocated
    // with. The count goes from 2 to 1 here, and the next call destroys the object.
    ReleaseSharedObject(shared, kMemTest);
    EXPECT_EQ(g_SharedDestroyed, 0);
    EXPECT_EQ(shared->GetRefCount(), 1);
    ReleaseSharedObject(shared, kMemTest);
    EXPECT_EQ(g_SharedDestroyed, 1);

    // Allocated with plain new and released through the variant that takes no label. The counter
    // reaches 2 because it still includes the object destroyed above.
    Shared* selfFreeing = new Shared();
    selfFreeing->AddRef();
    ReleaseSharedObjectVirtual(selfFreeing);
    ReleaseSharedObjectVirtual(selfFreeing);
    EXPECT_EQ(g_SharedDestroyed, 2);
}

TEST(SharedObject, ConcurrentReleasesDestroyOnce)
{
    for (int round = 0; round < 200; ++round)
    {
        g_SharedDestroyed = 0;
        Shared* shared = OMBRA_NEW(Shared, kMemTest)();
        shared->AddRef();
        // Holds both threads in a spin until the two exist, so that their releases overlap instead
        // of running one after the other.
        std::atomic<bool> go{false};
        auto release = [&] {
            while (!go)
                std::this_thread::yield();
            ReleaseSharedObject(shared, kMemTest);
        };
        std::thread a(release), b(release);
        go = true;
        a.join();
        b.join();
        // Two references and two releases: 0 would mean a lost decrement, 2 a double destruction.
        // ASSERT stops at the first bad round.
        ASSERT_EQ(g_SharedDestroyed, 1);
    }
}

TEST(Crc32Table, IsTheStandardReflectedCrc)
{
    const Crc32Table& table = GetCrc32Table();
    EXPECT_TRUE(table.filled);
    EXPECT_EQ(table.entries[0], 0u);
    EXPECT_EQ(table.entries[1], 0x77073096u);
    EXPECT_EQ(table.entries[255], 0x2D02EF8Du);
    // The nine digits are the customary check input for CRC-32, and this is its published result.
    EXPECT_EQ(ComputeCrc32("123456789", 9), 0xCBF43926u);
    EXPECT_EQ(ComputeCrc32("m_IsActive", 10), 0x7C5A22F6u);  // as zlib computes it
    EXPECT_EQ(ComputeCrc32("", 0), 0u);
}

// An injected platform for the advertising request: an identifier, a flag and
// a clock the test moves.
struct FakePlatform
{
    static inline const char* identifier = "ad-1234";
    static inline bool tracking = true;
    static inline double now = 0.0;
    static inline int fetches = 0;
    static const char* GetIdentifier()
    {
        ++fetches;
        return identifier;
    }
    static bool IsTracking() { return tracking; }
    static double GetTime() { return now; }
    static constexpr AdvertisingIdSource kSource = {&GetIdentifier, &IsTracking, &GetTime};
};

// Appends one "name:identifier:on" or ":off" entry per callback to a log it does not own, so
// several listeners can share one log and their order shows.
struct RecordingListener : AdvertisingIdListener
{
    std::vector<std::string>* calls;
    std::string name;
    RecordingListener(std::vector<std::string>* log, std::string n) : calls(log), name(std::move(n)) {}
    void OnAdvertisingId(const core::string& identifier, bool trackingEnabled, const core::string&) override
    {
        calls->push_back(name + ":" + identifier.c_str() + (trackingEnabled ? ":on" : ":off"));
    }
};

TEST(AdvertisingIdRequest, FetchesAtMostOnceEvery120Seconds)
{
    FakePlatform::now = 1000.0;
    FakePlatform::fetches = 0;
    FakePlatform::identifier = "ad-1234";
    AdvertisingIdRequest request;
    request.SetSource(FakePlatform::kSource);
    std::vector<std::string> calls;
    RecordingListener first(&calls, "first"), second(&calls, "second");

    EXPECT_TRUE(request.Request(&first));
    EXPECT_EQ(FakePlatform::fetches, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first:ad-1234:on"}));

    FakePlatform::identifier = "ad-5678";
    FakePlatform::now = 1100.0;  // within 120 s: answered from the values held
    request.Request(&second);
    // Only 100 seconds have passed since the fetch at 1000, so the second listener still gets the
    // old identifier although the platform's has changed.
    EXPECT_EQ(FakePlatform::fetches, 1);
    EXPECT_EQ(calls.back(), "second:ad-1234:on");

    FakePlatform::now = 1121.0;
    FakePlatform::identifier = nullptr;  // the platform has none now
    request.Request(&first);
    // 1121 is 121 seconds after the fetch but only 21 after the previous request, so the window is
    // measured from the last fetch and cached answers do not extend it.
    EXPECT_EQ(FakePlatform::fetches, 2);
    // A null identifier reaches the listener as an empty string, and the callback is still made.
    EXPECT_EQ(calls.back(), "first::on");
    EXPECT_EQ(calls.size(), 3u);

    request.SetState(1);
    EXPECT_FALSE(request.Request(nullptr));
}

TEST(AdvertisingIdRequest, ThePlatformOfThisSystemHasNoAdvertisingService)
{
    const AdvertisingIdSource& platform = GetPlatformAdvertisingIdSource();
    EXPECT_EQ(platform.getIdentifier(), nullptr);
    EXPECT_FALSE(platform.isTrackingEnabled());
}
// Two statically linked modules, each with its three callbacks.
std::vector<std::string> g_ModuleCalls;
void AudioInitialize()
{
    g_ModuleCalls.push_back("audio initialize");
}
void AudioCleanup()
{
    g_ModuleCalls.push_back("audio cleanup");
}
void TextInitialize()
{
    g_ModuleCalls.push_back("text initialize");
}
void TextCleanup()
{
    g_ModuleCalls.push_back("text cleanup");
}
// Both modules register this one function. It must never show up in the log, since the test
// expects the reserved list to be filled but not run.
void Reserved()
{
    g_ModuleCalls.push_back("reserved");
}
void AfterRegistration()
{
    g_ModuleCalls.push_back("after registration");
}
void RegisterAudio(ModuleCallbacks& callbacks)
{
    g_ModuleCalls.push_back("register audio");
    callbacks.initialize.Register(&AudioInitialize);
    callbacks.reserved.Register(&Reserved);
    callbacks.cleanup.Register(&AudioCleanup);
    callbacks.afterRegistration.Register(&AfterRegistration);
}
// Registers no afterRegistration callback, so that entry appears only once in the log, from the
// audio module.
void RegisterText(ModuleCallbacks& callbacks)
{
    g_ModuleCalls.push_back("register text");
    callbacks.initialize.Register(&TextInitialize);
    callbacks.reserved.Register(&Reserved);
    callbacks.cleanup.Register(&TextCleanup);
}
// The test expects audio before text, matching the order of these two lines.
OMBRA_STATIC_MODULE(&RegisterAudio);
OMBRA_STATIC_MODULE(&RegisterText);

TEST(ModuleCallbacks, ModulesRegisterOnceAndTheirCallbacksRunInModuleOrder)
{
    ResetModuleCallbacks();
    g_ModuleCalls.clear();
    RegisterModules();
    // The second call must do nothing; otherwise each "register" entry and each callback would
    // appear twice.
    RegisterModules();
    InvokeModuleInitializeCallbacks();
    InvokeModuleCleanupCallbacks();
    EXPECT_TRUE(GetModuleCallbacks().registered);
    // The same function was registered twice and counts twice, so the list does not merge
    // duplicates.
    EXPECT_EQ(GetModuleCallbacks().reserved.GetCount(), 2u) << "registered, never invoked";
    // The after-registration callback runs once both modules have registered and before any
    // initialize. Cleanup runs in the same module order as initialize, not in reverse.
    EXPECT_EQ(g_ModuleCalls,
              (std::vector<std::string>{"register audio", "register text", "after registration", "audio initialize",
                                        "text initialize", "audio cleanup", "text cleanup"}));
    ResetModuleCallbacks();
    EXPECT_FALSE(GetModuleCallbacks().registered);
    EXPECT_TRUE(GetModuleCallbacks().initialize.IsEmpty());
}
}  // namespace module_tests
