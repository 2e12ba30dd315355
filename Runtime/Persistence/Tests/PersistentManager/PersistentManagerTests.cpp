// The persistent manager over real files in a temporary data folder: path
// table, opening on first use, load errors, namespace maps and reference
// conversion (both ways, through the writer), attached streams, unloading,
// built-in resource files, resource images, and object identity.

#include <gtest/gtest.h>

#include <unistd.h>

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/Utilities/WholeFileUtilities.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Persistence/Tests/SerializedFile/SerializedFileTestSupport.h"

namespace persistent_manager_tests
{
// An object made as the loader makes one: produced, not registered.
TestStoredObject* MakeUnregisteredObject()
{
    // Registration is deferred, so the caller owns the object and has to free it with
    // DeleteObjectMemory.
    return static_cast<TestStoredObject*>(
        ProduceObject<TestStoredObject>(kMemTest, ObjectCreationMode::DeferRegistration));
}

// Builds a tree of the root node alone: it gets a type name and the field name "Base", but no
// child fields.
TypeTree NamedTree(const char* type)
{
    TypeTree tree(kMemTest);
    tree.SetTypeName(0, type);
    tree.SetFieldName(0, "Base");
    return tree;
}

// Gives each test a fresh manager and an empty temporary folder as the current directory, so the
// short file names in the tests are relative to that folder and instance ids start again from 2.
class PersistentManagerTest : public SerializedFileTest
{
protected:
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        CreateFileSystem();
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/ombra-persistent-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        // The old directory is kept for TearDown. The file system has to exist by now, and the
        // manager is made afterwards, with the folder already current.
        m_PreviousDirectory = FileSystem::SetCurrentDirectory(m_Folder.c_str());
        InitPersistentManager();
        pm = GetPersistentManager();
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse: the manager goes while the file system still exists, and the
        // old directory is current again before the folder is deleted.
        CleanupPersistentManager();
        FileSystem::SetCurrentDirectory(m_PreviousDirectory.c_str());
        DestroyFileSystem();
        std::filesystem::remove_all(m_Folder);
        SerializedFileTest::TearDown();
    }

    // A file of the data folder with objects of the stored test class at
    // the path ids given, and external references to `externals`.
    void WriteFile(const char* name, std::initializer_list<int64_t> pathIDs,
                   std::initializer_list<const char*> externals = {}, int32_t classID = kProducibleTestClassID)
    {
        SerializedFileWriter writer;
        for (const char* external : externals)
        {
            // The order of the externals matters: the first one becomes file id 1 in the
            // references of this file, the second one file id 2, and so on.
            ExternalReference reference;
            reference.pathName = external;
            writer.AddExternalReference(reference);
        }
        // One type entry serves all the objects of the file. Each object gets the same 16 zero
        // bytes, as the tests that use this helper look at ids and classes and not at values.
        const uint32_t type = writer.AddType(classID, NamedTree("TestStoredObject"));
        const uint8_t data[16] = {};
        // A failed ASSERT leaves this helper but not the test that called it; the test is still
        // marked as failed.
        for (int64_t pathID : pathIDs)
            ASSERT_TRUE(writer.AddObject(pathID, type, data, sizeof(data)));
        ASSERT_TRUE(writer.WriteToFile(core::string(name)));
    }

    // Looks the file up under the main lock and opens it if that has not happened yet; gives null
    // if it cannot be opened. The lock is released on return, before the caller uses the pointer.
    SerializedObjectFile* OpenedFile(const char* path)
    {
        Mutex::AutoLock lock(pm->GetMainLock());
        return pm->FindSerializedFile(core::string(path));
    }

    // Asks for the id of an object and allocates one on the first request. Neither the file nor
    // the object has to exist, so tests can get ids for paths that were never written.
    int32_t IdOf(const char* path, int64_t pathID)
    {
        return pm->GetInstanceIDFromPathAndFileID(core::string(path), pathID);
    }

    PersistentManager* pm = nullptr;
    std::string m_Folder;
    core::string m_PreviousDirectory;
};
}  // namespace persistent_manager_tests
using namespace persistent_manager_tests;

