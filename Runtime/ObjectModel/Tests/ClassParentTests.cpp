// The parent of a class is stated by the class table, by Super and by the C++
// base; the class bindings check at compile time that the three agree. These
// stand-ins show each disagreement being caught.

#include <gtest/gtest.h>

#include "Runtime/ObjectModel/GameObjects/Component.h"
#include "Runtime/ObjectModel/Objects/Object.h"

namespace class_parent_tests
{
using Ombra::Component;

// Transform's row gives it Component as base.
struct AsTheTableSays : Component
{
    OMBRA_BUILTIN_CLASS(Transform)
    using Super = Component;
};
struct SuperNotTheTablesBase : EditorExtension
{
    OMBRA_BUILTIN_CLASS(Transform)
    using Super = EditorExtension;
};
struct SuperNotACppBase : EditorExtension
{
    OMBRA_BUILTIN_CLASS(Transform)
    using Super = Component;
};

static_assert(SuperIsTheTablesBase<AsTheTableSays>() && SuperIsACppBase<AsTheTableSays>());
static_assert(!SuperIsTheTablesBase<SuperNotTheTablesBase>());
static_assert(SuperIsTheTablesBase<SuperNotACppBase>() && !SuperIsACppBase<SuperNotACppBase>());
static_assert(SuperIsTheTablesBase<Object>() && SuperIsACppBase<Object>());

TEST(ClassParents, TheTableGivesEachRowItsBase)
{
    EXPECT_EQ(GetBuiltinBase(BuiltinType::Transform), BuiltinType::Component);
    EXPECT_EQ(GetBuiltinBase(BuiltinType::RectTransform), BuiltinType::Transform);
    EXPECT_EQ(GetBuiltinBase(BuiltinType::EditorExtension), BuiltinType::Object);
    for (int type = 1; type < kBuiltinClassCount; ++type)
        EXPECT_EQ(GetBuiltinBase(BuiltinType(type)), GetBuiltinTypeInfo(BuiltinType(type)).base) << type;
}
}  // namespace class_parent_tests
