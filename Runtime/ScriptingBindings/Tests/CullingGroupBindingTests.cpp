// Freeing a culling group's native group: once, whether disposed or finalised.

#include <vector>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Scripting/NativePeers/CullingGroupPeers.h"
#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"
#include "ScriptingApi/Core/CullingGroup.h"

using namespace bindings_test;

namespace culling_group_binding_tests
{

// Stands in for the render loops: records the groups it is asked to free.
class RecordingPeers final : public CullingGroupPeers
{
public:
    void DestroyCullingGroup(void* group) override { destroyed.push_back(group); }
    std::vector<void*> destroyed;
};

// Each test gets its own recorder, installed in the process-wide g_CullingGroupPeers slot, so what
// one test frees does not show in the next.
class CullingGroupBindings : public BindingsTest
{
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        // Set hands back what was installed before; TearDown needs it to leave the slot as it was
        // found.
        previous = g_CullingGroupPeers.Set(&peers);
    }
    void TearDown() override
    {
        // The slot must let go of the recorder here, because peers is a member and dies with the
        // fixture.
        g_CullingGroupPeers.Set(previous);
        BindingsTest::TearDown();
    }
    RecordingPeers peers;
    CullingGroupPeers* previous = nullptr;
    // Only the address matters: it plays the native group, and nothing reads the value.
    int nativeGroup = 0;
};

// Makes the finaliser's internal call directly, so a test need not wait for the collector to pick
// the group up.
void FinalizerFailure(quarn::Object* group)
{
    OMBRA_INTERNAL_CALL(void(quarn::Object*), "OmbraEngine.CullingGroup::FinalizerFailure()");
    call(group);
}

TEST_F(CullingGroupBindings, DisposingTwiceFreesTheGroupOnce)
{
    auto group = quarn::New<OmbraEngine::CullingGroup>();
    group->m_Ptr = &nativeGroup;
    group->Dispose();
    group->Dispose();
    // The first Dispose clears m_Ptr, and with a null pointer the second has nothing left to hand
    // to the peers.
    EXPECT_EQ(group->m_Ptr, nullptr);
    EXPECT_EQ(peers.destroyed, (std::vector<void*>{&nativeGroup}));
}

TEST_F(CullingGroupBindings, AGroupNotDisposedIsReportedThenFreed)
{
    auto group = quarn::New<OmbraEngine::CullingGroup>();
    group->m_Ptr = &nativeGroup;
    ReportCapture capture;
    FinalizerFailure(group.Get());
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message,
              "Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will "
              "likely result in a crash.");
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
    EXPECT_EQ(group->m_Ptr, nullptr);
    EXPECT_EQ(peers.destroyed, (std::vector<void*>{&nativeGroup}));
}

TEST_F(CullingGroupBindings, WithoutRenderLoopsAGroupIsReportedNotFreed)
{
    g_CullingGroupPeers.Set(nullptr);
    auto group = quarn::New<OmbraEngine::CullingGroup>();
    group->m_Ptr = &nativeGroup;
    ReportCapture capture;
    group->Dispose();
    EXPECT_TRUE(capture.Contains("no render loop owns culling groups"));
    // The pointer is cleared even though nobody took the group, so a later Dispose does not report
    // it again.
    EXPECT_EQ(group->m_Ptr, nullptr);
    EXPECT_TRUE(peers.destroyed.empty());
}

}  // namespace culling_group_binding_tests
