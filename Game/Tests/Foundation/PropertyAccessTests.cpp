// PropertyAccess: delegates over registered accessors, found by name on the
// object's class and its bases; missing, mistyped and null cases.

#include "Game/Foundation/PropertyAccess.h"
#include "Game/Tests/Support/GameTestSupport.h"

namespace GameTests::property_access_tests
{

using Game::PropertyAccess;
using quarn::Delegate;
using quarn::New;
using quarn::Ref;
using quarn::String;

// A target whose accessors are registered under get_ and set_ names, the form in which a property
// such as alpha is looked up. The properties alpha, steps and made have both halves, while title
// and secret have only a getter, which supplies some of the failing cases below.
class Dial : public quarn::Object
{
public:
    float get_alpha() { return alpha; }
    void set_alpha(float value) { alpha = value; }
    std::int32_t get_steps() { return steps; }
    void set_steps(std::int32_t value) { steps = value; }
    Ref<String> get_title() { return title; }
    std::int32_t get_secret() { return 7; }
    static std::int32_t get_made() { return s_Made; }
    static void set_made(std::int32_t value) { s_Made = value; }

    float alpha = 1.0f;
    std::int32_t steps = 0;
    Ref<String> title = quarn::Str("dial");
    // One counter for the class and not for an object, so it keeps its value from one test to the
    // next in the same process.
    static inline std::int32_t s_Made = 0;

    QUARN_CLASS("GameTests", Dial, quarn::Object)
    {
        QUARN_METHOD(get_alpha);
        QUARN_METHOD(set_alpha);
        QUARN_METHOD(get_steps);
        QUARN_METHOD(set_steps);
        QUARN_METHOD(get_title);
        // Registered as private, so the name exists on the class but a lookup for secret must
        // still come back empty.
        QUARN_METHOD(get_secret, quarn::MethodFlags::Private);
        QUARN_METHOD(get_made);
        QUARN_METHOD(set_made);
    }
};

// Registers no methods of its own. A delegate made for alpha on a SpeedDial therefore proves that
// the lookup climbs to the base class.
class SpeedDial final : public Dial
{
public:
    QUARN_CLASS("GameTests", SpeedDial, Dial) {}
};

using FloatGetter = Delegate<float()>;
using FloatSetter = Delegate<void(float)>;
using IntSetter = Delegate<void(std::int32_t)>;

TEST(PropertyAccess, GettersAndSettersCallTheAccessorsOfTheirTarget)
{
    auto dial = New<SpeedDial>();
    Ref<FloatSetter> setAlpha = PropertyAccess::CreateSetter<FloatSetter>(dial, quarn::Str("alpha"));
    Ref<FloatGetter> getAlpha = PropertyAccess::CreateGetter<FloatGetter>(dial, quarn::Str("alpha"));
    // This asserts because the lines below call through both delegates and could not go on with a
    // null one.
    ASSERT_TRUE(setAlpha && getAlpha);
    EXPECT_EQ(setAlpha->get_Target(), dial);
    // The value 0.25 is exact in binary, so the field and the getter can be compared with plain
    // equality.
    setAlpha->Invoke(0.25f);
    EXPECT_EQ(dial->alpha, 0.25f);
    EXPECT_EQ(getAlpha->Invoke(), 0.25f);

    auto setSteps = PropertyAccess::CreateSetter<IntSetter>(dial, quarn::Str("steps"));
    setSteps->Invoke(12);
    EXPECT_EQ(dial->steps, 12);

    // The getter returns a String while the delegate promises an Object. A wider reference type in
    // the result is accepted, and the cast back recovers the text.
    auto title = PropertyAccess::CreateGetter<Delegate<Ref<quarn::Object>()>>(dial, quarn::Str("title"));
    EXPECT_EQ(Utf8(quarn::Cast<String>(title->Invoke())), "dial");

    // The accessor is static, yet the delegate is requested through an instance like the others.
    // Its call must reach the class's counter.
    auto setMade = PropertyAccess::CreateSetter<IntSetter>(dial, quarn::Str("made"));
    setMade->Invoke(3);
    EXPECT_EQ(Dial::s_Made, 3);
}

TEST(PropertyAccess, AMissingPropertyIsLoggedOnceAndGivesNull)
{
    struct Case
    {
        const char* name;
        bool setter;
    };
    auto dial = New<Dial>();
    // Each case misses in its own way: speed has no accessor at all, title has a getter but no
    // setter, secret has only a private getter, and Alpha differs from alpha by case.
    for (const Case& c : {Case{"speed", false}, Case{"title", true}, Case{"secret", false}, Case{"Alpha", true}})
    {
        SCOPED_TRACE(c.name);
        // A new capture for each case, so the count of one line below belongs to that lookup
        // alone.
        LogCapture log;
        // The two branches yield different delegate types, so each is reduced to bool before the
        // conditional can join them.
        bool made = c.setter ? bool(PropertyAccess::CreateSetter<IntSetter>(dial, quarn::Str(c.name)))
                             : bool(PropertyAccess::CreateGetter<Delegate<std::int32_t()>>(dial, quarn::Str(c.name)));
        EXPECT_FALSE(made);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].type, OmbraEngine::LogType::Log);
        EXPECT_NE(log.Lines()[0].text.find(std::string("'") + c.name + "'"), std::string::npos) << log.Lines()[0].text;
    }
}

TEST(PropertyAccess, NullsAndMismatchedTypesRaise)
{
    auto dial = New<Dial>();
    EXPECT_TRUE(Raises<quarn::NullReferenceException>(
        [] { PropertyAccess::CreateGetter<FloatGetter>(nullptr, quarn::Str("alpha")); }));
    EXPECT_TRUE(
        Raises<quarn::ArgumentNullException>([&] { PropertyAccess::CreateSetter<FloatSetter>(dial, nullptr); }));
    // The setter for steps exists but takes an int32. A wrong signature is an error of the caller
    // and raises, unlike a missing property, which is logged and gives null.
    EXPECT_TRUE(Raises<quarn::ArgumentException>(
        [&] { PropertyAccess::CreateSetter<FloatSetter>(dial, quarn::Str("steps")); }));
    // Dial is unrelated to String, so this result type is refused, whereas Object was accepted for
    // the same getter above.
    EXPECT_TRUE(Raises<quarn::ArgumentException>(
        [&] { PropertyAccess::CreateGetter<Delegate<Ref<Dial>()>>(dial, quarn::Str("title")); }));
}

TEST(PropertyAccess, ASetterCallAllocatesNothing)
{
    auto dial = New<Dial>();
    auto setAlpha = PropertyAccess::CreateSetter<FloatSetter>(dial, quarn::Str("alpha"));
    // The count is taken after the delegate has been made, so only the ten calls are measured.
    // Boxing the float argument on each call would show up here.
    std::uint64_t before = quarn::ManagedAllocationCount();
    for (int i = 0; i < 10; ++i)
        setAlpha->Invoke(static_cast<float>(i));
    EXPECT_EQ(quarn::ManagedAllocationCount(), before);
    EXPECT_EQ(dial->alpha, 9.0f);
}

}  // namespace GameTests::property_access_tests

// The definitions stand outside the namespace with full names, one for each class declared with
// QUARN_CLASS above.
QUARN_DEFINE(GameTests::property_access_tests::Dial);
QUARN_DEFINE(GameTests::property_access_tests::SpeedDial);
