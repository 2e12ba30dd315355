// List<T> and Dictionary<K, V>, and the enumerators of List, ArrayList and
// Hashtable as the engine walks them: methods found by name and invoked.

#include <optional>

#include "Platform/Quarn/Tests/TestSupport.h"

namespace QuarnTests
{
namespace collection_tests
{

using quarn::ClassOf;
using quarn::Dictionary;
using quarn::List;
using quarn::ManagedException;

// Runs f and checks that it raises the managed exception class E, which the caller names while F
// is deduced. No exception and an exception of another class are reported as separate failures,
// both carrying the text in what. ADD_FAILURE does not return, so the calling test goes on to its
// next check. An exception that is not a ManagedException passes through to the test.
template <class E, class F>
void ExpectRaises(F&& f, const char* what)
{
    try
    {
        f();
        ADD_FAILURE() << what << ": no exception";
    }
    catch (const ManagedException& e)
    {
        EXPECT_TRUE(e.Is<E>()) << what << ": " << e.what();
    }
}

// Copies the items, in list order, into a vector that a single EXPECT_EQ can compare and print.
// The Ref is taken by value, which keeps the list referenced for the whole loop.
std::vector<std::int32_t> Contents(Ref<List<std::int32_t>> list)
{
    std::vector<std::int32_t> values;
    for (std::int32_t v : *list)
        values.push_back(v);
    return values;
}

TEST(QuarnList, FieldsSitWhereTheEngineReadsThem)
{
    quarn::Class* klass = ClassOf<List<Ref<String>>>();
    void* cursor = nullptr;
    std::vector<quarn::FieldInfo*> fields;
    // The cursor starts as null and is moved on by each call; a null field ends the walk.
    while (quarn::FieldInfo* f = quarn::ScriptingClassGetFields(klass, &cursor))
        fields.push_back(f);
    // Has to stop the test when it fails, because fields[3] is read below. Field 0 is not
    // examined, so the checks depend on the order of the fields as well as on their names.
    ASSERT_GE(fields.size(), 4u);
    EXPECT_STREQ(quarn::ScriptingFieldGetName(fields[1]), "_items");
    EXPECT_EQ(quarn::ScriptingFieldGetOffset(fields[1]), 16);
    EXPECT_EQ(quarn::ScriptingClassGetElementClass(quarn::ScriptingFieldGetType(fields[1])->klass), ClassOf<String>());
    EXPECT_STREQ(quarn::ScriptingFieldGetName(fields[2]), "_size");
    EXPECT_EQ(quarn::ScriptingFieldGetOffset(fields[2]), 24);
    EXPECT_STREQ(quarn::ScriptingFieldGetName(fields[3]), "_version");
    EXPECT_EQ(quarn::ScriptingFieldGetOffset(fields[3]), 28);

    auto list = New<List<Ref<String>>>();
    list->Add(quarn::Str("a"));
    list->Add(quarn::Str("b"));
    const char* raw = reinterpret_cast<const char*>(list.Get());
    std::int32_t size;
    // Reads the raw bytes at offset 24 after two adds, so the offset is checked against a live
    // object and not only against the metadata. memcpy avoids reading the object through an int32
    // pointer of another type.
    std::memcpy(&size, raw + 24, sizeof size);
    EXPECT_EQ(size, 2);
}

TEST(QuarnList, IsTheCoreLibrarysGenericList)
{
    quarn::Class* klass = ClassOf<List<std::int32_t>>();
    EXPECT_STREQ(quarn::ScriptingClassGetName(klass), "List`1");
    EXPECT_STREQ(quarn::ScriptingClassGetNamespace(klass), "System.Collections.Generic");
    EXPECT_EQ(quarn::ScriptingClassGetImage(klass), quarn::ScriptingGetCorlib());
    EXPECT_TRUE(quarn::ScriptingClassIsInflated(klass));
    EXPECT_EQ(quarn::ScriptingClassGetGenericArgumentCount(klass), 1);
    EXPECT_EQ(quarn::ScriptingClassGetGenericArgument(klass, 0), ClassOf<std::int32_t>());
    // The open definition is looked up by its name with the arity suffix, and the closed List of
    // int32 must point back to that same class object.
    quarn::Class* definition =
        quarn::ScriptingClassFromName(quarn::ScriptingGetCorlib(), "System.Collections.Generic", "List`1");
    ASSERT_NE(definition, nullptr);
    EXPECT_TRUE(quarn::ScriptingClassIsGeneric(definition));
    EXPECT_EQ(quarn::ScriptingClassGetGenericDefinition(klass), definition);
    EXPECT_EQ(quarn::ScriptingTypeGetKind(quarn::ScriptingClassGetType(klass)), quarn::TypeKind::GenericInst);
}

TEST(QuarnList, AddInsertRemoveClear)
{
    auto list = New<List<std::int32_t>>(std::initializer_list<std::int32_t>{1, 2, 3});
    list->Add(4);
    list->Insert(0, 0);
    // Index 5 equals the count at this point (0, 1, 2, 3, 4), so inserting there appends. An index
    // equal to the count is valid for Insert, though not for reading.
    list->Insert(5, 5);
    EXPECT_EQ(Contents(list), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}));
    // RemoveAt takes a position and Remove a value: position 2 holds the value 2, and then the
    // value 4 goes, which leaves 0, 1, 3, 5.
    list->RemoveAt(2);
    EXPECT_TRUE(list->Remove(4));
    EXPECT_FALSE(list->Remove(42));
    EXPECT_EQ(Contents(list), (std::vector<std::int32_t>{0, 1, 3, 5}));
    EXPECT_EQ(list->IndexOf(3), 2);
    EXPECT_TRUE(list->Contains(5));
    (*list)[1] = 9;
    EXPECT_EQ(list->ToArray()->Length(), 4);
    // The function says whether a goes before b, so a > b sorts downwards: 0, 9, 3, 5 becomes 9,
    // 5, 3, 0.
    list->Sort([](std::int32_t a, std::int32_t b) { return a > b; });
    EXPECT_EQ(Contents(list), (std::vector<std::int32_t>{9, 5, 3, 0}));
    list->Clear();
    EXPECT_EQ(list->Count(), 0);
}

