#pragma once
// Test set-up for binaries that test managed code (GoogleTest).
//
// Put QUARN_TEST_ENVIRONMENT(64); in one .cpp of the test binary: before the
// first test the runtime starts on the test's main thread and stress mode
// collects every 64 managed allocations, so a managed reference kept where the
// collector cannot see it fails at once. QUARN_GC_STRESS in the environment
// overrides the number (0 turns stress off).

#include <gtest/gtest.h>

#include <cstdlib>

#include "Platform/Quarn/Collector.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace quarn::testing
{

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
    void TearDown() override { SetGCStress(0); }

private:
    std::uint32_t stressEvery_;
};

}  // namespace quarn::testing

#define QUARN_TEST_ENVIRONMENT(STRESS_EVERY)                                     \
    static ::testing::Environment* const quarnTestEnvironment [[maybe_unused]] = \
        ::testing::AddGlobalTestEnvironment(new ::quarn::testing::RuntimeEnvironment(STRESS_EVERY))