// --- paths and files ---------------------------------------------------------------------

TEST_F(PersistentManagerTest, PathsIgnoreCaseAndKeepTheirFirstSpelling)
{
    Mutex::AutoLock lock(pm->GetMainLock());
    // With false the call only looks: an unknown path gives -1 and is not added to the table.
    EXPECT_EQ(pm->FindOrAddPathIndex(core::string("Level0"), false), -1);
    const int index = pm->FindOrAddPathIndex(core::string("Level0"), true);
    EXPECT_EQ(pm->FindOrAddPathIndex(core::string("LEVEL0"), true), index);
    EXPECT_EQ(pm->FindOrAddPathIndex(core::string("level0"), false), index);
    EXPECT_EQ(pm->GetPathName(index), "Level0");
    EXPECT_NE(pm->FindOrAddPathIndex(core::string("level1"), true), index);
    // Two entries, for level0 and level1: the other spellings found the first entry, and the
    // lookup that failed left none behind.
    EXPECT_EQ(pm->GetFileCount(), 2u);
}

// No file is written here, as ids depend on the order of requests alone. The third request differs
// from the first only in case, so it gets 2 again and not 6.
TEST_F(PersistentManagerTest, FirstInstanceIdsAreTwoAndFour)
{
    EXPECT_EQ(IdOf("level0", 1), 2);
    EXPECT_EQ(IdOf("level0", 2), 4);
    EXPECT_EQ(IdOf("LEVEL0", 1), 2);
    FileAndPathID pair;
    ASSERT_TRUE(pm->InstanceIDToFileAndPathID(4, pair));
    EXPECT_EQ(pair.pathID, 2);
}

TEST_F(PersistentManagerTest, FilesOpenOnFirstUseAndAnswerForTheirObjects)
{
    WriteFile("level0", {1, 3});
    // The last argument replaces the class id of the stored test class. The object is in the file,
    // yet it is expected below to be unavailable.
    WriteFile("abstract.assets", {1}, {}, 8);
    EXPECT_FALSE(pm->IsFileLoaded(core::string("level0")));
    // These four requests give out 2, 4, 6 and 8 without opening a file. Path id 2 was never
    // written to level0, but it gets an id all the same.
    const int32_t first = IdOf("level0", 1);
    const int32_t third = IdOf("level0", 3);
    const int32_t absent = IdOf("level0", 2);
    const int32_t ofAbstract = IdOf("abstract.assets", 1);

    // Asking for the class is what opens level0, which was not loaded up to here.
    EXPECT_EQ(pm->GetClassOfObject(first), TypeOf<TestStoredObject>());
    EXPECT_TRUE(pm->IsFileLoaded(core::string("level0")));
    // Two ways to get null: an id that is mapped to a path id its file lacks, and an id that was
    // never given out.
    EXPECT_EQ(pm->GetClassOfObject(absent), nullptr);
    EXPECT_EQ(pm->GetClassOfObject(12345), nullptr);
    EXPECT_EQ(pm->GetClassOfPathAndFileID(core::string("level0"), 3), TypeOf<TestStoredObject>());

    EXPECT_TRUE(pm->IsObjectAvailable(first));
    EXPECT_FALSE(pm->IsObjectAvailable(absent));
    EXPECT_FALSE(pm->IsObjectAvailable(ofAbstract));

    // The answers keep the order of the ids asked for, and unknown ones keep their place. The
    // absent object has a pair but no class, while 999 has neither, so its file index is -1.
    const int32_t ids[] = {third, absent, 999};
    dynamic_array<const TypeRecord*> classes(kMemTest);
    dynamic_array<FileAndPathID> pairs(kMemTest);
    pm->GetClassesOfObjects(ids, 3, classes, pairs);
    ASSERT_EQ(classes.size(), 3u);
    EXPECT_EQ(classes[0], TypeOf<TestStoredObject>());
    EXPECT_EQ(classes[1], nullptr);
    EXPECT_EQ(classes[2], nullptr);
    EXPECT_EQ(pairs[0].pathID, 3);
    EXPECT_EQ(pairs[2].serializedFileIndex, -1);

    dynamic_array<int64_t> pathIDs(kMemTest);
    pm->GetAllFileIDs(core::string("level0"), pathIDs);
    // Only the stored path ids 1 and 3 are listed; asking for an id for path id 2 did not add it
    // to the file.
    ASSERT_EQ(pathIDs.size(), 2u);
    EXPECT_EQ(pathIDs[1], 3);
}

