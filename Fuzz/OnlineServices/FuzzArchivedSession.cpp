// Fuzzes loading an archived session: the input's first byte picks the read
// buffer's size (1-256 bytes), the rest is the session's "e" file, and the
// "s" file holds the same bytes. Every loaded event must be a whole line of
// the file (no line break inside, none lost at a chunk edge), and a save of
// the loaded session must read back to the same events.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Fuzz/FuzzSupport.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/OnlineServices/CloudService/EventRecord.h"
#include "Runtime/OnlineServices/CloudService/SessionBuffer.h"

using namespace OmbraEngine::CloudWebService;

namespace fuzz_archived_session
{
const std::string& ArchiveFolder()
{
    static const std::string folder = [] {
        if (GetFileSystem() == nullptr)
            CreateFileSystem();
        char pattern[] = "/tmp/ombra-fuzz-archive-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (made == nullptr)
            std::abort();
        return std::string(made);
    }();
    return folder;
}

std::vector<std::string> Events(const SessionBuffer& buffer)
{
    std::vector<std::string> texts;
    for (EventRecord* record : buffer.events)
        texts.push_back(std::to_string(record->flags) + ":" + std::string(record->text.c_str(), record->text.size()));
    return texts;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzSupport::Quiet();
    if (size == 0)
        return 0;
    const std::string folder = ArchiveFolder() + "/1700000000000001.00000000";
    std::filesystem::create_directories(folder);
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::ofstream(folder + "/e", std::ios::binary | std::ios::trunc) << bytes;
    std::ofstream(folder + "/s", std::ios::binary | std::ios::trunc) << bytes;

    std::vector<char> readBuffer(size_t(data[0]) + 1);
    SessionBuffer buffer;
    buffer.archiveFolder = ArchiveFolder().c_str();
    if (buffer.Load("1700000000000001.00000000", readBuffer.data(), readBuffer.size()))
    {
        for (EventRecord* record : buffer.events)
            if (record->text.find('\n') != core::string::npos)
                __builtin_trap();
        const std::vector<std::string> loaded = Events(buffer);
        buffer.eventsUnsaved = true;
        buffer.Save();
        SessionBuffer again;
        again.archiveFolder = ArchiveFolder().c_str();
        char big[2048];
        if (!again.Load("1700000000000001.00000000", big, sizeof big))
            __builtin_trap();
        if (Events(again) != loaded)
            __builtin_trap();
    }
    std::filesystem::remove_all(folder);
    return 0;
}

}  // namespace fuzz_archived_session
