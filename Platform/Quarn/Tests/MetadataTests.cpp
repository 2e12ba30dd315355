// Metadata: images, class lookup, members, type tests, attributes.

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace metadata_tests
{

using quarn::ClassOf;
using quarn::TypeKind;

// Walks the metadata from assembly to image to class to member through the Scripting functions and
// compares it with what ClassOf, sizeof and literal tables say. TestImage takes the first two
// steps for the test classes. Lists are read with a cursor that starts as null and is passed by
// address again and again until the call returns null. Classes and methods are compared as
// pointers, so a lookup must give back the same descriptor each time and not an equal copy.
quarn::Image* TestImage()
{
    return quarn::ScriptingAssemblyGetImage(
        quarn::ScriptingAssemblyOpen(quarn::ScriptingDomainGet(), "QuarnTests.dll"));
}

TEST(QuarnMetadata, AssembliesOpenByNameWithOrWithoutExtension)
{
    // A null image marks a name that must not open. The lower-case quarntests.dll is among them,
    // so names are matched with their case.
    struct Row
    {
        const char* wanted;
        const char* image;
    } rows[] = {
        {"QuarnTests.dll", "QuarnTests.dll"},
        {"QuarnTests", "QuarnTests.dll"},
        {"mscorlib.dll", "mscorlib.dll"},
        {"mscorlib", "mscorlib.dll"},
        {"Missing.dll", nullptr},
        {"quarntests.dll", nullptr},
        {"", nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.wanted);
        quarn::Assembly* assembly = quarn::ScriptingAssemblyOpen(quarn::ScriptingDomainGet(), row.wanted);
        if (!row.image)
        {
            EXPECT_EQ(assembly, nullptr);
            continue;
        }
        // An ASSERT, because the next line goes on to use the assembly; the row ends the test here
        // if it is null.
        ASSERT_NE(assembly, nullptr);
        EXPECT_STREQ(quarn::ScriptingImageGetName(quarn::ScriptingAssemblyGetImage(assembly)), row.image);
    }
    EXPECT_STREQ(quarn::ScriptingImageGetName(quarn::ScriptingGetCorlib()), "mscorlib.dll");
    EXPECT_STREQ(quarn::ScriptingDomainGetName(quarn::ScriptingDomainGet()), "QUARN Root Domain");
}

TEST(QuarnMetadata, ClassesAreFoundByImageNamespaceAndName)
{
    quarn::Image* corlib = quarn::ScriptingGetCorlib();
    // The last three rows must find nothing: Calculator exists but not in the core library,
    // calculator differs in case, and Inner is a nested class, which can't be found by namespace
    // and name.
    struct Row
    {
        quarn::Image* image;
        const char* ns;
        const char* name;
        quarn::Class* expected;
    } rows[] = {
        {TestImage(), "QuarnTests", "Calculator", ClassOf<Calculator>()},
        {TestImage(), "QuarnTests", "Point", ClassOf<Point>()},
        {TestImage(), "QuarnTests", "Mood", ClassOf<Mood>()},
        {TestImage(), "QuarnTests", "IShape", ClassOf<IShape>()},
        {corlib, "System", "Int32", ClassOf<std::int32_t>()},
        {corlib, "System", "String", ClassOf<String>()},
        {corlib, "System", "Object", ClassOf<quarn::Object>()},
        {corlib, "System.Collections", "IEnumerator", ClassOf<quarn::IEnumerator>()},
        {corlib, "System", "NullReferenceException", ClassOf<quarn::NullReferenceException>()},
        {corlib, "QuarnTests", "Calculator", nullptr},
        {TestImage(), "QuarnTests", "calculator", nullptr},
        {TestImage(), "QuarnTests", "Inner", nullptr},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Comparing with ClassOf ties the lookup by name to the C++ type, so finding some other
        // class of the same name would fail.
        EXPECT_EQ(quarn::ScriptingClassFromName(row.image, row.ns, row.name), row.expected);
    }
}

TEST(QuarnMetadata, TheCoreLibraryHoldsWhatTheEngineLooksUp)
{
    // Pairs of namespace and class name. EXPECT_NE doesn't leave the loop, so one run lists all
    // the classes that are missing.
    const char* names[][2] = {
        {"System", "Enum"},
        {"System.Collections", "IEnumerator"},
        {"System", "Object"},
        {"System", "ValueType"},
        {"System", "Attribute"},
        {"System", "IntPtr"},
        {"System", "UInt16"},
        {"System", "UInt32"},
        {"System", "UInt64"},
        {"System", "Int16"},
        {"System", "Int32"},
        {"System", "Int64"},
        {"System", "Boolean"},
        {"System", "MulticastDelegate"},
        {"System", "AttributeUsageAttribute"},
        {"System.Collections", "Hashtable"},
        {"System.Collections", "ArrayList"},
        {"System", "DateTime"},
        {"System.Collections", "IDictionary"},
        {"System.Collections", "IList"},
        {"System", "SByte"},
        {"System", "Byte"},
        {"System", "Char"},
        {"System", "String"},
        {"System", "Single"},
        {"System", "Double"},
        {"System", "IDisposable"},
        {"System", "Exception"},
        {"System", "Type"},
        {"System", "AppDomain"},
    };
    for (auto& name : names)
    {
        SCOPED_TRACE(name[1]);
        EXPECT_NE(quarn::ScriptingClassFromName(quarn::ScriptingGetCorlib(), name[0], name[1]), nullptr);
    }
    quarn::Class* enumerator = ClassOf<quarn::IEnumerator>();
    // The count of 0 is part of the lookup: a MoveNext that took parameters would not be found.
    EXPECT_NE(quarn::ScriptingClassGetMethodFromName(enumerator, "MoveNext", 0), nullptr);
    EXPECT_NE(quarn::ScriptingClassGetMethodFromName(enumerator, "get_Current", 0), nullptr);
    EXPECT_NE(quarn::ScriptingClassGetMethodFromName(ClassOf<quarn::IDisposable>(), "Dispose", 0), nullptr);
}

TEST(QuarnMetadata, ClassPropertiesAndFlags)
{
    quarn::Class* calculator = ClassOf<Calculator>();
    EXPECT_STREQ(quarn::ScriptingClassGetName(calculator), "Calculator");
    EXPECT_STREQ(quarn::ScriptingClassGetNamespace(calculator), "QuarnTests");
    EXPECT_EQ(quarn::ScriptingClassGetParent(calculator), ClassOf<quarn::Object>());
    EXPECT_EQ(quarn::ScriptingClassGetImage(calculator), TestImage());
    // The flags are a set of bits, so they are masked for the one of interest and not compared as
    // a whole.
    EXPECT_TRUE(quarn::ScriptingClassGetFlags(calculator) &
                static_cast<std::uint32_t>(quarn::ClassFlags::Serializable));
    // The size of an instance is the full C++ size, with the object header included.
    EXPECT_EQ(quarn::ScriptingClassGetInstanceSize(calculator), static_cast<std::int32_t>(sizeof(Calculator)));
    EXPECT_FALSE(quarn::ScriptingClassIsValueType(calculator));
    EXPECT_FALSE(quarn::ScriptingClassIsAbstract(calculator));
    EXPECT_TRUE(quarn::ScriptingClassGetFlags(ClassOf<ScientificCalculator>()) &
                static_cast<std::uint32_t>(quarn::ClassFlags::Sealed));

    std::uint32_t alignment = 0;
    // The size of a value leaves the header out: 8 bytes for Point, although the offset of its
    // field y counts the header.
    EXPECT_EQ(quarn::ScriptingClassGetValueSize(ClassOf<Point>(), &alignment), 8);
    EXPECT_EQ(alignment, 4u);
    EXPECT_TRUE(quarn::ScriptingClassIsValueType(ClassOf<Point>()));

    quarn::Class* mood = ClassOf<Mood>();
    EXPECT_TRUE(quarn::ScriptingClassIsEnum(mood));
    EXPECT_TRUE(quarn::ScriptingClassIsValueType(mood));
    ASSERT_NE(quarn::ScriptingClassEnumBaseType(mood), nullptr);
    // I2 is a 16-bit integer, the type that Mood is stored as. A class that isn't an enum gives
    // null here.
    EXPECT_EQ(quarn::ScriptingClassEnumBaseType(mood)->kind, TypeKind::I2);
    EXPECT_EQ(quarn::ScriptingClassEnumBaseType(calculator), nullptr);

    quarn::Class* shape = ClassOf<IShape>();
    EXPECT_TRUE(quarn::ScriptingClassIsInterface(shape));
    // Interfaces count as abstract without being declared so, which fits object creation refusing
    // both IShape and ValueType.
    EXPECT_TRUE(quarn::ScriptingClassIsAbstract(shape));
    EXPECT_TRUE(quarn::ScriptingClassIsAbstract(ClassOf<quarn::ValueType>()));
}

TEST(QuarnMetadata, NestedClassesHangOffTheirDeclaringClass)
{
    quarn::Class* outer = ClassOf<Outer>();
    quarn::Class* inner = ClassOf<Outer::Inner>();
    EXPECT_EQ(quarn::ScriptingClassGetDeclaringType(inner), outer);
    // A nested class has an empty namespace of its own; its place is given by the declaring type.
    EXPECT_STREQ(quarn::ScriptingClassGetNamespace(inner), "");
    EXPECT_EQ(quarn::ScriptingClassGetImage(inner), TestImage());
    void* cursor = nullptr;
    // The first call returns Inner and moves the cursor on; the second has nothing left and
    // returns null.
    EXPECT_EQ(quarn::ScriptingClassGetNestedTypes(outer, &cursor), inner);
    EXPECT_EQ(quarn::ScriptingClassGetNestedTypes(outer, &cursor), nullptr);
}

TEST(QuarnMetadata, FieldsListNameTypeOffsetAndFlagsInDeclarationOrder)
{
    // The offsets follow from size and alignment: total takes 16 to 19, label is a pointer and
    // moves up from 20 to 24, origin takes eight bytes from 32, and ratio comes at 40. Adding or
    // reordering a field in Calculator changes these rows, as well as the offset expected in the
    // metadata file test.
    struct Row
    {
        const char* name;
        TypeKind kind;
        quarn::Class* klass;
        std::int32_t offset;
        std::uint32_t access;
    } rows[] = {
        {"total", TypeKind::I4, ClassOf<std::int32_t>(), 16, 6},
        {"label", TypeKind::String, ClassOf<String>(), 24, 6},
        {"origin", TypeKind::ValueType, ClassOf<Point>(), 32, 1},
        {"ratio", TypeKind::R8, ClassOf<double>(), 40, 6},
    };
    void* cursor = nullptr;
    // The cursor is carried from row to row, so the rows must stand in declaration order.
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        quarn::FieldInfo* field = quarn::ScriptingClassGetFields(ClassOf<Calculator>(), &cursor);
        ASSERT_NE(field, nullptr);
        EXPECT_STREQ(quarn::ScriptingFieldGetName(field), row.name);
        EXPECT_EQ(quarn::ScriptingFieldGetType(field)->kind, row.kind);
        EXPECT_EQ(quarn::ScriptingClassFromType(quarn::ScriptingFieldGetType(field)), row.klass);
        EXPECT_EQ(quarn::ScriptingFieldGetOffset(field), row.offset);
        // The lowest three bits hold the access; the mask drops others, such as the NotSerialized
        // bit that ratio also has.
        EXPECT_EQ(quarn::ScriptingFieldGetFlags(field) & 7, row.access);
        EXPECT_EQ(quarn::ScriptingFieldGetParent(field), ClassOf<Calculator>());
    }
    // Null after the last row shows that the class has no further fields.
    EXPECT_EQ(quarn::ScriptingClassGetFields(ClassOf<Calculator>(), &cursor), nullptr);
    quarn::FieldInfo* ratio = quarn::ScriptingClassGetFieldFromName(ClassOf<Calculator>(), "ratio");
    EXPECT_TRUE(quarn::ScriptingFieldGetFlags(ratio) & static_cast<std::uint32_t>(quarn::FieldFlags::NotSerialized));
    // Fields of value types count the header a boxed value would have.
    EXPECT_EQ(quarn::ScriptingFieldGetOffset(quarn::ScriptingClassGetFieldFromName(ClassOf<Point>(), "y")), 20);
    // Worked out from sizeof and not written as a number: the derived field comes after the whole
    // base and one more pointer, so a larger Calculator doesn't break this line.
    EXPECT_EQ(quarn::ScriptingFieldGetOffset(
                  quarn::ScriptingClassGetFieldFromName(ClassOf<ScientificCalculator>(), "precision")),
              static_cast<std::int32_t>(sizeof(Calculator) + sizeof(void*)));
}

