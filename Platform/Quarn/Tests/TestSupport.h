/*
 * Gives the runtime's tests a recorder for log reports, a helper that turns a raised managed
 * exception into text, and a small family of managed types. Each type describes its fields and
 * methods to the runtime in a macro block within or beside its C++ definition, and the lines at
 * the end of the header define the classes, the struct and the interface at global scope.
 * Calculator is the centre: it holds a Point, carries tooltip attributes and is the base of
 * ScientificCalculator, which adds IShape. The recorder's lists are static and shared by its
 * instances, so use one recorder at a time.
 */
#pragma once
// Shared helpers and the managed classes the runtime's tests use.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Quarn/Quarn.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace QuarnTests
{

using quarn::New;
using quarn::Ref;
using quarn::String;

using quarn::testing::Churn;
using quarn::testing::ClobberStack;
using quarn::testing::CollectUntil;

// Captures what the runtime reports.
class ReportCapture
{
public:
    // Installs the recorder, remembers the handler it replaces and empties the shared lists, so
    // each capture starts from nothing. The destructor puts the old handler back but leaves the
    // lists filled until the next capture.
    ReportCapture()
    {
        previous_ = quarn::SetLogHandler(&Capture);
        Messages().clear();
        Severities().clear();
    }
    ~ReportCapture() { quarn::SetLogHandler(previous_); }
    static std::vector<std::string>& Messages()
    {
        static std::vector<std::string> messages;
        return messages;
    }
    // Filled in step with Messages: the same index in both lists belongs to the same report.
    static std::vector<quarn::LogSeverity>& Severities()
    {
        static std::vector<quarn::LogSeverity> severities;
        return severities;
    }
    // Matches part of a message, so a test can look for the telling words without repeating the
    // whole report.
    bool Contains(const std::string& text) const
    {
        for (const std::string& m : Messages())
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }

private:
    // The handler is a plain function that receives no object pointer, which is why the lists it
    // writes to are static. Each message is copied into a std::string and so outlives the caller's
    // buffer.
    static void Capture(quarn::LogSeverity severity, const char* message)
    {
        Messages().push_back(message);
        Severities().push_back(severity);
    }
    quarn::LogHandler previous_;
};

class TooltipAttribute final : public quarn::Attribute
{
public:
    TooltipAttribute() = default;
    // Turns the C string into a managed string; the default constructor leaves the text null.
    explicit TooltipAttribute(const char* text) : text_(quarn::Str(text)) {}
    Ref<String> Text() const { return text_; }
    QUARN_CLASS("QuarnTests", TooltipAttribute, quarn::Attribute) { QUARN_FIELD(text_, quarn::FieldFlags::Private); }

private:
    Ref<String> text_;
};

// A value type: it is passed and returned by copy, as in Calculator::Offset, while Scale changes
// the instance it is called on. A point (3, 4) has a squared length of 25.
struct Point
{
    float x;
    float y;
    float LengthSquared() const { return x * x + y * y; }
    void Scale(float factor)
    {
        x *= factor;
        y *= factor;
    }
    QUARN_STRUCT("QuarnTests", Point)
    {
        QUARN_FIELD(x);
        QUARN_FIELD(y);
        QUARN_METHOD(LengthSquared);
        QUARN_METHOD(Scale);
    }
};

// Stored in 16 bits and not in the usual int, so code that reads or writes it has to respect the
// two-byte size.
enum class Mood : std::int16_t
{
    Calm,
    Angry
};
QUARN_ENUM("QuarnTests", Mood);

class IShape
{
public:
    virtual float Area() = 0;
    QUARN_INTERFACE("QuarnTests", IShape) { QUARN_METHOD(Area); }

protected:
    // Protected and not virtual, so no one can delete an object through an interface pointer; its
    // lifetime is the collector's business.
    ~IShape() = default;
};

class Calculator : public quarn::Object
{
public:
    // Has to stay the first field: the object layout test expects it at offset 16, directly behind
    // the header.
    std::int32_t total = 0;
    Ref<String> label;
    Point origin{};
    double ratio = 1.0;

    std::int32_t Add(std::int32_t a, std::int32_t b) { return a + b; }
    static std::int32_t Twice(std::int32_t value) { return value * 2; }
    void Fail() { quarn::Throw<quarn::InvalidOperationException>("the calculator failed"); }
    // A null name gives just the greeting, because Concat treats null as empty.
    Ref<String> Greet(Ref<String> name) { return String::Concat(quarn::Str("hello "), name); }
    // Returns its result through a reference parameter. The division is plain C++ on integers: 7
    // by 2 stores 3, and b must not be zero.
    void Divide(std::int32_t a, std::int32_t b, std::int32_t& quotient) { quotient = a / b; }
    // Reads the object's own origin as well as the argument: with origin (1, 2) the point (3, 4)
    // becomes (4, 6).
    Point Offset(Point p) { return Point{p.x + origin.x, p.y + origin.y}; }
    // Takes a managed reference to its own class; a null one raises when its total is read, before
    // this total changes.
    void Accumulate(Ref<Calculator> other) { total += other->total; }
    virtual Ref<String> Describe() { return quarn::Str("calculator"); }
    // Registered below as the managed constructor. The C++ initialiser sets total to 0, so a value
    // of 100 shows that this method ran.
    void Initialize() { total = 100; }

    QUARN_CLASS("QuarnTests", Calculator, quarn::Object)
    {
        QUARN_CLASS_FLAGS(quarn::ClassFlags::Serializable);
        QUARN_CLASS_ATTRIBUTE(TooltipAttribute, "adds numbers");
        QUARN_FIELD(total);
        QUARN_FIELD(label, quarn::Attr<TooltipAttribute>("a label"));
        QUARN_FIELD(origin, quarn::FieldFlags::Private);
        QUARN_FIELD(ratio, quarn::FieldFlags::NotSerialized);
        QUARN_METHOD(Add);
        QUARN_METHOD(Twice);
        QUARN_METHOD(Fail);
        QUARN_METHOD(Greet);
        QUARN_METHOD(Divide);
        QUARN_METHOD(Offset);
        QUARN_METHOD(Accumulate);
        QUARN_METHOD(Describe, quarn::MethodFlags::Virtual);
        QUARN_CONSTRUCTOR(Initialize);
    }
};

class ScientificCalculator final : public Calculator, public IShape
{
public:
    std::int32_t precision = 3;
    Ref<String> Describe() override { return quarn::Str("scientific"); }
    float Area() override { return 2.5f; }

    // Names Calculator as the base, so type tests for Calculator succeed on this class too. The
    // interface is declared separately in the block, in addition to the C++ base list.
    QUARN_CLASS("QuarnTests", ScientificCalculator, Calculator)
    {
        QUARN_IMPLEMENTS(IShape);
        QUARN_FIELD(precision);
        // Registered here again because this class overrides the method; the base's entry
        // describes its own version.
        QUARN_METHOD(Describe, quarn::MethodFlags::Virtual);
        QUARN_METHOD(Area);
    }
};

class Outer : public quarn::Object
{
public:
    class Inner : public quarn::Object
    {
    public:
        // Names the enclosing class where a top-level class gives its namespace.
        QUARN_NESTED_CLASS(Outer, Inner, quarn::Object) {}
    };
    QUARN_CLASS("QuarnTests", Outer, quarn::Object) {}
};

// "ClassName: message" of the managed exception the body raises, or "no exception".
template <class F>
std::string RaisedText(F&& body)
{
    // Only managed exceptions are turned into text; any other C++ exception passes through to the
    // caller.
    try
    {
        body();
    }
    catch (const quarn::ManagedException& e)
    {
        Ref<quarn::Exception> exception = e.GetException();
        Ref<String> message = exception->get_Message();
        // Uses the class name without its namespace, so Calculator::Fail gives
        // "InvalidOperationException: the calculator failed". A null message is spelled out as
        // (null) and not dereferenced.
        return std::string(quarn::ScriptingClassGetName(exception->GetClass())) + ": " +
               (message ? message->ToUtf8() : std::string("(null)"));
    }
    return "no exception";
}

// A minimal object with one number to recognise it by, for tests that follow an object's lifetime
// or pass constructor arguments.
class Payload : public quarn::Object
{
public:
    Payload() = default;
    explicit Payload(std::int32_t v) : value(v) {}
    std::int32_t value = 0;
    QUARN_CLASS("QuarnTests", Payload, quarn::Object) { QUARN_FIELD(value); }
};

}  // namespace QuarnTests

QUARN_DEFINE_INLINE(QuarnTests::TooltipAttribute);
QUARN_DEFINE_INLINE(QuarnTests::Point);
QUARN_DEFINE_INLINE(QuarnTests::IShape);
QUARN_DEFINE_INLINE(QuarnTests::Calculator);
QUARN_DEFINE_INLINE(QuarnTests::ScientificCalculator);
QUARN_DEFINE_INLINE(QuarnTests::Outer::Inner);
QUARN_DEFINE_INLINE(QuarnTests::Outer);
QUARN_DEFINE_INLINE(QuarnTests::Payload);
