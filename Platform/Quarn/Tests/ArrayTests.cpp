// One-dimensional arrays and boxing.

#include <type_traits>
#include <utility>

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace array_tests
{

using quarn::Array;
using quarn::ArrayBase;
using quarn::ClassOf;

// Pins the memory layout shared by the typed operator[] and the raw element function: element i of
// an int32 array lies at base + 32 + 4 * i. Index 2 is therefore at byte 40 and holds 30. If the
// two ways of computing an address drift apart, code that mixes them reads the wrong slot.
TEST(QuarnArrays, ElementsBeginThirtyTwoBytesInAndLieContiguously)
{
    auto numbers = Array<std::int32_t>::From({10, 20, 30});
    auto* base = reinterpret_cast<char*>(numbers.Get());
    EXPECT_EQ(reinterpret_cast<char*>(&(*numbers)[0]) - base, 32);
    for (std::int32_t i = 0; i < 3; ++i)
    {
        void* element = quarn::ScriptingArrayElementPtr(numbers.Get(), 4, static_cast<std::uintptr_t>(i));
        EXPECT_EQ(element, base + 32 + 4 * i);
        EXPECT_EQ(*static_cast<std::int32_t*>(element), 10 * (i + 1));
    }
    EXPECT_EQ(quarn::ScriptingArrayLength(numbers.Get()), 3u);
    // A null array counts as empty here instead of raising.
    EXPECT_EQ(quarn::ScriptingArrayLength(nullptr), 0u);
}

TEST(QuarnArrays, UntypedCreationByElementClass)
{
    // Each row gives an element class, the bytes one element takes in the array and the name
    // expected for the array class. A Point lies inline in its 8 bytes, while a String or
    // Calculator slot is 8 bytes because it holds a reference, whatever the size of the object.
    struct Row
    {
        const char* name;
        quarn::Class* element;
        std::int32_t elementSize;
        const char* arrayName;
    } rows[] = {
        {"single", ClassOf<float>(), 4, "Single[]"},         {"byte", ClassOf<unsigned char>(), 1, "Byte[]"},
        {"struct", ClassOf<Point>(), 8, "Point[]"},          {"string", ClassOf<String>(), 8, "String[]"},
        {"class", ClassOf<Calculator>(), 8, "Calculator[]"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        ArrayBase* array = quarn::ScriptingArrayNew(row.element, 5);
        EXPECT_EQ(array->Length(), 5);
        EXPECT_EQ(quarn::ScriptingClassGetArrayElementSize(row.element), row.elementSize);
        quarn::Class* arrayClass = quarn::ScriptingObjectGetClass(array);
        EXPECT_STREQ(quarn::ScriptingClassGetName(arrayClass), row.arrayName);
        EXPECT_EQ(quarn::ScriptingClassGetElementClass(arrayClass), row.element);
        // Compared by pointer: asking for the rank 1 array class of an element class must give the
        // very class the new array carries, not an equal copy.
        EXPECT_EQ(quarn::ScriptingArrayClassGet(row.element, 1), arrayClass);
        EXPECT_EQ(quarn::ScriptingTypeGetKind(quarn::ScriptingClassGetType(arrayClass)), quarn::TypeKind::SzArray);
        const char* bytes = static_cast<const char*>(quarn::ScriptingArrayElementPtr(array, row.elementSize, 0));
        // Looks at 5 * elementSize bytes, so 5 for the byte row and 40 for the string row. For
        // reference elements, zeroed means that each slot starts as null.
        EXPECT_TRUE(std::all_of(bytes, bytes + 5 * row.elementSize, [](char c) { return c == 0; }))
            << "new arrays are zeroed";
    }
    // Rank 2 is answered with null and not with an exception, so a caller has to test the result.
    EXPECT_EQ(quarn::ScriptingArrayClassGet(ClassOf<float>(), 2), nullptr);
}

TEST(QuarnArrays, UntypedArraysAreViewedTyped)
{
    Ref<quarn::Object> untyped = quarn::ScriptingArrayNew(ClassOf<float>(), 3);
    // The cast gives a typed view of the same object and copies nothing: the store through the
    // view is read back below from the raw slot.
    Ref<Array<float>> typed = quarn::Cast<Array<float>>(untyped);
    (*typed)[2] = 1.5f;
    EXPECT_EQ(*static_cast<float*>(quarn::ScriptingArrayElementPtr(typed.Get(), 4, 2)), 1.5f);
    // A float and an int32 both take 4 bytes, so this shows that the element class decides the
    // match, not the element size. As answers a mismatch with null.
    EXPECT_EQ(quarn::As<Array<std::int32_t>>(untyped), nullptr);
}

TEST(QuarnArrays, IndexErrorsAndNegativeLengthsRaise)
{
    auto numbers = Array<std::int32_t>::New(2);
    EXPECT_NO_THROW((*numbers)[1] = 5);
    // With length 2, index 2 is the first one past the end, -1 checks the lower bound and 1000
    // lies far outside.
    for (std::int32_t index : {2, -1, 1000})
    {
        try
        {
            (*numbers)[index] = 1;
            FAIL() << "index " << index;
        }
        catch (const quarn::ManagedException& e)
        {
            EXPECT_TRUE(e.Is<quarn::IndexOutOfRangeException>()) << e.what();
        }
    }
    try
    {
        // A negative length has its own exception class, Overflow, unlike a bad index. Managed
        // exceptions arrive as the one C++ type ManagedException, so the class has to be asked for
        // with Is.
        Array<std::int32_t>::New(-1);
        FAIL() << "negative length";
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_TRUE(e.Is<quarn::OverflowException>()) << e.what();
    }
}

TEST(QuarnArrays, ReferenceElementsKeepTheirObjectsAlive)
{
    // After the filling loop the array slots are the only references the test keeps to the
    // payloads. Reading them all after three collections shows that the collector follows array
    // elements; the values 0 to 49 add up to 1225.
    auto items = Array<Ref<Payload>>::New(50);
    for (std::int32_t i = 0; i < 50; ++i)
        (*items)[i] = New<Payload>(i);
    for (int round = 0; round < 3; ++round)
        quarn::Collect();
    std::int32_t sum = 0;
    for (const Ref<Payload>& p : *items)
        sum += p->value;
    EXPECT_EQ(sum, 49 * 50 / 2);
}

// A loop over *MakeList() binds its range to what * returns: a reference
// into the temporary Ref would dangle for the whole loop, a copy does not.
static_assert(!std::is_reference_v<decltype(*std::declval<Ref<Array<Ref<Payload>>>>())>,
              "* on an array reference gives a copy a range-for can keep");

TEST(QuarnArrays, ALoopOverTheArrayOfATemporaryReferenceSeesEveryElement)
{
    auto items = Array<Ref<Payload>>::New(4);
    for (std::int32_t i = 0; i < 4; ++i)
        (*items)[i] = New<Payload>(i + 1);
    // Returns its Ref by value, so *fresh() dereferences a temporary. The variable items still
    // keeps the array itself alive, which leaves the lifetime of the loop's range as the thing
    // under test; 1 + 2 + 3 + 4 gives 10.
    auto fresh = [&items] { return Ref<Array<Ref<Payload>>>(items); };
    std::int32_t sum = 0;
    for (const Ref<Payload>& p : *fresh())
        sum += p->value;
    EXPECT_EQ(sum, 10);
}

TEST(QuarnArrays, ReferenceArraysAreCovariant)
{
    quarn::Class* strings = ClassOf<Array<Ref<String>>>();
    quarn::Class* objects = ClassOf<Array<Ref<quarn::Object>>>();
    EXPECT_TRUE(quarn::ScriptingClassIsSubclassOf(strings, objects));
    EXPECT_FALSE(quarn::ScriptingClassIsSubclassOf(objects, strings));
    // An int32 array holds values and not references, so it cannot be seen as an array of objects.
    EXPECT_FALSE(quarn::ScriptingClassIsSubclassOf(ClassOf<Array<std::int32_t>>(), objects));
    EXPECT_TRUE(quarn::ScriptingClassHasParent(strings, ClassOf<ArrayBase>()));
}

TEST(QuarnArrays, ADerivedClassArrayIsReadAsABaseClassArrayAndRefusesOtherStores)
{
    auto scientific = Array<Ref<ScientificCalculator>>::From({New<ScientificCalculator>(), nullptr});
    // Widened in C++ as managed code widens it; it stays a ScientificCalculator[].
    Ref<Array<Ref<Calculator>>> calculators = scientific;
    Ref<quarn::Object> untyped = scientific;
    // Equal references: the cast through Object leads back to the same array.
    EXPECT_EQ(quarn::Cast<Array<Ref<Calculator>>>(untyped), calculators);
    EXPECT_EQ(untyped->GetClass(), ClassOf<Array<Ref<ScientificCalculator>>>());
    ASSERT_EQ(calculators->Length(), 2);
    EXPECT_EQ((*calculators)[0]->Describe()->ToUtf8(), "scientific");  // a virtual call through the base view
    EXPECT_EQ((*calculators)[1], nullptr);

    // Stores are checked against the array's own element class.
    (*calculators)[1] = New<ScientificCalculator>();
    (*calculators)[0] = nullptr;
    EXPECT_EQ((*scientific)[0], nullptr);
    EXPECT_EQ((*scientific)[1]->Describe()->ToUtf8(), "scientific");
    // The slot is null before this store and must still be null afterwards, so the class check has
    // to come before the write.
    try
    {
        (*calculators)[0] = New<Calculator>();
        FAIL() << "a Calculator was stored into a ScientificCalculator[]";
    }
    catch (const quarn::ManagedException& e)
    {
        EXPECT_TRUE(e.Is<quarn::ArrayTypeMismatchException>()) << e.what();
    }
    EXPECT_EQ((*scientific)[0], nullptr);
    // Null fits any reference array, so only the bounds check can refuse this store.
    EXPECT_THROW((*calculators)[2] = nullptr, quarn::ManagedException);

    // Never the other way round, nor between unrelated classes.
    Ref<quarn::Object> plain = Array<Ref<Calculator>>::New(1);
    // The array holds nothing but a null, yet it is refused: the array's class decides, not what
    // its slots contain.
    EXPECT_EQ(quarn::As<Array<Ref<ScientificCalculator>>>(plain), nullptr);
    EXPECT_EQ(quarn::As<Array<Ref<String>>>(untyped), nullptr);
    EXPECT_EQ(quarn::As<Array<Ref<Calculator>>>(Ref<quarn::Object>(Array<std::int32_t>::New(1))), nullptr);
}

TEST(QuarnArrays, ClassArraysMadeByElementClassAreViewedTyped)
{
    Ref<quarn::Object> untyped = quarn::ScriptingArrayNew(ClassOf<Calculator>(), 2);
    Ref<Array<Ref<Calculator>>> typed = quarn::Cast<Array<Ref<Calculator>>>(untyped);
    (*typed)[1] = New<ScientificCalculator>();
    // Reads the slot as a bare object pointer. That it equals the pointer from the typed read
    // shows that a Ref element takes exactly one 8-byte pointer in the array.
    auto* slot = static_cast<quarn::Object**>(quarn::ScriptingArrayElementPtr(typed.Get(), 8, 1));
    EXPECT_EQ(*slot, static_cast<quarn::Object*>((*typed)[1].Get()));
    EXPECT_EQ((*typed)[1]->Describe()->ToUtf8(), "scientific");
    Ref<Array<Ref<quarn::Object>>> objects = quarn::Cast<Array<Ref<quarn::Object>>>(untyped);
    // Slot 0 was never assigned and stays null, so one of the two items counts.
    std::int32_t set = 0;
    for (const Ref<quarn::Object>& item : *objects)
        set += item ? 1 : 0;
    EXPECT_EQ(set, 1);
}

TEST(QuarnBoxing, UnboxingNeedsTheExactType)
{
    Ref<quarn::Object> five = quarn::Box(5);
    EXPECT_EQ(five->GetClass(), ClassOf<std::int32_t>());
    EXPECT_EQ(quarn::Unbox<std::int32_t>(five), 5);
    EXPECT_EQ(*static_cast<std::int32_t*>(quarn::ScriptingObjectUnbox(five.Get())), 5);
    // The unary plus turns each lambda into a plain function pointer; without it the three would
    // have different types and the list could not be deduced. The unsigned and float cases are as
    // wide as the boxed int32, so a check of size alone would let them pass.
    for (auto unbox : {+[](Ref<quarn::Object> o) { quarn::Unbox<std::int64_t>(o); },
                       +[](Ref<quarn::Object> o) { quarn::Unbox<std::uint32_t>(o); },
                       +[](Ref<quarn::Object> o) { quarn::Unbox<float>(o); }})
    {
        try
        {
            unbox(five);
            FAIL() << "unboxed as another type";
        }
        catch (const quarn::ManagedException& e)
        {
            EXPECT_TRUE(e.Is<quarn::InvalidCastException>()) << e.what();
        }
    }
    // A null reference raises instead of reading as 0.
    EXPECT_THROW(quarn::Unbox<std::int32_t>(nullptr), quarn::ManagedException);
}

// Mood has int16 underneath and Angry is 1. The enumeration and its underlying type unbox as each
// other in both directions, but there is no widening: int32 is refused although 1 would fit.
TEST(QuarnBoxing, EnumerationsUnboxAsTheirUnderlyingType)
{
    Ref<quarn::Object> angry = quarn::Box(Mood::Angry);
    EXPECT_EQ(quarn::Unbox<Mood>(angry), Mood::Angry);
    EXPECT_EQ(quarn::Unbox<std::int16_t>(angry), 1);
    EXPECT_EQ(quarn::Unbox<Mood>(quarn::Box(std::int16_t{0})), Mood::Calm);
    EXPECT_THROW(quarn::Unbox<std::int32_t>(angry), quarn::ManagedException);
}

TEST(QuarnBoxing, StructsBoxWithValueEquality)
{
    Ref<quarn::Object> a = quarn::Box(Point{1, 2});
    Ref<quarn::Object> b = quarn::Box(Point{1, 2});
    // A boxed Point is the 16-byte object header followed by its 8 bytes of fields.
    EXPECT_EQ(quarn::ScriptingClassGetInstanceSize(ClassOf<Point>()), 16 + 8);
    EXPECT_TRUE(a->Equals(b.Get()));
    // Equal values must hash alike, or a hashed container would miss an equal key.
    EXPECT_EQ(a->GetHashCode(), b->GetHashCode());
    EXPECT_FALSE(a->Equals(quarn::Box(Point{2, 1}).Get()));
    EXPECT_EQ(quarn::Unbox<Point>(a).y, 2.0f);
    Point value{3, 4};
    quarn::Object* boxed = quarn::ScriptingValueBox(ClassOf<Point>(), &value);
    EXPECT_EQ(quarn::Unbox<Point>(boxed).x, 3.0f);
    // Creating an object from a value class gives a box whose fields read as zero.
    quarn::Object* zero = quarn::ScriptingObjectNew(ClassOf<Point>());
    EXPECT_EQ(quarn::Unbox<Point>(zero).x, 0.0f);
}

}  // namespace array_tests
using namespace array_tests;
}  // namespace QuarnTests
