// Objects, references, type tests and casts.

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace object_model_tests
{

using quarn::As;
using quarn::Cast;
using quarn::ClassOf;
using quarn::Is;
using quarn::ManagedException;
using quarn::Object;

TEST(QuarnObjects, HeaderIsVtableThenClassThenFields)
{
    auto calculator = New<Calculator>();
    // Views the object as an array of pointers: word 0 is the vtable and word 1 the class. With
    // 8-byte pointers these take 16 bytes, which is why the first field, total, is expected at
    // offset 16.
    const auto* words = reinterpret_cast<const void* const*>(calculator.Get());
    EXPECT_EQ(words[1], ClassOf<Calculator>());
    quarn::FieldInfo* total = quarn::ScriptingClassGetFieldFromName(ClassOf<Calculator>(), "total");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(quarn::ScriptingFieldGetOffset(total), 16);
    calculator->total = 0x1234;
    std::int32_t stored;
    // Reads the field through its raw offset, not through the member, to prove that the reported
    // offset and the C++ layout agree. Copying the bytes avoids an aliased read.
    std::memcpy(&stored, reinterpret_cast<const char*>(calculator.Get()) + 16, sizeof stored);
    EXPECT_EQ(stored, 0x1234);
}

TEST(QuarnObjects, NullReferenceRaisesTheManagedException)
{
    Ref<Calculator> nothing;
    try
    {
        // Add uses no member of the object, so no memory access could fault here; the exception
        // has to come from the reference's own null check.
        nothing->Add(1, 2);
        FAIL() << "no exception";
    }
    catch (const ManagedException& e)
    {
        EXPECT_TRUE(e.Is<quarn::NullReferenceException>());
        EXPECT_STREQ(e.what(), "System.NullReferenceException: Object reference not set to an instance of an object.");
    }
}

// Each row is tested against a base class, a derived class, an interface and an unrelated class.
// Null belongs to none of them, and As must give null wherever Is says false.
TEST(QuarnObjects, TypeTestsFollowTheHierarchyAndInterfaces)
{
    Ref<Object> scientific = New<ScientificCalculator>();
    Ref<Object> plain = New<Calculator>();
    struct Row
    {
        const char* name;
        Ref<Object> object;
        bool isCalculator, isScientific, isShape, isString;
    } rows[] = {
        {"scientific", scientific, true, true, true, false},
        {"plain", plain, true, false, false, false},
        {"string", quarn::Str("x"), false, false, false, true},
        {"null", nullptr, false, false, false, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Is<Calculator>(row.object), row.isCalculator);
        EXPECT_EQ(Is<ScientificCalculator>(row.object), row.isScientific);
        EXPECT_EQ(Is<IShape>(row.object), row.isShape);
        EXPECT_EQ(Is<String>(row.object), row.isString);
        EXPECT_EQ(As<Calculator>(row.object) != nullptr, row.isCalculator);
    }
    // The interface pointer must also dispatch correctly: 2.5 is what ScientificCalculator returns
    // from Area.
    EXPECT_FLOAT_EQ(quarn::AsInterface<IShape>(scientific)->Area(), 2.5f);
    EXPECT_EQ(quarn::AsInterface<IShape>(plain), nullptr);
}

TEST(QuarnObjects, ExplicitCastOfTheWrongClassNamesBothClasses)
{
    Ref<Object> plain = New<Calculator>();
    EXPECT_EQ(Cast<Calculator>(plain), plain);
    // Casting a null reference gives null and does not raise; only an object of the wrong class
    // does.
    EXPECT_EQ(Cast<Calculator>(Ref<Object>()), nullptr);
    try
    {
        Cast<ScientificCalculator>(plain);
        FAIL() << "no exception";
    }
    catch (const ManagedException& e)
    {
        ASSERT_TRUE(e.Is<quarn::InvalidCastException>());
        // The message names the object's actual class first and the requested class second, both
        // with their namespace.
        EXPECT_EQ(e.GetException()->get_Message()->ToUtf8(),
                  "Unable to cast object of type 'QuarnTests.Calculator' to type 'QuarnTests.ScientificCalculator'.");
    }
}

TEST(QuarnObjects, VirtualMethodsOfSystemObject)
{
    Ref<Object> calculator = New<Calculator>();
    // Calculator does not override ToString, so the inherited version answers with the full class
    // name.
    EXPECT_EQ(calculator->ToString()->ToUtf8(), "QuarnTests.Calculator");
    EXPECT_TRUE(calculator->Equals(calculator.Get()));
    // The second calculator has the same field values, yet it is not equal: the inherited Equals
    // compares identity.
    EXPECT_FALSE(calculator->Equals(New<Calculator>().Get()));
    EXPECT_EQ(calculator->GetHashCode(), calculator->GetHashCode());
    EXPECT_EQ(calculator->GetType(), quarn::TypeOf<Calculator>());
    EXPECT_EQ(quarn::TypeOf<Calculator>()->get_FullName()->ToUtf8(), "QuarnTests.Calculator");
}

TEST(QuarnObjects, ConstructorArgumentsAndDefaultMemberValues)
{
    auto payload = New<Payload>(7);
    EXPECT_EQ(payload->value, 7);
    auto calculator = New<Calculator>();
    EXPECT_EQ(calculator->ratio, 1.0);
    EXPECT_EQ(calculator->label, nullptr);
}

// A static Ref is a root: its object survives collections.
Ref<Payload> g_Kept;

// Kept out of line so that the new object's pointer stays in this function's frame and not in the
// test's, where a leftover copy could keep the object alive. The returned weak handle does not
// keep it alive either.
[[gnu::noinline]] std::uint32_t KeepInAStatic()
{
    g_Kept = New<Payload>(41);
    return quarn::NewWeakGCHandle(g_Kept.Get());
}
[[gnu::noinline]] bool Alive(std::uint32_t weak)
{
    return quarn::GCHandleTarget(weak) != nullptr;
}
[[gnu::noinline]] std::int32_t KeptValue()
{
    return g_Kept->value;
}

// First the static alone must carry the object through three collections, then clearing the static
// must let it go. The second half shows that nothing else was holding it.
TEST(QuarnObjects, StaticsAreScannedByTheCollector)
{
    std::uint32_t watch = KeepInAStatic();
    for (int round = 0; round < 3; ++round)
    {
        // Overwrites old stack contents before each collection, so that a stale pointer there
        // cannot be what keeps the object alive.
        ClobberStack();
        quarn::Collect();
    }
    ASSERT_TRUE(Alive(watch));
    EXPECT_EQ(KeptValue(), 41);
    g_Kept = nullptr;
    // Collects repeatedly until the weak handle's target is gone, so the test does not depend on a
    // single collection reclaiming it.
    EXPECT_TRUE(CollectUntil([&] { return !Alive(watch); }));
    quarn::FreeGCHandle(watch);
}

// A managed class without fields, there only to be constructed wrongly as a local variable in the
// death test below.
struct NotOnTheStack : Object
{
    QUARN_CLASS("QuarnTests", NotOnTheStack, Object) {}
};

TEST(QuarnObjectsDeathTest, ConstructingOutsideNewStops)
{
    // In this style GoogleTest runs the test binary anew for the child process, where a bare fork
    // would carry over only the calling thread of a process that may have several.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH({ NotOnTheStack local; }, "constructed outside quarn::New");
}

}  // namespace object_model_tests
using namespace object_model_tests;
}  // namespace QuarnTests

// Stands at global scope after the namespaces are closed, hence the fully qualified name.
QUARN_DEFINE(QuarnTests::object_model_tests::NotOnTheStack);
