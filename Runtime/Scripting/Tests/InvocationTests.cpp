// Calls from native code into managed methods: arguments of every kind,
// results, the exception path and its log entry, checked calls, copies and
// the string conversion.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Platform/Quarn/String.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Player/Strings/UTFConversion.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/Invocation/ManagedInvocation.h"
#include "Runtime/Scripting/Invocation/ScriptingConversions.h"
#include "Runtime/Scripting/Invocation/ScriptingExceptions.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

using namespace scripting_test;

namespace invocation_tests
{
using Invocation = ScriptingRuntimeTest;

// Builds managed calls with ManagedInvocation, runs them against the Probe class and checks
// results, log entries and converted text. A call is set up with a method or a target object,
// takes its arguments in order through the Add functions, and then goes through Invoke or
// InvokeChecked. ProbeMethod finds a Probe method by name alone, with no filter on parameter
// count, and UnboxInt reads integer results. Tests that expect log entries create a ReportCapture
// before the call that reports. The last tests leave calls aside and check string conversion and
// the array helpers.
ScriptingMethodPtr ProbeMethod(const char* name)
{
    return FindMethodByName(quarn::ClassOf<ScriptingTests::Probe>(), name, kAnyParameterCount, kMethodFilterNone);
}

// Reads the payload in place without checking it, so the argument must be a non-null boxed 32-bit
// integer.
int32_t UnboxInt(ScriptingManagedObject boxed)
{
    return *static_cast<int32_t*>(quarn::ScriptingObjectUnbox(boxed));
}

TEST_F(Invocation, PassesCopiedValuesAndReturnsTheResult)
{
    ManagedInvocation call(ProbeMethod("Combine"));
    call.AddValue(7);
    call.AddFloat(2.5f);
    call.AddBool(true);
    ScriptingManagedObject exception = nullptr;
    ScriptingManagedObject result = call.Invoke(&exception);
    EXPECT_EQ(exception, nullptr);
    // Asserted rather than expected, because UnboxInt would read through a null result.
    ASSERT_NE(result, nullptr);
    // The result fits 7 * 100 + 2.5 * 10 + 1 = 726, so each argument shows in its own digits and a
    // lost or swapped one changes the number.
    EXPECT_EQ(UnboxInt(result), 726);
    EXPECT_EQ(call.GetArgumentKind(0), kManagedArgInt32);
    EXPECT_EQ(call.GetArgumentKind(1), kManagedArgFloat);
    EXPECT_EQ(call.GetArgumentKind(2), kManagedArgBool);
}

TEST_F(Invocation, PassesReferencesAsThemselves)
{
    // This form names assembly, namespace, class and method as text instead of taking a method
    // that was looked up before.
    ManagedInvocation echo("ScriptingTests.dll", "ScriptingTests", "Probe", "Echo");
    // The accented letter takes two bytes in UTF-8, so a conversion that went byte by byte would
    // not bring the same text back.
    echo.AddString("h\xC3\xA9llo");
    EXPECT_EQ(ScriptingStringToCore(echo.InvokeString()), "h\xC3\xA9llo");

    auto values = quarn::Array<std::int32_t>::New(5);
    ManagedInvocation length(ProbeMethod("Length"));
    length.AddArray(values.Get());
    EXPECT_EQ(UnboxInt(length.Invoke()), 5);

    auto probe = quarn::New<ScriptingTests::Probe>();
    // Constructed from an object, the call runs on that instance, and its field shows the effect.
    ManagedInvocation add(probe.Get(), "Add");
    add.AddValue(4);
    add.Invoke();
    // Arguments stay in place after a call, so invoking twice adds 4 twice and gives 8.
    add.Invoke();
    EXPECT_EQ(probe->total, 8);
}

TEST_F(Invocation, AThrowingCallLogsOneEntryAndReturnsNull)
{
    ReportCapture capture;
    ManagedInvocation call(ProbeMethod("Fail"));
    // The id travels with the call and turns up in the log entry, which ties the exception to an
    // engine object.
    call.SetInstanceID(77);
    ScriptingManagedObject exception = nullptr;
    EXPECT_EQ(call.Invoke(&exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(quarn::ScriptingClassGetName(quarn::ScriptingObjectGetClass(exception)), "InvalidOperationException");
    const std::vector<ReportCapture::Report> reports = capture.Reports();
    // Stops the test before reports[0] is read from an empty list.
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].mode, 0x20100);
    EXPECT_EQ(reports[0].instanceID, 77);
    EXPECT_EQ(reports[0].message, "InvalidOperationException: the probe failed");
    EXPECT_EQ(reports[0].type, kLogTypeException);
    EXPECT_EQ(reports[0].line, -1);
    EXPECT_EQ(reports[0].file, "currently not available on quarn");

    // A caller that reports on its own switches the log off.
    call.SetLogExceptions(false);
    // With logging off the exception still comes back through the pointer; only the log entry is
    // left out, so the count stays at the one from the first call.
    EXPECT_EQ(call.Invoke(&exception), nullptr);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(capture.Reports().size(), 1u);
}

TEST_F(Invocation, CheckedCallsNeedTheExactArgumentCount)
{
    ManagedInvocation call(ProbeMethod("One"));
    call.AddValue(1);
    call.AddValue(2);
    // A non-null dummy address, only ever compared and not followed. It shows that the checked
    // call resets the pointer to null even when it refuses to run.
    ScriptingManagedObject exception = reinterpret_cast<ScriptingManagedObject>(uintptr_t(1));
    // Two arguments for a method of one parameter: the call returns null and reports no exception,
    // so a null result alone does not tell a caller that the method threw.
    EXPECT_EQ(call.InvokeChecked(&exception), nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(call.InvokeChecked(), nullptr);
    // Drops arguments from the end until the count fits, so of 1 and 2 the first one stays and the
    // checked call goes through.
    call.TrimArgumentsToParameterCount();
    EXPECT_EQ(call.ArgumentCount(), 1);
    EXPECT_EQ(UnboxInt(call.InvokeChecked()), 1);
}

TEST_F(Invocation, ACopyPointsAtItsOwnSlotsAndHasNoMethod)
{
    auto text = quarn::Str("kept");
    // Default-constructed first, so that the assignment below is what gets tested; the copy
    // constructor has its turn further down.
    ManagedInvocation copy;
    {
        ManagedInvocation source(ProbeMethod("Combine"));
        source.SetInstanceID(5);
        source.AddValue(3);
        source.AddFloat(0.5f);
        source.AddManagedString(text.Get());
        copy = source;
        // The source is emptied, its first slot is overwritten with 99 and then it goes out of
        // scope. Had the copy kept pointers into the source's slots, it would no longer read 3 and
        // 0.5.
        source.ClearArguments();
        source.AddValue(99);
    }
    // Only the arguments are copied. The method and the instance id 5 stay behind, so a copy needs
    // SetMethod before it can call anything.
    EXPECT_EQ(copy.GetMethod(), nullptr);
    EXPECT_EQ(copy.GetInstanceID(), 0);
    ASSERT_EQ(copy.ArgumentCount(), 3);
    EXPECT_EQ(*static_cast<int32_t*>(copy.GetArgumentPointer(0)), 3);
    EXPECT_EQ(*static_cast<float*>(copy.GetArgumentPointer(1)), 0.5f);
    // For a value the argument pointer leads to a slot inside the call; for a managed reference it
    // is the object itself, so source and copy give the same address.
    EXPECT_EQ(copy.GetArgumentPointer(2), text.Get());

    ManagedInvocation again(copy);
    EXPECT_NE(again.GetArgumentPointer(0), copy.GetArgumentPointer(0));
    const auto& same = again;  // (through a reference: compilers warn on x = x)
    // Assigning a call to itself must not clear the arguments it is about to copy.
    again = same;
    EXPECT_EQ(again.ArgumentCount(), 3);
    again.SetMethod(ProbeMethod("Combine"));
    again.ClearArguments();
    again.AddValue(1);
    again.AddFloat(0.0f);
    again.AddBool(false);
    // 1 * 100 + 0 * 10 + 0 = 100, by the same pattern as the 726 of the first test.
    EXPECT_EQ(UnboxInt(again.Invoke()), 100);
}

TEST_F(Invocation, AThirteenthArgumentIsRefusedAndNothingIsCalled)
{
    auto probe = quarn::New<ScriptingTests::Probe>();
    ReportCapture capture;
    ManagedInvocation call(probe.Get(), "Add");
    call.SetInstanceID(3);
    // Runs 13 times: twelve arguments fit and the last one is refused.
    for (int i = 0; i < ManagedInvocation::kMaxArguments + 1; ++i)
        call.AddValue(1);
    // The refused argument is not stored, so the count stays at the limit.
    EXPECT_EQ(call.ArgumentCount(), ManagedInvocation::kMaxArguments);
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "A managed call can take at most 12 arguments; argument 13 (kind 1) was "
                                            "refused and the call will not be made.");
    EXPECT_EQ(capture.Reports()[0].instanceID, 3);
    // After a refusal the call is blocked as a whole, rather than being made with the twelve
    // arguments that fitted; the untouched total shows it.
    EXPECT_EQ(call.Invoke(), nullptr);
    EXPECT_EQ(probe->total, 0);
    // Clearing the arguments also lifts the refusal, so the same call object can be used again and
    // adds 2.
    call.ClearArguments();
    call.AddValue(2);
    call.Invoke();
    EXPECT_EQ(probe->total, 2);
}

TEST_F(Invocation, StringsConvertToUtf8WithFourByteFormsOutsideTheBasicPlane)
{
    EXPECT_EQ(ScriptingStringToCore(nullptr), "");
    // 0xD83D and 0xDE00 form a pair: 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600, four bytes in
    // UTF-8. The 0xD800 before the letter b has no partner and comes out as a three-byte form of
    // its own, ED A0 80.
    const char16_t units[] = {u'a', 0xD83D, 0xDE00, 0xD800, u'b'};
    const core::string text = ScriptingStringToCore(quarn::ScriptingStringNewUtf16(units, 5));
    // The expected literal is split before the b because a hex escape takes in every hex digit
    // that follows, and b is one.
    EXPECT_EQ(std::string(text.c_str(), text.size()), "a\xF0\x9F\x98\x80\xED\xA0\x80"
                                                      "b");
    // Longer than the stack buffer.
    std::string longText(1200, 'x');
    // The euro sign adds three bytes, so the text is 1203 bytes long in UTF-8 but 1201 units in
    // UTF-16.
    longText += "\xE2\x82\xAC";
    EXPECT_EQ(ScriptingStringToCore(quarn::ScriptingStringNew(longText.c_str())), longText.c_str());
}

// Engine text crossing into managed strings and back: the engine's
// converter and the runtime's read UTF-8 by one rule, so well-formed text
// survives the trip whole (characters above U+FFFF as surrogate pairs on the
// managed side), and basic-plane text gives the engine's 16-bit text the same
// units as the managed string.
TEST_F(Invocation, EngineTextSurvivesTheTripThroughManagedStrings)
{
    // The first part only names the case in a failure message. The fourth text ends with U+10FFFF,
    // the highest code point there is.
    const std::pair<const char*, std::string> texts[] = {
        {"ascii", "Bank"},
        {"two- and three-byte", "caf\xC3\xA9 \xE2\x82\xAC 5"},
        {"right to left", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},
        {"above U+FFFF", "\xF0\x9F\x9A\x87 go \xF4\x8F\xBF\xBF"},
        {"empty", ""},
    };
    for (const auto& [name, text] : texts)
    {
        SCOPED_TRACE(name);
        const core::string back = ScriptingStringToCore(ScriptingStringFromCore(core::string(text.c_str())));
        EXPECT_EQ(std::string(back.c_str(), back.size()), text);

        const std::u16string managed = quarn::Utf8ToUtf16(text);
        // One unit per UTF-8 byte is always enough, since a four-byte character needs two units at
        // most. The extra element keeps the buffer from being empty for the empty text.
        std::vector<uint16_t> engine(text.size() + 1);
        size_t count = 0;
        ASSERT_TRUE(ConvertUTF8toUTF16(text.data(), text.size(), engine.data(), engine.size(), count));
        // Equal counts mean that both sides hold the same units. The text with characters above
        // U+FFFF has 2 + 4 + 2 = 8 managed units; the engine's 16-bit form differs in count and
        // must contain the replacement character 0xFFFD.
        if (managed.size() == count)  // nothing above U+FFFF
            EXPECT_TRUE(std::equal(managed.begin(), managed.end(), engine.begin()));
        else
            EXPECT_NE(std::find(engine.begin(), engine.begin() + count, 0xFFFD), engine.begin() + count);
    }
}

TEST_F(Invocation, NullArraysHaveNoElements)
{
    EXPECT_EQ(ScriptingArrayCount(nullptr), 0u);
    // Only element 1 is set, so element 0 shows that a new array starts out with null references.
    ScriptingArrayPtr objects = ScriptingArrayNewOf(quarn::ClassOf<ScriptingTests::Probe>(), 2);
    auto probe = quarn::New<ScriptingTests::Probe>();
    ScriptingArraySetObject(objects, 1, probe.Get());
    EXPECT_EQ(ScriptingArrayCount(objects), 2u);
    EXPECT_EQ(ScriptingArrayGetObject(objects, 0), nullptr);
    EXPECT_EQ(ScriptingArrayGetObject(objects, 1), probe.Get());
}
}  // namespace invocation_tests
