#pragma once
// What the tests of share sheets share: an outbox folder the sheets' query
// answers, reading a shared file back, the outbox's file names, and
// draining the main run loop while a sheet's worker finishes. Header only.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Host/Foundation/RunLoop.h"

namespace share_sheet_test
{

// The folder the installed query answers (SetOutboxFolderQuery(&Outbox)).
inline std::string s_Outbox;
inline std::string Outbox()
{
    return s_Outbox;
}

inline std::string Read(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The outbox's file names, sorted; none when it does not exist.
inline std::vector<std::string> OutboxFiles()
{
    std::vector<std::string> names;
    if (std::filesystem::exists(s_Outbox))
        for (const auto& entry : std::filesystem::directory_iterator(s_Outbox))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Drains the main run loop until `done` holds, for at most ten seconds.
template <class Condition>
bool DrainUntil(Condition done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end)
    {
        host::RunLoop::Main().RunDueTasks();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

}  // namespace share_sheet_test
