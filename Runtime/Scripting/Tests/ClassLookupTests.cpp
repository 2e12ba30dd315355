// Class and method lookup by name: assembly-name matching, the core library,
// nested classes, required and optional lookups, method filters and the
// core-library collection tests.

#include <cstring>

#include "Platform/Quarn/ScriptingRuntime.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/Scripting/ClassLookup/ScriptingClassLookup.h"
#include "Runtime/Scripting/Tests/ScriptingTestSupport.h"

using namespace scripting_test;

namespace class_lookup_tests
{
// Opens two assemblies in a fixed order, so the engine library has index 0 and the test assembly
// index 1; AssemblyIndexAndImage depends on this.
class ClassLookup : public ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        OpenManager({"OmbraEngine.dll", "ScriptingTests.dll"});
    }
};

struct NameMatchCase
{
    const char* wanted;
    const char* image;
    bool matches;
};

TEST(AssemblyNameMatching, ComparesWholeNamesOrTheImageNameWithoutItsExtension)
{
    // The wanted name may lack the extension, but the image name may not: "OmbraEngine" matches
    // "OmbraEngine.dll", not the other way round. Case counts, a mere prefix such as "Ombra" is
    // not enough, and a folder before the image's file name is ignored. An empty name does not
    // match.
    const NameMatchCase cases[] = {
        {"OmbraEngine.dll", "OmbraEngine.dll", true},
        {"OmbraEngine", "OmbraEngine.dll", true},
        {"OmbraEngine.dll", "OmbraEngine", false},
        {"ombraengine", "OmbraEngine.dll", false},
        {"OmbraEngine", "Managed/OmbraEngine.dll", true},
        {"mscorlib", "mscorlib.dll", true},
        {"MSCORLIB", "mscorlib.dll", false},
        {"Ombra", "OmbraEngine.dll", false},
        {"", "OmbraEngine.dll", false},
    };
    // A failed row does not stop the loop, and the printed pair of names tells which row it was.
    for (const NameMatchCase& c : cases)
        EXPECT_EQ(AssemblyNameMatches(c.wanted, c.image), c.matches) << c.wanted << " / " << c.image;
}

TEST_F(ClassLookup, FindsClassesInTheAssemblyTheNameSelects)
{
    // The name with and the name without the extension must both lead to the very class pointer
    // that ClassOf gives.
    EXPECT_EQ(FindClassInAssembly("OmbraEngine.dll", "OmbraEngine", "Object"), quarn::ClassOf<OmbraEngine::Object>());
    EXPECT_EQ(FindClassInAssembly("OmbraEngine", "OmbraEngine", "Object"), quarn::ClassOf<OmbraEngine::Object>());
    EXPECT_EQ(FindClassInAssembly("ScriptingTests", "ScriptingTests", "Greeter"),
              quarn::ClassOf<ScriptingTests::Greeter>());
    // The class exists, but not in the assembly asked for.
    EXPECT_EQ(FindClassInAssembly("ScriptingTests.dll", "OmbraEngine", "Object"), nullptr);
    // An assembly that is not open gives null, just like a class that is missing from an open one.
    EXPECT_EQ(FindClassInAssembly("Unknown.dll", "OmbraEngine", "Object"), nullptr);
}

TEST_F(ClassLookup, MscorlibSelectsTheCoreLibraryOnly)
{
    // The expected class is taken straight from the core library's image, so that the lookup under
    // test is not compared with itself.
    ScriptingClassPtr string = quarn::ScriptingClassFromName(quarn::ScriptingGetCorlib(), "System", "String");
    // Without this check, two failed lookups would be equal as nulls and the comparisons below
    // would pass.
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(FindClassInAssembly("mscorlib", "System", "String"), string);
    EXPECT_EQ(FindClassInAssembly("mscorlib.dll", "System", "String"), string);
    EXPECT_EQ(FindClassInAssembly("Mscorlib", "System", "String"), nullptr);
    // Engine classes are not looked for in the core library.
    EXPECT_EQ(FindClassInAssembly("mscorlib", "OmbraEngine", "Object"), nullptr);
}

