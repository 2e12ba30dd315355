#pragma once
// What the bridge's tests share: the object unit started as the engine starts
// it, a script manager opened on chosen assemblies, and the managed classes of
// the test image "ScriptingTests.dll".

#include <gtest/gtest.h>

#include <initializer_list>

#include "Platform/Quarn/Quarn.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/Scripting/ClassTables/ScriptingClassTables.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"
#include "ScriptingApi/Core/EngineObjects.h"

namespace ScriptingTests
{

class Greeter : public quarn::Object
{
public:
    void Greet() {}
    static void Make() {}
    void Take(std::int32_t value) {}

    class Inner final : public quarn::Object
    {
    public:
        QUARN_NESTED_CLASS(Greeter, Inner, quarn::Object) {}
    };

    QUARN_CLASS("ScriptingTests", Greeter, quarn::Object)
    {
        QUARN_METHOD(Greet);
        QUARN_METHOD(Make);
        QUARN_METHOD(Take);
    }
};

class LoudGreeter final : public Greeter
{
public:
    void Shout() {}

    QUARN_CLASS("ScriptingTests", LoudGreeter, Greeter) { QUARN_METHOD(Shout); }
};

}  // namespace ScriptingTests

namespace OmbraEngine::Video
{
// Named like a native type, yet no engine object: never that type's class.
class LowerResBlitTexture final : public quarn::Object
{
public:
    QUARN_CLASS("OmbraEngine.Video", LowerResBlitTexture, quarn::Object) {}
};
}  // namespace OmbraEngine::Video

namespace scripting_test
{

// Classes registered, numbered and initialised; the class tables released
// and every object destroyed afterwards.
class ScriptingTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_Startup.Succeeded()); }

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

    // A script manager listing the assemblies, awoken as after loading.
    static QuarnManager* OpenManager(std::initializer_list<const char*> assemblies)
    {
        QuarnManager* manager = Make<QuarnManager>();
        for (const char* name : assemblies)
            manager->GetAssemblyNames().push_back(core::string(name));
        manager->AwakeFromLoad(kAwakeFromStoredFile);
        return manager;
    }

private:
    StartupScope m_Startup{StartupStep::TypeRegistry};
};

}  // namespace scripting_test
