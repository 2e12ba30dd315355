#pragma once
// A fixture for tests of script components and managed calls: the managed
// runtime started through its start-up row, a script manager on the engine
// image (and the images a test adds), and the engine objects a test makes,
// destroyed at its end with the class tables released.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ObjectModel/GameObjects/GameObject.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/ObjectModel/Transform/Transform.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"

namespace script_manager_test
{
class ScriptManagerTest : public ::testing::Test
{
protected:
    // The images the script manager loads, in order; the engine's first.
    explicit ScriptManagerTest(std::initializer_list<const char*> images = {"OmbraEngine.dll"}) : m_Images(images) {}

    void SetUp() override
    {
        ASSERT_TRUE(m_Startup.Succeeded());
        m_Manager = Make<QuarnManager>();
        for (const char* image : m_Images)
            m_Manager->GetAssemblyNames().push_back(core::string(image));
        m_Manager->AwakeFromLoad(kAwakeFromStoredFile);
    }

    void TearDown() override
    {
        object_test_support::DestroyEveryLiveObject();
        ReleaseScriptingClassTables();
    }

    template <class T>
    static T* Make()
    {
        return static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    }

    // An active game object with its transform, woken as made from code.
    static GameObject& MakeGameObject(const char* name)
    {
        GameObject* gameObject = Make<GameObject>();
        gameObject->Reset();
        gameObject->SetName(name);
        gameObject->AwakeFromLoad(kAwakeCreatedFromCode);
        gameObject->Activate();
        Transform* transform = Make<Transform>();
        transform->Reset();
        gameObject->InsertComponentAtFront(transform);
        transform->AwakeFromLoad(kAwakeCreatedFromCode);
        return *gameObject;
    }

    QuarnManager* m_Manager = nullptr;

private:
    std::vector<const char*> m_Images;
    StartupScope m_Startup{StartupStep::ScriptingRuntime};
};
}  // namespace script_manager_test