TEST_F(ClassLookup, NestedNamesWalkTheNestedClasses)
{
    // The slash leads from the outer class to the nested one: Greeter is found first, then Inner
    // among its nested classes.
    EXPECT_EQ(FindClassInAssembly("ScriptingTests.dll", "ScriptingTests", "Greeter/Inner"),
              quarn::ClassOf<ScriptingTests::Greeter::Inner>());

    ReportCapture capture;
    EXPECT_EQ(OptionalClassFromName("ScriptingTests.dll", "ScriptingTests", "Greeter/Missing"), nullptr);
    // This has to be checked before the required lookup, whose report goes into the same capture.
    EXPECT_TRUE(capture.Reports().empty());
    EXPECT_EQ(RequiredClassFromName("ScriptingTests.dll", "ScriptingTests", "Greeter/Missing"), nullptr);
    // The test must stop here on an empty list, because the next lines read its first element.
    ASSERT_EQ(capture.Reports().size(), 1u);
    EXPECT_EQ(capture.Reports()[0].message, "Unable to find type [ScriptingTests.dll]ScriptingTests.Greeter/Missing");
    EXPECT_EQ(capture.Reports()[0].mode, kModeError);
}

TEST_F(ClassLookup, RequiredMissesReportTheirNames)
{
    // One capture spans all four lookups. The three required ones each leave a message of their
    // own form, and the optional one leaves none, so the list holds exactly three messages in call
    // order.
    ReportCapture capture;
    EXPECT_EQ(RequiredMethodFromName("ScriptingTests.dll", "ScriptingTests", "Greeter", "Wave"), nullptr);
    EXPECT_EQ(RequiredCorlibClass("System", "Nothing"), nullptr);
    EXPECT_EQ(RequiredCorlibMethod("System", "String", "Nothing"), nullptr);
    EXPECT_EQ(OptionalMethodFromName("ScriptingTests.dll", "ScriptingTests", "Greeter", "Wave"), nullptr);
    EXPECT_EQ(capture.Messages(), (std::vector<std::string>{
                                      "Unable to find method Wave in [ScriptingTests.dll]ScriptingTests.Greeter",
                                      "Unable to find corlib type System.Nothing",
                                      "Unable to find method Nothing in corlib System.String",
                                  }));
}

struct MethodFilterCase
{
    const char* className;
    const char* method;
    // With kAnyParameterCount the number of parameters plays no part in the match.
    int parameterCount;
    int filter;
    // The class that declares the method, which can be a base of className.
    const char* foundIn;  // null: not found
};

TEST_F(ClassLookup, MethodFiltersAndBaseClasses)
{
    // LoudGreeter inherits Greet, so the first row finds it in Greeter and the second, limited to
    // the class itself, finds nothing. Take has one parameter, so both a count of 0 and the
    // no-parameters filter miss it. Make is static and Greet is not, which the instance and static
    // filters tell apart. The last row shows that filters can be combined.
    const MethodFilterCase cases[] = {
        {"LoudGreeter", "Greet", kAnyParameterCount, kMethodFilterNone, "Greeter"},
        {"LoudGreeter", "Greet", kAnyParameterCount, kMethodFilterThisClassOnly, nullptr},
        {"LoudGreeter", "Shout", kAnyParameterCount, kMethodFilterThisClassOnly, "LoudGreeter"},
        {"Greeter", "Take", kAnyParameterCount, kMethodFilterNoParameters, nullptr},
        {"Greeter", "Take", 1, kMethodFilterNone, "Greeter"},
        {"Greeter", "Take", 0, kMethodFilterNone, nullptr},
        {"Greeter", "Make", kAnyParameterCount, kMethodFilterInstanceOnly, nullptr},
        {"Greeter", "Make", kAnyParameterCount, kMethodFilterStaticOnly, "Greeter"},
        {"Greeter", "Greet", kAnyParameterCount, kMethodFilterStaticOnly, nullptr},
        {"Greeter", "Greet", 0, kMethodFilterInstanceOnly | kMethodFilterNoParameters, "Greeter"},
    };
    for (const MethodFilterCase& c : cases)
    {
        ScriptingClassPtr klass = FindClassInAssembly("ScriptingTests.dll", "ScriptingTests", c.className);
        ScriptingMethodPtr method = FindMethodByName(klass, c.method, c.parameterCount, c.filter);
        if (c.foundIn == nullptr)
        {
            EXPECT_EQ(method, nullptr) << c.className << "." << c.method << " filter " << c.filter;
            // A row that expects no method ends here, since the check of the declaring class needs
            // one.
            continue;
        }
        ASSERT_NE(method, nullptr) << c.className << "." << c.method << " filter " << c.filter;
        // The declaring class is compared rather than the class searched, which shows whether the
        // method came from the base.
        EXPECT_STREQ(quarn::ScriptingClassGetName(quarn::ScriptingMethodGetClass(method)), c.foundIn);
    }
    // A null class is a valid argument and gives no method.
    EXPECT_EQ(FindMethodInHierarchy(nullptr, "Greet", kMethodFilterNone), nullptr);
}

