/*
 * Turns one cloud event into the JSON text that is sent. ToJson picks the envelope from the
 * version and reaches the event's fields through the virtual TransferFields in both forms, so a
 * subclass changes its fields without touching the envelope. The structs in the unnamed namespace
 * live only while an event is written; each one gives the writer a nested object.
 */
#include "Runtime/OnlineServices/CloudService/CloudServiceEvent.h"

#include "Runtime/CoreServices/Serialize/SerializeTraits.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/Persistence/Transfer/JsonWriteTransfer.h"

namespace OmbraEngine::CloudWebService
{
namespace
{
// The "msg" object of a versioned envelope: the event's fields, one level down.
struct EventFields
{
    DECLARE_SERIALIZE(EventFields)
    CloudServiceEvent* event;
};
// Hands on to the virtual call, so "msg" holds the subclass's fields. The event is borrowed and
// must be set.
template <class TransferFunction>
void EventFields::Transfer(TransferFunction& transfer)
{
    event->TransferFields(transfer);
}

struct FileRecord
{
    DECLARE_SERIALIZE(FileRecord)
    core::string name;
    int32_t result;
    int32_t locked;
};
template <class TransferFunction>
void FileRecord::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(name, "name");
    transfer.Transfer(result, "result");
    transfer.Transfer(locked, "locked");
}

struct CustomParams
{
    DECLARE_SERIALIZE(CustomParams)
    core::string path;
    core::string folder;
    std::vector<FileRecord> files;
};
template <class TransferFunction>
void CustomParams::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(path, "path");
    transfer.Transfer(folder, "folder");
    transfer.Transfer(files, "files");
}
}  // namespace

CloudServiceEvent::CloudServiceEvent(const char* name, int32_t priority) : m_Name(name), m_Priority(priority) {}

void CloudServiceEvent::TransferFields(JsonWriteTransfer& transfer)
{
    transfer.Transfer(m_TimeStamp, "ts");
}

void CloudServiceEvent::ToJson(CloudServiceEvent& event, core::string& out, uint32_t version, const char* prefix)
{
    JsonWriteTransfer transfer(0);
    if (version != 0)
    {
        // Name "error" with version 1 gives "error.v1", or "a.error.v1" with the prefix "a".
        core::string type = prefix != nullptr ? Format("%s.%s.v%u", prefix, event.m_Name.c_str(), version)
                                              : Format("%s.v%u", event.m_Name.c_str(), version);
        transfer.Transfer(type, "type");
        EventFields fields{&event};
        transfer.Transfer(fields, "msg");
    }
    else
    {
        core::string type = event.m_Name;
        transfer.Transfer(type, "type");
        event.TransferFields(transfer);
    }
    transfer.WriteToString(out);
}

// Two entries exist from the start, so "files" lists both even when nothing was filled in; an
// untouched one has result 0 and locked 0.
DataErrorEvent::DataErrorEvent() : CloudServiceEvent("error", 1), files(2) {}

void DataErrorEvent::TransferFields(JsonWriteTransfer& transfer)
{
    // The base version is not called, so the time stamp has to be written here.
    transfer.Transfer(m_TimeStamp, "ts");
    core::string name("delete_failed");
    transfer.Transfer(name, "name");
    CustomParams params{path, folder, {}};
    for (const FileEntry& entry : files)
        params.files.push_back(FileRecord{entry.name, entry.result, entry.locked});
    transfer.Transfer(params, "custom_params");
}
}  // namespace OmbraEngine::CloudWebService