TEST(QuarnList, IndexErrorsRaiseArgumentOutOfRange)
{
    auto list = New<List<std::int32_t>>();
    list->Add(1);
    // The list holds one item, so index 1 is the first one past the end. Lists raise
    // ArgumentOutOfRange, where arrays raise IndexOutOfRange.
    ExpectRaises<quarn::ArgumentOutOfRangeException>([&] { (*list)[1]; }, "read past the end");
    ExpectRaises<quarn::ArgumentOutOfRangeException>([&] { list->RemoveAt(-1); }, "remove before the start");
    ExpectRaises<quarn::ArgumentOutOfRangeException>([&] { list->Insert(3, 0); }, "insert past the end");
}

TEST(QuarnList, ChangingWhileIteratingRaises)
{
    auto list = New<List<std::int32_t>>(std::initializer_list<std::int32_t>{1, 2, 3});
    ExpectRaises<quarn::InvalidOperationException>(
        [&] {
            // The item is added at 2, while 3 is still to come, so the loop has to go back to the
            // changed list and find out.
            for (std::int32_t v : *list)
                if (v == 2)
                    list->Add(7);
        },
        "add during iteration");
}

TEST(QuarnList, ReferencesSurviveCollectionsAndComparesWithEquals)
{
    auto list = New<List<Ref<String>>>();
    for (int i = 0; i < 200; ++i)
        list->Add(quarn::Str(std::to_string(i)));
    for (int round = 0; round < 3; ++round)
        quarn::Collect();
    EXPECT_EQ((*list)[150]->ToUtf8(), "150");
    // The searched string is a new object with the same text, so a comparison of pointers would
    // not find it.
    EXPECT_EQ(list->IndexOf(quarn::Str("42")), 42) << "strings compare by content";
    auto objects = New<List<Ref<Payload>>>();
    auto p = New<Payload>(1);
    objects->Add(p);
    // The second Payload has the same value, 1, but is another object, so the list must not report
    // it.
    EXPECT_FALSE(objects->Contains(New<Payload>(1))) << "other objects compare by identity";
    EXPECT_TRUE(objects->Contains(p));
}

