// ScriptingInvoke, object creation and initialisation, exceptions across calls.

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace invoke_tests
{

using quarn::ClassOf;
using quarn::MethodInfo;
using quarn::Object;

// Calls methods through their metadata: MethodOf finds a MethodInfo, and ScriptingInvoke takes it
// with a target and an array of argument pointers and gives back a boxed result or null. An
// exception goes into the slot the caller passes, or is thrown as a ManagedException when there is
// no slot. Creating objects, building exceptions by name and the shadow stack are checked with the
// same helper. Its default count of -1 accepts any number of parameters, and a method that isn't
// found is recorded as a failure but still returned as null.
const MethodInfo* MethodOf(quarn::Class* klass, const char* name, std::int32_t count = -1)
{
    const MethodInfo* method = quarn::ScriptingClassGetMethodFromName(klass, name, count);
    EXPECT_NE(method, nullptr) << name;
    return method;
}

TEST(QuarnInvoke, AddReturnsABoxedResult)
{
    auto calculator = New<Calculator>();
    std::int32_t a = 2, b = 3;
    // Value arguments are passed as the addresses of plain variables, not as boxed objects.
    void* args[] = {&a, &b};
    // Starts as a junk pointer that is never dereferenced, so the null check below proves that a
    // successful call clears the slot.
    Object* exception = reinterpret_cast<Object*>(1);
    Object* result =
        quarn::ScriptingInvoke(MethodOf(ClassOf<Calculator>(), "Add", 2), calculator.Get(), args, &exception);
    EXPECT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->GetClass(), ClassOf<std::int32_t>());
    EXPECT_EQ(quarn::Unbox<std::int32_t>(result), 5);
}

TEST(QuarnInvoke, AThrowingMethodReturnsNullWithTheException)
{
    auto calculator = New<Calculator>();
    Object* exception = nullptr;
    Object* result =
        quarn::ScriptingInvoke(MethodOf(ClassOf<Calculator>(), "Fail"), calculator.Get(), nullptr, &exception);
    // A null result alone doesn't mean failure, since a call such as Divide also gives null when
    // it succeeds; the exception slot decides.
    EXPECT_EQ(result, nullptr);
    ASSERT_NE(exception, nullptr);
    ASSERT_TRUE(quarn::Is<quarn::InvalidOperationException>(exception));
    EXPECT_EQ(static_cast<quarn::Exception*>(exception)->get_Message()->ToUtf8(), "the calculator failed");
}

TEST(QuarnInvoke, WithoutAnExceptionSlotTheExceptionPropagates)
{
    auto calculator = New<Calculator>();
    EXPECT_THROW(quarn::ScriptingInvoke(MethodOf(ClassOf<Calculator>(), "Fail"), calculator.Get(), nullptr, nullptr),
                 quarn::ManagedException);
}

// Records its own destruction through a pointer, because the object is gone by the time the test
// looks. The bool must outlive the frame that holds the Sentinel.
struct Sentinel
{
    bool* destroyed;
    ~Sentinel() { *destroyed = true; }
};

// Leaves by the raise alone, and so has no return statement. The Sentinel is built first so that
// the exception has a live local to unwind.
std::int32_t RaiseThroughNativeFrames(bool* destroyed)
{
    Sentinel sentinel{destroyed};
    quarn::ScriptingRaiseException(
        quarn::ScriptingExceptionFromName(quarn::ScriptingGetCorlib(), "System", "ArgumentException", "bad argument"));
}

TEST(QuarnInvoke, RaisingUnwindsThroughCppDestructors)
{
    bool destroyed = false;
    try
    {
        RaiseThroughNativeFrames(&destroyed);
        FAIL() << "raise returned";
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_TRUE(e.Is<quarn::ArgumentException>());
        // The text of what() is the full class name, a colon and the message.
        EXPECT_STREQ(e.what(), "System.ArgumentException: bad argument");
    }
    EXPECT_TRUE(destroyed);
}

