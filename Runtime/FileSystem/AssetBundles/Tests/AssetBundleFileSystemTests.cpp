/*
 * Checks the handler that shows the nodes of added bundle archives as files under "archive:/". The
 * tests write small archives, add their readers to the shared bundle file system and read through
 * the ordinary file front, so path routing, mounting and node lookup are exercised together. The
 * handler is mounted while at least one reader is added and unmounted when the last one leaves.
 * The last two tests call the handler directly, for paths with nothing behind them and for
 * operations it refuses.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageReader.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/FileSystem/AssetBundles/Tests/AssetBundleTestFixture.h"
#include "Runtime/FileSystem/FileAccessor.h"

namespace asset_bundle_file_system_tests
{
class AssetBundleFileSystemTest : public AssetBundleTestSupport::AssetBundleTest
{
protected:
    void TearDown() override
    {
        for (ArchiveStorageReader* reader : m_Readers)
        {
            // A reader that a test took out with RemoveBundle passes through here again, so
            // RemoveReader has to accept one it no longer holds.
            GetAssetBundleFileSystem()->RemoveReader(reader);
            reader->ReleaseFile();
            reader->Release();
        }
        AssetBundleTest::TearDown();
    }

    // A bundle archive whose first node is `name`, opened and mounted at its
    // archive directory, as the load operation does.
    ArchiveStorageReader* AddBundle(const std::string& name, const std::string& contents)
    {
        const std::string path = PathOf(name + ".bundle");
        // The second node stands for the resource file that accompanies the serialized one; it
        // shares the mount folder named after the first.
        WriteBundleArchive(path, {{name, contents, 4}, {name + ".resS", "resource of " + name, 0}});
        ArchiveStorageReader* reader = OMBRA_NEW(ArchiveStorageReader, kMemFile)();
        EXPECT_EQ(reader->Open(path.c_str(), 0), 0);
        // The folder is derived from the first node's name without its extension: "CAB-1" is
        // mounted at "archive:/CAB-1", "BuildPlayer-Town.sharedAssets" at
        // "archive:/BuildPlayer-Town".
        reader->SetMountPoint(GetAssetBundleArchiveDirectory(core::string(name.c_str())));
        // Recorded before it is added, so TearDown releases the reader even if adding fails.
        m_Readers.push_back(reader);
        EXPECT_TRUE(GetAssetBundleFileSystem()->AddReader(reader));
        return reader;
    }

    // The reader stays open and listed in m_Readers; TearDown gives up its reference.
    void RemoveBundle(ArchiveStorageReader* reader) { GetAssetBundleFileSystem()->RemoveReader(reader); }

    // The whole file through the front; "<failed>" when it cannot be opened.
    static std::string ReadThroughFront(const std::string& path)
    {
        FileAccessor file;
        if (!file.Open(path.c_str(), kFileOpenRead))
            return "<failed>";
        std::string text(file.Size(), '\0');
        uint64_t got = 0;
        if (!text.empty() && !file.ReadAt(0, text.size(), text.data(), got))
            return "<failed>";
        // Cuts the text to what was really read, so a short read shows up as a difference in the
        // comparison.
        text.resize(got);
        return text;
    }

    // Holds the reference from making each reader until TearDown.
    std::vector<ArchiveStorageReader*> m_Readers;
};

TEST_F(AssetBundleFileSystemTest, NodesAppearUnderArchiveWhileTheirBundleIsAdded)
{
    AssetBundleFileSystem* bundles = GetAssetBundleFileSystem();
    EXPECT_FALSE(bundles->IsMounted());
    // An entry takes its handler from the path when it is made, so a new one is built for each
    // check, before, during and after mounting.
    EXPECT_FALSE(FileEntryData("archive:/CAB-1/CAB-1").Exists());

    ArchiveStorageReader* reader = AddBundle("CAB-1", "serialized data");
    EXPECT_TRUE(bundles->IsMounted());
    EXPECT_STREQ(GetFileSystem()->FindHandler("archive:/CAB-1/CAB-1")->GetName(), "ArchiveRedirect");
    EXPECT_EQ(ReadThroughFront("archive:/CAB-1/CAB-1"), "serialized data");
    EXPECT_EQ(ReadThroughFront("archive:/CAB-1/CAB-1.resS"), "resource of CAB-1");
    // A mounted folder answers only for names in its archive.
    EXPECT_FALSE(FileEntryData("archive:/CAB-1/other").Exists());

    RemoveBundle(reader);
    EXPECT_FALSE(bundles->IsMounted());
    EXPECT_FALSE(FileEntryData("archive:/CAB-1/CAB-1").Exists());
    EXPECT_EQ(ReadThroughFront("archive:/CAB-1/CAB-1"), "<failed>");
}

TEST_F(AssetBundleFileSystemTest, HandlerStaysMountedWhileAnyBundleRemains)
{
    ArchiveStorageReader* first = AddBundle("CAB-1", "one");
    AddBundle("BuildPlayer-Town.sharedAssets", "town");
    // Removing one of two bundles takes away that bundle's files only; the handler has to stay for
    // the other.
    RemoveBundle(first);
    EXPECT_TRUE(GetAssetBundleFileSystem()->IsMounted());
    EXPECT_EQ(ReadThroughFront("archive:/BuildPlayer-Town/BuildPlayer-Town.sharedAssets"), "town");
    EXPECT_EQ(ReadThroughFront("archive:/CAB-1/CAB-1"), "<failed>");
}

// Paths of the space with no inner file system behind them are not found,
// even when a local file of that name exists.
TEST_F(AssetBundleFileSystemTest, PathsWithoutAnInnerFileSystemAreNotFound)
{
    WriteText(PathOf("archive:/CAB-1/CAB-1"), "a local file");
    // A separate instance that the front doesn't know, with no reader added.
    AssetBundleFileSystem handler("archive:/");
    FileEntryData entry("archive:/CAB-1/CAB-1");  // not mounted: the front gives it the local handler
    // Attaching points the entry from the local handler to this one. The questions below therefore
    // reach a handler with nothing behind it, not the local file.
    handler.AttachEntry(entry);
    EXPECT_EQ(entry.m_Handler, &handler);
    EXPECT_FALSE(handler.Exists(entry));
    EXPECT_FALSE(handler.Open(entry, kFileOpenRead, 0));
    EXPECT_EQ(entry.m_Error, uint32_t(kFileErrorNotFound));
}

TEST_F(AssetBundleFileSystemTest, PathQueriesAndRefusals)
{
    AssetBundleFileSystem& handler = *GetAssetBundleFileSystem();
    EXPECT_TRUE(handler.CanHandlePath("archive:/x"));
    // The slash belongs to the prefix, so "archive:x" is not in this space.
    EXPECT_FALSE(handler.CanHandlePath("archive:x"));
    // The prefix counts only at the start of a path.
    EXPECT_FALSE(handler.CanHandlePath("/data/archive:/x"));
    EXPECT_TRUE(handler.IsAbsolutePath("archive:/x"));
    EXPECT_EQ(handler.ToAbsolutePath("archive:/x"), core::string("archive:/x"));
    // A relative path is taken from the root of the space, while one that already has the prefix
    // comes back unchanged.
    EXPECT_EQ(handler.ToAbsolutePath("CAB-1/x"), core::string("archive:/CAB-1/x"));
    FileEntryData from, to;
    EXPECT_FALSE(handler.Move(from, to));
    // The refusal is recorded in the source entry, where a caller finds the reason for the false
    // result.
    EXPECT_EQ(from.m_Error, uint32_t(kFileErrorNotSupported));
    EXPECT_FALSE(handler.CanOpen(to, kFileOpenRead));
    EXPECT_EQ(to.m_Error, uint32_t(kFileErrorNotSupported));
}
}  // namespace asset_bundle_file_system_tests