// A list of references called by name, as the engine and the bindings call
// it: every method against the same steps through the C++ members on a twin
// list, then what only reflection can get wrong (argument classes, metadata).
class ListByName
{
public:
    // Keeps a bare pointer and no Ref, so the caller must hold the list for as long as this object
    // is used.
    explicit ListByName(quarn::Object* list) : list_(list) {}

    // The call's result; a raised exception's class name lands in `raised`.
    quarn::Object* Call(const char* name, std::vector<void*> args)
    {
        // The method is chosen by its name and the number of arguments, on the list's own class.
        // The number has to match exactly, or nothing is found.
        const quarn::MethodInfo* method =
            quarn::ScriptingClassGetMethodFromName(list_->GetClass(), name, static_cast<std::int32_t>(args.size()));
        EXPECT_NE(method, nullptr) << name;
        if (method == nullptr)
            return nullptr;
        quarn::Object* exception = nullptr;
        // Each entry of args stands for one parameter: an index goes in as the address of an
        // int32, an object as its own pointer, and a null item as a null pointer.
        quarn::Object* result = quarn::ScriptingInvoke(method, list_, args.data(), &exception);
        // An exception comes back through the out pointer and is not thrown as a C++ exception.
        // The name is set anew by each invocation, so it speaks for the latest one only.
        raised = exception != nullptr ? quarn::ScriptingClassGetName(exception->GetClass()) : "";
        return result;
    }
    // For methods that return an int32, which arrives boxed. It expects the call to succeed, since
    // it reads the boxed value without looking at raised.
    std::int32_t Int(const char* name, std::vector<void*> args)
    {
        return *static_cast<std::int32_t*>(quarn::ScriptingObjectUnbox(Call(name, std::move(args))));
    }
    bool Bool(const char* name, std::vector<void*> args)
    {
        return *static_cast<bool*>(quarn::ScriptingObjectUnbox(Call(name, std::move(args))));
    }

    // Empty when the latest invocation raised nothing.
    std::string raised;

private:
    quarn::Object* list_;
};

// A null item is written as the text null, so a missing string shows up in a comparison instead of
// being dereferenced.
std::vector<std::string> Texts(Ref<List<Ref<String>>> list)
{
    std::vector<std::string> texts;
    for (Ref<String>& text : *list)
        texts.push_back(text ? text->ToUtf8() : "null");
    return texts;
}

