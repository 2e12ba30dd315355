// The parameter binding attribute: paths of fields and properties resolved
// at construction and walked on a target, the guard field, the boxed value
// types it insists on, the widening double attribute, and the two
// declarations on the parameter oscillator read back through the runtime.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Audio/Toolkit/ParameterBindingAttribute.h"
#include "Game/Audio/Toolkit/ParameterLfo.h"
#include "Game/Tests/Audio/Toolkit/ToolkitTestSupport.h"
#include "Platform/Quarn/Collector/GcAllocator.h"
#include "Platform/Quarn/ScriptingRuntime.h"

namespace GameTests::toolkit::parameter_binding
{
namespace
{

using Game::ParameterBindingAttribute;

// The last part of the two-part paths "a.b" and "a.level" lands here: a float for the float
// attribute, a double for the widening one.
class BindingInner final : public quarn::Object
{
public:
    float b = 1.0f;
    double level = 0.0;

    QUARN_CLASS("GameTests", BindingInner, quarn::Object)
    {
        QUARN_FIELD(b);
        QUARN_FIELD(level);
    }
};

// Registers get_ and set_ methods beside plain fields, so one class offers both kinds of path
// part. The start values matter: 440 is what the tests expect of a fresh object and after each
// refused write.
class BindingTarget : public quarn::Object
{
public:
    float Frequency = 440.0f;
    bool isTrackFilter = false;
    std::int32_t count = 0;
    Ref<BindingInner> inner = New<BindingInner>();
    float gain = 0.5f;

    Ref<BindingInner> get_a() const { return inner; }
    float get_Gain() const { return gain; }
    // The doubling tells a write through the setter from a write to the field: 0.3 ends as 0.6
    // here, but would stay 0.3 if the field were written directly.
    void set_Gain(float value) { gain = value * 2.0f; }
    // No setter goes with it, so "Fixed" can be read but not written.
    std::int32_t get_Fixed() const { return 7; }

    QUARN_CLASS("GameTests", BindingTarget, quarn::Object)
    {
        using quarn::FieldFlags;
        QUARN_FIELD(Frequency);
        // Private fields are still found by name: this one serves as a guard and "inner" as a
        // path.
        QUARN_FIELD(isTrackFilter, FieldFlags::Private);
        QUARN_FIELD(count);
        QUARN_FIELD(inner, FieldFlags::Private);
        QUARN_FIELD(gain, FieldFlags::Private);
        QUARN_METHOD(get_a);
        QUARN_METHOD(get_Gain);
        QUARN_METHOD(set_Gain);
        QUARN_METHOD(get_Fixed);
    }
};

// Adds no members, so a binding made for the base class must work on it through inheritance alone.
class DerivedBindingTarget final : public BindingTarget
{
public:
    QUARN_CLASS("GameTests", DerivedBindingTarget, BindingTarget) {}
};

// Has a Frequency of the same name and type as BindingTarget's, so a refusal can only come from
// the class of the target, not from a missing member.
class UnrelatedBindingTarget final : public quarn::Object
{
public:
    float Frequency = 1.0f;
    QUARN_CLASS("GameTests", UnrelatedBindingTarget, quarn::Object) { QUARN_FIELD(Frequency); }
};

// Always builds the float attribute, even for paths that end at an int or an object. The class is
// passed as a function that yields it, not as a class pointer.
Ref<ParameterBindingAttribute> Binding(const char* path, const char* guard = nullptr)
{
    return New<Game::FloatParameterAttribute>(path, &quarn::ClassOf<BindingTarget>, guard);
}

// One entry per path part, true for a field and false for a property. Comparing the whole vector
// therefore checks the number of parts as well as their kinds.
std::vector<bool> Kinds(const Ref<ParameterBindingAttribute>& binding)
{
    std::vector<bool> kinds;
    for (std::int32_t i = 0; i < binding->get_PartCount(); ++i)
        kinds.push_back(binding->IsFieldAt(i));
    return kinds;
}

TEST(ParameterBindingAttribute, ResolvesFieldsAndPropertiesAlongItsPath)
{
    auto target = New<BindingTarget>();
    Ref<ParameterBindingAttribute> frequency = Binding("Frequency");
    EXPECT_EQ(Kinds(frequency), std::vector<bool>{true});
    EXPECT_EQ(quarn::Unbox<float>(frequency->GetValue(target)), 440.0f);
    frequency->SetValue(target, quarn::Box(220.0f));
    EXPECT_EQ(target->Frequency, 220.0f);
    // The parent is what the path reaches before its last part. With a single part nothing is
    // walked and it is the target itself; for "a.b" below it is the inner object.
    EXPECT_EQ(frequency->ResolveParent(target), Ref<quarn::Object>(target));

    Ref<ParameterBindingAttribute> nested = Binding("a.b");
    EXPECT_EQ(Kinds(nested), (std::vector<bool>{false, true})) << "a property, then a field";
    EXPECT_EQ(Utf8(nested->PartAt(1)), "b");
    EXPECT_EQ(nested->ResolveParent(target), Ref<quarn::Object>(target->inner));
    // get_a hands out a reference to the same inner object the target holds, which is why the
    // write shows up in target->inner.
    nested->SetValue(target, quarn::Box(0.25f));
    EXPECT_EQ(target->inner->b, 0.25f) << "written on what the property returns";
    EXPECT_EQ(quarn::Unbox<float>(nested->GetValue(target)), 0.25f);

    Ref<ParameterBindingAttribute> gain = Binding("Gain");
    EXPECT_EQ(Kinds(gain), std::vector<bool>{false}) << "the property comes before the field of the same name";
    gain->SetValue(target, quarn::Box(0.3f));
    EXPECT_EQ(target->gain, 0.6f) << "through the setter";

    // A fresh object, so it reads 440 and not the 220 written to the other target through the same
    // binding.
    auto derived = New<DerivedBindingTarget>();
    EXPECT_EQ(quarn::Unbox<float>(frequency->GetValue(derived)), 440.0f) << "a derived target";
}

TEST(ParameterBindingAttribute, APartThatNamesNothingFailsAtConstruction)
{
    // The failures sit at different places: an unknown first part, an unknown second part, an
    // empty part between two dots, and paths that try to go on through a float or an int.
    for (const char* path : {"Missing", "a.missing", "", "a..b", "Frequency.b", "count.x"})
    {
        SCOPED_TRACE(path);
        EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { Binding(path); }));
    }
}