TEST(QuarnMetadata, MethodsListParametersReturnTypeAndKind)
{
    quarn::Class* calculator = ClassOf<Calculator>();
    quarn::MethodInfo* add = quarn::ScriptingClassGetMethodFromName(calculator, "Add", 2);
    ASSERT_NE(add, nullptr);
    EXPECT_STREQ(quarn::ScriptingMethodGetName(add), "Add");
    EXPECT_EQ(quarn::ScriptingMethodGetParamCount(add), 2u);
    EXPECT_EQ(quarn::ScriptingMethodGetParam(add, 0)->kind, TypeKind::I4);
    // Valid indices are 0 and 1; one past the last parameter gives null.
    EXPECT_EQ(quarn::ScriptingMethodGetParam(add, 2), nullptr);
    EXPECT_EQ(quarn::ScriptingMethodGetReturnType(add)->kind, TypeKind::I4);
    EXPECT_EQ(quarn::ScriptingMethodGetClass(add), calculator);
    EXPECT_TRUE(quarn::ScriptingMethodIsInstance(add));
    EXPECT_FALSE(quarn::ScriptingMethodIsGeneric(add));

    // With -1 the method is found by name alone, whatever its number of parameters.
    quarn::MethodInfo* twice = quarn::ScriptingClassGetMethodFromName(calculator, "Twice", -1);
    EXPECT_FALSE(quarn::ScriptingMethodIsInstance(twice));
    quarn::MethodInfo* divide = quarn::ScriptingClassGetMethodFromName(calculator, "Divide", 3);
    // The by-reference mark belongs to the parameter's type and shows in its name as a trailing
    // ampersand.
    EXPECT_TRUE(quarn::ScriptingTypeIsByRef(quarn::ScriptingMethodGetParam(divide, 2)));
    EXPECT_EQ(quarn::ScriptingTypeGetName(quarn::ScriptingMethodGetParam(divide, 2)), "System.Int32&");
    quarn::MethodInfo* fail = quarn::ScriptingClassGetMethodFromName(calculator, "Fail", 0);
    // A method without a result still has a return type, of kind Void, so callers needn't expect
    // null.
    EXPECT_EQ(quarn::ScriptingMethodGetReturnType(fail)->kind, TypeKind::Void);
    quarn::MethodInfo* greet = quarn::ScriptingClassGetMethodFromName(calculator, "Greet", 1);
    EXPECT_EQ(quarn::ScriptingMethodGetParam(greet, 0)->kind, TypeKind::String);
    // Add exists, but with two parameters; the name alone isn't enough when a count is given.
    EXPECT_EQ(quarn::ScriptingClassGetMethodFromName(calculator, "Add", 3), nullptr);
    // Declared methods only, in order; bases are searched by name lookups.
    void* cursor = nullptr;
    EXPECT_EQ(quarn::ScriptingClassGetMethods(calculator, &cursor), add);
    // The derived class has no entry of its own for Add, so the search goes up to the base and
    // returns the base's own MethodInfo.
    EXPECT_EQ(quarn::ScriptingClassGetMethodFromName(ClassOf<ScientificCalculator>(), "Add", 2), add);
}