TEST_F(PersistentManagerTest, FilesThatCannotBeOpenedExplainWhy)
{
    WriteFile("good", {1});
    // A newer format and a file that is no serialized file at all.
    uint8_t newer[20] = {0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 18};
    ASSERT_TRUE(WriteBytesToFile(newer, sizeof(newer), core::string("newer")));
    const uint8_t zeros[28] = {};
    ASSERT_TRUE(WriteBytesToFile(zeros, sizeof(zeros), core::string("broken")));
    // The returned pointers are ignored, as the calls are made so that the manager tries each file
    // and can record an error.
    for (const char* path : {"good", "newer", "broken", "missing"})
        OpenedFile(path);

    EXPECT_EQ(pm->GetLoadErrorMessage(core::string("good")), "");
    // A file that does not exist leaves an empty message, the same as one that opened, so an empty
    // message does not prove that the file is loaded.
    EXPECT_EQ(pm->GetLoadErrorMessage(core::string("missing")), "");
    EXPECT_EQ(pm->GetLoadErrorMessage(core::string("newer")),
              "Failed to load 'newer' because its serialized file version is higher than what this version of Ombra "
              "supports.");
    EXPECT_EQ(pm->GetLoadErrorMessage(core::string("broken")), "Unknown error occurred while loading 'broken'.");
    EXPECT_FALSE(pm->IsFileLoaded(core::string("broken")));
    EXPECT_EQ(pm->GetClassOfPathAndFileID(core::string("broken"), 1), nullptr);
}

// --- references --------------------------------------------------------------------------

TEST_F(PersistentManagerTest, StoredReferencesBecomeInstanceIdsThroughTheNamespaceMaps)
{
    WriteFile("scene", {1}, {"shared.assets"});
    Mutex::AutoLock lock(pm->GetMainLock());
    const int scene = pm->FindOrAddPathIndex(core::string("scene"), true);
    // The file has to be open before references are resolved, since its list of externals is what
    // the file ids refer to.
    ASSERT_NE(pm->GetSerializedFile(scene).file, nullptr);
    pm->SetActiveReadFile(scene);
    // File id 0 means the file being read, and 1 its first external. So (1, 7) gives the same
    // instance id as asking for path id 7 of shared.assets by name.
    EXPECT_EQ(pm->LocalIdentifierToInstanceID(0, 5), IdOf("scene", 5));
    EXPECT_EQ(pm->LocalIdentifierToInstanceID(1, 7), IdOf("shared.assets", 7));
    EXPECT_EQ(pm->LocalIdentifierToInstanceID(2, 7), 0);  // one external only
    // Path id 0 stands for no object, so it gives 0 even though file id 1 is valid.
    EXPECT_EQ(pm->LocalIdentifierToInstanceID(1, 0), 0);
    // Resetting the active file to -1 ends the read; (0, 5), which was resolved a moment ago, now
    // gives 0.
    pm->SetActiveReadFile(-1);
    EXPECT_EQ(pm->LocalIdentifierToInstanceID(0, 5), 0);  // outside a read
}