TEST(ParameterBindingAttribute, TheGuardFieldSaysWhetherTheSettingApplies)
{
    // isTrackFilter starts false. The same attribute answers false and then true, so the guard is
    // read from the target at each call and not remembered.
    auto target = New<BindingTarget>();
    EXPECT_TRUE(Binding("count")->IsActive(target)) << "no guard";
    Ref<ParameterBindingAttribute> guarded = Binding("count", "isTrackFilter");
    EXPECT_TRUE(guarded->get_HasGuard());
    EXPECT_FALSE(guarded->IsActive(target));
    target->isTrackFilter = true;
    EXPECT_TRUE(guarded->IsActive(target));
    EXPECT_TRUE(Raises<quarn::InvalidCastException>([&] { Binding("count", "count")->IsActive(target); }))
        << "a guard that is not a bool";
    // Unlike an unknown path part, an unknown guard name raises nothing; the attribute simply has
    // no guard.
    EXPECT_FALSE(Binding("count", "nothing")->get_HasGuard()) << "a guard naming no field";
}

TEST(ParameterBindingAttribute, ValuesMustBeOfTheMembersTypeAndTargetsOfItsClass)
{
    auto target = New<BindingTarget>();
    struct Row
    {
        const char* name;
        const char* path;
        Ref<quarn::Object> on;
        Ref<quarn::Object> value;
    };
    // Each row has one thing wrong. The int 3 and the double 3.0 would convert to float in C++,
    // but unboxing demands the exact type. The last row carries a proper float, so only its target
    // is at fault.
    const Row casts[] = {
        {"an int for a float field", "Frequency", target, quarn::Box(std::int32_t{3})},
        {"a double for a float field", "Frequency", target, quarn::Box(3.0)},
        {"a string for an object field of another class", "inner", target, quarn::Str("x")},
        {"a target of another class", "Frequency", New<UnrelatedBindingTarget>(), quarn::Box(3.0f)},
    };
    for (const Row& row : casts)
    {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(Raises<quarn::InvalidCastException>([&] { Binding(row.path)->SetValue(row.on, row.value); }));
    }
    EXPECT_EQ(target->Frequency, 440.0f);
    EXPECT_TRUE(
        Raises<quarn::InvalidCastException>([&] { Binding("Frequency")->GetValue(New<UnrelatedBindingTarget>()); }));
    // Null has no value to unbox for a float, so it raises the null error and not the cast error
    // of the rows above.
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { Binding("Frequency")->SetValue(target, nullptr); }));
    // The boxed int matches what get_Fixed returns, so the type of the value is not the reason for
    // the refusal.
    EXPECT_TRUE(Raises<quarn::ArgumentException>([&] { Binding("Fixed")->SetValue(target, quarn::Box(1)); }))
        << "a property without a setter";
    // Construction sees only classes, so "a.b" still resolves; the null is met when the path is
    // walked on the target. This comes last because it leaves the target without an inner object.
    target->inner = nullptr;
    EXPECT_TRUE(Raises<quarn::NullReferenceException>([&] { Binding("a.b")->GetValue(target); }));
}

