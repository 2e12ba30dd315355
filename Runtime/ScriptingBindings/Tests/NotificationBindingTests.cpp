// Notifications between the platform and managed code: user info converted
// both ways (tables, under the collector's stress mode), remote payloads
// parsed into records within their limits, the store's hand-offs and the
// calendar table, and the internal calls behind LocalNotification and
// RemoteNotification as scripts use them.

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/Quarn/QuarnTesting.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/ScriptingBindings/Notifications/NotificationConversions.h"
#include "Runtime/ScriptingBindings/Notifications/NotificationStore.h"
#include "Runtime/ScriptingBindings/Tests/BindingsTestSupport.h"
#include "ScriptingApi/Player/Notifications.h"

using namespace bindings_test;

namespace notification_binding_tests
{
namespace iOS = OmbraEngine::iOS;
using host::Value;

// The module's tables exist, as the start-up registry's init pass makes them
// in the player.
class NotificationBindings : public BindingsTest
{
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        // The tables come after the base set-up and go before the base tear-down, so the script
        // runtime is up for as long as they exist.
        CreateNotificationModuleTables(nullptr);
    }
    void TearDown() override
    {
        DestroyNotificationModuleTables(nullptr);
        BindingsTest::TearDown();
    }
};

// A managed value as text: "Int32 5", "String \"a\"", "ArrayList[...]",
// "Hashtable{key: ...}" (keys sorted), "DateTime <ticks>", "null".
std::string Describe(quarn::Object* value)
{
    // Null is answered first, so the type tests and casts below have an object to work on.
    if (value == nullptr)
        return "null";
    if (quarn::Is<quarn::String>(value))
        return "String \"" + static_cast<quarn::String*>(value)->ToUtf8() + "\"";
    if (quarn::Is<quarn::ArrayList>(value))
    {
        // Items are described by the same function, so nested collections come out nested. A list
        // that holds itself would never finish.
        auto* list = static_cast<quarn::ArrayList*>(value);
        std::string text = "ArrayList[";
        for (std::int32_t i = 0; i < list->get_Count(); ++i)
            text += (i > 0 ? ", " : "") + Describe(list->get_Item(i).Get());
        return text + "]";
    }
    if (quarn::Is<quarn::Hashtable>(value))
    {
        quarn::Ref<quarn::Object> entries = static_cast<quarn::Hashtable*>(value)->GetEnumerator();
        // The enumerator arrives as a plain object, so the dictionary interface has to be asked
        // for with dynamic_cast.
        auto* walker = dynamic_cast<quarn::IDictionaryEnumerator*>(entries.Get());
        std::vector<std::string> items;
        // Keys are cast to String without a check, so this must only be given tables whose keys
        // are texts.
        while (walker->MoveNext())
            items.push_back(static_cast<quarn::String*>(walker->get_Key().Get())->ToUtf8() + ": " +
                            Describe(walker->get_Value().Get()));
        // A hashtable has no dependable order; sorting the finished "key: value" texts makes the
        // result comparable with a fixed string.
        std::sort(items.begin(), items.end());
        std::string text = "Hashtable{";
        for (size_t i = 0; i < items.size(); ++i)
            text += (i > 0 ? ", " : "") + items[i];
        return text + "}";
    }
    // Unbox takes a reference to the boxed object, so the raw pointer is wrapped once for the
    // value types below.
    quarn::Ref<quarn::Object> boxed(value);
    if (quarn::Is<bool>(value))
        return std::string("Boolean ") + (quarn::Unbox<bool>(boxed) ? "true" : "false");
    if (quarn::Is<std::int32_t>(value))
        return "Int32 " + std::to_string(quarn::Unbox<std::int32_t>(boxed));
    if (quarn::Is<std::int64_t>(value))
        return "Int64 " + std::to_string(quarn::Unbox<std::int64_t>(boxed));
    // std::to_string prints six decimals, so 0.25 is described as "Single 0.250000".
    if (quarn::Is<float>(value))
        return "Single " + std::to_string(quarn::Unbox<float>(boxed));
    if (quarn::Is<double>(value))
        return "Double " + std::to_string(quarn::Unbox<double>(boxed));
    if (quarn::Is<std::uint8_t>(value))
        return "Byte " + std::to_string(quarn::Unbox<std::uint8_t>(boxed));
    if (quarn::Is<quarn::DateTime>(value))
        return "DateTime " + std::to_string(quarn::Unbox<quarn::DateTime>(boxed).get_Ticks());
    // Anything else is described by its class name, so an unexpected type shows up in the failure
    // text.
    return quarn::ScriptingClassGetName(quarn::ScriptingObjectGetClass(value));
}

