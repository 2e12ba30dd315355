// The remote configuration: the "connect" section into ConfigValue, the
// "prefs" section into the store with its managed notification, the
// listener map's dispatch, and the configuration request.

#include <gtest/gtest.h>

#include <functional>

#include "Platform/Quarn/Quarn.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/OnlineServices/Analytics/RemoteConfiguration.h"
#include "Runtime/OnlineServices/Analytics/Tests/AnalyticsTestSupport.h"
#include "Runtime/Scripting/Managers/QuarnManager.h"

// The managed notification's receiver: the engine has no RemoteSettings
// class of its own, so the test image brings one to see the call.
namespace OmbraEngine
{
// Follows a configuration document from its text to the places its sections end up. A
// ConfigListenerMap hands each registered section to its listener together with a user data
// pointer, through which the listener fills a ConfigValue or a RemoteSettingsStore. A change of
// the store queues a call for the main thread, and this class counts those calls when the queue is
// drained. The last test goes the other way and checks the address and headers of the request that
// asks for such a document.
class RemoteSettings final : public quarn::Object
{
public:
    // Static and therefore shared by the whole process, so a test sets it to 0 before it counts.
    static inline int calls = 0;
    static void CallOnUpdate() { ++calls; }
    QUARN_CLASS("OmbraEngine", RemoteSettings, quarn::Object) { QUARN_METHOD(CallOnUpdate); }
};
}  // namespace OmbraEngine
QUARN_DEFINE(OmbraEngine::RemoteSettings);

