// The event envelope and the deletion report, as their exact JSON texts.

#include <gtest/gtest.h>

#include "Runtime/OnlineServices/CloudService/CloudServiceEvent.h"
#include "Runtime/Persistence/Transfer/JsonWriteTransfer.h"

namespace cloud_service_event_tests
{
using namespace OmbraEngine::CloudWebService;

// An event with one field of its own after "ts".
class AppStartEvent final : public CloudServiceEvent
{
public:
    // A fixed time stamp lets the expected texts be compared character by character.
    AppStartEvent() : CloudServiceEvent("appStart", 0) { SetTimeStamp(1234567890123ull); }
    void TransferFields(JsonWriteTransfer& transfer) override
    {
        // The base writes "ts", so calling it first puts "launches" after it, as the expected
        // texts require.
        CloudServiceEvent::TransferFields(transfer);
        int32_t launches = 3;
        transfer.Transfer(launches, "launches");
    }
};

// A version other than 0 is added to the type as ".v3" and moves the fields into "msg". Version 0
// leaves them beside "type" and drops the prefix even when one is given.
TEST(CloudServiceEventTest, EnvelopeByVersionAndPrefix)
{
    struct Case
    {
        uint32_t version;
        const char* prefix;
        const char* expected;
    };
    const Case cases[] = {
        {3, "analytics", R"({"type":"analytics.appStart.v3","msg":{"ts":1234567890123,"launches":3}})"},
        {3, nullptr, R"({"type":"appStart.v3","msg":{"ts":1234567890123,"launches":3}})"},
        {0, nullptr, R"({"type":"appStart","ts":1234567890123,"launches":3})"},
        {0, "ignored", R"({"type":"appStart","ts":1234567890123,"launches":3})"},
    };
    for (const Case& c : cases)
    {
        AppStartEvent event;
        // Filled beforehand to show that ToJson replaces the text instead of appending to it.
        core::string text("left over");
        CloudServiceEvent::ToJson(event, text, c.version, c.prefix);
        EXPECT_STREQ(text.c_str(), c.expected) << c.version << " " << (c.prefix ? c.prefix : "(none)");
    }
    // No time stamp is set here, so "ts" reads 0, and the second argument, 2, does not show up in
    // the text.
    CloudServiceEvent plain("plain", 2);
    core::string text;
    CloudServiceEvent::ToJson(plain, text, 1, nullptr);
    EXPECT_STREQ(text.c_str(), R"({"type":"plain.v1","msg":{"ts":0}})") << "the base writes the time stamp only";
}

TEST(CloudServiceEventTest, DeletionReportReadsExactly)
{
    DataErrorEvent error;
    EXPECT_STREQ(error.GetName().c_str(), "error");
    EXPECT_EQ(error.GetPriority(), 1);
    // The event comes with two file entries, which the assignments by index below rely on.
    ASSERT_EQ(error.files.size(), 2u);
    error.path = "ArchivedEvents";
    error.folder = "170000000000001.0badf00d";
    // The values are name, result and locked, in the order the JSON shows them.
    error.files[0] = {core::string("e"), 0, 1};
    error.files[1] = {core::string("s"), 1, 0};
    core::string text;
    CloudServiceEvent::ToJson(error, text, 0, nullptr);
    EXPECT_STREQ(text.c_str(),
                 R"({"type":"error","ts":0,"name":"delete_failed","custom_params":{"path":"ArchivedEvents",)"
                 R"("folder":"170000000000001.0badf00d","files":[{"name":"e","result":0,"locked":1},)"
                 R"({"name":"s","result":1,"locked":0}]}})");

    // Negative values must come out with their sign, so both fields have to be written as signed
    // numbers.
    error.files[0].result = -2;
    error.files[1].locked = -1;
    CloudServiceEvent::ToJson(error, text, 0, nullptr);
    EXPECT_NE(std::string(text.c_str()).find(R"({"name":"e","result":-2,"locked":1})"), std::string::npos)
        << text.c_str();
    EXPECT_NE(std::string(text.c_str()).find(R"({"name":"s","result":1,"locked":-1})"), std::string::npos)
        << text.c_str();
}
}  // namespace cloud_service_event_tests
