#pragma once
// CloudServiceEvent: the base of every event the cloud web service sends, and
// the JSON envelope it is sent in; DataErrorEvent: the report of an archived
// session that was sent but could not be deleted.
//
// Envelope (ToJson), members in writing order:
//   version not 0: {"type":"<prefix>.<name>.v<version>","msg":{<fields>}}
//                  ("<name>.v<version>" without a prefix)
//   version 0:     {"type":"<name>",<fields>}
// The base's fields are {"ts":<time stamp>}; subclasses replace
// TransferFields and usually write "ts" first.
//
// Plain values, one thread at a time.

#include <cstdint>
#include <vector>

#include "Runtime/CoreServices/Strings/CoreString.h"

class JsonWriteTransfer;

namespace OmbraEngine::CloudWebService
{
class CloudServiceEvent
{
public:
    CloudServiceEvent(const char* name, int32_t priority);
    virtual ~CloudServiceEvent() = default;

    // Writes the event's own members into the writer's current object.
    virtual void TransferFields(JsonWriteTransfer& transfer);

    // The event's envelope, replacing out's contents.
    static void ToJson(CloudServiceEvent& event, core::string& out, uint32_t version, const char* prefix);

    const core::string& GetName() const { return m_Name; }
    int32_t GetPriority() const { return m_Priority; }
    uint64_t GetTimeStamp() const { return m_TimeStamp; }
    // Milliseconds since the Unix epoch, set when the event is queued.
    void SetTimeStamp(uint64_t milliseconds) { m_TimeStamp = milliseconds; }

protected:
    core::string m_Name;
    int32_t m_Priority;
    uint64_t m_TimeStamp = 0;
};

class DataErrorEvent final : public CloudServiceEvent
{
public:
    struct FileEntry
    {
        core::string name;
        int32_t result = 0;  // 1 when the file is gone
        int32_t locked = 0;  // 1 when it was held by an exclusive lock
    };

    DataErrorEvent();
    void TransferFields(JsonWriteTransfer& transfer) override;

    core::string path;             // the archive folder
    core::string folder;           // the session folder that could not be deleted
    std::vector<FileEntry> files;  // entry 0 for "e", entry 1 for "s"
};
}  // namespace OmbraEngine::CloudWebService