TEST(QuarnList, ReflectionOnAListOfReferencesActsAsItsMembers)
{
    auto byName = New<List<Ref<String>>>();
    auto twin = New<List<Ref<String>>>();
    ListByName calls(byName.Get());
    // The indices are variables because a call by name takes the address of a value argument.
    std::int32_t zero = 0, one = 1, two = 2, five = 5;
    Ref<String> a = quarn::Str("a"), b = quarn::Str("b"), c = quarn::Str("c");

    for (int i = 0; i < 6; ++i)  // past the first capacity: the items array grows
    {
        Ref<String> text = quarn::Str(std::to_string(i));
        calls.Call("Add", {text.Get()});
        twin->Add(text);
    }
    calls.Call("Insert", {&one, a.Get()});
    twin->Insert(1, a);
    calls.Call("Insert", {&zero, nullptr});
    twin->Insert(0, nullptr);
    calls.Call("set_Item", {&two, b.Get()});
    twin->set_Item(2, b);
    calls.Call("RemoveAt", {&five});
    twin->RemoveAt(5);
    EXPECT_TRUE(calls.Bool("Remove", {quarn::Str("4").Get()})) << "equal by content";
    EXPECT_TRUE(twin->Remove(quarn::Str("4")));
    EXPECT_FALSE(calls.Bool("Remove", {c.Get()}));
    EXPECT_EQ(Texts(byName), Texts(twin));
    // Compared with literal texts as well, because both lists could agree and still be wrong. From
    // 0 to 5, the inserts and set_Item give null, 0, b, 1, 2, 3, 4, 5; RemoveAt(5) drops 3 and
    // Remove drops 4.
    EXPECT_EQ(Texts(byName), (std::vector<std::string>{"null", "0", "b", "1", "2", "5"}));

    EXPECT_EQ(calls.Int("get_Count", {}), 6);
    EXPECT_EQ(calls.Int("IndexOf", {quarn::Str("2").Get()}), 4);
    // A null argument is a legal search and finds the null item put at the front.
    EXPECT_EQ(calls.Int("IndexOf", {nullptr}), 0);
    EXPECT_EQ(calls.Int("IndexOf", {c.Get()}), -1);
    EXPECT_TRUE(calls.Bool("Contains", {quarn::Str("5").Get()}));
    // Compares pointers: the call returns the stored object itself, not an equal string.
    EXPECT_EQ(calls.Call("get_Item", {&two}), b.Get());

    quarn::Object* array = calls.Call("ToArray", {});
    ASSERT_NE(array, nullptr);
    // The array has the list's element class, String[], and is not a plain array of objects.
    EXPECT_EQ(array->GetClass(), ClassOf<quarn::Array<Ref<String>>>());
    EXPECT_EQ(static_cast<quarn::ArrayBase*>(array)->Length(), 6);

    // A change by name stops the list's enumerators like any other change.
    Ref<quarn::Object> enumerator = byName->GetEnumerator();
    auto* walker = dynamic_cast<quarn::IEnumerator*>(enumerator.Get());
    ASSERT_NE(walker, nullptr);
    EXPECT_TRUE(walker->MoveNext());
    calls.Call("Add", {c.Get()});
    ExpectRaises<quarn::InvalidOperationException>([&] { walker->MoveNext(); }, "MoveNext after a change by name");

    calls.Call("Clear", {});
    EXPECT_EQ(byName->Count(), 0);
    // Says that Clear raised nothing; the name does not add up over the earlier calls.
    EXPECT_EQ(calls.raised, "");
}