namespace remote_configuration_tests
{
using namespace analytics_test;

// Runs one document through a listener map of its own and returns the resulting value. The start
// value is taken by copy, so the caller's object stays as it was and can serve the next case. The
// result of Dispatch is not looked at: for a malformed document or one without the section, the
// start value comes back unchanged.
ConfigValue Parsed(const char* document, ConfigValue start = ConfigValue())
{
    ConfigListenerMap map;
    // The map keeps a raw pointer to start, which is valid because both live until this function
    // returns.
    map.Register(kConnectSection, &ReadConnectSection, &start);
    map.Dispatch(document);
    return start;
}

// The rules for bad values differ by key. A resume timeout of 0 keeps the old value, while a
// protocol_version of an unusable kind becomes 0 and -1 is stored as it is. The enabled flag is
// true for the number 2, but false for null and for a text such as "TRUE". A key or section that
// is absent changes nothing.
TEST(ConnectSection, ReadsEachKeyByItsRule)
{
    struct Case
    {
        const char* name;
        const char* document;
        std::function<void(const ConfigValue&)> check;
    };
    // The kept values differ from the defaults, so a case can tell "kept the old value" from "fell
    // back to the default".
    ConfigValue previous;
    previous.appRunningTimeoutInSec = {7, 8};
    previous.session.resumeTimeoutInSec = 99;
    const Case cases[] = {
        {"[] keeps the list", R"({"connect":{"app_running_timeout_in_sec":[]}})",
         [](const ConfigValue& v) {
             EXPECT_EQ(v.appRunningTimeoutInSec, (std::vector<int32_t>{7, 8}));
         }},
        {"[0, 0] keeps the list", R"({"connect":{"app_running_timeout_in_sec":[0,0]}})",
         [](const ConfigValue& v) {
             // Entries of 0 are dropped first; since nothing is left here, the old list stands, as
             // it does for an empty array.
             EXPECT_EQ(v.appRunningTimeoutInSec, (std::vector<int32_t>{7, 8}));
         }},
        {"[0, 30] gives [30]", R"({"connect":{"app_running_timeout_in_sec":[0,30]}})",
         [](const ConfigValue& v) { EXPECT_EQ(v.appRunningTimeoutInSec, (std::vector<int32_t>{30})); }},
        {"25 entries give the first 20",
         R"({"connect":{"app_running_timeout_in_sec":[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25]}})",
         [](const ConfigValue& v) {
             // Entries 21 to 25 are cut off. A failed ASSERT leaves just this lambda, so back() is
             // not called on an empty list and the remaining cases still run.
             ASSERT_EQ(v.appRunningTimeoutInSec.size(), 20u);
             EXPECT_EQ(v.appRunningTimeoutInSec.back(), 20);
         }},
        {"resume timeout 0 keeps the old value", R"({"connect":{"session":{"resume_timeout_in_sec":0}}})",
         [](const ConfigValue& v) { EXPECT_EQ(v.session.resumeTimeoutInSec, 99); }},
        {"resume timeout 40", R"({"connect":{"session":{"resume_timeout_in_sec":40}}})",
         [](const ConfigValue& v) { EXPECT_EQ(v.session.resumeTimeoutInSec, 40); }},
        {"protocol version text", R"({"connect":{"protocol_version":"3"}})",
         [](const ConfigValue& v) { EXPECT_EQ(v.protocolVersion, 3); }},
        {"protocol version -1 is stored", R"({"connect":{"protocol_version":-1}})",
         [](const ConfigValue& v) { EXPECT_EQ(v.protocolVersion, -1); }},
        {"protocol version of another kind", R"({"connect":{"protocol_version":[2]}})",
         [](const ConfigValue& v) { EXPECT_EQ(v.protocolVersion, 0); }},
        {"grouping null gives 0", R"({"connect":{"session":{"grouping":{"max_num_in_queue":null}}}})",
         [](const ConfigValue& v) {
             // A null that is present counts as 0 and replaces the default of 300, whereas the
             // absent max_num_in_group keeps its default of 30.
             EXPECT_EQ(v.session.grouping.maxNumInQueue, 0u);
             EXPECT_EQ(v.session.grouping.maxNumInGroup, 30u);
         }},
        {"grouping values", R"({"connect":{"session":{"grouping":{"max_num_in_group":"5","max_timeout_in_sec":7.9}}}})",
         [](const ConfigValue& v) {
             EXPECT_EQ(v.session.grouping.maxNumInGroup, 5u);
             // The fraction is cut off, not rounded: 7.9 gives 7. A number given as text is read
             // too, so "5" gives 5.
             EXPECT_EQ(v.session.grouping.maxTimeoutInSec, 7u);
         }},
        {"grouping that is no object", R"({"connect":{"session":{"grouping":[1]}}})",
         [](const ConfigValue& v) { EXPECT_EQ(v.session.grouping.maxNumInQueue, 300u); }},
        {"enabled false", R"({"connect":{"enabled":false}})", [](const ConfigValue& v) { EXPECT_FALSE(v.enabled); }},
        {"enabled only by the text true", R"({"connect":{"enabled":"TRUE"}})",
         [](const ConfigValue& v) { EXPECT_FALSE(v.enabled); }},
        {"enabled by a number", R"({"connect":{"enabled":2}})", [](const ConfigValue& v) { EXPECT_TRUE(v.enabled); }},
        {"enabled of another kind", R"({"connect":{"enabled":null}})",
         [](const ConfigValue& v) { EXPECT_FALSE(v.enabled); }},
        {"end points", R"({"connect":{"events_end_point":"https://a/v1/events","events_new_end_point":"https://b"}})",
         [](const ConfigValue& v) {
             // Addresses from the document are stored as they are; no scheme or path is added,
             // unlike with the hosts given to MakeDefaultConfigValue.
             EXPECT_STREQ(v.eventsEndPoint.c_str(), "https://a/v1/events");
             EXPECT_STREQ(v.eventsNewEndPoint.c_str(), "https://b");
         }},
        {"dispatch retries", R"({"connect":{"session":{"dispatch_retry_in_sec":[0,5,0,6]}}})",
         [](const ConfigValue& v) {
             // The zeros go and the order of the rest stays; the result replaces the old list and
             // is not appended to it.
             EXPECT_EQ(v.session.dispatchRetryInSec, (std::vector<int32_t>{5, 6}));
         }},
        {"no connect changes nothing", R"({"other":{"enabled":false,"protocol_version":4}})",
         [](const ConfigValue& v) {
             EXPECT_TRUE(v.enabled);
             // -1 is the default that previous started with, not something read from the "other"
             // section.
             EXPECT_EQ(v.protocolVersion, -1);
             EXPECT_EQ(v.appRunningTimeoutInSec, (std::vector<int32_t>{7, 8}));
         }},
        {"connect that is no object", R"({"connect":[{"enabled":false}]})",
         [](const ConfigValue& v) { EXPECT_TRUE(v.enabled); }},
        {"not JSON", R"({"connect":{"enabled":false)", [](const ConfigValue& v) { EXPECT_TRUE(v.enabled); }},
        {"a top level that is no object", R"([{"connect":{"enabled":false}}])",
         [](const ConfigValue& v) { EXPECT_TRUE(v.enabled); }},
    };
    ReportCapture capture;  // malformed documents are reported, not fatal
    for (const Case& c : cases)
    {
        // The checks sit in lambdas shared by one loop, so the trace is what names the failing
        // case.
        SCOPED_TRACE(c.name);
        c.check(Parsed(c.document, previous));
    }
}

TEST(ConnectSection, DefaultsAndEndPointsComeFromTheSettingsHosts)
{
    const ConfigValue none = MakeDefaultConfigValue("", "", "");
    EXPECT_TRUE(none.configEndPoint.empty());
    EXPECT_TRUE(none.eventsEndPoint.empty());
    EXPECT_TRUE(none.enabled);
    EXPECT_EQ(none.protocolVersion, -1);
    EXPECT_EQ(none.appRunningTimeoutInSec, (std::vector<int32_t>{60, 120, 120, 300, 600, 900}));
    EXPECT_EQ(none.session.dispatchRetryInSec, (std::vector<int32_t>{1, 2, 30, 60, 120, 300}));
    // 30 days in seconds: 30 * 24 * 3600 = 2592000.
    EXPECT_EQ(none.session.grouping.archivedSessionExpiryTimeInSec, 2592000u);
    const ConfigValue hosts = MakeDefaultConfigValue("config.example", "events.example", "new.example");
    // The configuration host gets the scheme alone, because the request adds the document's name
    // later; the two event hosts also get the path /v1/events.
    EXPECT_STREQ(hosts.configEndPoint.c_str(), "https://config.example");
    EXPECT_STREQ(hosts.eventsEndPoint.c_str(), "https://events.example/v1/events");
    EXPECT_STREQ(hosts.eventsNewEndPoint.c_str(), "https://new.example/v1/events");
}

TEST(ConfigListeners, DispatchCallsTheSectionsTheDocumentHoldsInNameOrder)
{
    std::vector<std::string> calls;
    // The lambda captures nothing and reaches the list through the user data pointer, as the
    // listeners of the other tests do.
    auto listener = [](void* userData, const char* section, JsonReadTransfer&) {
        static_cast<std::vector<std::string>*>(userData)->push_back(section);
    };
    ConfigListenerMap map;
    map.Register("b", listener, &calls);
    map.Register("a", listener, &calls);
    map.Register("missing", listener, &calls);
    // Both the registrations and the document name "b" first, yet "a" is called first. The section
    // "c" without a listener and the listener "missing" without a section are passed over, and the
    // result is still true.
    EXPECT_TRUE(map.Dispatch(R"({"b":1,"a":{},"c":2})"));
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
    // A registration is identified by section, function and user data together, so the same three
    // values given to Register are needed to remove it.
    map.Unregister("a", listener, &calls);
    EXPECT_FALSE(map.IsRegistered("a", listener, &calls));
    calls.clear();
    EXPECT_TRUE(map.Dispatch(R"({"b":1,"a":{}})"));
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
}

TEST_F(AnalyticsTest, PrefsStoresEachKindAndPostsTheManagedNotification)
{
    // The managed call needs a running scripting runtime, so this comes before the manager is
    // made.
    StartupScope scripting(StartupStep::ScriptingRuntime);
    ASSERT_TRUE(scripting.Succeeded());
    QuarnManager* manager = static_cast<QuarnManager*>(
        Object::Produce(TypeOf<QuarnManager>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    // The name has to be in the list before AwakeFromLoad, so that the manager finds it when it
    // wakes.
    manager->GetAssemblyNames().push_back(core::string("OmbraEngine.dll"));
    manager->AwakeFromLoad(kAwakeFromStoredFile);
    OmbraEngine::RemoteSettings::calls = 0;

    // Declared before the map, so it is destroyed after the map that holds its address.
    RemoteSettingsStore store;
    ConfigListenerMap map;
    map.Register(kPrefsSection, &RemoteSettingsStore::ReadPrefsSection, &store);
    {
        ReportCapture capture;
        // Ten entries, five of them stored. The null, the array, the object and 4294967296, which
        // is 2^32 and does not fit an int, make up the four reports; the second "i" is ignored
        // without one.
        map.Dispatch(R"({"prefs":{"i":5,"f":2.5,"e":1e3,"b":true,"s":"text","n":null,"l":[1],"o":{},)"
                     R"("big":4294967296,"i":7}})");
        // Kinds without a stored form are skipped with a debug line each.
        EXPECT_EQ(capture.Reports().size(), 4u);
    }
    const std::map<core::string, RemoteSettingValue> settings = store.GetSettings();
    ASSERT_EQ(settings.size(), 5u);
    EXPECT_EQ(settings.at("i").kind, RemoteSettingValue::kInt);
    EXPECT_EQ(settings.at("i").intValue, 5) << "a name met twice keeps its first value";
    EXPECT_EQ(settings.at("f").kind, RemoteSettingValue::kFloat);
    EXPECT_EQ(settings.at("f").floatValue, 2.5);
    // The exponent form makes 1e3 a float although its value is the whole number 1000.
    EXPECT_EQ(settings.at("e").kind, RemoteSettingValue::kFloat);
    EXPECT_EQ(settings.at("b").kind, RemoteSettingValue::kBool);
    EXPECT_EQ(settings.at("b").boolValue, 1);
    EXPECT_EQ(settings.at("s").kind, RemoteSettingValue::kString);
    EXPECT_STREQ(settings.at("s").text.c_str(), "text");

    EXPECT_EQ(OmbraEngine::RemoteSettings::calls, 0) << "the notification runs on the main thread's queue";
    DrainMainThread();
    EXPECT_EQ(OmbraEngine::RemoteSettings::calls, 1);

    // An empty prefs object is still an update: it clears the store and queues a notification, the
    // second one counted below.
    map.Dispatch(R"({"prefs":{}})");
    EXPECT_EQ(store.GetCount(), 0u) << "an empty section empties the store";
    // Neither this document nor the next one queues a call, since one has no prefs section and the
    // other's prefs is an array.
    map.Dispatch(R"({"connect":{}})");
    map.Dispatch(R"({"prefs":[1]})");
    DrainMainThread();
    EXPECT_EQ(OmbraEngine::RemoteSettings::calls, 2) << "only a prefs object posts the notification";

    // The test made the manager itself, so it destroys it, while the scripting scope is still
    // open.
    DestroySingleObject(manager);
}

TEST(ConfigurationRequest, HasItsAddressAndHeaders)
{
    ConfigurationRequestValues values;
    values.baseUrl = "https://config.example";
    values.appid = "local.0123";
    values.userId = "u";
    values.deviceId = "d";
    values.localProjectId = "0123";
    values.buildGuid = "g";
    // The largest 64-bit value, 2^64 - 1; a conversion through a signed type would write "-1" in
    // the sessionid header.
    values.sessionId = 18446744073709551615ull;
    ConfigurationRequest request = MakeConfigurationRequest(values);
    // Without a cloudProjectId the document is the fixed localproject.json, not one named after
    // the appid "local.0123".
    EXPECT_STREQ(request.url.c_str(), "https://config.example/localproject.json");
    // Asked with count() because headers[...] would insert an empty entry for an absent name and
    // change the size checked below.
    EXPECT_EQ(request.headers.count("If-None-Match"), 0u) << "no tag, no If-None-Match";
    EXPECT_STREQ(request.headers["platform"].c_str(), "iPhonePlayer");
    EXPECT_STREQ(request.headers["platformid"].c_str(), "8");
    EXPECT_STREQ(request.headers["debug_device"].c_str(), "false");
    EXPECT_STREQ(request.headers["sessionid"].c_str(), "18446744073709551615");
    EXPECT_STREQ(request.headers["sdk_ver"].c_str(), "u5.6.3f1");
    EXPECT_STREQ(request.headers["clouduserid"].c_str(), "");
    EXPECT_EQ(request.headers.size(), 11u);

    values.cloudProjectId = "proj-1";
    values.appid = "proj-1";
    // The tag's quotes belong to the value and are sent along unchanged in If-None-Match.
    values.entityTag = "\"v2\"";
    values.debugBuild = true;
    request = MakeConfigurationRequest(values);
    EXPECT_STREQ(request.url.c_str(), "https://config.example/proj-1.json");
    EXPECT_STREQ(request.headers["If-None-Match"].c_str(), "\"v2\"");
    EXPECT_STREQ(request.headers["debug_device"].c_str(), "true");
}
}  // namespace remote_configuration_tests
