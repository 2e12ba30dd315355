#pragma once
// Test set-up for binaries that test managed code (GoogleTest).
//
// Put QUARN_TEST_ENVIRONMENT(64); in one .cpp of the test binary: before the
// first test the runtime starts on the test's main thread and stress mode
// collects every 64 managed allocations, so a managed reference kept where the
// collector cannot see it fails at once. QUARN_GC_STRESS in the environment
// overrides the number (0 turns stress off).

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Quarn/Collector/Collector.h"
#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace quarn::testing
{

// Overwrites the stack below the caller, so that conservative scanning does
// not find pointers left behind by functions that already returned.
[[gnu::noinline]] inline void ClobberStack()
{
    volatile char buffer[32768];
    std::memset(const_cast<char*>(buffer), 0, sizeof buffer);
}

// Allocates and drops small objects, so that stale words the collector
// might still take for references (left in its own structures by the last
// allocations) are overwritten.
[[gnu::noinline]] inline void Churn()
{
    for (int i = 0; i < 256; ++i)
        Box(i);
}

// Whether the action raises a managed exception of class E (or derived).
template <class E, class Action>
bool Raises(Action&& action)
{
    try
    {
        action();
    }
    catch (const ManagedException& e)
    {
        return e.Is<E>();
    }
    return false;
}

// Collects (and, on the main thread, runs the finalisers) until the predicate
// holds: a few tries, since the collector is conservative and a stray word
// may keep an object one more round. Objects meant to go away are best made
// and used in a function of their own that has returned.
template <class Predicate>
bool CollectUntil(Predicate done, int tries = 10)
{
    for (int i = 0; i < tries; ++i)
    {
        Churn();
        ClobberStack();
        Collect();
        if (done())
            return true;
    }
    return done();
}

// A folder of its own under the system's temporary folder for one test,
// removed with everything in it when the test is done.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarn-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return path_; }
    // The path of a file in the folder (made or not).
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Writes the bytes to a file of the folder (its folders made first) and answers its path.
    std::string Write(const std::string& name, const std::string& bytes) const
    {
        std::filesystem::path file = File(name);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
        return file.string();
    }
    // The bytes of a file of the folder, empty when there is none.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};

class RuntimeEnvironment : public ::testing::Environment
{
public:
    explicit RuntimeEnvironment(std::uint32_t stressEvery) : stressEvery_(stressEvery) {}
    void SetUp() override
    {
        ScriptingRuntimeInit("QUARN Root Domain");
        if (const char* value = std::getenv("QUARN_GC_STRESS"))
            stressEvery_ = static_cast<std::uint32_t>(std::strtoul(value, nullptr, 10));
        SetGCStress(stressEvery_);
    }
    // The garbage of the last tests is collected and finalised, as the
    // runtime's stop does: native memory its objects own goes with them
    // instead of being left for the process's end (where the leak checker
    // cannot see the collector's heap).
    void TearDown() override
    {
        SetGCStress(0);
        for (int round = 0; round < 4; ++round)
        {
            Churn();
            ClobberStack();
            Collect();
        }
    }

private:
    std::uint32_t stressEvery_;
};

}  // namespace quarn::testing

#define QUARN_TEST_ENVIRONMENT(STRESS_EVERY)                                     \
    static ::testing::Environment* const quarnTestEnvironment [[maybe_unused]] = \
        ::testing::AddGlobalTestEnvironment(new ::quarn::testing::RuntimeEnvironment(STRESS_EVERY))