// Builds a table from key and value pairs; a value may be null, which the conversion tests use.
quarn::Ref<quarn::Hashtable> Table(std::initializer_list<std::pair<const char*, quarn::Ref<quarn::Object>>> entries)
{
    auto table = quarn::New<quarn::Hashtable>();
    for (const auto& [key, value] : entries)
        table->Add(quarn::Str(key), value);
    return table;
}

// Keeps the nested literals in the tests short. The items are taken by value so that they can be
// moved on.
Value Dictionary(Value::DictionaryItems items)
{
    return Value::Dictionary(std::move(items));
}

// A value nested `levels` lists deep around a text.
Value Nested(int levels)
{
    // Nested(0) is the bare text and Nested(2) a list in a list around it; the text is not counted
    // in levels.
    Value value = Value::Text("core");
    for (int i = 0; i < levels; ++i)
        value = Value::List({value});
    return value;
}
}  // namespace notification_binding_tests
using namespace notification_binding_tests;

TEST_F(NotificationBindings, PlatformValuesBecomeManagedCollectionsDatesAndNumbersByTypeCode)
{
    struct Case
    {
        const char* name;
        Value value;
        const char* managed;  // Describe() of the result, or "raises: <message>"
    };
    // Dates are seconds from the start of 2001 and become ticks of 100 nanoseconds: one second
    // adds 10,000,000, and -1.25 seconds takes 12,500,000 off 631139040000000000. The one-letter
    // code of a number picks its managed type, so an integer with code c becomes a Boolean. A
    // number with code s gives null on its own and is left out inside a list or dictionary.
    const Case cases[] = {
        {"text", Value::Text("Bank"), "String \"Bank\""},
        {"data", Value::Data({1, 0, 255}), "ArrayList[Byte 1, Byte 0, Byte 255]"},
        {"the reference date", Value::Date(0.0), "DateTime 631139040000000000"},
        {"a second later", Value::Date(1.0), "DateTime 631139040010000000"},
        {"before 2001, truncated", Value::Date(-1.25), "DateTime 631139039987500000"},
        {"boolean", Value::Boolean(true), "Boolean true"},
        {"code c", Value::Integer(0, 'c'), "Boolean false"},
        {"code d", Value::Real(0.5, 'd'), "Double 0.500000"},
        {"code f", Value::Real(0.25, 'f'), "Single 0.250000"},
        {"code i", Value::Integer(-7, 'i'), "Int32 -7"},
        {"code q", Value::Integer(1LL << 40, 'q'), "Int64 1099511627776"},
        {"a 16-bit number is dropped", Value::Integer(3, 's'), "null"},
        {"list without its dropped items", Value::List({Value::Integer(1, 's'), Value::Text("a")}),
         "ArrayList[String \"a\"]"},
        {"dictionary without its dropped entries",
         Dictionary({{"small", Value::Integer(1, 's')}, {"list", Value::List({})}}), "Hashtable{list: ArrayList[]}"},
        {"null", Value(), "raises: Invalid key/value type."},
        {"pointer", Value::Pointer(nullptr), "raises: Invalid key/value type."},
        {"ten levels", Nested(10),
         "ArrayList[ArrayList[ArrayList[ArrayList[ArrayList[ArrayList[ArrayList[ArrayList["
         "ArrayList[ArrayList[String \"core\"]]]]]]]]]]"},
        {"eleven levels", Nested(11), "raises: The user info is nested more than 10 levels deep."},
    };
    for (const Case& c : cases)
    {
        // Stays empty if the conversion raises, and is then filled with the exception's message.
        std::string managed;
        const std::string raised = Raised([&] { managed = Describe(PlatformValueToManaged(c.value)); });
        // Raised gives "class: message"; cutting after the first ": " leaves the message, which
        // the table compares under "raises: ".
        if (raised != "no exception")
            managed = "raises: " + raised.substr(raised.find(": ") + 2);
        EXPECT_EQ(managed, c.managed) << c.name;
    }
    // A null value is refused as an item, but as a whole dictionary it stands for "no entries".
    EXPECT_EQ(Describe(PlatformDictionaryToManaged(Value())), "Hashtable{}") << "none: an empty table";
}

