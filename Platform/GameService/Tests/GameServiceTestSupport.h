#pragma once
// What the tests of the game service and of its users share: the service
// pointed at a temporary folder with a small catalogue, a fixed date, a
// virtual run-loop clock, and passes of the run loop.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/GameService/GameServiceControl.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/Tests/HostTestSupport.h"

namespace gameservice_test
{

// A 3 x 2 red PNG picture.
inline const std::vector<std::uint8_t>& SmallPng()
{
    static const std::vector<std::uint8_t> bytes = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x9d,
        0x74, 0x66, 0x1a, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
        0xcf, 0xc0, 0xf0, 0x1f, 0x86, 0x19, 0x90, 0x39, 0x00, 0x9b, 0x7e, 0x0b, 0xf5, 0x72, 0xb0,
        0xb9, 0x3c, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    return bytes;
}

// Two pictured achievements ("a", "b"), a hidden one without picture ("secret"),
// a high-score board "high" and a low-score board "low".
inline constexpr const char* kTestCatalogue = R"({
  "achievements": [
    {"identifier": "a", "title": "Alpha", "achievedDescription": "A done", "unachievedDescription": "Do A",
     "points": 10, "hidden": false, "image": "Images/a.png"},
    {"identifier": "b", "title": "Beta", "achievedDescription": "B done", "unachievedDescription": "Do B",
     "points": 20, "image": "Images/b.png"},
    {"identifier": "secret", "title": "Secret", "achievedDescription": "", "unachievedDescription": "",
     "points": 5, "hidden": true}
  ],
  "leaderboards": [
    {"identifier": "high", "title": "High Scores"},
    {"identifier": "low", "title": "Fastest", "order": "ascending"}
  ]
})";

inline constexpr double kTestNow = 1700000000.0;

// The service for one test: its folders in a temporary folder, every
// scripted behaviour reset, the date fixed at kTestNow and the main run
// loop on a virtual clock that only Advance moves.
class ServiceScope
{
public:
    ServiceScope()
    {
        std::filesystem::create_directories(Catalogue() + "/Images");
        WriteCatalogueFile(gameservice::kCatalogueFileName, kTestCatalogue);
        WriteCatalogueFile("Images/a.png", std::string(SmallPng().begin(), SmallPng().end()));
        WriteCatalogueFile("Images/b.png", std::string(SmallPng().begin(), SmallPng().end()));
        gameservice::SetStorageFolder(Storage());
        gameservice::SetCatalogueFolder(Catalogue());
        gameservice::ResetControl();
        gameservice::SetNow(kTestNow);
        s_Clock = 0.0;
        host::RunLoop::Main().DiscardTasks();
        host::RunLoop::Main().SetClock(&Clock);
    }
    ~ServiceScope()
    {
        host::RunLoop::Main().DiscardTasks();
        host::RunLoop::Main().SetClock(nullptr);
        gameservice::ResetControl();
        gameservice::SetStorageFolder("");
        gameservice::SetCatalogueFolder("");
    }
    ServiceScope(const ServiceScope&) = delete;
    ServiceScope& operator=(const ServiceScope&) = delete;

    std::string Storage() const { return m_Folder.Path() + "/state"; }
    std::string Catalogue() const { return m_Folder.Path() + "/catalogue"; }
    std::string StorageFile(const std::string& name) const { return Storage() + "/" + name; }

    void WriteStorageFile(const std::string& name, const std::string& text) const
    {
        std::filesystem::create_directories(std::filesystem::path(StorageFile(name)).parent_path());
        std::ofstream(StorageFile(name), std::ios::binary) << text;
    }
    void WriteCatalogueFile(const std::string& name, const std::string& text) const
    {
        std::ofstream(Catalogue() + "/" + name, std::ios::binary) << text;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // The files of the storage folder whose names start with `prefix`.
    std::vector<std::string> StorageFilesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Storage()))
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    }

    // Moves the run loop's clock and runs what became due.
    static int Advance(double seconds)
    {
        s_Clock += seconds;
        return host::RunLoop::Main().RunDueTasks();
    }
    // Runs the run loop until nothing is due (a completion may start another).
    static void Settle()
    {
        for (int pass = 0; pass < 100 && host::RunLoop::Main().RunDueTasks() > 0; ++pass)
        {
        }
    }

private:
    static double Clock() { return s_Clock; }
    static inline double s_Clock = 0.0;
    host_test::TemporaryFolder m_Folder;
};

}  // namespace gameservice_test
