#pragma once
// A fresh front over a private temporary folder for every test, and the
// reports raised meanwhile.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/FileSystem/FileSystem.h"

class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Absolute path of a name inside the test's folder.
    std::string PathOf(const std::string& relative) const;

    static void WriteFile(const std::string& path, const std::string& contents);
    static std::string ReadFile(const std::string& path);
    static bool PathExists(const std::string& path);
    static bool IsDirectoryOnDisk(const std::string& path);
    static void MakeDirectory(const std::string& path);

    // Whether a report whose message contains text was raised.
    bool Reported(const std::string& text) const { return m_Capture.Contains(text); }

    FileSystem& Front() { return *GetFileSystem(); }

    std::string m_Root;
    // The reports and console lines of the test.
    ReportCapture m_Capture;

private:
    // The per-user folder variables as they were before the test (unset: none).
    std::vector<std::pair<const char*, std::optional<std::string>>> m_SavedEnvironment;
    core::string m_SavedCurrentDirectory;
    std::optional<StartupScope> m_Startup;
};
