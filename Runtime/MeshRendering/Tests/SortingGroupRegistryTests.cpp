// The sorting-group registry: the sort point of each outermost group (its
// place, a unit box, its layer and order as a renderer's key orders them),
// and the renderers listed with a group pointing at it.

#include <gtest/gtest.h>

#include "Runtime/MeshRendering/Renderer/MeshRenderer.h"
#include "Runtime/MeshRendering/Renderer/SortingGroupRegistry.h"
#include "Runtime/MeshRendering/Tests/RendererTestSupport.h"
#include "Runtime/ObjectModel/Transform/Transform.h"

using namespace renderer_test_support;

namespace sorting_group_registry_tests
{
TEST(SortingGroupKey, OrdersByLayerThenOrderWithoutCarrying)
{
    struct Case
    {
        std::int16_t layer;
        std::int16_t order;
        std::uint32_t key;
    };
    const Case cases[] = {
        {0, 0, 0x80008000u},   // a renderer's default key
        {0, -1, 0x80007FFFu},  // a negative order stays in its layer
        {0, 32767, 0x8000FFFFu}, {1, -32768, 0x80010000u}, {-1, 5, 0x7FFF8005u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeSortingGroupKey(c.layer, c.order), c.key) << c.layer << " " << c.order;
    EXPECT_LT(MakeSortingGroupKey(0, 32767), MakeSortingGroupKey(1, -32768)) << "a higher layer sorts after";
}

class SortingGroupRegistryTest : public RendererFixture
{
protected:
    std::int32_t PlaceAt(const Vector3f& position)
    {
        GameObject& gameObject = MakeGameObject("Group");
        gameObject.GetTransform().SetPosition(position);
        return gameObject.GetTransform().GetInstanceID();
    }
    static std::uint32_t PointOf(const BaseRenderer& renderer) { return renderer.GetSettings().sortingGroup >> 12; }

    SortingGroupRegistry registry;
};

TEST_F(SortingGroupRegistryTest, OutermostGroupsGetSortPointsAndTheirRenderersPointAtThem)
{
    const int outer = registry.AddGroup(PlaceAt(Vector3f(1, 2, 3)), 2, -4);
    const int inner = registry.AddGroup(PlaceAt(Vector3f(9, 9, 9)), 7, 7, outer);
    const int other = registry.AddGroup(PlaceAt(Vector3f(-5, 0, 0)), 0, 1);
    MeshRenderer& a = MakeMeshObject("a", nullptr);
    MeshRenderer& b = MakeMeshObject("b", nullptr);
    MeshRenderer& c = MakeMeshObject("c", nullptr);
    MeshRenderer& loose = MakeMeshObject("loose", nullptr);
    registry.AddRenderer(outer, a);
    registry.AddRenderer(inner, b);
    registry.AddRenderer(other, c);
    registry.Update();

    const dynamic_array<SortPointOverride>& points = registry.GetSortPoints();
    ASSERT_EQ(points.size(), 2u) << "the inner group shares its outer group's point";
    EXPECT_EQ(points[0].bounds.m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(points[0].bounds.m_Extent, Vector3f(1, 1, 1));
    EXPECT_EQ(points[0].sortGroup, MakeSortingGroupKey(2, -4));
    EXPECT_EQ(points[1].bounds.m_Center, Vector3f(-5, 0, 0));
    EXPECT_EQ(PointOf(a), 0u);
    EXPECT_EQ(PointOf(b), 0u);
    EXPECT_EQ(PointOf(c), 1u);
    EXPECT_EQ(loose.GetSettings().sortingGroup, kNoSortingGroup);

    // Joining another group leaves the first; a group that goes lets its
    // renderers go; the inner group stands alone then.
    registry.AddRenderer(other, a);
    registry.RemoveGroup(outer);
    registry.Update();
    ASSERT_EQ(registry.GetSortPoints().size(), 2u);
    EXPECT_EQ(registry.GetSortPoints()[0].bounds.m_Center, Vector3f(9, 9, 9));
    EXPECT_EQ(PointOf(b), 0u);
    EXPECT_EQ(PointOf(a), 1u);
    EXPECT_EQ(PointOf(c), 1u);
    registry.RemoveRenderer(c);
    EXPECT_EQ(c.GetSettings().sortingGroup, kNoSortingGroup);
    EXPECT_FALSE(registry.IsGroup(outer));
    EXPECT_EQ(registry.AddGroup(PlaceAt(Vector3f()), 0, 0), outer) << "the slot is used again";
}
}  // namespace sorting_group_registry_tests