TEST(QuarnInvoke, ArgumentKinds)
{
    auto calculator = New<Calculator>();
    Object* exception = nullptr;

    std::int32_t value = 21;
    void* one[] = {&value};
    Object* twice = quarn::ScriptingInvoke(MethodOf(ClassOf<Calculator>(), "Twice"), nullptr, one, &exception);
    EXPECT_EQ(quarn::Unbox<std::int32_t>(twice), 42) << "static method, no target";

    String* name = quarn::ScriptingStringNew("metro");
    // A reference argument goes in as the object pointer itself, where an int goes in as its
    // address.
    void* reference[] = {name};
    Object* greeting =
        quarn::ScriptingInvoke(MethodOf(ClassOf<Calculator>(), "Greet"), calculator.Get(), reference, &exception);
    EXPECT_EQ(static_cast<String*>(greeting)->ToUtf8(), "hello metro") << "references passed as themselves";

    std::int32_t a = 17, b = 5, quotient = 0;
    // The third entry is the address of quotient, which the method fills with 17 / 5 = 3; the call
    // itself gives back null.
    void* out[] = {&a, &b, &quotient};
    EXPECT_EQ(quarn::ScriptingInvoke(MethodOf(ClassOf<Calculator>(), "Divide"), calculator.Get(), out, &exception),
              nullptr);
    EXPECT_EQ(quotient, 3) << "by-reference parameters write through";

    Point p{1, 2};
    void* structs[] = {&p};
    Object* moved =
        quarn::ScriptingInvoke(MethodOf(ClassOf<Calculator>(), "Offset"), calculator.Get(), structs, &exception);
    EXPECT_EQ(quarn::Unbox<Point>(moved).y, 2.0f) << "structs by address, returned boxed";

    Point target{3, 4};
    // The target is the address of a plain Point, without boxing: 3 * 3 + 4 * 4 = 25.
    Object* length = quarn::ScriptingInvoke(MethodOf(ClassOf<Point>(), "LengthSquared"), &target, nullptr, &exception);
    EXPECT_EQ(quarn::Unbox<float>(length), 25.0f) << "value-type methods get the value's address";
    float factor = 2;
    void* scale[] = {&factor};
    // Scale must work on target itself and not on a copy, so x goes from 3 to 6.
    quarn::ScriptingInvoke(MethodOf(ClassOf<Point>(), "Scale"), &target, scale, &exception);
    EXPECT_EQ(target.x, 6.0f);
    EXPECT_EQ(exception, nullptr);
}

TEST(QuarnInvoke, BadTargetsAndArgumentsBecomeExceptions)
{
    Object* exception = nullptr;
    const MethodInfo* add = MethodOf(ClassOf<Calculator>(), "Add", 2);
    std::int32_t a = 1, b = 2;
    void* args[] = {&a, &b};
    EXPECT_EQ(quarn::ScriptingInvoke(add, nullptr, args, &exception), nullptr);
    EXPECT_TRUE(quarn::Is<quarn::TargetException>(exception)) << "instance method without target";

    auto payload = New<Payload>(1);
    // The target is a live object, but not a Calculator, so it must be refused before the method
    // runs on it.
    quarn::ScriptingInvoke(add, payload.Get(), args, &exception);
    EXPECT_TRUE(quarn::Is<quarn::TargetException>(exception)) << "target of another class";

    const MethodInfo* accumulate = MethodOf(ClassOf<Calculator>(), "Accumulate", 1);
    void* wrong[] = {payload.Get()};
    // The Ref that New returns is a temporary that lasts to the end of the full expression, and so
    // through the whole call.
    quarn::ScriptingInvoke(accumulate, New<Calculator>().Get(), wrong, &exception);
    EXPECT_TRUE(quarn::Is<quarn::ArgumentException>(exception)) << "argument of another class";

    // Null passes the check of the argument's class, so the failure comes from inside the method
    // and has a different exception type.
    void* missing[] = {nullptr};
    quarn::ScriptingInvoke(accumulate, New<Calculator>().Get(), missing, &exception);
    EXPECT_TRUE(quarn::Is<quarn::NullReferenceException>(exception)) << "null argument dereferenced by the method";
}

TEST(QuarnInvoke, ConvertArgsChecksTheCountAndUnboxes)
{
    auto calculator = New<Calculator>();
    const MethodInfo* add = MethodOf(ClassOf<Calculator>(), "Add", 2);
    Object* boxed[] = {quarn::Box(40).Get(), quarn::Box(2).Get()};
    Object* exception = nullptr;
    Object* result = quarn::ScriptingInvokeConvertArgs(add, calculator.Get(), boxed, 2, &exception);
    EXPECT_EQ(quarn::Unbox<std::int32_t>(result), 42);

    // The array still has two entries; the count passed in is what gets compared with the method's
    // two parameters.
    EXPECT_EQ(quarn::ScriptingInvokeConvertArgs(add, calculator.Get(), boxed, 1, &exception), nullptr);
    EXPECT_TRUE(quarn::Is<quarn::TargetParameterCountException>(exception));

    // A boxed float is not converted to an int: the boxed type has to match the parameter.
    Object* wrongType[] = {quarn::Box(1.5f).Get(), quarn::Box(2).Get()};
    EXPECT_EQ(quarn::ScriptingInvokeConvertArgs(add, calculator.Get(), wrongType, 2, &exception), nullptr);
    EXPECT_TRUE(quarn::Is<quarn::InvalidCastException>(exception));

    // The null stands for 0, so the sum is 0 + 7.
    Object* nulls[] = {nullptr, quarn::Box(7).Get()};
    result = quarn::ScriptingInvokeConvertArgs(add, calculator.Get(), nulls, 2, &exception);
    EXPECT_EQ(quarn::Unbox<std::int32_t>(result), 7) << "a null value argument is its zero value";
}

