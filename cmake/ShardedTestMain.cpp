// The main of test binaries whose shards run in parts (ombra_add_gtest with
// parts > 1): GoogleTest's main, except that a process given
// OMBRA_TEST_SHARD_PARTS and OMBRA_TEST_SHARD_PART besides GoogleTest's
// GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX runs one contiguous part of the
// cases GoogleTest's own sharding gives that shard, in their order.
//
// Why parts: the managed tests' collector marks, at every collection, all
// that the earlier cases of the process left reachable, so a case late in a
// long process costs many times what it costs early. Short processes of
// contiguous cases pay less of that, and keep a suite's cases in few
// processes (each process sets up the suites it runs).
//
// Cases are split by count: part p of n runs cases [p*k/n, (p+1)*k/n) of the
// shard's k. A --gtest_filter on the command line, or the variables out of
// range, leave GoogleTest's own sharding as it is.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace ombra_test_shards
{

// GoogleTest's rule: a suite or case named DISABLED_... (or .../DISABLED_...)
// does not run unless asked for.
bool Disabled(const std::string& name)
{
    return name.rfind("DISABLED_", 0) == 0 || name.find("/DISABLED_") != std::string::npos;
}

// The full names of the cases GoogleTest gives shard `index` of `total`:
// every total-th runnable case, counted in registration order.
std::vector<std::string> ShardCases(int total, int index)
{
    const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
    const bool alsoDisabled = GTEST_FLAG_GET(also_run_disabled_tests);
    std::vector<std::string> cases;
    int runnable = 0;
    for (int i = 0; i < unit.total_test_suite_count(); ++i)
    {
        const ::testing::TestSuite& suite = *unit.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j)
        {
            const ::testing::TestInfo& info = *suite.GetTestInfo(j);
            if (!alsoDisabled && (Disabled(suite.name()) || Disabled(info.name())))
                continue;
            if (runnable++ % total == index)
                cases.push_back(std::string(suite.name()) + "." + info.name());
        }
    }
    return cases;
}

// The filter of part `part` of `parts` of the shard's cases ("-*" for none).
std::string PartFilter(const std::vector<std::string>& cases, int part, int parts)
{
    const size_t count = cases.size();
    const size_t first = count * static_cast<size_t>(part) / static_cast<size_t>(parts);
    const size_t end = count * static_cast<size_t>(part + 1) / static_cast<size_t>(parts);
    std::string filter;
    for (size_t i = first; i < end; ++i)
        filter += (filter.empty() ? "" : ":") + cases[i];
    return filter.empty() ? "-*" : filter;
}

// A whole number from the environment, or -1.
int EnvironmentNumber(const char* name)
{
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return -1;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return *end == '\0' && value >= 0 && value < 1 << 20 ? static_cast<int>(value) : -1;
}

// Narrows the run to this process's part, when it is given one.
void SelectPart()
{
    const int total = EnvironmentNumber("GTEST_TOTAL_SHARDS");
    const int index = EnvironmentNumber("GTEST_SHARD_INDEX");
    const int parts = EnvironmentNumber("OMBRA_TEST_SHARD_PARTS");
    const int part = EnvironmentNumber("OMBRA_TEST_SHARD_PART");
    if (GTEST_FLAG_GET(filter) != "*" || total < 1 || index < 0 || index >= total || parts < 1 || part < 0 ||
        part >= parts)
        return;
    GTEST_FLAG_SET(filter, PartFilter(ShardCases(total, index), part, parts));
    // The filter is the shard's part: GoogleTest must not shard it again.
    unsetenv("GTEST_TOTAL_SHARDS");
    unsetenv("GTEST_SHARD_INDEX");
}

}  // namespace ombra_test_shards

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ombra_test_shards::SelectPart();
    return RUN_ALL_TESTS();
}