// Goes the whole way round: instance ids become file and path ids when written, and the same
// instance ids when read.
TEST_F(PersistentManagerTest, WrittenReferencesReadBackAsTheSameObjects)
{
    // Both ids are made first, so that the manager can turn them back into a path and a path id
    // while the objects are written.
    const int32_t shared = IdOf("shared.assets", 4);
    const int32_t sibling = IdOf("scene.assets", 2);

    SerializedFileWriter writer;
    TestStoredObject* first = MakeUnregisteredObject();
    TestStoredObject* second = MakeUnregisteredObject();
    first->m_Value = 11;
    first->m_Target.instanceID = shared;
    second->m_Value = 22;
    second->m_Target.instanceID = sibling;
    // The manager has to know which path is being written, so that it can tell references within
    // scene.assets from those to other files. The objects are added between BeginWriting and
    // EndWriting, while their references can be converted.
    pm->BeginWriting(core::string("scene.assets"), writer);
    EXPECT_TRUE(writer.AddObject(*first, 1));
    EXPECT_TRUE(writer.AddObject(*second, 2));
    pm->EndWriting();
    // The objects were never registered, and their data is in the writer by now, so they can go
    // before the file is written.
    DeleteObjectMemory(first);
    DeleteObjectMemory(second);
    ASSERT_TRUE(writer.WriteToFile(core::string("scene.assets")));

    Mutex::AutoLock lock(pm->GetMainLock());
    const int index = pm->FindOrAddPathIndex(core::string("scene.assets"), true);
    SerializedObjectFile* file = pm->GetSerializedFile(index).file;
    ASSERT_NE(file, nullptr);
    // The reference to the second object stays inside the file and needs no external, which leaves
    // shared.assets as the single entry.
    ASSERT_EQ(file->GetExternalReferences().size(), 1u);
    EXPECT_EQ(file->GetExternalReferences()[0].pathName, "shared.assets");

    using Expected = std::tuple<int64_t, int32_t, int32_t>;  // path id, value, reference
    for (const auto& [pathID, value, target] : {Expected{1, 11, shared}, Expected{2, 22, sibling}})
    {
        TestStoredObject* read = MakeUnregisteredObject();
        // The active file is set around the read alone, as the file ids in the data mean something
        // only relative to this file.
        pm->SetActiveReadFile(index);
        file->ReadObject(pathID, kReadForPersistentManager, true, nullptr, nullptr, *read);
        pm->SetActiveReadFile(-1);
        EXPECT_EQ(read->m_Value, value);
        EXPECT_EQ(read->m_Target.instanceID, target);
        // The object was made without the flag being set here, so it is the read that makes it
        // persistent.
        EXPECT_TRUE(read->IsPersistent());
        DeleteObjectMemory(read);
    }
}

// Of the nine externals, only the third stays inside the data folder. It is also stored in a
// normal form, without the "./" step.
TEST_F(PersistentManagerTest, ExternalPathsOutsideTheDataAreIgnored)
{
    // Nothing outside the data folder is reached, whatever the separators.
    WriteFile("scene", {1},
              {"../outside.assets", "/etc/passwd", "inside/./fine.assets", "..\\outside.assets",
               "..\\..\\..\\..\\..\\..\\..\\etc\\passwd", "\\etc\\passwd", "mem:/../../x", "x/mem:/../../../x",
               "archive:/../../x"});
    Mutex::AutoLock lock(pm->GetMainLock());
    const int scene = pm->FindOrAddPathIndex(core::string("scene"), true);
    ASSERT_NE(pm->GetSerializedFile(scene).file, nullptr);
    EXPECT_EQ(m_Reports.Count("which is not a file of the data"), 8);
    // Refused paths do not enter the path table either, so a lookup without adding finds nothing.
    EXPECT_EQ(pm->FindOrAddPathIndex(core::string("/etc/passwd"), false), -1);
    EXPECT_EQ(pm->FindOrAddPathIndex(core::string("../outside.assets"), false), -1);
    pm->SetActiveReadFile(scene);
    // Refused externals keep their place in the numbering. File id 3 therefore still means the
    // third entry, inside/fine.assets, and the eight others give 0 instead of moving up.
    for (int32_t fileID = 1; fileID <= 9; ++fileID)
        EXPECT_EQ(pm->LocalIdentifierToInstanceID(fileID, 1), fileID == 3 ? IdOf("inside/fine.assets", 1) : 0)
            << fileID;
    pm->SetActiveReadFile(-1);
}

// --- attached streams and unloading ------------------------------------------------------