TEST(QuarnMetadata, SubclassTestsCountInterfacesParentTestsDoNot)
{
    quarn::Class* scientific = ClassOf<ScientificCalculator>();
    quarn::Class* calculator = ClassOf<Calculator>();
    quarn::Class* shape = ClassOf<IShape>();
    EXPECT_TRUE(quarn::ScriptingClassIsSubclassOf(scientific, calculator));
    EXPECT_TRUE(quarn::ScriptingClassIsSubclassOf(scientific, shape));
    // A class counts as a subclass of itself.
    EXPECT_TRUE(quarn::ScriptingClassIsSubclassOf(scientific, scientific));
    EXPECT_FALSE(quarn::ScriptingClassIsSubclassOf(calculator, scientific));
    EXPECT_FALSE(quarn::ScriptingClassIsSubclassOf(calculator, shape));
    EXPECT_TRUE(quarn::ScriptingClassHasParent(scientific, calculator));
    EXPECT_TRUE(quarn::ScriptingClassHasParent(scientific, ClassOf<quarn::Object>()));
    // The parent test follows the chain of base classes only, so an interface the class implements
    // doesn't count, though the subclass test above accepts it.
    EXPECT_FALSE(quarn::ScriptingClassHasParent(scientific, shape));
    void* cursor = nullptr;
    EXPECT_EQ(quarn::ScriptingClassGetInterfaces(scientific, &cursor), shape);
    EXPECT_TRUE(quarn::ScriptingClassIsSubclassOf(ClassOf<quarn::ArrayList>(), ClassOf<quarn::IList>()));
}