TEST_F(NotificationBindings, ManagedValuesBecomePlatformValuesOrRaise)
{
    using quarn::Box;
    using quarn::New;
    using quarn::Ref;
    // The same kind of content in two containers: a List of bytes is expected as data, while the
    // ArrayLists below test what happens with mixed items and nulls.
    auto bytes = New<quarn::List<std::uint8_t>>(std::initializer_list<std::uint8_t>{1, 2, 255});
    // A byte followed by a text can be neither data nor silently become a list, so this one has to
    // raise.
    auto mixed = New<quarn::ArrayList>();
    mixed->Add(Box<std::uint8_t>(7));
    mixed->Add(quarn::Str("not a byte"));
    auto texts = New<quarn::ArrayList>();
    texts->Add(quarn::Str("a"));
    // The null is left out on the way to the platform, so three items become two.
    texts->Add(nullptr);
    texts->Add(Box<std::int32_t>(3));
    auto withIntegerKey = New<quarn::Hashtable>();
    withIntegerKey->Add(Box<std::int32_t>(1), quarn::Str("one"));
    auto selfHolding = New<quarn::Hashtable>();
    // Following this table would never end; the depth limit is what stops the conversion, so it
    // raises the nesting message.
    selfHolding->Add(quarn::Str("me"), selfHolding);
    const quarn::DateTime reference(2001, 1, 1, 0, 0, 0, quarn::DateTimeKind::Utc);

    struct Case
    {
        const char* name;
        Ref<quarn::Object> managed;
        Value platform;
        const char* raised;  // empty when it converts
    };
    // The table's "none" entry is null and has no counterpart on the platform side: seven entries
    // go in, six come out. The date in 1999 lies 367 days before 2001, one day to the new year
    // plus the 366 of the leap year 2000. A managed 16-bit number raises, although a 16-bit number
    // coming from the platform is merely dropped.
    const Case cases[] = {
        {"a table of every kind",
         Table({{"i", Box<std::int32_t>(5)},
                {"q", Box<std::int64_t>(-6)},
                {"f", Box<float>(0.5f)},
                {"d", Box<double>(0.25)},
                {"b", Box<bool>(true)},
                {"s", quarn::Str("x")},
                {"none", nullptr}}),
         Dictionary({{"i", Value::Integer(5, 'i')},
                     {"q", Value::Integer(-6, 'q')},
                     {"f", Value::Real(0.5, 'f')},
                     {"d", Value::Real(0.25, 'd')},
                     {"b", Value::Boolean(true)},
                     {"s", Value::Text("x")}}),
         ""},
        {"a List of bytes", bytes, Value::Data({1, 2, 255}), ""},
        {"an empty List", New<quarn::List<std::uint8_t>>(), Value::List({}), ""},
        {"an ArrayList without its nulls", texts, Value::List({Value::Text("a"), Value::Integer(3, 'i')}), ""},
        {"the reference date", Box(reference), Value::Date(0.0), ""},
        {"a second later", Box(reference.AddSeconds(1.0)), Value::Date(1.0), ""},
        {"before 2001", Box(quarn::DateTime(1999, 12, 31, 0, 0, 0, quarn::DateTimeKind::Utc)),
         Value::Date(-367 * 86'400.0), ""},
        {"a byte list with a text", mixed, Value(), "OmbraException: Invalid key/value type."},
        {"a key that is no text", withIntegerKey, Value(), "OmbraException: Invalid key/value type."},
        {"a 16-bit number", Box<std::int16_t>(1), Value(), "OmbraException: Invalid key/value type."},
        {"an object of another class", New<quarn::Object>(), Value(), "OmbraException: Invalid key/value type."},
        {"a table that holds itself", selfHolding, Value(),
         "OmbraException: The user info is nested more than 10 levels deep."},
    };
    for (const Case& c : cases)
    {
        Value platform;
        const std::string raised = Raised([&] { platform = ManagedValueToPlatform(c.managed.Get()); });
        if (*c.raised != '\0')
        {
            EXPECT_EQ(raised, c.raised) << c.name;
            // After an exception there is no converted value to compare.
            continue;
        }
        EXPECT_EQ(raised, "no exception") << c.name;
        // A dictionary's entries come in the table's own order: compared by key.
        if (platform.GetKind() != Value::Kind::Dictionary)
        {
            // The typed JSON names the kind and the number code as well as the value, so a 5 with
            // code q does not pass for a 5 with code i.
            EXPECT_EQ(host::WriteTypedJsonValue(platform), host::WriteTypedJsonValue(c.platform)) << c.name;
            continue;
        }
        // The loop below walks the expected entries, so an unexpected extra one would only show in
        // this count.
        EXPECT_EQ(platform.AsDictionary().size(), c.platform.AsDictionary().size()) << c.name;
        // A missing key is compared as a null value, which gives a readable mismatch and avoids
        // following a null pointer.
        for (const auto& [key, value] : c.platform.AsDictionary())
            EXPECT_EQ(host::WriteTypedJsonValue(platform.Find(key) != nullptr ? *platform.Find(key) : Value()),
                      host::WriteTypedJsonValue(value))
                << c.name << ": " << key;
    }
    // The dictionary entry point needs a table at the top; a bare text is refused, though as a
    // value inside a table it converts.
    EXPECT_EQ(Raised([] { ManagedDictionaryToPlatform(quarn::Str("no table").Get()); }),
              "OmbraException: Invalid key/value type.");
}

TEST_F(NotificationBindings, RemotePayloadsBecomeRecordsWithinTheirLimits)
{
    struct Case
    {
        const char* name;
        const char* json;
        const char* body;
        int hasAction;
        int badge;
        const char* sound;
        const char* userInfo;  // typed JSON, "" for none
        const char* error;     // "" when it parses
    };
    // hasAction is 1 unless show-view says false. A text badge is read from its leading number, so
    // " 12 stations" gives 12 and "many" gives 0. An alert of the number 5 is neither text nor
    // dictionary and leaves the body empty. What stands beside "aps" becomes the user info, and
    // with nothing beside it the user info stays null.
    const Case cases[] = {
        {"an alert text and a badge beside one other entry",
         R"({"aps": {"alert": "Hello", "badge": 3}, "map": "Paris"})", "Hello", 1, 3, "",
         R"(["dict",[["map",["text","Paris"]]]])", ""},
        {"an alert dictionary without show-view", R"({"aps": {"alert": {"body": "B", "show-view": false}}})", "B", 0, 0,
         "", "", ""},
        {"a numeric text badge and a sound", R"({"aps": {"badge": " 12 stations", "sound": "bell"}})", "", 1, 12,
         "bell", "", ""},
        {"a text that is no number leaves the badge", R"({"aps": {"badge": "many", "alert": 5}})", "", 1, 0, "", "",
         ""},
        {"no aps", R"({"line": [1, 2]})", "", 1, 0, "", R"(["dict",[["line",["list",[["int","q",1],["int","q",2]]]]]])",
         ""},
        {"not a dictionary", "[1]", "", 0, 0, "", "", "the payload is not a dictionary"},
    };
    for (const Case& c : cases)
    {
        Value payload;
        std::string parseError;
        // The JSON itself has to parse first, so a typing error in the table is not mistaken for a
        // refused payload.
        ASSERT_TRUE(host::ParseJsonValue(c.json, payload, parseError)) << c.name;
        core::string error;
        std::unique_ptr<RemoteNotificationRecord> record = ParseRemoteNotificationPayload(payload, error);
        EXPECT_EQ(std::string(error.c_str()), c.error) << c.name;
        if (*c.error != '\0')
        {
            // A refusal gives both signs: a null record and a text in error.
            EXPECT_EQ(record, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(std::string(record->alertBody.c_str()), c.body) << c.name;
        EXPECT_EQ(record->hasAction, c.hasAction) << c.name;
        EXPECT_EQ(record->badge, c.badge) << c.name;
        EXPECT_EQ(std::string(record->soundName.c_str()), c.sound) << c.name;
        // Null user info is written as an empty text, to tell it apart from an empty dictionary.
        EXPECT_EQ(record->userInfo.IsNull() ? "" : host::WriteTypedJsonValue(record->userInfo), c.userInfo) << c.name;
    }

    // Beyond the limits: refused whole.
    Value::ListItems many(kMaxPayloadEntries, Value::Integer(1));
    // The list alone already fills the entry limit; the "numbers" entry that holds it takes the
    // payload over.
    Value wide = Dictionary({{"numbers", Value::List(many)}});
    // The text alone is exactly as long as the byte limit, so it is the key that tips it over:
    // keys count too.
    Value big = Dictionary({{"text", Value::Text(std::string(kMaxPayloadBytes, 'x'))}});
    // With the limit at 10 this is one level too deep: the dictionary, nine lists and the text
    // inside them make eleven. Unlike in the user info conversion, the innermost text counts as a
    // level here.
    Value deep = Dictionary({{"deep", Nested(kMaxPayloadDepth - 1)}});
    core::string error;
    EXPECT_EQ(ParseRemoteNotificationPayload(wide, error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "the payload has more than 1000 entries");
    // Cleared between the calls so that each check sees the message of its own payload and not one
    // left over.
    error.clear();
    EXPECT_EQ(ParseRemoteNotificationPayload(big, error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "the payload holds more than 65536 bytes");
    error.clear();
    EXPECT_EQ(ParseRemoteNotificationPayload(deep, error), nullptr);
    EXPECT_EQ(std::string(error.c_str()), "the payload is nested more than 10 levels deep");
    error.clear();
    // One list fewer makes ten levels, just within the limit, so this pair pins the boundary from
    // both sides.
    EXPECT_NE(ParseRemoteNotificationPayload(Dictionary({{"deep", Nested(kMaxPayloadDepth - 2)}}), error), nullptr);

    // Texts must be well-formed UTF-8, keys as much as values (two bad keys
    // would both read as U+FFFD in managed code). Each row is tried as a
    // value nested in "aps" and as a top-level key.
    const std::pair<const char*, bool> texts[] = {
        {"Gare de l'Est \xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x87", true},
        {"a stray continuation \x80", false},
        {"a lone lead \xc3", false},
        {"a cut three-byte form \xe2\x82", false},
        {"an overlong slash \xc0\xaf", false},
        {"an overlong three-byte form \xe0\x80\xaf", false},
        {"a surrogate \xed\xa0\x80", false},
        {"above U+10FFFF \xf4\x90\x80\x80", false},
        {"a byte UTF-8 never uses \xff", false},
    };
    // Nine texts in two places make eighteen payloads; one bad text is enough to refuse the
    // payload it is in.
    for (const auto& [text, wellFormed] : texts)
        for (const Value& payload : {Dictionary({{"aps", Dictionary({{"alert", Value::Text(text)}})}}),
                                     Dictionary({{text, Value::Integer(1)}})})
        {
            error.clear();
            EXPECT_EQ(ParseRemoteNotificationPayload(payload, error) != nullptr, wellFormed) << text;
            // The error must also stay empty for the well-formed text, not merely be ignored.
            EXPECT_EQ(std::string(error.c_str()), wellFormed ? "" : "the payload holds a text that is not UTF-8")
                << text;
        }
}

TEST_F(NotificationBindings, TheHandOffsKeepRecentCopiesTheTokenAndTheErrorText)
{
    // The Ombra... hand-off functions below take no store; they fill this one, which the test then
    // inspects.
    NotificationStore& store = *GetNotificationStore();
    host::LocalNotification local;
    local.alertBody = "first";
    OmbraDidReceiveLocalNotification(local);
    local.alertBody = "changed after the hand-off";
    // The caller changed its notification after handing it over, and the stored one still reads
    // "first".
    EXPECT_EQ(store.GetLocal().back()->alertBody, "first") << "a copy";

    // Three more than the store keeps. The last is "n34", so 35 were sent and 32 remain; "n0" to
    // "n2" are dropped and "n3" is now the oldest.
    for (size_t i = 0; i < NotificationStore::kMaxKeptNotifications + 3; ++i)
        OmbraDidReceiveRemoteNotification(
            Dictionary({{"aps", Dictionary({{"alert", Value::Text("n" + std::to_string(i))}})}}));
    ASSERT_EQ(store.GetRemote().size(), NotificationStore::kMaxKeptNotifications);
    EXPECT_EQ(std::string(store.GetRemote().back()->alertBody.c_str()), "n34");
    EXPECT_EQ(std::string(store.GetRemote().front()->alertBody.c_str()), "n3") << "the oldest went";

    ReportCapture capture;
    // A payload that does not parse is reported with the parser's reason and leaves the list as it
    // was.
    OmbraDidReceiveRemoteNotification(Dictionary({{"deep", Nested(20)}}));
    EXPECT_EQ(capture.Messages(),
              std::vector<std::string>{"Remote notification refused: the payload is nested more than 10 levels deep."});
    EXPECT_EQ(std::string(store.GetRemote().back()->alertBody.c_str()), "n34") << "nothing of it stored";

    OmbraDidRegisterForRemoteNotifications({0xde, 0xad});
    EXPECT_EQ(store.GetDeviceToken(), (std::vector<uint8_t>{0xde, 0xad}));
    OmbraDidFailToRegisterForRemoteNotifications(host::Error{"domain", 1, "no network"});
    EXPECT_EQ(std::string(store.GetRegistrationError().c_str()), "no network");
    // An error without a description still needs a text for scripts, so a fixed one is used; it
    // also replaces the text of the earlier failure.
    OmbraDidFailToRegisterForRemoteNotifications(host::Error{"domain", 2, std::nullopt});
    EXPECT_EQ(std::string(store.GetRegistrationError().c_str()), "unknown error");
}

TEST(CalendarIdentifierTable, LaterCalendarsNeedSystemFourAndTheIndexListIsAlwaysEleven)
{
    const CalendarIdentifierTable old("3.2");
    const CalendarIdentifierTable current("4.0");
    // The index list has eleven entries for either version, even though the older table has
    // identifiers only up to index 6. Having an index therefore does not mean having a calendar.
    EXPECT_EQ(old.GetIndices().size(), 11u);
    EXPECT_EQ(current.GetIndices().size(), 11u);
    EXPECT_STREQ(old.IdentifierAt(6), "japanese");
    EXPECT_EQ(old.IdentifierAt(7), nullptr);
    EXPECT_EQ(old.IdentifierAt(10), nullptr);
    EXPECT_STREQ(current.IdentifierAt(7), "roc");
    EXPECT_STREQ(current.IdentifierAt(10), "iso8601");
    // Indices run from 0 to 10; one step outside on either side gives null.
    EXPECT_EQ(current.IdentifierAt(11), nullptr);
    EXPECT_EQ(current.IdentifierAt(-1), nullptr);
    EXPECT_EQ(current.IndexOf("hebrew"), 3);
    // An unknown name gives 0, which is also a valid index, so a caller cannot tell from the
    // result alone that the name was not found.
    EXPECT_EQ(old.IndexOf("persian"), 0) << "outside the table";
    EXPECT_EQ(current.IndexOf("julian"), 0);
}

namespace notification_binding_tests
{
// The platform notification behind a managed LocalNotification.
host::LocalNotification& Native(const quarn::Ref<iOS::LocalNotification>& managed)
{
    // The managed object keeps its holder as an untyped pointer. It must not be null, so this
    // cannot be used once the notification has been destroyed.
    return *static_cast<LocalNotificationHolder*>(managed->notificationWrapper)->notification;
}

std::string Text(const quarn::Ref<quarn::String>& text)
{
    // Quotes a text but not null, so a missing text and an empty one stay distinct in the checks.
    return text ? "\"" + text->ToUtf8() + "\"" : "null";
}
}  // namespace notification_binding_tests

TEST_F(NotificationBindings, ALocalNotificationsPropertiesReachThePlatformNotification)
{
    auto notification = quarn::New<iOS::LocalNotification>();
    // The managed constructor has already made the native holder. The test stops here if not,
    // because Native follows this pointer.
    ASSERT_NE(notification->notificationWrapper, nullptr);
    EXPECT_EQ(Text(notification->get_alertBody()), "null") << "a text the notification does not hold";
    notification->set_alertBody(quarn::Str("Your line is ready"));
    EXPECT_EQ(Native(notification).alertBody, "Your line is ready");
    notification->set_alertBody(nullptr);
    EXPECT_FALSE(Native(notification).alertBody.has_value()) << "null hands no text, not an empty one";
    notification->set_alertAction(quarn::Str(""));
    // An empty text is kept as such, in contrast to null, which removes the text.
    EXPECT_EQ(Text(notification->get_alertAction()), "\"\"");
    notification->set_soundName(iOS::LocalNotification::get_defaultSoundName());
    EXPECT_EQ(Native(notification).soundName, host::kLocalNotificationDefaultSoundName);
    notification->set_alertLaunchImage(quarn::Str("Launch"));
    EXPECT_EQ(Text(notification->get_alertLaunchImage()), "\"Launch\"");

    // A negative badge is not refused; it reads back as 0.
    notification->set_applicationIconBadgeNumber(-5);
    EXPECT_EQ(notification->get_applicationIconBadgeNumber(), 0);
    notification->set_applicationIconBadgeNumber(4);
    EXPECT_EQ(Native(notification).applicationIconBadgeNumber, 4);
    // A fresh notification starts with its action on.
    EXPECT_TRUE(notification->get_hasAction());
    notification->set_hasAction(false);
    EXPECT_FALSE(Native(notification).hasAction);

    notification->set_repeatInterval(iOS::CalendarUnit::Day);
    EXPECT_EQ(Native(notification).repeatInterval, uint64_t(host::kCalendarUnitDay));
    EXPECT_EQ(notification->get_repeatInterval(), iOS::CalendarUnit::Day);
    // No calendar has been set yet, so the getter answers with a default.
    EXPECT_EQ(notification->get_repeatCalendar(), iOS::CalendarIdentifier::GregorianCalendar) << "the current one";
    notification->set_repeatCalendar(iOS::CalendarIdentifier::HebrewCalendar);
    EXPECT_EQ(notification->get_repeatCalendar(), iOS::CalendarIdentifier::HebrewCalendar);
    // The valid indices are 0 to 10, so 11 and -1 are the nearest ones outside; the Hebrew
    // calendar set before them has to survive both.
    notification->set_repeatCalendar(iOS::CalendarIdentifier(11));
    notification->set_repeatCalendar(iOS::CalendarIdentifier(-1));
    EXPECT_EQ(Native(notification).repeatCalendar->GetIdentifier(), "hebrew") << "unknown indices change nothing";

    notification->set_timeZone(quarn::Str("Europe/Paris"));
    EXPECT_EQ(Text(notification->get_timeZone()), "\"Europe/Paris\"");
    // A name that is no time zone removes the zone set before, so the getter gives null and not
    // "Europe/Paris". Unknown calendar indices behave differently and keep the old value.
    notification->set_timeZone(quarn::Str("../../../etc/passwd"));
    EXPECT_EQ(Text(notification->get_timeZone()), "null") << "not a zone of the system's database";
}

TEST_F(NotificationBindings, FireDatesCrossAsSecondsSinceTwoThousandOne)
{
    auto notification = quarn::New<iOS::LocalNotification>();
    const quarn::DateTime reference(2001, 1, 1, 0, 0, 0, quarn::DateTimeKind::Utc);
    struct Case
    {
        const char* name;
        quarn::DateTime date;
        double seconds;
    };
    // Noon on 30 June 1999 lies 550.5 days before 2001, and 550.5 times 86,400 is 47,563,200
    // seconds, negative because it is earlier.
    const Case cases[] = {
        {"the reference date", reference, 0.0},
        {"one second later", reference.AddSeconds(1.0), 1.0},
        {"before 2001", quarn::DateTime(1999, 6, 30, 12, 0, 0, quarn::DateTimeKind::Utc), -47'563'200.0},
    };
    for (const Case& c : cases)
    {
        // The same notification is used throughout, so each date also has to replace the one
        // before it.
        notification->set_fireDate(c.date);
        EXPECT_EQ(Native(notification).fireDate, c.seconds) << c.name;
        const quarn::DateTime back = notification->get_fireDate();
        // Ticks are compared because the kind does not survive the trip: dates go in as Utc and
        // come back as Unspecified.
        EXPECT_EQ(back.get_Ticks(), c.date.get_Ticks()) << c.name << ": the same instant";
        EXPECT_EQ(back.get_Kind(), quarn::DateTimeKind::Unspecified) << c.name;
    }
}

TEST_F(NotificationBindings, UserInfoGoesBothWaysAndABadValueChangesNothing)
{
    auto notification = quarn::New<iOS::LocalNotification>();
    // Without user info a script gets an empty table, not null.
    EXPECT_EQ(Describe(notification->get_userInfo().Get()), "Hashtable{}");
    notification->set_userInfo(
        Table({{"token", quarn::New<quarn::List<std::uint8_t>>(std::initializer_list<std::uint8_t>{9, 8})},
               {"line", quarn::Box<std::int32_t>(2)}}));
    // The byte list is stored as data, and reading it back gives an ArrayList of bytes: the
    // content returns, the collection type does not.
    EXPECT_EQ(*Native(notification).userInfo.Find("token"), Value::Data({9, 8}));
    EXPECT_EQ(Describe(notification->get_userInfo().Get()),
              "Hashtable{line: Int32 2, token: ArrayList[Byte 9, Byte 8]}");

    // A copy, so that the comparison after the failed call is with the earlier state.
    const Value before = Native(notification).userInfo;
    EXPECT_EQ(Raised([&] {
                  // A good entry stands beside the bad one. Neither may arrive: the whole table
                  // has to convert before the stored user info is replaced.
                  notification->set_userInfo(Table({{"ok", quarn::Str("x")}, {"bad", quarn::New<quarn::Object>()}}));
              }),
              "OmbraException: Invalid key/value type.");
    EXPECT_EQ(Native(notification).userInfo, before);
    // Null is accepted and clears what was stored.
    notification->set_userInfo(nullptr);
    EXPECT_TRUE(Native(notification).userInfo.IsNull());
}

TEST_F(NotificationBindings, DestroyingTwiceReleasesOnceAndLeavesDefaults)
{
    // Notifications of earlier tests may still await collection, so the count is compared with
    // this starting value and not with zero.
    const size_t live = LocalNotificationHolder::GetLiveCount();
    auto local = quarn::New<iOS::LocalNotification>();
    EXPECT_EQ(LocalNotificationHolder::GetLiveCount(), live + 1);
    // Calls Destroy directly, which fixes the moment of release without involving the collector.
    const auto destroyLocal = [](quarn::Object* self) {
        OMBRA_INTERNAL_CALL(void(quarn::Object*), "OmbraEngine.iOS.LocalNotification::Destroy()");
        call(self);
    };
    destroyLocal(local.Get());
    // The first call cleared the wrapper, so the second finds null; the count below would fall
    // under the starting value if it released again.
    destroyLocal(local.Get());
    EXPECT_EQ(local->notificationWrapper, nullptr);
    EXPECT_EQ(LocalNotificationHolder::GetLiveCount(), live);
    // The managed object outlives its native part: setters do nothing now, and getters answer with
    // null, 0 or false.
    local->set_alertBody(quarn::Str("ignored"));
    local->set_applicationIconBadgeNumber(3);
    EXPECT_EQ(Text(local->get_alertBody()), "null");
    EXPECT_EQ(local->get_applicationIconBadgeNumber(), 0);
    EXPECT_FALSE(local->get_hasAction());
    // Null here, while a live notification without user info gives an empty table.
    EXPECT_EQ(local->get_userInfo().Get(), nullptr);

    core::string error;
    auto remote = quarn::New<iOS::RemoteNotification>();
    // release() gives up the unique_ptr's ownership: from here on the managed object holds the
    // record, and Destroy has to free it.
    remote->notificationWrapper =
        ParseRemoteNotificationPayload(Dictionary({{"aps", Dictionary({{"badge", Value::Integer(2)}})}}), error)
            .release();
    // Remote records hold their texts as plain strings, so an absent one reads as empty; a local
    // notification gives null for the same case.
    EXPECT_EQ(Text(remote->get_alertBody()), "\"\"") << "a remote notification without alert: empty text";
    EXPECT_EQ(Text(remote->get_soundName()), "\"\"");
    EXPECT_TRUE(remote->get_hasAction());
    EXPECT_EQ(remote->get_applicationIconBadgeNumber(), 2);
    EXPECT_EQ(Describe(remote->get_userInfo().Get()), "Hashtable{}");
    const auto destroyRemote = [](quarn::Object* self) {
        OMBRA_INTERNAL_CALL(void(quarn::Object*), "OmbraEngine.iOS.RemoteNotification::Destroy()");
        call(self);
    };
    destroyRemote(remote.Get());
    destroyRemote(remote.Get());
    EXPECT_EQ(remote->notificationWrapper, nullptr);
    EXPECT_EQ(remote->get_applicationIconBadgeNumber(), 0);
    // After Destroy there is no record to read from, and the text changes from empty to null.
    EXPECT_EQ(Text(remote->get_alertBody()), "null");
}

TEST_F(NotificationBindings, LocalNotificationsAScriptDropsAreFreedByTheCollector)
{
    const size_t live = LocalNotificationHolder::GetLiveCount();
    // Each notification's reference ends with its round, and nobody calls Destroy, so the holders
    // depend on finalisers alone. Setting text, user info and date gives each holder something of
    // its own to release.
    for (int i = 0; i < 200; ++i)
    {
        auto notification = quarn::New<iOS::LocalNotification>();
        notification->set_alertBody(quarn::Str("Station " + std::to_string(i)));
        notification->set_applicationIconBadgeNumber(i);
        notification->set_userInfo(Table({{"index", quarn::Box<std::int32_t>(i)}}));
        notification->set_fireDate(quarn::DateTime(2030, 1, 1, 0, 0, 0, quarn::DateTimeKind::Utc));
    }
    // Going out of scope does not free the holders at once; some must still be there, or the next
    // check would prove nothing about the collector.
    EXPECT_GT(LocalNotificationHolder::GetLiveCount(), live);
    // A collected notification gives up its holder in its finaliser, so the pending ones are run
    // before each count.
    EXPECT_TRUE(quarn::testing::CollectUntil([&] {
        quarn::RunPendingFinalizers();
        // Up to two holders may remain, in case a few objects are still reachable; growth by more
        // than that fails the test.
        return LocalNotificationHolder::GetLiveCount() <= live + 2;
    })) << LocalNotificationHolder::GetLiveCount() - live
        << " still held";
}