TEST(ParameterBindingAttribute, TheDoubleAttributeWidensAFloat)
{
    auto target = New<BindingTarget>();
    auto level = New<Game::DoubleParameterAttribute>("a.level", &quarn::ClassOf<BindingTarget>, nullptr);
    // 0.5 is exact in both float and double, so the widened value can be compared for equality.
    level->SetValue(target, quarn::Box(0.5f));
    EXPECT_EQ(target->inner->level, 0.5);
    EXPECT_TRUE(Raises<quarn::InvalidCastException>([&] { level->SetValue(target, quarn::Box(0.25)); }))
        << "it takes a boxed float only";
    // Reading gives a boxed double while writing takes a boxed float, so a value read here can't
    // be passed straight back to SetValue.
    EXPECT_EQ(quarn::Unbox<double>(level->GetValue(target)), 0.5);
}

TEST(ParameterBindingAttribute, TheOscillatorDeclaresItsFrequencyAndGuardedTrack)
{
    OutputFormat format;
    const quarn::AttributeSet* attributes = quarn::ScriptingCustomAttrsFromClass(quarn::ClassOf<Game::ParameterLfo>());
    ASSERT_NE(attributes, nullptr);
    auto all = quarn::Cast<quarn::Array<Ref<quarn::Object>>>(
        Ref<quarn::Object>(quarn::ScriptingCustomAttrsConstruct(attributes)));
    // Keeps the binding attributes in the order they were constructed and drops other kinds; the
    // checks below rely on Frequency coming before TrackNb.
    quarn::GcVector<Ref<ParameterBindingAttribute>> bindings;
    for (const Ref<quarn::Object>& attribute : *all)
        if (Ref<ParameterBindingAttribute> binding = quarn::As<ParameterBindingAttribute>(attribute))
            bindings.push_back(binding);
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_TRUE(quarn::Is<Game::FloatParameterAttribute>(bindings[0]));
    EXPECT_EQ(Utf8(bindings[0]->PartAt(0)), "Frequency");
    EXPECT_FALSE(bindings[0]->get_HasGuard());
    EXPECT_TRUE(quarn::Is<Game::IntParameterAttribute>(bindings[1]));
    EXPECT_EQ(Utf8(bindings[1]->PartAt(0)), "TrackNb");
    EXPECT_TRUE(bindings[1]->get_HasGuard());

    auto lfo = New<Game::ParameterLfo>();
    bindings[0]->SetValue(lfo, quarn::Box(2.0f));
    EXPECT_EQ(lfo->get_Frequency(), 2.0f);
    // 2 Hz at 48000 frames a second. The step is derived from the frequency, so a bare write to
    // the field would leave it stale.
    EXPECT_FLOAT_EQ(lfo->get_PhaseStep(), 2.0f * Game::ParameterLfo::kTwoPi / 48000.0f) << "through the setter";
    bindings[1]->SetValue(lfo, quarn::Box(std::int32_t{3}));
    EXPECT_EQ(lfo->get_TrackNb(), 3);
    // The guard already holds before the test touches isTrackFilter; clearing it then turns the
    // setting off.
    EXPECT_TRUE(bindings[1]->IsActive(lfo));
    lfo->isTrackFilter = false;
    EXPECT_FALSE(bindings[1]->IsActive(lfo)) << "the output's filter has no track";
}

}  // namespace
}  // namespace GameTests::toolkit::parameter_binding

// These stand at global scope, so the names are given in full. The unnamed namespace needs no
// mention, as its members are reachable through the namespace around it.
QUARN_DEFINE_INLINE(GameTests::toolkit::parameter_binding::BindingInner);
QUARN_DEFINE_INLINE(GameTests::toolkit::parameter_binding::BindingTarget);
QUARN_DEFINE_INLINE(GameTests::toolkit::parameter_binding::DerivedBindingTarget);
QUARN_DEFINE_INLINE(GameTests::toolkit::parameter_binding::UnrelatedBindingTarget);