TEST(QuarnMetadata, VirtualMethodLookupFindsTheOverride)
{
    quarn::MethodInfo* describe = quarn::ScriptingClassGetMethodFromName(ClassOf<Calculator>(), "Describe", 0);
    quarn::MethodInfo* area = quarn::ScriptingClassGetMethodFromName(ClassOf<IShape>(), "Area", 0);
    auto scientific = New<ScientificCalculator>();
    auto plain = New<Calculator>();
    // The search goes by the class of the object, not by the class the method was taken from. For
    // the plain Calculator below, the same lookup gives back describe itself.
    const quarn::MethodInfo* found = quarn::ScriptingObjectGetVirtualMethod(scientific.Get(), describe);
    EXPECT_EQ(quarn::ScriptingMethodGetClass(found), ClassOf<ScientificCalculator>());
    EXPECT_EQ(quarn::ScriptingObjectGetVirtualMethod(plain.Get(), describe), describe);
    // Starting from an interface method, the lookup leads to the class that implements it.
    const quarn::MethodInfo* implementation = quarn::ScriptingObjectGetVirtualMethod(scientific.Get(), area);
    EXPECT_EQ(quarn::ScriptingMethodGetClass(implementation), ClassOf<ScientificCalculator>());
    quarn::Object* exception = nullptr;
    // Invokes the method that was found, to show that it is the override and can be called, not
    // merely listed under the right class.
    quarn::Object* result = quarn::ScriptingInvoke(found, scientific.Get(), nullptr, &exception);
    EXPECT_EQ(static_cast<String*>(result)->ToUtf8(), "scientific");
}