TEST_F(ClassLookup, SearchUpToAStopClass)
{
    ScriptingClassPtr loud = quarn::ClassOf<ScriptingTests::LoudGreeter>();
    ScriptingClassPtr greeter = quarn::ClassOf<ScriptingTests::Greeter>();
    // The stop class itself is not searched. From LoudGreeter with Greeter as the stop, Greet is
    // missed because Greeter declares it, while Shout is found in LoudGreeter. A null stop lets
    // the search go on through the bases.
    EXPECT_NE(FindMethodUpTo("Greet", loud, nullptr), nullptr);
    EXPECT_EQ(FindMethodUpTo("Greet", loud, greeter), nullptr);
    EXPECT_NE(FindMethodUpTo("Shout", loud, greeter), nullptr);
    // LoudGreeter is not generic, so the search ends at its starting class and the stop class
    // plays no part.
    EXPECT_EQ(FirstNonGenericBase(loud, greeter), loud);
    EXPECT_EQ(FirstNonGenericBase(nullptr, greeter), nullptr);
}

TEST_F(ClassLookup, CoreLibraryCollectionsAreRecognised)
{
    // Both are generic collections of the core library, so each check has to tell the two kinds
    // apart and not merely recognise where they come from.
    ScriptingClassPtr list = quarn::ClassOf<quarn::List<std::int32_t>>();
    ScriptingClassPtr dictionary = quarn::ClassOf<quarn::Dictionary<std::int32_t, float>>();
    EXPECT_TRUE(IsCorlibList(list));
    EXPECT_FALSE(IsCorlibList(dictionary));
    EXPECT_TRUE(IsCorlibDictionary(dictionary));
    EXPECT_FALSE(IsCorlibDictionary(list));
    EXPECT_FALSE(IsCorlibList(quarn::ClassOf<ScriptingTests::Greeter>()));

    ScriptingFieldPtr second = GetCorlibListSecondField(list);
    ASSERT_NE(second, nullptr);
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    GetClassFields(list, fields);
    // At least two fields are needed, or fields[1] would lie outside the array.
    ASSERT_GE(fields.size(), 2u);
    // "Second" means index 1 in the order in which GetClassFields lists the fields.
    EXPECT_EQ(second, fields[1]);
    // A class that is not a list gives null instead of its own second field.
    EXPECT_EQ(GetCorlibListSecondField(quarn::ClassOf<ScriptingTests::Greeter>()), nullptr);
}

TEST_F(ClassLookup, MemberListsFollowTheRuntimeOrder)
{
    dynamic_array<ScriptingMethodPtr> methods(kMemTempAlloc);
    GetClassMethods(quarn::ClassOf<ScriptingTests::Greeter>(), methods);
    // The exact count matters: methods[2] is the last one only if there are three.
    ASSERT_EQ(methods.size(), 3u);
    EXPECT_STREQ(quarn::ScriptingMethodGetName(methods[0]), "Greet");
    EXPECT_STREQ(quarn::ScriptingMethodGetName(methods[2]), "Take");

    dynamic_array<ScriptingClassPtr> nested(kMemTempAlloc);
    GetNestedClasses(quarn::ClassOf<ScriptingTests::Greeter>(), nested);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0], quarn::ClassOf<ScriptingTests::Greeter::Inner>());
}

TEST_F(ClassLookup, AssemblyIndexAndImage)
{
    ScriptingImagePtr engine = GetAssemblyImage(0);
    ASSERT_NE(engine, nullptr);
    EXPECT_STREQ(quarn::ScriptingImageGetName(engine), "OmbraEngine.dll");
    EXPECT_EQ(GetAssemblyIndex(engine), 0);
    EXPECT_EQ(GetAssemblyIndex(GetAssemblyImage(1)), 1);
    // Two assemblies are open, at 0 and 1, so 2 is the first index past the end and gives null.
    EXPECT_EQ(GetAssemblyImage(2), nullptr);
    // The core library is not among the manager's opened assemblies, so it has no index and gives
    // -1.
    EXPECT_EQ(GetAssemblyIndex(quarn::ScriptingGetCorlib()), -1);
}
}  // namespace class_lookup_tests
