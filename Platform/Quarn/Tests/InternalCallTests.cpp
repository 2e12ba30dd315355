// Internal-call registration, lookup and typed binding.

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace internal_call_tests
{

// Registers native functions under string names and finds them again, either as raw pointers
// through the lookup functions or through typed InternalCall objects that check the signature
// before calling. The small functions here give results that can be told apart, so a test sees
// which one a name led to. Registrations outlive the test that makes them, so each test uses names
// of its own.
std::int32_t AddNumbers(std::int32_t a, std::int32_t b)
{
    return a + b;
}
std::int32_t MultiplyNumbers(std::int32_t a, std::int32_t b)
{
    return a * b;
}
float GetTime()
{
    // 1.5 is exact in binary floating point, so callers can compare it with EXPECT_EQ.
    return 1.5f;
}

TEST(QuarnInternalCalls, ASecondRegistrationReplacesTheFirst)
{
    quarn::ScriptingAddInternalCall("QuarnTests.Math::Combine", &AddNumbers);
    quarn::ScriptingAddInternalCall("QuarnTests.Math::Combine", &MultiplyNumbers);
    EXPECT_EQ(quarn::ScriptingLookupInternalCall("QuarnTests.Math::Combine"),
              reinterpret_cast<void*>(&MultiplyNumbers));
    quarn::InternalCall<std::int32_t(std::int32_t, std::int32_t)> combine(
        "QuarnTests.Math::Combine(System.Int32,System.Int32)");
    // 6 * 7 = 42, where the replaced AddNumbers would give 13. The name asked for has a parameter
    // list that the registered one lacks.
    EXPECT_EQ(combine(6, 7), 42);
}

TEST(QuarnInternalCalls, LookupTriesTheFullNameThenTheNameBeforeTheParenthesis)
{
    quarn::AddInternalCall("QuarnTests.Time::get_time", &GetTime);
    // Cut at the parenthesis, this name would lead to GetTime; finding AddNumbers shows that the
    // full name is tried first.
    quarn::AddInternalCall("QuarnTests.Time::get_time(exact)", &AddNumbers);
    struct Row
    {
        const char* lookup;
        void* expected;
    } rows[] = {
        {"QuarnTests.Time::get_time()", reinterpret_cast<void*>(&GetTime)},
        {"QuarnTests.Time::get_time", reinterpret_cast<void*>(&GetTime)},
        {"QuarnTests.Time::get_time(exact)", reinterpret_cast<void*>(&AddNumbers)},
        {"QuarnTests.Time::get_tim()", nullptr},
        {"QuarnTests.Time::get_time2", nullptr},
        {"QuarnTests.Time::get_tim", nullptr},
    };
    // The rows that expect null are near misses: get_time2 and get_tim show that a name must match
    // whole, not by its beginning.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.lookup);
        EXPECT_EQ(quarn::LookupInternalCall(row.lookup), row.expected);
    }
}

TEST(QuarnInternalCalls, AMismatchedSignatureRaisesMissingMethodInsteadOfCalling)
{
    quarn::AddInternalCall("QuarnTests.Math::Sum", &AddNumbers);
    quarn::InternalCall<float(std::int32_t)> wrong("QuarnTests.Math::Sum(System.Int32)");
    // Has to exist before the call, because the mismatch is reported while the call is being
    // refused.
    ReportCapture reports;
    try
    {
        wrong(1);
        FAIL() << "called through the wrong type";
    }
    catch (const quarn::ManagedException& e)
    {
        ASSERT_TRUE(e.Is<quarn::MissingMethodException>());
        EXPECT_EQ(e.GetException()->get_Message()->ToUtf8(), "QuarnTests.Math::Sum(System.Int32)");
    }
    // The refused function is not kept, so the object stays unbound.
    EXPECT_FALSE(wrong.IsBound());
    EXPECT_TRUE(reports.Contains(
        "QuarnTests.Math::Sum(System.Int32) is registered as int (*)(int, int) but called as float (*)(int)"));
}

TEST(QuarnInternalCalls, AnUnboundCallRaisesUntilItIsRegistered)
{
    quarn::InternalCall<float()> later("QuarnTests.Late::get_value()");
    // Failing twice and then succeeding through the same object shows that a failed lookup isn't
    // remembered: once the name is registered, the next call binds.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            later();
            FAIL() << "called an unregistered function";
        }
        catch (const quarn::ManagedException& e)
        {
            EXPECT_EQ(e.GetException()->get_Message()->ToUtf8(), "QuarnTests.Late::get_value()");
        }
    }
    quarn::AddInternalCall("QuarnTests.Late::get_value", &GetTime);
    EXPECT_EQ(later(), 1.5f);
    EXPECT_TRUE(later.IsBound());
}

// Registration works before the runtime starts: this one runs during static initialisation.
const bool kRegisteredEarly = [] {
    // Static initialisers in different source files have no fixed order among them, so the table
    // must be ready for use whenever the first registration arrives.
    quarn::AddInternalCall("QuarnTests.Early::Add", &AddNumbers);
    return true;
}();

TEST(QuarnInternalCalls, RegistrationBeforeTheRuntimeStarts)
{
    ASSERT_TRUE(kRegisteredEarly);
    quarn::InternalCall<std::int32_t(std::int32_t, std::int32_t)> early(
        "QuarnTests.Early::Add(System.Int32,System.Int32)");
    EXPECT_EQ(early(2, 2), 4);
}

}  // namespace internal_call_tests
using namespace internal_call_tests;
}  // namespace QuarnTests
