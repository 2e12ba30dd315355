// The test binary starts the engine's memory manager as the player does, so
// every test runs with the label routing active.

#include <gtest/gtest.h>

#include "Runtime/CoreServices/Memory/MemoryManager.h"

namespace memory_test_environment
{
class MemoryEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { GetMemoryManager().EnsureMainThreadInitialized(); }
};

[[maybe_unused]] ::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new MemoryEnvironment());
}  // namespace memory_test_environment
using namespace memory_test_environment;

// Tests ask for sizes no allocator can serve; a sanitizer must answer null as
// the system allocator does instead of stopping the process.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options()
{
    return "allocator_may_return_null=1";
}
#endif