TEST_F(PersistentManagerTest, StreamsAttachOnceFromInsideAnotherFile)
{
    WriteFile("plain", {1, 2});
    core::string bytes;
    ASSERT_TRUE(ReadStringFromFile(bytes, core::string("plain")));
    // The serialized file at offset 64 of a larger container.
    std::string container(64, 'x');
    // The size is passed along because the bytes are binary, and a plain C string would end at the
    // first zero byte.
    container.append(bytes.c_str(), bytes.size());
    container.append(32, 'y');
    ASSERT_TRUE(WriteBytesToFile(container.data(), container.size(), core::string("bundle.data")));

    const core::string path("archive:/CAB-1/CAB-1");
    // The offset skips the 64 bytes of 'x', and the length leaves out the 32 bytes of 'y' after
    // the serialized file.
    EXPECT_TRUE(pm->AttachStream(path, core::string("bundle.data"), 0, 64, int64_t(bytes.size())));
    EXPECT_TRUE(pm->IsAttachedStream(path));
    EXPECT_TRUE(pm->IsAttachedStream(core::string("ARCHIVE:/cab-1/cab-1")));
    SerializedObjectFile* first = OpenedFile("archive:/CAB-1/CAB-1");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetObjects().size(), 2u);
    // The opened file remembers where it starts in the container, so it is 64 here and not 0.
    EXPECT_EQ(first->GetOffsetInContainer(), 64u);

    // The second attach names a valid file, so it is refused only because the path is already in
    // use. The first stream stays as it was, and the same file pointer comes back below.
    EXPECT_FALSE(pm->AttachStream(path, core::string("plain"), 0, 0, -1));
    EXPECT_EQ(m_Reports.Count("Tryng to load a stream which is already loaded."), 1);
    EXPECT_EQ(OpenedFile("archive:/CAB-1/CAB-1"), first);

    pm->DetachStream(path, true);
    EXPECT_FALSE(pm->IsAttachedStream(path));
    EXPECT_FALSE(pm->IsFileLoaded(path));
    // A stream that does not hold a serialized file is refused.
    EXPECT_FALSE(pm->AttachStream(path, core::string("bundle.data"), 0, 0, 64));
    // The first 64 bytes of the container are the 'x' filler. The refused attach leaves no entry
    // behind, so the path does not count as attached.
    EXPECT_FALSE(pm->IsAttachedStream(path));
}

// Three files are loaded, and two of them must survive: one has a destroyed object to remember,
// the other is an attached stream.
TEST_F(PersistentManagerTest, UnloadingKeepsPinnedFilesAndInstanceIds)
{
    WriteFile("unused", {1});
    WriteFile("destroyed", {1, 2});
    WriteFile("stream", {1});
    const int32_t unusedID = IdOf("unused", 1);
    const int32_t destroyedID = IdOf("destroyed", 2);
    // The ids above do not load anything, so both files are opened explicitly to have something to
    // unload.
    ASSERT_NE(OpenedFile("unused"), nullptr);
    ASSERT_NE(OpenedFile("destroyed"), nullptr);
    ASSERT_TRUE(pm->AttachStream(core::string("archive:/s/s"), core::string("stream"), 0, 0, -1));
    pm->MakeObjectUnpersistent(destroyedID, kUnpersistentDestroy);

    pm->UnloadUnusedFiles();
    // Of the three loaded files one is closed, which leaves the 2 in the message.
    EXPECT_EQ(m_Reports.Console(), "Unloading 1 Unused Serialized files (Serialized files now loaded: 2)\n");
    EXPECT_FALSE(pm->IsFileLoaded(core::string("unused")));
    EXPECT_TRUE(pm->IsFileLoaded(core::string("destroyed")));
    EXPECT_TRUE(pm->IsFileLoaded(core::string("archive:/s/s")));

    // The closed file opens again and its objects keep their ids.
    EXPECT_EQ(pm->GetClassOfObject(unusedID), TypeOf<TestStoredObject>());
    // Closing the file did not touch its mapping, so the same path and path id give the old
    // instance id and not a new one.
    EXPECT_EQ(IdOf("unused", 1), unusedID);
}

// --- built-in resources, remaps and resource images --------------------------------------

