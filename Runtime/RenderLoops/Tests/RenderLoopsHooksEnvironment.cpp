// The render loops' tests run with the loops' hooks installed, as the
// player is: a light refresh derives its values through them. A test that
// installs hooks of its own puts these back when it ends.

#include <gtest/gtest.h>

#include "Runtime/RenderLoops/Common/RenderLoopsHooks.h"

namespace
{
class RenderLoopsHooksEnvironment final : public testing::Environment
{
public:
    void SetUp() override { InstallRenderLoopsHooks(); }
    void TearDown() override { RemoveRenderLoopsHooks(); }
};

testing::Environment* const s_HooksEnvironment = testing::AddGlobalTestEnvironment(new RenderLoopsHooksEnvironment);
}  // namespace
