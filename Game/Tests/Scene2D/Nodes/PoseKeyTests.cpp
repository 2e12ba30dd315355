// PoseKey: the record is registered in "Game.dll" with its four floats in
// declared order after the object header, and the constructor stores its
// arguments in that order.

#include <string>
#include <vector>

#include "Game/Scene2D/Nodes/PoseKey.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::pose_key_tests
{

TEST(PoseKey, FourFloatsInDeclaredOrder)
{
    quarn::Assembly* assembly = quarn::ScriptingAssemblyOpen(quarn::ScriptingDomainGet(), "Game.dll");
    ASSERT_NE(assembly, nullptr);
    quarn::Class* klass = quarn::ScriptingClassFromName(quarn::ScriptingAssemblyGetImage(assembly), "Game", "PoseKey");
    ASSERT_EQ(klass, quarn::ClassOf<Game::PoseKey>());

    std::vector<std::string> names;
    std::vector<std::int32_t> offsets;
    void* iterator = nullptr;
    while (quarn::FieldInfo* field = quarn::ScriptingClassGetFields(klass, &iterator))
    {
        names.push_back(quarn::ScriptingFieldGetName(field));
        offsets.push_back(quarn::ScriptingFieldGetOffset(field));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"OffsetX", "OffsetY", "Rotation", "Value"}));
    EXPECT_EQ(offsets, (std::vector<std::int32_t>{16, 20, 24, 28}));

    auto key = quarn::New<Game::PoseKey>(1.5f, -2.0f, 90.0f, 0.25f);
    EXPECT_EQ(key->OffsetX, 1.5f);
    EXPECT_EQ(key->OffsetY, -2.0f);
    EXPECT_EQ(key->Rotation, 90.0f);
    EXPECT_EQ(key->Value, 0.25f);
}

}  // namespace GameTests::pose_key_tests