TEST_F(PersistentManagerTest, DefaultResourcesOpenAsBuiltinFromTheirRemappedPath)
{
    WriteFile("builtin_data", {1});
    // The remap is entered in lower case but found by a path in mixed case, as paths are compared
    // without case.
    pm->SetPathRemap(core::string("library/ombra default resources"), core::string("builtin_data"));
    SerializedObjectFile* file = OpenedFile("Library/Ombra Default Resources");
    ASSERT_NE(file, nullptr);
    // The option comes from the path that was asked for and not from the file on disk, which is
    // written like any other.
    EXPECT_NE(file->GetOptions() & kBuiltinResourcesFileOption, 0u);

    // Without the remap the path is taken as it is, and there is no such file.
    pm->SetPathRemap(core::string("library/ombra default resources"), core::string());
    // The file is still open from the first half; without unloading it, the lookup could return it
    // and never try the path.
    pm->UnloadUnusedFiles();
    EXPECT_EQ(OpenedFile("library/ombra default resources"), nullptr);

    WriteFile("ordinary", {1});
    SerializedObjectFile* ordinary = OpenedFile("ordinary");
    ASSERT_NE(ordinary, nullptr);
    EXPECT_EQ(ordinary->GetOptions() & kBuiltinResourcesFileOption, 0u);
}

// Three companions lie beside the file, and two of them are loaded: .resG as the GPU image and
// .res as the default one. The .resS file exists too, but its image stays null.
TEST_F(PersistentManagerTest, ResourceImagesAreReadBesideTheFile)
{
    WriteFile("textures.assets", {1});
    ASSERT_TRUE(WriteBytesToFile("abc", 3, core::string("textures.assets.resG")));
    ASSERT_TRUE(WriteBytesToFile("defgh", 5, core::string("textures.assets.res")));
    ASSERT_TRUE(WriteBytesToFile("streamed", 8, core::string("textures.assets.resS")));
    SerializedObjectFile* file = OpenedFile("textures.assets");
    ASSERT_NE(file, nullptr);
    const ResourceImageGroup& images = file->GetResourceImages();
    ASSERT_NE(images.Get(kResourceImageGPU), nullptr);
    ASSERT_NE(images.Get(kResourceImageDefault), nullptr);
    EXPECT_EQ(images.Get(kResourceImageGPU)->bytes.size(), 3u);
    // Index 4 is the last of the five bytes of "defgh", which shows that the companion was read to
    // its end.
    EXPECT_EQ(images.Get(kResourceImageDefault)->bytes[4], 'h');
    EXPECT_EQ(images.Get(kResourceImageStreamed), nullptr);
}

// Companions are read whole: one that claims more than a device could hold
// (a sparse file costs no disk) is refused before anything is allocated, and
// a FIFO in a companion's place neither blocks nor feeds the read.
TEST_F(PersistentManagerTest, HugeOrSpecialResourceImagesAreRefused)
{
    WriteFile("level.assets", {1});
    // truncate and mkfifo get full paths, so they do not depend on the working directory of the
    // process.
    const std::string folder = FileSystem::GetCurrentDirectory().c_str();
    ASSERT_TRUE(WriteBytesToFile("x", 1, core::string("level.assets.resG")));
    // The cast comes before the shift, as 30 << 30 does not fit a 32-bit int. The result is 30
    // GiB, far above the limit of 268435456 bytes, which is 256 MiB.
    ASSERT_EQ(truncate((folder + "/level.assets.resG").c_str(), off_t(30) << 30), 0);
    ASSERT_EQ(mkfifo((folder + "/level.assets.res").c_str(), 0600), 0);
    // Has to be made before the file is opened, since it receives only the reports that come while
    // it is the current capture.
    ReportCapture capture;
    SerializedObjectFile* file = OpenedFile("level.assets");
    // A refused companion does not stop the file itself from opening.
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetResourceImages().Get(kResourceImageGPU), nullptr);
    EXPECT_TRUE(capture.Contains("level.assets.resG' is larger than 268435456 bytes; it is not loaded"));
    const ResourceImage* fifo = file->GetResourceImages().Get(kResourceImageDefault);
    // Both outcomes are accepted, no image or an empty one; what counts is that the call above
    // returned and no bytes came from the FIFO.
    EXPECT_TRUE(fifo == nullptr || fifo->bytes.empty());
}

