// Culling-group change records reach the group's callback in order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"
#include "ScriptingApi/Core/CullingGroup.h"

namespace culling_group_tests
{
using OmbraEngine::CullingGroup;
using OmbraEngine::CullingGroupEvent;

// Passes arrays of change records to SendEvents and compares the strings that the callback appends
// to this shared vector. The two dispatch tests clear it first, because it outlives a test.
// Between them they cover a missing callback, a zero count, a null group and a callback that
// removes itself.
std::vector<std::string> g_Records;

using quarn::testing::Raises;

TEST(ManagedCullingGroup, SendEventsHandsEachRecordToTheCallback)
{
    // The state bytes above 127 show that they are read unsigned: 0x80 must print as 128 and 0x82
    // as 130.
    const CullingGroupEvent records[] = {{3, 0x80, 0x01, 0}, {7, 0x02, 0x82, 0}};
    auto group = quarn::New<CullingGroup>();
    g_Records.clear();
    CullingGroup::SendEvents(group, const_cast<CullingGroupEvent*>(records), 2);  // no callback: nothing
    group->m_OnStateChanged = CullingGroup::StateChanged::FromCallable([](CullingGroupEvent e) {
        g_Records.push_back(std::to_string(e.m_Index) + " " + std::to_string(e.m_PrevState) + ">" +
                            std::to_string(e.m_ThisState));
    });
    // The callback is set now, so a count that was ignored would leave extra entries in the
    // comparison below.
    CullingGroup::SendEvents(group, const_cast<CullingGroupEvent*>(records), 0);
    CullingGroup::SendEvents(group, const_cast<CullingGroupEvent*>(records), 2);
    EXPECT_EQ(g_Records, (std::vector<std::string>{"3 128>1", "7 2>130"}));

    EXPECT_TRUE(Raises<quarn::NullReferenceException>(
        [&] { CullingGroup::SendEvents(nullptr, const_cast<CullingGroupEvent*>(records), 2); }));
}

TEST(ManagedCullingGroup, ACallbackClearedDuringTheDispatchStopsIt)
{
    const CullingGroupEvent records[] = {{1, 0, 0x80, 0}, {2, 0, 0x80, 0}};
    auto group = quarn::New<CullingGroup>();
    g_Records.clear();
    group->m_OnStateChanged = CullingGroup::StateChanged::FromCallable([group](CullingGroupEvent e) {
        g_Records.push_back(std::to_string(e.m_Index));
        group->m_OnStateChanged = nullptr;
    });
    // The first record runs the callback, which clears the field; the second finds null and
    // raises. The field is therefore read again for each record, and the loop does not keep its
    // own copy of the delegate.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>(
        [&] { CullingGroup::SendEvents(group, const_cast<CullingGroupEvent*>(records), 2); }));
    EXPECT_EQ(g_Records, (std::vector<std::string>{"1"}));
}

TEST(ManagedCullingGroup, TheCallbackTypeIsNestedInTheGroup)
{
    quarn::Class* callback = quarn::ClassOf<CullingGroup::StateChanged>();
    EXPECT_STREQ(quarn::ScriptingClassGetName(callback), "StateChanged");
    EXPECT_EQ(quarn::ScriptingClassGetDeclaringType(callback), quarn::ClassOf<CullingGroup>());
}

}  // namespace culling_group_tests