TEST(QuarnMetadata, AttributesAreObjectsOfTheirClass)
{
    quarn::Class* tooltip = ClassOf<TooltipAttribute>();
    const quarn::AttributeSet* classAttributes = quarn::ScriptingCustomAttrsFromClass(ClassOf<Calculator>());
    ASSERT_NE(classAttributes, nullptr);
    EXPECT_TRUE(quarn::ScriptingCustomAttrsHasAttr(classAttributes, tooltip));
    // Asking for the base class Attribute also succeeds, so the test accepts attributes of derived
    // classes.
    EXPECT_TRUE(quarn::ScriptingCustomAttrsHasAttr(classAttributes, ClassOf<quarn::Attribute>()));
    EXPECT_FALSE(quarn::ScriptingCustomAttrsHasAttr(classAttributes, ClassOf<quarn::AttributeUsageAttribute>()));
    auto* attribute = static_cast<TooltipAttribute*>(quarn::ScriptingCustomAttrsGetAttr(classAttributes, tooltip));
    EXPECT_EQ(attribute->Text()->ToUtf8(), "adds numbers");
    // A second request returns the same pointer, so the attribute is not built again for each
    // query.
    EXPECT_EQ(quarn::ScriptingCustomAttrsGetAttr(classAttributes, tooltip), attribute) << "created once";
    EXPECT_EQ(quarn::ScriptingCustomAttrsConstruct(classAttributes)->Length(), 1);

    quarn::FieldInfo* label = quarn::ScriptingClassGetFieldFromName(ClassOf<Calculator>(), "label");
    auto* fieldAttribute = static_cast<TooltipAttribute*>(
        quarn::ScriptingCustomAttrsGetAttr(quarn::ScriptingCustomAttrsFromField(label), tooltip));
    EXPECT_EQ(fieldAttribute->Text()->ToUtf8(), "a label");
    quarn::FieldInfo* total = quarn::ScriptingClassGetFieldFromName(ClassOf<Calculator>(), "total");
    // A field without attributes has no set at all: the result is null and not an empty set.
    EXPECT_EQ(quarn::ScriptingCustomAttrsFromField(total), nullptr);
    // Here attribute is a plain pointer and not a Ref, and its text must still be readable after
    // two collections.
    for (int round = 0; round < 2; ++round)
        quarn::Collect();
    EXPECT_EQ(attribute->Text()->ToUtf8(), "adds numbers") << "attribute objects live as long as the metadata";
}

TEST(QuarnMetadata, SystemTypeObjectsMapBackToTheirClass)
{
    quarn::Object* type = quarn::ScriptingTypeGetObject(quarn::ScriptingClassGetType(ClassOf<Calculator>()));
    EXPECT_EQ(quarn::ScriptingClassFromSystemType(type), ClassOf<Calculator>());
    // There is one type object for each class, so both ways of asking for it must give the same
    // pointer.
    EXPECT_EQ(type, quarn::TypeOf<Calculator>().Get());
    // Any object may be passed in; one that isn't a type object gives null, and so does null
    // itself.
    EXPECT_EQ(quarn::ScriptingClassFromSystemType(New<Calculator>().Get()), nullptr);
    EXPECT_EQ(quarn::ScriptingClassFromSystemType(nullptr), nullptr);
}

}  // namespace metadata_tests
using namespace metadata_tests;
}  // namespace QuarnTests