// --- identity of objects -----------------------------------------------------------------

TEST_F(PersistentManagerTest, ForgettingAFileDropsItsIds)
{
    // A path the manager has never seen has nothing to forget, which the result reports as false.
    EXPECT_FALSE(pm->ForgetFileInstanceIDs(core::string("never.assets")));
    const int32_t a = IdOf("bundle.assets", 1);
    const int32_t b = IdOf("bundle.assets", 2);
    const int32_t other = IdOf("other.assets", 1);
    // The file is found in spite of the different case, and both of its ids are dropped while that
    // of other.assets stays.
    EXPECT_TRUE(pm->ForgetFileInstanceIDs(core::string("BUNDLE.assets")));
    FileAndPathID pair;
    EXPECT_FALSE(pm->InstanceIDToFileAndPathID(a, pair));
    EXPECT_FALSE(pm->InstanceIDToFileAndPathID(b, pair));
    EXPECT_TRUE(pm->InstanceIDToFileAndPathID(other, pair));
    // The ids were 2, 4 and 6, so the next one is 8. The forgotten 2 is not used again, and an old
    // reference to it cannot reach a new object.
    EXPECT_GT(IdOf("bundle.assets", 1), other);
}

TEST_F(PersistentManagerTest, MakingObjectsUnpersistent)
{
    WriteFile("level0", {1, 2, 3});
    const int32_t loose = IdOf("level0", 1);
    const int32_t stored = IdOf("level0", 2);
    const int32_t destroyed = IdOf("level0", 3);
    ASSERT_NE(OpenedFile("level0"), nullptr);

    // A live object that is not persistent keeps its mapping.
    TestStoredObject* notPersistent = MakeLiveObject(loose);
    pm->MakeObjectUnpersistent(loose, kUnpersistentKeep);
    EXPECT_TRUE(pm->IsObjectAvailable(loose));

    TestStoredObject* persistent = MakeLiveObject(stored);
    // The flag is set by hand, as this object was not read from the file. It is what separates
    // this case from the one before, where the mapping was kept.
    persistent->SetIsPersistent(true);
    pm->MakeObjectUnpersistent(stored, kUnpersistentKeep);
    EXPECT_FALSE(persistent->IsPersistent());
    FileAndPathID pair;
    // Keeping the object still cuts its tie to the file: the flag is cleared and the id no longer
    // leads to a path id.
    EXPECT_FALSE(pm->InstanceIDToFileAndPathID(stored, pair));

    // Destroyed: the path id is no longer offered by its file.
    pm->MakeObjectUnpersistent(destroyed, kUnpersistentDestroy);
    EXPECT_FALSE(pm->IsObjectAvailable(destroyed));
    dynamic_array<int64_t> pathIDs(kMemTest);
    pm->GetAllFileIDs(core::string("level0"), pathIDs);
    ASSERT_EQ(pathIDs.size(), 2u);
    // Path id 2 is still listed although its instance id was dropped above, because only
    // destroying an object hides it in its file. That leaves 1 and 2 of the three.
    EXPECT_EQ(pathIDs[0], 1);
    EXPECT_EQ(pathIDs[1], 2);
    (void)notPersistent;
}

// Four ids are given out but only two objects exist, so the result has to leave out path id 2,
// which has no object.
TEST_F(PersistentManagerTest, LiveInstanceIdsOfAFile)
{
    const int32_t a = IdOf("level0", 1);
    IdOf("level0", 2);
    const int32_t c = IdOf("level0", 3);
    IdOf("level1", 1);
    MakeLiveObject(a);
    MakeLiveObject(c);
    std::set<int32_t> live;
    pm->CollectLiveInstanceIDsOfFile(core::string("level0"), live);
    EXPECT_EQ(live, (std::set<int32_t>{a, c}));
    // Emptied by hand, so that the last check sees only what the call for the unknown path adds.
    live.clear();
    pm->CollectLiveInstanceIDsOfFile(core::string("unknown"), live);
    EXPECT_TRUE(live.empty());
}
