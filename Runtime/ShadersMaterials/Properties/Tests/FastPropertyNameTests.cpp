#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "Runtime/ShadersMaterials/Properties/FastPropertyName.h"

namespace fast_property_name_tests
{
// Interned during static initialisation: deferred until start-up.
FastPropertyName g_StaticName("_StaticBeforeStartup");

TEST(FastPropertyName, IdsFollowFirstInterningAndBuiltinsAreTagged)
{
    EXPECT_EQ(g_StaticName.index, -1);
    InitializeFastPropertyNames();
    // The empty name is 0, then the deferred static name, then new names.
    EXPECT_EQ(ShaderPropertyId(""), 0);
    EXPECT_EQ(g_StaticName.index, 1);
    const std::int32_t color = ShaderPropertyId("_Color");
    EXPECT_EQ(color, 2);
    EXPECT_EQ(ShaderPropertyId("_Color"), color);
    EXPECT_STREQ(FastPropertyName::GetName(color), "_Color");

    struct Case
    {
        const char* name;
        std::uint32_t id;
    };
    const Case builtins[] = {
        {"ombra_SHAr", 0x40000000u | 66},    {"ombra_LightColor", 0x40000000u}, {"_World2Shadow2", 0x80000000u | 8},
        {"ombra_MatrixVP", 0x80000000u | 3}, {"bump", 0xC0000000u | 7},
    };
    for (const Case& c : builtins)
        EXPECT_EQ(static_cast<std::uint32_t>(ShaderPropertyId(c.name)), c.id) << c.name;
    // Tagged ids name their canonical name.
    EXPECT_STREQ(FastPropertyName::GetName(static_cast<std::int32_t>(0x80000000u | 6)), "ombra_WorldToShadow0");
    EXPECT_STREQ(FastPropertyName::GetName(-1), "<noninit>");
    EXPECT_STREQ(FastPropertyName::GetName(99999), "<noninit>");
    EXPECT_EQ(ShaderPropertyId("<noninit>"), -1);
}

TEST(FastPropertyName, BuiltinNamesAliasesAndTheirLimits)
{
    InitializeFastPropertyNames();
    struct Case
    {
        const char* name;
        std::uint32_t id;
        const char* canonical;
    };
    const Case cases[] = {
        {"glstate_light0_diffuse", 0x40000000u, "ombra_LightColor0"},
        {"ombra_LightColor", 0x40000000u, "ombra_LightColor0"},
        {"_World2Shadow2", 0x80000000u | 8, "ombra_WorldToShadow2"},
        {"gray", 0xC0000000u | 3, "gray"},
        {"grey", 0xC0000000u | 4, "grey"},
        {"ombra LightIndicesOffsetAndCount", 0x40000000u | 113, "ombra LightIndicesOffsetAndCount"},
    };
    const std::int32_t before = ShaderPropertyId("_BeforeBuiltins");
    for (const Case& c : cases)
    {
        EXPECT_EQ(static_cast<std::uint32_t>(ShaderPropertyId(c.name)), c.id) << c.name;
        EXPECT_STREQ(FastPropertyName::GetName(static_cast<std::int32_t>(c.id)), c.canonical) << c.name;
    }
    // Interning built-in names did not advance the ordinary ids.
    EXPECT_EQ(ShaderPropertyId("_AfterBuiltins"), before + 1);
    // The old object matrices are ordinary names; names compare byte-wise.
    for (const char* ordinary : {"_Object2World", "_World2Object", "_color"})
        EXPECT_EQ(static_cast<std::uint32_t>(ShaderPropertyId(ordinary)) & 0xC0000000u, 0u) << ordinary;
    EXPECT_NE(ShaderPropertyId("_color"), ShaderPropertyId("_Color"));
    for (std::uint32_t beyond : {0x40000000u | 114, 0x80000000u | 19, 0xC0000000u | 23, 0x3FFFFFFFu})
        EXPECT_STREQ(FastPropertyName::GetName(static_cast<std::int32_t>(beyond)), "<noninit>") << beyond;
}

TEST(FastPropertyName, ConcurrentInterningGivesOneIdPerName)
{
    InitializeFastPropertyNames();
    std::vector<std::vector<std::int32_t>> ids(4);
    std::vector<std::thread> threads;
    const char* names[] = {"_A", "_B", "_C", "_D", "_E", "_F"};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round)
                for (const char* name : names)
                    ids[t].push_back(ShaderPropertyId(name));
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 1; t < 4; ++t)
        EXPECT_EQ(ids[t], ids[0]);
    std::set<std::int32_t> distinct(ids[0].begin(), ids[0].end());
    EXPECT_EQ(distinct.size(), 6u);
}

TEST(FastPropertyName, HashFindsTheLastMatchingName)
{
    InitializeFastPropertyNames();
    const std::int32_t id = ShaderPropertyId("_EmissionColor");
    EXPECT_EQ(FastPropertyName::FindIdByHash(ComputePropertyNameHash("_EmissionColor")), id);
    EXPECT_LT(ComputePropertyNameHash("_EmissionColor"), 0x10000000u);
    EXPECT_EQ(FastPropertyName::FindIdByHash(ComputePropertyNameHash("_NeverInterned")), -1);
    // "_vNIRyk" and "_yMbuVc" share their 28-bit hash (0x0FF0D9D2); the name
    // that sorts last byte-wise wins, whatever the order of interning.
    EXPECT_EQ(ComputePropertyNameHash("_vNIRyk"), 0x0FF0D9D2u);
    EXPECT_EQ(ComputePropertyNameHash("_yMbuVc"), 0x0FF0D9D2u);
    const std::int32_t last = ShaderPropertyId("_yMbuVc");
    ShaderPropertyId("_vNIRyk");
    EXPECT_EQ(FastPropertyName::FindIdByHash(0x0FF0D9D2u), last);
}

// An id asked for before start-up is unset and nothing waits on it: the
// caller's name and result may be gone by the time start-up comes.
TEST(FastPropertyName, AnIdAskedBeforeStartupIsUnsetAndNotReplayed)
{
    // Tables down: the static name is unset until the next start-up.
    CleanupFastPropertyNames();
    InitializeFastPropertyNames();
    CleanupFastPropertyNames();
    EXPECT_EQ(g_StaticName.index, -1);
    {
        // Freed before start-up: a replay of the name would read freed
        // memory (the address sanitizer reports it) or intern its garbage.
        std::vector<char> name(4096, '\0');
        std::strcpy(name.data(), "_AskedBeforeStartup");
        EXPECT_EQ(ShaderPropertyId(name.data()), -1);
    }
    InitializeFastPropertyNames();
    // Start-up interned the empty name and the static name again, nothing
    // else: the next name is 2.
    EXPECT_EQ(g_StaticName.index, 1);
    EXPECT_STREQ(g_StaticName.GetName(), "_StaticBeforeStartup");
    EXPECT_EQ(ShaderPropertyId("_FirstAfterStartup"), 2);
    EXPECT_EQ(FastPropertyName::FindIdByHash(ComputePropertyNameHash("_AskedBeforeStartup")), -1);
}
}  // namespace fast_property_name_tests
