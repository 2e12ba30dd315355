/*
 * Checks the table of render node callbacks by type: a registration fills one entry, a second
 * replaces it, and a type outside the range is reported and reads as empty. The callbacks are
 * stubs that the tests compare by address.
 */
#include <gtest/gtest.h>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/GfxDevice/RenderNode.h"

namespace
{
void PrepareNothing(RenderNodeBuildJob&, const RenderNodeSourceItem*, uint32_t) {}
int FlattenNothing(RenderNodeBuildJob&, const RenderNodeSourceItem*, uint32_t, uint32_t)
{
    return -1;
}
void* MakeJobData()
{
    return nullptr;
}
void DropJobData(void*) {}

class RenderNodeTypes : public ::testing::Test
{
protected:
    // The registrations outlive a test, so they are cleared to keep one test's entries out of the
    // next.
    void TearDown() override { ClearRenderNodeTypes(); }
};
}  // namespace

TEST_F(RenderNodeTypes, ARegisteredTypeKeepsItsCallbacksAndOthersStayEmpty)
{
    RegisterRenderNodeType(1, &FlattenNothing, &PrepareNothing, &MakeJobData, &DropJobData);
    const RenderNodeTypeCallbacks& mesh = GetRenderNodeTypeCallbacks(1);
    EXPECT_EQ(mesh.flatten, &FlattenNothing);
    EXPECT_EQ(mesh.prepare, &PrepareNothing);
    EXPECT_EQ(mesh.initialise, &MakeJobData);
    EXPECT_EQ(mesh.cleanup, &DropJobData);
    EXPECT_EQ(GetRenderNodeTypeCallbacks(6).prepare, nullptr);

    // A second registration of a type replaces its whole entry.
    RegisterRenderNodeType(1, nullptr, &PrepareNothing);
    EXPECT_EQ(GetRenderNodeTypeCallbacks(1).flatten, nullptr);
    // The callbacks left out of the second call become null; MakeJobData from the first does not
    // survive.
    EXPECT_EQ(GetRenderNodeTypeCallbacks(1).initialise, nullptr);
}

TEST_F(RenderNodeTypes, TypesOutOfRangeAreReportedAndReadAsEmpty)
{
    // -1 and kRenderNodeTypeCount sit just outside the two ends of the range, where an off-by-one
    // check would fail.
    for (int type : {-1, kRenderNodeTypeCount, 63})
    {
        // A new capture for each type keeps the expected count at one report.
        ReportCapture capture;
        RegisterRenderNodeType(type, &FlattenNothing, &PrepareNothing);
        EXPECT_EQ(capture.Count("out of range"), 1) << type;
        EXPECT_EQ(GetRenderNodeTypeCallbacks(type).prepare, nullptr) << type;
    }
}
