/*
 * Gives a test its own engine start-up and folder, and puts the process-wide state back
 * afterwards. SetUp replaces the application folders' root and the current directory and keeps the
 * old values in members, from which TearDown restores them. A derived fixture has to call this
 * SetUp before its own steps and this TearDown after them.
 */
#pragma once
// The engine as far as the asset bundles' start-up row, over a private
// temporary folder that is also the application folders' root (so the cache
// lives there), and helpers to write bundle archives.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/FileSystem/Archive/ArchiveWriter.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"

namespace AssetBundleTestSupport
{
class AssetBundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so m_Root is taken from the string only
        // after that call.
        std::string pattern = (std::filesystem::temp_directory_path() / "ombra-bundles-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Root = pattern;
        m_SavedFoldersRoot = GetApplicationFoldersRoot();
        // Set before the start-up scope is created, so that start-up already sees the private
        // folder.
        SetApplicationFoldersRoot(m_Root + "/app");
        m_Startup = new StartupScope(StartupStep::AssetBundles);
        ASSERT_TRUE(m_Startup->Succeeded());
        // The call returns the previous directory, which TearDown puts back.
        m_SavedCurrentDirectory = FileSystem::SetCurrentDirectory(m_Root.c_str());
    }

    void TearDown() override
    {
        // Objects are destroyed first, while the engine systems they may depend on are still
        // running.
        object_test_support::DestroyEveryLiveObject();
        FileSystem::SetCurrentDirectory(m_SavedCurrentDirectory.c_str());
        delete m_Startup;
        SetApplicationFoldersRoot(m_SavedFoldersRoot);
        // With an error code, remove_all does not throw, so a failed clean-up does not fail the
        // test.
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }

    std::string PathOf(const std::string& relative) const { return m_Root + "/" + relative; }

    static void WriteText(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // The temporary stream closes at the end of the statement, so the text can be read back at
        // once; an existing file is overwritten.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    struct File
    {
        std::string path;
        std::string contents;
        uint32_t flags = 0;
    };

    // An archive of the files, one LZ4 block stream, written by the engine's writer.
    static void WriteBundleArchive(const std::string& path, const std::vector<File>& files)
    {
        std::string data;
        for (const File& file : files)
            data += file.contents;
        ArchiveWriter writer;
        ASSERT_TRUE(writer.Create(path.c_str(), false));
        ASSERT_TRUE(writer.BeginBlock(false, 2, 1, 16384));
        ASSERT_TRUE(writer.AddData(data.data(), data.size()));
        // Nodes must follow the order in which the contents were joined: files of 10 and 20 bytes
        // get offsets 0 and 10.
        uint64_t offset = 0;
        for (const File& file : files)
        {
            ASSERT_TRUE(writer.AddNode(file.path.c_str(), file.flags, offset, file.contents.size()));
            offset += file.contents.size();
        }
        ASSERT_TRUE(writer.Finalize(nullptr));
    }

    std::string m_Root;
    std::string m_SavedFoldersRoot;
    core::string m_SavedCurrentDirectory;
    StartupScope* m_Startup = nullptr;
};
}  // namespace AssetBundleTestSupport
