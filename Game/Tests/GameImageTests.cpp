// The game's classes are registered with the runtime in the image "Game.dll".

#include "Game/App/AppMain.h"
#include "Game/Foundation/NumberAppender.h"
#include "Game/Foundation/SeededRandom.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::game_image_tests
{

// Opens Game.dll in the scripting domain, looks up three classes by namespace and name and
// compares each with the class its C++ type reports, then finds a method by name and calls it
// through the runtime.
TEST(GameImage, TheGamesClassesAreFoundByNameInGameDll)
{
    quarn::Assembly* assembly = quarn::ScriptingAssemblyOpen(quarn::ScriptingDomainGet(), "Game.dll");
    // The image is taken from this pointer, so a failed open ends the test here.
    ASSERT_NE(assembly, nullptr);
    quarn::Image* image = quarn::ScriptingAssemblyGetImage(assembly);
    EXPECT_EQ(quarn::ScriptingClassFromName(image, "Game", "AppMain"), quarn::ClassOf<Game::AppMain>());
    EXPECT_EQ(quarn::ScriptingClassFromName(image, "Game", "SeededRandom"), quarn::ClassOf<Game::SeededRandom>());
    EXPECT_EQ(quarn::ScriptingClassFromName(image, "Game", "NumberAppender"), quarn::ClassOf<Game::NumberAppender>());

    const quarn::MethodInfo* mobile =
        quarn::ScriptingClassGetMethodFromName(quarn::ClassOf<Game::AppMain>(), "IsMobileBuild", 0);
    ASSERT_NE(mobile, nullptr);
    quarn::Object* result = quarn::ScriptingInvoke(mobile, nullptr, nullptr, nullptr);
    // The bool comes back as an object and is unboxed first.
    EXPECT_TRUE(quarn::Unbox<bool>(result));
}

}  // namespace GameTests::game_image_tests