TEST(QuarnInvoke, ObjectNewRunsFieldInitialisersAndInitRunsTheManagedConstructor)
{
    // Creation and construction are separate steps. After ScriptingObjectNew only the field
    // initialisers have run, leaving total at 0; ScriptingObjectInit then runs the constructor,
    // which brings it to 100.
    auto* calculator = static_cast<Calculator*>(quarn::ScriptingObjectNew(ClassOf<Calculator>()));
    ASSERT_NE(calculator, nullptr);
    EXPECT_EQ(calculator->ratio, 1.0);
    EXPECT_EQ(calculator->total, 0);
    Object* exception = nullptr;
    quarn::ScriptingObjectInit(calculator, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(calculator->total, 100);
    auto* scientific = static_cast<ScientificCalculator*>(quarn::ScriptingObjectNew(ClassOf<ScientificCalculator>()));
    quarn::ScriptingObjectInit(scientific);
    EXPECT_EQ(scientific->total, 100) << "the nearest base's constructor";

    ReportCapture reports;
    // An interface and an abstract class can't be created; the result is null and not an
    // exception, with a report that names the class.
    EXPECT_EQ(quarn::ScriptingObjectNew(ClassOf<IShape>()), nullptr);
    EXPECT_EQ(quarn::ScriptingObjectNew(ClassOf<quarn::ValueType>()), nullptr);
    EXPECT_TRUE(reports.Contains("Cannot create an instance of System.ValueType"));
}

TEST(QuarnInvoke, ExceptionsFromNameAndTheirStackTrace)
{
    Object* exception =
        quarn::ScriptingExceptionFromName(quarn::ScriptingGetCorlib(), "System", "InvalidOperationException", "text");
    EXPECT_TRUE(quarn::Is<quarn::InvalidOperationException>(exception));
    ReportCapture reports;
    // An unknown class name still gives a usable object, a plain Exception, and the report keeps
    // the name that was asked for.
    Object* fallback =
        quarn::ScriptingExceptionFromName(quarn::ScriptingGetCorlib(), "System", "NoSuchException", "text");
    EXPECT_EQ(fallback->GetClass(), ClassOf<quarn::Exception>());
    EXPECT_TRUE(reports.Contains("No exception class System.NoSuchException"));

    auto calculator = New<Calculator>();
    Object* thrown = nullptr;
    quarn::ScriptingInvoke(MethodOf(ClassOf<Calculator>(), "Fail"), calculator.Get(), nullptr, &thrown);
    Ref<quarn::StackTrace> trace = static_cast<quarn::Exception*>(thrown)->GetStackTrace();
    ASSERT_NE(trace, nullptr);
    ASSERT_GE(trace->FrameCount(), 1);
    EXPECT_EQ(trace->GetFrame(0)->GetMethod(), MethodOf(ClassOf<Calculator>(), "Fail"));
    // The whole text is compared, so the trace must hold the single frame of Fail and nothing
    // more.
    EXPECT_EQ(trace->Format(), "QuarnTests.Calculator:Fail()\n");
}

// Reports the shadow stack depth as seen from inside a managed method, counting the frame that the
// method opens for itself.
class Traced : public quarn::Object
{
public:
    std::int32_t Depth()
    {
        // Must come before the depth is read; otherwise the result would be one lower.
        QUARN_FRAME();
        return static_cast<std::int32_t>(quarn::ShadowStackDepth());
    }
    // Listing Depth here is what lets MethodOf find it by name.
    QUARN_CLASS("QuarnTests", Traced, quarn::Object) { QUARN_METHOD(Depth); }
};

TEST(QuarnInvoke, ManagedCodeAddsItsOwnFrames)
{
    auto traced = New<Traced>();
    // Measured and not taken as zero, so the expectations hold however deep the stack already is.
    std::size_t base = quarn::ShadowStackDepth();
    EXPECT_EQ(traced->Depth(), static_cast<std::int32_t>(base + 1));
    Object* exception = nullptr;
    Object* depth = quarn::ScriptingInvoke(MethodOf(ClassOf<Traced>(), "Depth"), traced.Get(), nullptr, &exception);
    // The direct call above adds one frame; going through ScriptingInvoke adds a second.
    EXPECT_EQ(quarn::Unbox<std::int32_t>(depth), static_cast<std::int32_t>(base + 2)) << "invoke frame and own frame";
    // Both frames must be gone again once the calls return.
    EXPECT_EQ(quarn::ShadowStackDepth(), base);
}

}  // namespace invoke_tests
using namespace invoke_tests;
}  // namespace QuarnTests

QUARN_DEFINE(QuarnTests::invoke_tests::Traced);
