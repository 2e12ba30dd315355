/*
 * Takes load operations from an archive on disk to a registered AssetBundle and back through
 * UnloadAssetBundle. InitializeArchive opens the file and checks its CRC; integration on the main
 * thread then mounts the archive, attaches its serialized file to the persistent manager, loads
 * the bundle object and registers it. A step that refuses leaves a result in the operation, and
 * the tests of refusals at integration also look for leftovers in the file system and the
 * persistent manager. An operation starts with two references, both given up by the test, while a
 * loaded bundle outlives its operation and is unloaded separately.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Runtime/CoreServices/Tests/Support/ReportCapture.h"
#include "Runtime/CoreServices/Utilities/Format.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleBuildHashes.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleFileSystem.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleManager.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleUnload.h"
#include "Runtime/FileSystem/AssetBundles/Tests/AssetBundleLoadTestSupport.h"
#include "Runtime/FileSystem/AssetBundles/Tests/AssetBundleTestFixture.h"
#include "Runtime/FileSystem/FileUtilities.h"
#include "Runtime/FileSystem/Tests/Archive/ArchiveFixtureBuilder.h"
#include "Runtime/Persistence/PersistentManager/PersistentManager.h"
#include "Runtime/Player/Preload/PreloadManager.h"

namespace asset_bundle_load_operation_tests
{
using AssetBundleLoadTestSupport::BundleSpec;
using AssetBundleLoadTestSupport::WriteBundle;

// The serialized file as the persistent manager knows it: the mount folder named after the
// archive's first node, then the node itself.
const char* const kBundleFile = "archive:/CAB-town/CAB-town";

class AssetBundleLoadOperationTest : public AssetBundleTestSupport::AssetBundleTest
{
protected:
    void SetUp() override
    {
        AssetBundleTest::SetUp();
        // The persistent manager has to exist before a bundle is integrated, and TearDown removes
        // it only after the bundles are unloaded.
        InitPersistentObjectLoader();
        // Messages reported once are remembered across tests in one process. Without this, the
        // test counting the log about a missing CRC could find none, because other tests load a
        // "town.bundle" too.
        ClearReportErrorOnceMessages();
    }

    void TearDown() override
    {
        // Bundles are kept by id, not by pointer: an id whose object is already gone resolves to
        // null and is skipped.
        for (int32_t id : m_Loaded)
            if (AssetBundle* bundle = dynamic_cast<AssetBundle*>(InstanceIDToObject(id)))
                UnloadAssetBundle(bundle, true);
        CleanupPersistentObjectLoader();
        AssetBundleTest::TearDown();
    }

    // A load operation with the archive at `file` opened (the creator's two references).
    AssetBundleLoadFromAsyncOperation* Open(const std::string& file, uint32_t crc = 0)
    {
        // The bare file name is the display name that appears in messages; the full path goes only
        // to InitializeArchive.
        auto* operation = new AssetBundleLoadFromAsyncOperation(core::string(file.c_str()));
        // A CRC of 0 means that none is expected and the data is not checked.
        operation->SetExpectedCrc(crc);
        EXPECT_EQ(operation->InitializeArchive(core::string(PathOf(file).c_str()), 0),
                  AssetBundleLoadFromAsyncOperation::kArchiveOpened);
        return operation;
    }

    // Gives up both references of a new operation. The pointer must not be used afterwards, so
    // results are read before this call.
    static void Finish(AssetBundleLoadFromAsyncOperation* operation)
    {
        operation->Release();
        operation->Release();
    }

    AssetBundle* Loaded(AssetBundleLoadFromAsyncOperation* operation)
    {
        // Id 0 means no bundle was loaded. Any other id is noted before the test checks anything,
        // so TearDown unloads the bundle even when the test stops early.
        const int32_t id = operation->GetBundleInstanceID();
        if (id != 0)
            m_Loaded.push_back(id);
        return dynamic_cast<AssetBundle*>(InstanceIDToObject(id));
    }

    static AssetBundle* FindByName(const char* name)
    {
        // The lookup needs the manager's lock. The pointer is used after the lock is released,
        // which works here because the tests unload bundles on this same thread.
        ReadWriteLock::AutoReadLock lock(GetAssetBundleManager()->GetLock());
        return GetAssetBundleManager()->FindAssetBundleByName(name);
    }

    std::vector<int32_t> m_Loaded;
};

TEST(AssetBundleLoadResults, EveryResultHasItsMessage)
{
    const core::string name("town.bundle");
    // The last two rows are numbers without a named result, one above and one below the named
    // ones, and both fall back to the internal error text.
    const std::pair<int32_t, const char*> cases[] = {
        {kAssetBundleLoadNone, ""},
        {kAssetBundleLoadCancelled, "Cancelled loading AssetBundle 'town.bundle'."},
        {kAssetBundleLoadInvalidCrc, "AssetBundle 'town.bundle' has invalid crc!"},
        {kAssetBundleLoadCacheInitFailed, "Failed to initialize cache for the AssetBundle 'town.bundle'."},
        {kAssetBundleLoadNotAnAssetBundle, "The 'town.bundle' file is not a valid AssetBundle."},
        {kAssetBundleLoadNoSerializedData,
         "The AssetBundle 'town.bundle' can't be loaded because it doesn't have serialized data."},
        {kAssetBundleLoadIncompatibleBuild, "The AssetBundle 'town.bundle' can't be loaded because it was not built "
                                            "with the right version or build target."},
        {kAssetBundleLoadFilesAlreadyLoaded, "The AssetBundle 'town.bundle' can't be loaded because another "
                                             "AssetBundle with the same files is already loaded."},
        {kAssetBundleLoadReadFailed, "Failed to read data for the AssetBundle 'town.bundle'."},
        {kAssetBundleLoadDecompressFailed, "Failed to decompress data for the AssetBundle 'town.bundle'."},
        {10, "The AssetBundle 'town.bundle' can't be loaded because of internal error."},
        {-3, "The AssetBundle 'town.bundle' can't be loaded because of internal error."},
    };
    for (const auto& [result, message] : cases)
        EXPECT_EQ(FormatAssetBundleLoadResult(result, name), core::string(message)) << result;
}

TEST(AssetBundleLoadResults, FirstResultStays)
{
    // Results don't need an archive, so a bare operation is enough here.
    auto* operation = new AssetBundleLoadFromAsyncOperation("town.bundle");
    EXPECT_FALSE(operation->IsDone());
    operation->SetResult(kAssetBundleLoadReadFailed);
    // Neither the second result nor its own message replaces the first. This matters for loads
    // that can set a result from two threads.
    operation->SetResult(kAssetBundleLoadCancelled, "later");
    EXPECT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetResult(), kAssetBundleLoadReadFailed);
    EXPECT_EQ(operation->CopyResultMessage(), core::string("Failed to read data for the AssetBundle 'town.bundle'."));
    operation->Release();
    operation->Release();
}

// The whole path through the preload manager: mounted, attached, the
// bundle object loaded from the archive and registered; then unloaded.
TEST_F(AssetBundleLoadOperationTest, QueuedLoadMountsRegistersAndUnloads)
{
    // The default spec describes a bundle named "town" whose archive holds "CAB-town" and a
    // resource file of 3000 bytes.
    WriteBundle(PathOf("town.bundle"), BundleSpec());
    AssetBundleLoadFromAsyncOperation* operation = Open("town.bundle");
    {
        PreloadManager preload;
        preload.AddToQueue(operation);
        preload.WaitForAllOperations();
    }
    // The queue is already destroyed here. The operation is still alive because its creator's two
    // references are not given up until Finish.
    ASSERT_TRUE(operation->IsDone());
    EXPECT_EQ(operation->GetResult(), kAssetBundleLoadNone);
    AssetBundle* bundle = Loaded(operation);
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetAssetBundleName(), std::string("town"));
    EXPECT_EQ(FindByName("town"), bundle);
    EXPECT_NE(bundle->GetArchiveReader(), nullptr);
    EXPECT_EQ(operation->GetArchiveReader(), nullptr);  // handed to the bundle
    EXPECT_TRUE(GetPersistentManager()->IsFileLoaded(kBundleFile));
    EXPECT_TRUE(GetAssetBundleFileSystem()->IsMounted());
    // The resource file has no serialized flag and is not attached to the persistent manager, but
    // it is still reachable through the mounted archive.
    EXPECT_EQ(GetFileLength(core::string("archive:/CAB-town/CAB-town.resS")), 3000);
    // The operation can go before the bundle, which now has the archive reader itself.
    Finish(operation);

    UnloadAssetBundle(bundle, true);
    // The bundle was unloaded by hand, so TearDown has nothing left to do for it.
    m_Loaded.clear();
    EXPECT_EQ(FindByName("town"), nullptr);
    EXPECT_FALSE(GetPersistentManager()->IsFileLoaded(kBundleFile));
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
    EXPECT_TRUE(std::filesystem::exists(PathOf("town.bundle")));  // a local file is not the bundle's to delete
}

TEST_F(AssetBundleLoadOperationTest, BundleWithoutStorageIsNotUnloadedTwice)
{
    // A bundle object made directly has no archive reader, which is the state UnloadAssetBundle
    // treats as already unloaded.
    AssetBundle* bundle = static_cast<AssetBundle*>(
        Object::Produce(TypeOf<AssetBundle>(), 0, kMemBaseObject, ObjectCreationMode::Register));
    bundle->SetAssetBundleName("town");
    // Registered so that the test can see the bundle leave the manager, a step that comes before
    // the check for a reader.
    GetAssetBundleManager()->RegisterAssetBundle(bundle);
    const int32_t id = bundle->GetInstanceID();
    ReportCapture capture;
    UnloadAssetBundle(bundle, true);
    EXPECT_EQ(FindByName("town"), nullptr);
    const ReportCapture::Report* report = capture.Find("Resource file has already been unloaded.");
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->mode, kModeError);
    // The object survives, because the unload returns before it reaches the destruction.
    EXPECT_EQ(InstanceIDToObject(id), bundle);
}

// Refusals at integration: one error report with the result's message, nothing mounted or attached.
TEST_F(AssetBundleLoadOperationTest, RefusedBundlesReportOnceAndLeaveNothingBehind)
{
    // Two of the cases share this text, since a wrong runtime number and a missing bundle object
    // end in the same refusal.
    const std::string incompatible = "The AssetBundle 'town.bundle' could not be loaded because it is not compatible "
                                     "with this newer version of the Ombra runtime. Rebuild the AssetBundle to fix "
                                     "this error.";
    struct Case
    {
        const char* what;
        BundleSpec spec;
        int32_t result;
        std::string message;
    };
    // Each spec departs from the default in one setting, so the result can be traced to that
    // setting.
    BundleSpec noSerialized;
    noSerialized.serializedFlag = false;
    BundleSpec oldRuntime;
    oldRuntime.runtimeCompatibility = 0;
    BundleSpec noObject;
    // Without its object the bundle is represented by a placeholder whose runtime compatibility is
    // 0, the same value that the spec above writes.
    noObject.withBundleObject = false;
    const Case cases[] = {
        {"no serialized file", noSerialized, kAssetBundleLoadNoSerializedData,
         "The AssetBundle 'town.bundle' can't be loaded because it doesn't have serialized data."},
        {"built for another runtime", oldRuntime, kAssetBundleLoadIncompatibleBuild, incompatible},
        {"no bundle object (placeholder)", noObject, kAssetBundleLoadIncompatibleBuild, incompatible},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        WriteBundle(PathOf("town.bundle"), test.spec);
        // Opening succeeds in all three cases; the refusal comes only at integration.
        AssetBundleLoadFromAsyncOperation* operation = Open("town.bundle");
        // Begun after Open, which may log that the bundle has no CRC check; that message would
        // spoil the count of exactly one report.
        ReportCapture capture;
        operation->IntegrateMainThread();
        EXPECT_EQ(operation->GetResult(), test.result);
        EXPECT_EQ(operation->GetBundleInstanceID(), 0);
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, test.message);
        EXPECT_EQ(capture.Reports()[0].mode, kModeError);
        EXPECT_FALSE(GetPersistentManager()->IsFileLoaded(kBundleFile));
        EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
        EXPECT_EQ(FindByName("town"), nullptr);
        // The reader must be given up on refusal as well, or the archive would stay open.
        EXPECT_EQ(operation->GetArchiveReader(), nullptr);
        Finish(operation);
    }
}

TEST_F(AssetBundleLoadOperationTest, PlaceholderBundleLoadsWithoutCompatibilityChecks)
{
    BundleSpec spec;
    spec.withBundleObject = false;
    WriteBundle(PathOf("town.bundle"), spec);
    AssetBundleLoadFromAsyncOperation* operation = Open("town.bundle");
    // Has to be set before integration, which is where the checks are made.
    operation->DisableCompatibilityChecks();
    operation->IntegrateMainThread();
    EXPECT_EQ(operation->GetResult(), kAssetBundleLoadNone);
    AssetBundle* bundle = Loaded(operation);
    ASSERT_NE(bundle, nullptr);
    // The placeholder still carries 0, the value that is refused while the checks are on.
    EXPECT_EQ(bundle->GetRuntimeCompatibility(), 0u);
    // A placeholder lists no assets, but the serialized file is attached all the same, as the next
    // check shows.
    EXPECT_TRUE(bundle->GetContainer().empty());
    EXPECT_TRUE(GetPersistentManager()->IsFileLoaded(kBundleFile));
    Finish(operation);
}

TEST_F(AssetBundleLoadOperationTest, SecondBundleWithTheSameFilesIsRefused)
{
    WriteBundle(PathOf("town.bundle"), BundleSpec());
    // The copy differs in its outer file name only. The files inside have the same names and would
    // take the same "archive:/CAB-town" paths.
    WriteBundle(PathOf("town-copy.bundle"), BundleSpec());
    AssetBundleLoadFromAsyncOperation* first = Open("town.bundle");
    first->IntegrateMainThread();
    AssetBundle* bundle = Loaded(first);
    ASSERT_NE(bundle, nullptr);

    // Opening the copy is no conflict yet, because nothing is mounted before integration.
    AssetBundleLoadFromAsyncOperation* second = Open("town-copy.bundle");
    ReportCapture capture;
    second->IntegrateMainThread();
    EXPECT_EQ(second->GetResult(), kAssetBundleLoadFilesAlreadyLoaded);
    EXPECT_TRUE(capture.Contains("The AssetBundle 'town-copy.bundle' can't be loaded because another AssetBundle "
                                 "with the same files is already loaded."));
    // The refused operation drops its own reader and must leave the first bundle's mount alone,
    // although both use the same paths.
    EXPECT_EQ(second->GetArchiveReader(), nullptr);
    Finish(second);

    // The first bundle is untouched: still mounted, attached and readable.
    EXPECT_EQ(FindByName("town"), bundle);
    EXPECT_TRUE(GetAssetBundleFileSystem()->IsMounted());
    EXPECT_EQ(GetFileLength(core::string("archive:/CAB-town/CAB-town.resS")), 3000);
    // The first operation is kept to the end of the test; its bundle is unloaded by TearDown.
    Finish(first);
}

TEST_F(AssetBundleLoadOperationTest, CrcIsCheckedOverTheDataStream)
{
    const uint32_t crc = WriteBundle(PathOf("town.bundle"), BundleSpec()).dataCrc;
    // A real CRC of 0 would turn the check off, and the matching case below would then prove
    // nothing.
    ASSERT_NE(crc, 0u);

    // The matching CRC is accepted: Open itself expects the archive to be opened.
    Finish(Open("town.bundle", crc));

    ReportCapture capture;
    // Made by hand because Open expects success.
    auto* wrong = new AssetBundleLoadFromAsyncOperation("town.bundle");
    wrong->SetExpectedCrc(0x1234abcd);
    EXPECT_EQ(wrong->InitializeArchive(core::string(PathOf("town.bundle").c_str()), 0),
              AssetBundleLoadFromAsyncOperation::kArchiveFailed);
    EXPECT_EQ(wrong->GetResult(), kAssetBundleLoadInvalidCrc);
    // The message gives both values in hexadecimal and takes the place of the general text about
    // an invalid CRC.
    EXPECT_EQ(
        wrong->CopyResultMessage(),
        Format("CRC Mismatch. Provided 1234abcd, calculated %x from data. Will not load AssetBundle 'town.bundle'",
               crc));
    EXPECT_EQ(wrong->GetArchiveReader(), nullptr);
    Finish(wrong);

    // No expected CRC: loaded unverified, which the log says once per bundle.
    const char* unverified = "The AssetBundle 'town.bundle' is loaded without a CRC check: its data is not verified.";
    AssetBundleLoadFromAsyncOperation* unchecked = Open("town.bundle");
    // Open has initialized this operation once already. The second time succeeds too but must not
    // repeat the log, so the count below is 1 and not 2.
    EXPECT_EQ(unchecked->InitializeArchive(core::string(PathOf("town.bundle").c_str()), 0),
              AssetBundleLoadFromAsyncOperation::kArchiveOpened);
    EXPECT_EQ(capture.Count(unverified), 1);
    // The message is a plain log entry, since loading without a CRC is allowed.
    EXPECT_EQ(capture.Find(unverified)->mode, kModeLog);
    Finish(unchecked);
}

TEST_F(AssetBundleLoadOperationTest, DamagedArchivesAreNotOpened)
{
    // Three kinds of damage follow: an archive cut to half its length, a file that is not an
    // archive, and a path with no file.
    const std::vector<uint8_t> archive = WriteBundle(PathOf("town.bundle"), BundleSpec()).archive;
    WriteText(PathOf("cut.bundle"), std::string(archive.begin(), archive.begin() + archive.size() / 2));
    WriteText(PathOf("text.bundle"), "not an archive at all");
    for (const char* file : {"cut.bundle", "text.bundle", "missing.bundle"})
    {
        SCOPED_TRACE(file);
        ReportCapture capture;  // the reader reports what it refuses
        // The operation is made directly because Open expects success.
        auto* operation = new AssetBundleLoadFromAsyncOperation(file);
        EXPECT_EQ(operation->InitializeArchive(core::string(PathOf(file).c_str()), 0),
                  AssetBundleLoadFromAsyncOperation::kArchiveFailed);
        EXPECT_EQ(operation->GetArchiveReader(), nullptr);
        operation->IntegrateMainThread();  // nothing to load, nothing reported
        EXPECT_EQ(operation->GetBundleInstanceID(), 0);
        Finish(operation);
    }
}

// An archive whose data is one compressed stream cannot be read in place: it
// is left to the streaming load, and nothing stays open.
TEST_F(AssetBundleLoadOperationTest, StreamCompressedArchivesAreNotOpenedInPlace)
{
    using namespace ArchiveFixtures;
    // The serialized file is the archive's only content here, with no resource file beside it.
    const std::vector<uint8_t> serialized = AssetBundleLoadTestSupport::WriteSerializedFile(BundleSpec());
    FsArchive archive;
    archive.data = Bytes(serialized.begin(), serialized.end());
    // One block covers the data from start to end and is flagged as streamed LZMA. Reading from
    // the middle would mean decompressing from the beginning, so such an archive can't serve as a
    // file in place.
    archive.blocks = {Block{uint32_t(serialized.size()), uint16_t(kStreamedBit | kCompressionLzma)}};
    // The node starts at 0 and spans the whole data, so only the compression stands in the way of
    // opening it.
    archive.nodes = {Node{"CAB-town", 0, serialized.size(), kArchiveNodeSerializedFile}};
    const Bytes bytes = BuildFs(archive);
    WriteText(PathOf("streamed.bundle"), std::string(bytes.begin(), bytes.end()));

    auto* operation = new AssetBundleLoadFromAsyncOperation("streamed.bundle");
    // The result differs from kArchiveFailed, so a caller can tell an archive that needs
    // converting from one that is broken.
    EXPECT_EQ(operation->InitializeArchive(core::string(PathOf("streamed.bundle").c_str()), 0),
              AssetBundleLoadFromAsyncOperation::kArchiveNotDirectlyUsable);
    EXPECT_EQ(operation->GetArchiveReader(), nullptr);
    EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
    Finish(operation);
}

// Files without type trees are read with the current layouts: a class or
// script whose layout hash differs from this build's refuses the bundle.
// The writer stores zero hashes; a build whose hashes are not zero differs.
class DifferentHashes final : public AssetBundleBuildHashes
{
public:
    // The type is ignored: all classes get the same hash, chosen by the test through classByte.
    Hash128 GetClassHash(const TypeRecord*) override { return Filled(classByte); }
    // Script hashes are never zero, so a bundle that refers to a script differs from this build in
    // any case.
    Hash128 GetScriptHash(const Hash128&) override { return Filled(0x22); }
    // At 0 the class hashes equal the zero hashes in the file and the class check passes, which
    // leaves the decision to the scripts.
    uint8_t classByte = 0;
    static Hash128 Filled(uint8_t byte)
    {
        Hash128 hash;
        std::memset(hash.Bytes(), byte, 16);
        return hash;
    }
};

TEST_F(AssetBundleLoadOperationTest, ClassesOrScriptsOfAnotherLayoutRefuseTheBundle)
{
    DifferentHashes hashes;
    // Set returns the hashes that were in place, which are put back at the end because `hashes`
    // lives only as long as this test.
    AssetBundleBuildHashes* previous = g_AssetBundleBuildHashes.Set(&hashes);
    BundleSpec classes;
    // With type trees in the file the layouts would not have to match, so they are left out to
    // make the hashes count.
    classes.typeTrees = false;
    // Copied from `classes`, so this spec has no type trees either and differs only by its script
    // object.
    BundleSpec scripts = classes;
    scripts.scriptObject = true;
    struct Case
    {
        const char* what;
        BundleSpec spec;
        uint8_t classByte;
        std::string message;
    };
    // With 0x11 the class hashes differ from the stored zeros and the first case fails on classes.
    // With 0 the classes match, and the second case fails on the script's 0x22 instead.
    const Case cases[] = {
        {"engine classes", classes, 0x11,
         "The AssetBundle 'town.bundle' could not be loaded because it contains run-time classes of incompatible "
         "version. Rebuild the AssetBundle to fix this error."},
        {"scripts", scripts, 0,
         "The AssetBundle 'town.bundle' could not be loaded because it references scripts that are not compatible "
         "with the currently loaded ones. Rebuild the AssetBundle to fix this error."},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.what);
        // Set before the operation runs, since the hashes are asked for while the bundle is being
        // loaded.
        hashes.classByte = test.classByte;
        WriteBundle(PathOf("town.bundle"), test.spec);
        AssetBundleLoadFromAsyncOperation* operation = Open("town.bundle");
        // Begun after Open so that a log about the missing CRC is not counted with the refusal.
        ReportCapture capture;
        operation->IntegrateMainThread();
        EXPECT_EQ(operation->GetResult(), kAssetBundleLoadIncompatibleBuild);
        // One report per refusal: the specific reason stands alone, with no general message beside
        // it.
        ASSERT_EQ(capture.Reports().size(), 1u);
        EXPECT_EQ(capture.Reports()[0].message, test.message);
        EXPECT_FALSE(GetPersistentManager()->IsFileLoaded(kBundleFile));
        EXPECT_FALSE(GetAssetBundleFileSystem()->IsMounted());
        Finish(operation);
    }
    g_AssetBundleBuildHashes.Set(previous);
}
}  // namespace asset_bundle_load_operation_tests