TEST(QuarnList, ReflectionRefusesWhatTheMembersCannotTake)
{
    auto list = New<List<Ref<String>>>();
    ListByName calls(list.Get());
    Ref<Payload> payload = New<Payload>(3);
    Ref<String> text = quarn::Str("x");

    // Each row's arguments: an index (or none) and the item, a Payload (not a
    // string) or a string; the call builds them from the live references.
    enum Item
    {
        kNoItem,
        kPayload,
        kText
    };
    // The list stays empty through all rows, so index 0 is already out of range for set_Item and
    // RemoveAt, and so is 1 for Insert. Inserting at 0 would be valid, which leaves the Payload's
    // class as the only reason to refuse that row. Contains raises on a wrong class too, instead
    // of answering false.
    const struct
    {
        const char* name;
        std::optional<std::int32_t> index;
        Item item;
        const char* raised;
    } cases[] = {
        {"Add", std::nullopt, kPayload, "ArgumentException"},
        {"Insert", 0, kPayload, "ArgumentException"},
        {"Contains", std::nullopt, kPayload, "ArgumentException"},
        {"Insert", 1, kText, "ArgumentOutOfRangeException"},
        {"get_Item", -1, kNoItem, "ArgumentOutOfRangeException"},
        {"set_Item", 0, kText, "ArgumentOutOfRangeException"},
        {"RemoveAt", 0, kNoItem, "ArgumentOutOfRangeException"},
    };
    for (const auto& row : cases)
    {
        // Must outlive the call below, as args holds its address.
        std::int32_t index = row.index.value_or(0);
        std::vector<void*> args;
        // The index goes first, in the order of the parameters. A row without one must leave the
        // entry out altogether, because the number of arguments takes part in finding the method.
        if (row.index)
            args.push_back(&index);
        // The cast gives the two branches a common type; a Payload pointer and a String pointer
        // have none of their own.
        if (row.item != kNoItem)
            args.push_back(row.item == kPayload ? static_cast<void*>(payload.Get()) : text.Get());
        calls.Call(row.name, args);
        EXPECT_EQ(calls.raised, row.raised) << row.name;
    }
    EXPECT_EQ(list->Count(), 0) << "nothing refused was stored";

    // The metadata still names the element class, as for any list.
    const quarn::MethodInfo* add = quarn::ScriptingClassGetMethodFromName(list->GetClass(), "Add", 1);
    ASSERT_NE(add, nullptr);
    // The item parameter is described as String and the index as int32, so a caller can learn from
    // the metadata what the checks above enforce.
    EXPECT_EQ(quarn::ScriptingMethodGetParam(add, 0)->klass, ClassOf<String>());
    const quarn::MethodInfo* item = quarn::ScriptingClassGetMethodFromName(list->GetClass(), "get_Item", 1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(quarn::ScriptingMethodGetReturnType(item)->klass, ClassOf<String>());
    EXPECT_EQ(quarn::ScriptingMethodGetParam(item, 0)->klass, ClassOf<std::int32_t>());

    // The element class's subclasses are elements too.
    auto objects = New<List<Ref<quarn::Object>>>();
    ListByName objectCalls(objects.Get());
    // The same payload that a list of strings refused is accepted by a list of objects.
    objectCalls.Call("Add", {payload.Get()});
    EXPECT_EQ(objectCalls.raised, "");
    EXPECT_EQ(objects->Count(), 1);
}

TEST(QuarnDictionary, SetGetFindRemove)
{
    auto scores = New<Dictionary<Ref<String>, std::int32_t>>();
    scores->Set(quarn::Str("alice"), 3);
    scores->Add(quarn::Str("bob"), 5);
    // Set replaces the value of a key that is present, so the count stays at 2.
    scores->Set(quarn::Str("alice"), 4);
    EXPECT_EQ(scores->Count(), 2);
    EXPECT_EQ(scores->Get(quarn::Str("alice")), 4);
    // Find gives a pointer to the stored value, or null for a missing key, so the result has to be
    // tested before it is read.
    EXPECT_EQ(*scores->Find(quarn::Str("bob")), 5);
    EXPECT_EQ(scores->Find(quarn::Str("carol")), nullptr);
    std::int32_t value = 0;
    EXPECT_TRUE(scores->TryGetValue(quarn::Str("bob"), value));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(scores->Remove(quarn::Str("alice")));
    EXPECT_FALSE(scores->Remove(quarn::Str("alice")));
    EXPECT_FALSE(scores->ContainsKey(quarn::Str("alice")));
    scores->Set(quarn::Str("dave"), 1);  // reuses the freed entry
    EXPECT_EQ(scores->Count(), 2);
    std::int32_t sum = 0;
    // Only bob with 5 and dave with 1 are left. A walk that still visited the removed alice entry
    // would give more than 6.
    for (auto [key, v] : *scores)
        sum += v;
    EXPECT_EQ(sum, 6);
    scores->Clear();
    EXPECT_EQ(scores->Count(), 0);
}

TEST(QuarnDictionary, KeyErrors)
{
    auto table = New<Dictionary<Ref<String>, std::int32_t>>();
    table->Add(quarn::Str("k"), 1);
    // Add refuses a key that is present, while Set would overwrite it.
    ExpectRaises<quarn::ArgumentException>([&] { table->Add(quarn::Str("k"), 2); }, "duplicate key");
    // Get raises for a missing key, where Find returns null.
    ExpectRaises<quarn::KeyNotFoundException>([&] { table->Get(quarn::Str("missing")); }, "missing key");
    ExpectRaises<quarn::ArgumentNullException>([&] { table->Set(nullptr, 1); }, "null key");
    ExpectRaises<quarn::InvalidOperationException>(
        [&] {
            // Setting a new key during the walk is a change to the table, so going on with the
            // loop has to raise.
            for (auto [key, v] : *table)
                table->Set(quarn::Str("other"), v);
        },
        "change during iteration");
}

TEST(QuarnDictionary, GrowsAndKeepsEveryEntryThroughCollections)
{
    // The table holds the only references the test keeps to the payloads, so the collection below
    // would free them if the collector did not follow the table's entries.
    auto table = New<Dictionary<std::int32_t, Ref<Payload>>>();
    for (std::int32_t i = 0; i < 2000; ++i)
        table->Set(i, New<Payload>(i * 3));
    // Removes the even keys and leaves 1000 odd ones. Key 7, for example, must still give 21,
    // after all the growing and removing.
    for (std::int32_t i = 0; i < 2000; i += 2)
        table->Remove(i);
    quarn::Collect();
    EXPECT_EQ(table->Count(), 1000);
    // ASSERT ends the test at the first wrong entry, which avoids up to 1000 similar failures.
    for (std::int32_t i = 1; i < 2000; i += 2)
        ASSERT_EQ(table->Get(i)->value, i * 3) << i;
    EXPECT_EQ(table->Find(10), nullptr);
}

TEST(QuarnDictionary, IsTheCoreLibrarysGenericDictionary)
{
    quarn::Class* klass = ClassOf<Dictionary<Ref<String>, std::int32_t>>();
    EXPECT_STREQ(quarn::ScriptingClassGetName(klass), "Dictionary`2");
    EXPECT_EQ(quarn::ScriptingClassGetGenericArgumentCount(klass), 2);
    EXPECT_EQ(quarn::ScriptingClassGetImage(klass), quarn::ScriptingGetCorlib());
}

// A managed object whose references lie in the storage of C++ containers and not in its own
// fields, so the collector has to reach them through the Gc containers.
struct Squad : quarn::Object
{
    quarn::GcVector<Ref<Payload>> members;
    quarn::GcUnorderedMap<std::int32_t, Ref<Payload>> byId;
    QUARN_CLASS("QuarnTests", Squad, quarn::Object) {}
};

// Walks an enumerator through its methods found by name, as the engine
// does; each step's current item becomes text (keys and values too for a
// dictionary enumerator).
std::vector<std::string> WalkByName(quarn::Object* collection)
{
    quarn::Class* klass = collection->GetClass();
    const quarn::MethodInfo* get = quarn::ScriptingClassGetMethodFromName(klass, "GetEnumerator", 0);
    EXPECT_NE(get, nullptr) << quarn::ScriptingClassGetName(klass);
    // The null arguments say that the method takes none; the second null means that no exception
    // object is asked for.
    quarn::Object* enumerator = quarn::ScriptingInvoke(get, collection, nullptr, nullptr);
    quarn::Class* enumeratorClass = enumerator->GetClass();
    const quarn::MethodInfo* moveNext = quarn::ScriptingClassGetMethodFromName(enumeratorClass, "MoveNext", 0);
    const quarn::MethodInfo* current = quarn::ScriptingClassGetMethodFromName(enumeratorClass, "get_Current", 0);
    // These two are null when the enumerator has no such methods, and that is how a dictionary's
    // enumerator is told from a list's further down.
    const quarn::MethodInfo* key = quarn::ScriptingClassGetMethodFromName(enumeratorClass, "get_Key", 0);
    const quarn::MethodInfo* value = quarn::ScriptingClassGetMethodFromName(enumeratorClass, "get_Value", 0);
    // Null is tested first, since the last branch asks the item for its class. Strings give their
    // text and bytes their number; anything else gives only its class name, so a list of int32
    // would show no values here.
    const auto text = [](quarn::Object* item) {
        if (item == nullptr)
            return std::string("null");
        if (quarn::Is<String>(item))
            return static_cast<String*>(item)->ToUtf8();
        if (quarn::Is<std::uint8_t>(item))
            return std::to_string(quarn::Unbox<std::uint8_t>(Ref<quarn::Object>(item)));
        return std::string(quarn::ScriptingClassGetName(item->GetClass()));
    };
    std::vector<std::string> items;
    // MoveNext returns a boxed bool and has to run before the first get_Current, as an enumerator
    // starts in front of the first item.
    while (*static_cast<bool*>(
        quarn::ScriptingObjectUnbox(quarn::ScriptingInvoke(moveNext, enumerator, nullptr, nullptr))))
    {
        std::string item = text(quarn::ScriptingInvoke(current, enumerator, nullptr, nullptr));
        // A table entry from k to v thus becomes DictionaryEntry k=v: the class name of the
        // current item, then the key and the value.
        if (key != nullptr)
            item += " " + text(quarn::ScriptingInvoke(key, enumerator, nullptr, nullptr)) + "=" +
                    text(quarn::ScriptingInvoke(value, enumerator, nullptr, nullptr));
        items.push_back(item);
    }
    return items;
}

TEST(QuarnEnumerators, ListsAndTablesAreWalkedThroughTheirMethods)
{
    auto bytes = New<List<std::uint8_t>>(std::initializer_list<std::uint8_t>{7, 0, 255});
    EXPECT_EQ(WalkByName(bytes.Get()), (std::vector<std::string>{"7", "0", "255"}));
    // An empty list ends at the first MoveNext and never asks for a current item.
    EXPECT_TRUE(WalkByName(New<List<Ref<String>>>().Get()).empty());

    auto list = New<quarn::ArrayList>();
    list->Add(quarn::Str("a"));
    list->Add(nullptr);
    EXPECT_EQ(WalkByName(list.Get()), (std::vector<std::string>{"a", "null"}));
    EXPECT_TRUE(quarn::Is<quarn::IEnumerable>(list));

    auto table = New<quarn::Hashtable>();
    // One entry is enough, and it keeps the expected text independent of the table's order.
    table->Add(quarn::Str("k"), quarn::Str("v"));
    EXPECT_EQ(WalkByName(table.Get()), (std::vector<std::string>{"DictionaryEntry k=v"}));
    // An interface counts as a base class in this test, so the engine can ask whether something
    // can be enumerated in the same way as it asks about inheritance.
    EXPECT_TRUE(quarn::ScriptingClassIsSubclassOf(ClassOf<quarn::Hashtable>(), ClassOf<quarn::IEnumerable>()));
}

TEST(QuarnEnumerators, AChangedListStopsItsEnumeratorAndAnEmptyTableHasNoCurrentEntry)
{
    auto list = New<List<std::int32_t>>(std::initializer_list<std::int32_t>{1, 2});
    Ref<quarn::Object> enumerator = list->GetEnumerator();
    auto* walker = dynamic_cast<quarn::IEnumerator*>(enumerator.Get());
    ASSERT_NE(walker, nullptr);
    EXPECT_TRUE(walker->MoveNext());
    // The current item comes back as an object, so an int32 has to be unboxed.
    EXPECT_EQ(quarn::Unbox<std::int32_t>(walker->get_Current()), 1);
    list->Add(3);
    ExpectRaises<quarn::InvalidOperationException>([&] { walker->MoveNext(); }, "MoveNext after a change");

    // The test keeps no reference to the table itself, only to its enumerator.
    Ref<quarn::Object> entries = New<quarn::Hashtable>()->GetEnumerator();
    auto* dictionaryWalker = dynamic_cast<quarn::IDictionaryEnumerator*>(entries.Get());
    ASSERT_NE(dictionaryWalker, nullptr);
    // Before the first MoveNext there is no entry, and asking for the key raises instead of giving
    // null.
    ExpectRaises<quarn::InvalidOperationException>([&] { dictionaryWalker->get_Key(); }, "Key before MoveNext");
    EXPECT_FALSE(dictionaryWalker->MoveNext());
}

TEST(QuarnGcAllocator, ContainersInsideManagedObjectsKeepTheirReferences)
{
    auto squad = New<Squad>();
    for (std::int32_t i = 0; i < 100; ++i)
    {
        squad->members.push_back(New<Payload>(i));
        // Both containers refer to the same object, which is then read back through each: the sum
        // of 0 to 99, 4950, through the vector and number 77 through the map.
        squad->byId[i] = squad->members.back();
    }
    for (int round = 0; round < 3; ++round)
        quarn::Collect();
    std::int32_t sum = 0;
    for (Ref<Payload>& p : squad->members)
        sum += p->value;
    EXPECT_EQ(sum, 99 * 100 / 2);
    EXPECT_EQ(squad->byId.at(77)->value, 77);
}

}  // namespace collection_tests
using namespace collection_tests;
}  // namespace QuarnTests

// Goes with the QUARN_CLASS line inside Squad. It stands outside the namespaces and therefore
// gives the class's full name.
QUARN_DEFINE(QuarnTests::collection_tests::Squad);
