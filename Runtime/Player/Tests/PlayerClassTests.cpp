// The player's classes reach the type registry with their factories, and
// their stored forms are linked.

#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Tests/PlayerTestFixture.h"

using namespace player_test;

namespace player_class_tests
{
class PlayerClasses : public PlayerTest
{
};

TEST_F(PlayerClasses, ManagersAreRegisteredWithTheirFactories)
{
    struct Row
    {
        const char* name;
        int32_t classId;
        int managerIndex;
        bool transferLinked;
    };
    const Row rows[] = {
        {"TimeManager", 5, ManagerIndex::TimeManager, IsTransferInstantiated<TimeManager>()},
        {"InputManager", 13, ManagerIndex::InputManager, IsTransferInstantiated<InputManager>()},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const TypeRecord* type = FindTypeByClassID(row.classId);
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type->className, row.name);
        EXPECT_EQ(type->base, TypeOf<GlobalGameManager>());
        EXPECT_NE(type->factory, nullptr);
        EXPECT_EQ(GetGameManagerTable().types[row.managerIndex], type);
        EXPECT_TRUE(row.transferLinked);

        Object* made = Object::Produce(type, 0, kMemBaseObject, ObjectCreationMode::Register);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->IsDerivedFrom(*type));
        EXPECT_STREQ(made->GetName(), row.name);
    }
}
}  // namespace player_class_tests
