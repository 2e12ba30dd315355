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

// Calls the bridge makes in the tests: every kind of argument, results,
// exceptions.
class Probe final : public quarn::Object
{
public:
    std::int32_t total = 0;

    static std::int32_t Combine(std::int32_t a, float b, bool c) { return a * 100 + std::int32_t(b * 10.0f) + c; }
    static quarn::Ref<quarn::String> Echo(quarn::Ref<quarn::String> text) { return text; }
    static std::int32_t Length(quarn::Ref<quarn::Array<std::int32_t>> values) { return values->Length(); }
    static void Fail() { quarn::Throw<quarn::InvalidOperationException>("the probe failed"); }
    static std::int32_t One(std::int32_t value) { return value; }
    std::int32_t Add(std::int32_t value) { return total += value; }

    QUARN_CLASS("ScriptingTests", Probe, quarn::Object)
    {
        QUARN_FIELD(total);
        QUARN_METHOD(Combine);
        QUARN_METHOD(Echo);
        QUARN_METHOD(Length);
        QUARN_METHOD(Fail);
        QUARN_METHOD(One);
        QUARN_METHOD(Add);
    }
};

// Asks the log pipeline's stack-trace extractor from inside a managed call.
class TraceProbe final : public quarn::Object
{
public:
    using Extractor = void (*)(std::int32_t mode);
    static inline Extractor extractor = nullptr;
    static void Extract(std::int32_t mode) { extractor(mode); }

    QUARN_CLASS("ScriptingTests", TraceProbe, quarn::Object) { QUARN_METHOD(Extract); }
};

// An exception whose message cannot be read.
class UnreadableException final : public quarn::Exception
{
public:
    UnreadableException() : quarn::Exception("unreadable") {}
    quarn::Ref<quarn::String> get_Message() override { quarn::Throw<quarn::NotSupportedException>("no message"); }

    QUARN_CLASS("ScriptingTests", UnreadableException, quarn::Exception) {}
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

// A managed class without a namespace.
class GlobalProbe final : public quarn::Object
{
public:
    QUARN_CLASS("", GlobalProbe, quarn::Object) {}
};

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

public:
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

// The same with the managed runtime started through its start-up row (its GC
// handles back the twins) and a script manager on the engine and test images.
class ScriptingRuntimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_Startup.Succeeded());
        m_Manager = ScriptingTest::OpenManager({"OmbraEngine.dll", "ScriptingTests.dll"});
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

    QuarnManager* m_Manager = nullptr;

private:
    StartupScope m_Startup{StartupStep::ScriptingRuntime};
};

}  // namespace scripting_test
