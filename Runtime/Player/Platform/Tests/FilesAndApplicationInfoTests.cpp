// The "res:" asset-catalog files, the application's identity and install
// mode, backup exclusion and system fonts.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/System/ApplicationBundle.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/Player/Platform/ApplicationInfo.h"
#include "Runtime/Player/Platform/AssetCatalogFileSystemHandler.h"
#include "Runtime/Player/Platform/SystemFonts.h"
#include "Runtime/Player/Platform/Tests/PlatformTestSupport.h"

using namespace platform_test;

namespace files_and_application_info_tests
{
// A catalog folder with a 120-byte asset "track", mounted on the front.
class AssetCatalogTest : public ::testing::Test
{
protected:
    // Each byte holds its own offset, so a test can tell from a value where a read began. The file
    // "secret" lies beside the catalog folder and really exists; a lookup that escaped through
    // ".." would find it, which makes a failed lookup proof of a refusal.
    void SetUp() override
    {
        std::string bytes(120, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i);
        m_Files.Write("AssetCatalog/track", bytes);
        m_Files.Write("secret", "outside the catalog");
        m_Handler = std::make_unique<AssetCatalogFileSystemHandler>("res:", m_Files.Folder() + "/AssetCatalog");
        ASSERT_TRUE(GetFileSystem()->Mount(m_Handler.get()));
    }
    // The file system was given a plain pointer, so the handler is unmounted before the fixture
    // destroys it.
    void TearDown() override { GetFileSystem()->Unmount(m_Handler.get()); }

    // Declared first so that it is destroyed last: the file system outlives the handler and the
    // temporary files.
    StartupScope m_Scope{StartupStep::FileSystem};
    TemporaryDefaults m_Files;
    std::unique_ptr<AssetCatalogFileSystemHandler> m_Handler;
};

// A bundle folder with an Info.json, made the application's bundle.
class BundleScope
{
public:
    // The old path is saved before the body replaces it. The order of the steps matters: the path
    // first, then the dictionary read from it, then the caches, so that no answer from the
    // previous bundle survives.
    explicit BundleScope(const std::string& info) : m_Previous(GetBundlePath())
    {
        m_Files.Write("Info.json", info);
        SetBundlePath(m_Files.Folder());
        host::Bundle::Main().ReloadInfo();
        ResetApplicationInfoCaches();
    }
    // Repeats the three steps with the saved path. The body runs before the members are destroyed,
    // so the application no longer points at the temporary folder when m_Files goes.
    ~BundleScope()
    {
        SetBundlePath(m_Previous);
        host::Bundle::Main().ReloadInfo();
        ResetApplicationInfoCaches();
    }
    // Public so that a test can add further files to the bundle, such as a provisioning profile.
    TemporaryDefaults m_Files;

private:
    std::string m_Previous;
};

// Puts the property list behind bytes that are not XML, so a reader that parsed the file from its
// first byte would fail.
std::string Profile(const std::string& dictionary)
{
    // Signed binary around the property list, as in a real profile.
    return std::string("\x30\x82\x01\x02 binary\xff") + "<?xml version=\"1.0\"?><plist version=\"1.0\">" + dictionary +
           "</plist>\x00\x01 signature";
}
}  // namespace files_and_application_info_tests
using namespace files_and_application_info_tests;

TEST_F(AssetCatalogTest, ReadsAndSeeksWithinTheAsset)
{
    FileEntryData entry("res:track");
    // The path alone selects the handler, through the "res:" prefix it is mounted under.
    ASSERT_EQ(entry.m_Handler, m_Handler.get());
    ASSERT_TRUE(m_Handler->Open(entry, kFileOpenRead, 0));
    EXPECT_EQ(m_Handler->Size(entry), 120u);
    char buffer[100] = {};
    uint64_t read = 0;
    // Asks for 100 bytes at offset 90 of 120: the call succeeds with the 30 that are left and
    // moves the position to the end.
    ASSERT_TRUE(m_Handler->ReadAt(entry, 90, 100, buffer, read));
    EXPECT_EQ(read, 30u);
    EXPECT_EQ(buffer[0], char(90));
    EXPECT_EQ(m_Handler->Position(entry), 120u);
    // Reading at the end is a success with 0 bytes, not an error.
    EXPECT_TRUE(m_Handler->Read(entry, 10, buffer, read));
    EXPECT_EQ(read, 0u);

    struct Case
    {
        int64_t offset;
        int origin;
        bool ok;
        uint64_t position;
    };
    // The cases run in order on one open entry, so each position builds on the one before; the
    // reads above left it at 120. A refused seek keeps the position. Offsets from the end count
    // backwards: 20 lands on 100, and 121 would pass the start and is refused. The last case has
    // an origin that is none of the three constants and is expected to succeed at position 0.
    const Case cases[] = {
        {121, kFileSeekBegin, false, 120}, {-1, kFileSeekBegin, false, 120},
        {10, kFileSeekBegin, true, 10},    {5, kFileSeekCurrent, true, 15},
        {0, kFileSeekEnd, true, 120},      {20, kFileSeekEnd, true, 100},
        {121, kFileSeekEnd, false, 100},   {50, 7, true, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(m_Handler->Seek(entry, c.offset, c.origin), c.ok) << c.offset << " from " << c.origin;
        EXPECT_EQ(m_Handler->Position(entry), c.position) << c.offset << " from " << c.origin;
    }
    EXPECT_TRUE(m_Handler->Close(entry));
    // The first close ended the entry's hold on the asset, so a second one has nothing to close.
    EXPECT_FALSE(m_Handler->Close(entry));
    EXPECT_FALSE(m_Handler->ReadAt(entry, 0, 1, buffer, read)) << "no asset once closed";
}

// An asset is read whole when opened: one larger than any data asset (a
// sparse file claims what it likes) fails the open without being read, and a
// FIFO in an asset's place is no asset.
TEST_F(AssetCatalogTest, HugeOrSpecialAssetsDoNotOpen)
{
    const std::string folder = m_Files.Folder() + "/AssetCatalog";
    m_Files.Write("AssetCatalog/huge", "x");
    // 1 << 40 bytes is one tebibyte, claimed without writing any data. The cast comes before the
    // shift because an int is too narrow for it.
    ASSERT_EQ(truncate((folder + "/huge").c_str(), off_t(1) << 40), 0);
    // Opening a FIFO for reading normally blocks until a writer appears, so a handler that did not
    // check the file type could hang here.
    ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
    FileEntryData huge("res:huge");
    EXPECT_FALSE(m_Handler->Open(huge, kFileOpenRead, 0));
    EXPECT_EQ(huge.m_Error, kFileErrorOther);
    FileEntryData fifo("res:fifo");
    EXPECT_FALSE(m_Handler->Exists(fifo));
    EXPECT_FALSE(m_Handler->Open(fifo, kFileOpenRead, 0));
}

TEST_F(AssetCatalogTest, NamesOutsideTheCatalogFolderNameNothing)
{
    struct Case
    {
        const char* path;
        bool exists;
    };
    // Names are resolved as text before the disk is looked at: "sub/../track" is found although
    // there is no folder "sub", and "track/.." names the catalog folder itself, which is no asset.
    // Leading slashes and backslashes are dropped, while "~" is an ordinary folder name.
    const Case cases[] = {
        {"res:track", true},
        {"res:/track", true},
        {"res://track", true},
        {"res:missing", false},
        {"res:../secret", false},
        {"res:sub/track", false},
        {"res:..", false},
        {"res:", false},
        // Names resolve through the one normalisation of paths from data.
        {"res:..\\secret", false},
        {"res:\\track", true},
        {"res:./track", true},
        {"res:sub/../track", true},
        {"res:track/..", false},
        {"res:~/track", false},
    };
    for (const Case& c : cases)
    {
        FileEntryData entry(c.path);
        EXPECT_EQ(m_Handler->Exists(entry), c.exists) << c.path;
        EXPECT_EQ(m_Handler->Open(entry, kFileOpenRead, 0), c.exists) << c.path;
        // A failed open leaves the entry with size 0, not with an error value.
        EXPECT_EQ(m_Handler->Size(entry), c.exists ? 120u : 0u) << c.path;
        if (c.exists)
            m_Handler->Close(entry);
    }
    FileEntryData entry("res:track");
    // The catalog is read-only: neither opening for writing nor writing to the unopened entry
    // works.
    EXPECT_FALSE(m_Handler->Open(entry, kFileOpenWrite, 0));
    uint64_t written = 0;
    EXPECT_FALSE(m_Handler->Write(entry, 1, "x", written));
    EXPECT_STREQ(m_Handler->GetName(), "AssetCatalog");
    EXPECT_TRUE(GetFileSystem()->IsPathMounted("res:anything"));
    // The colon is part of the prefix, so a path that merely starts with the same letters is not
    // taken.
    EXPECT_FALSE(GetFileSystem()->IsPathMounted("resources/x"));
}

TEST(ApplicationInfo, TheInstallModeComesFromTheEmbeddedProfile)
{
    struct Case
    {
        const char* name;
        std::string profile;  // empty: no profile in the bundle
        InstallMode mode;
        const char* installer;
    };
    // The device list and the flag for all devices decide between store and the other modes; an
    // empty list counts as none. With devices listed, get-task-allow separates development from ad
    // hoc. The last two rows are damaged profiles, one without the closing plist tag and one with
    // an unclosed dictionary, and both fall back to the store mode. Only that mode names an
    // installer.
    const Case cases[] = {
        {"no profile", "", kInstallModeStore, "Apple Store"},
        {"neither list", Profile("<dict><key>Name</key><string>x</string></dict>"), kInstallModeStore, "Apple Store"},
        {"empty device list", Profile("<dict><key>ProvisionedDevices</key><array/></dict>"), kInstallModeStore,
         "Apple Store"},
        {"all devices", Profile("<dict><key>ProvisionsAllDevices</key><true/></dict>"), kInstallModeEnterprise, ""},
        {"devices, debuggable",
         Profile("<dict><key>ProvisionedDevices</key><array><string>a</string></array>"
                 "<key>Entitlements</key><dict><key>get-task-allow</key><true/></dict></dict>"),
         kInstallModeDevelopment, ""},
        {"devices, not debuggable",
         Profile("<dict><key>ProvisionedDevices</key><array><string>a</string></array>"
                 "<key>Entitlements</key><dict><key>get-task-allow</key><false/></dict></dict>"),
         kInstallModeAdhoc, ""},
        {"unterminated", "<plist><dict><key>ProvisionsAllDevices</key><true/></dict>", kInstallModeStore,
         "Apple Store"},
        {"malformed", Profile("<dict><key>ProvisionsAllDevices</key><true/>"), kInstallModeStore, "Apple Store"},
    };
    for (const Case& c : cases)
    {
        // Built anew for each case, so the caches are reset and no profile from the case before is
        // left in the bundle.
        BundleScope bundle("{}");
        if (!c.profile.empty())
            bundle.m_Files.Write("embedded.mobileprovision", c.profile);
        // A fresh record as well, so nothing kept in it can answer for the next case.
        ApplicationInfoRecord record;
        EXPECT_EQ(GetInstallMode(record), c.mode) << c.name;
        EXPECT_EQ(GetInstallerName(record), c.installer) << c.name;
    }
}

TEST(ApplicationInfo, IdentityComesFromTheInformationDictionary)
{
    // Declared outside the block because the pointer is read again after the bundle scope has
    // ended and reset the caches.
    const char* storyboard = nullptr;
    {
        BundleScope bundle(R"({"CFBundleIdentifier": "com.example.metro", "CFBundleVersion": "57",
                               "UILaunchStoryboardName": "LaunchScreen-iPad"})");
        ApplicationInfoRecord record;
        EXPECT_EQ(GetBundleIdentifier(record), "com.example.metro");
        EXPECT_EQ(GetApplicationVersion(record), "57") << "no short version: the bundle version";
        storyboard = GetLaunchStoryboardName();
        EXPECT_STREQ(storyboard, "LaunchScreen-iPad");
    }
    EXPECT_STREQ(storyboard, "LaunchScreen-iPad") << "a name handed out stays readable after a reset";
    BundleScope bundle(R"({"CFBundleShortVersionString": "1.2", "CFBundleVersion": "57"})");
    ApplicationInfoRecord record;
    // The short version wins over the bundle version when both are present.
    EXPECT_EQ(GetApplicationVersion(record), "1.2");
    // Null shows that the reset took effect: the name from the first bundle is not handed out for
    // one that has none.
    EXPECT_EQ(GetLaunchStoryboardName(), nullptr);
}

TEST(ApplicationInfo, BackupExclusionActsOnlyWhenTheMaskAsks)
{
    TemporaryDefaults files;
    const std::string path = files.Write("save.dat", "x");
    // Nothing asked: true without touching the file (even a missing one).
    EXPECT_TRUE(SetBackupExclusion("/nonexistent/file", 2, 1));
    EXPECT_TRUE(SetBackupExclusion("/nonexistent/file", 1, 0));
    // Asked for a file that is not there: the system call fails.
    EXPECT_FALSE(SetBackupExclusion("/nonexistent/file", 8, 0));
    EXPECT_TRUE(SetBackupExclusion(path.c_str(), 1, 1));
    // The same arguments failed above on the missing path, so here it is the file's existence that
    // makes the difference.
    EXPECT_TRUE(SetBackupExclusion(path.c_str(), 8, 0));
}

TEST(SystemFonts, InstalledFamiliesAreFoundAndOthersAreNot)
{
    // Bold adds 2 to the italic flag 1.
    EXPECT_EQ(SystemFontTraits(true, 1), 3u);
    EXPECT_EQ(SystemFontTraits(false, 0), 0u);
    // An unknown family has to give the default record, not the substitute font that fontconfig
    // would offer.
    const SystemFontInfo missing = FindSystemFont(core::string("No Such Family Anywhere"), false, 0);
    EXPECT_TRUE(missing.path.empty());
    EXPECT_TRUE(missing.familyName.empty());
    EXPECT_FALSE(missing.bold);
    const SystemFontInfo dejaVu = FindSystemFont(core::string("DejaVu Sans"), true, 0);
    // Whether the family is installed depends on the machine, so its absence skips the remaining
    // checks instead of failing them.
    if (dejaVu.path.empty())
        GTEST_SKIP() << "the DejaVu fonts (Debian fonts-dejavu-core) are not installed";
    EXPECT_EQ(dejaVu.familyName, "DejaVu Sans");
    EXPECT_TRUE(dejaVu.bold);
    EXPECT_FALSE(dejaVu.italic);
    EXPECT_EQ(access(dejaVu.path.c_str(), R_OK), 0);
    ASSERT_NE(GetSystemFallbackFontNames(), nullptr);
}

TEST(SystemFonts, ThePlayersAliasesBindTheFallbackFamiliesToInstalledOnes)
{
    const core::string unknown("Kohinoor Devanagari");
    // Has to come before the alias file is set: once loaded, the aliases stay in fontconfig's
    // configuration for the rest of the process.
    EXPECT_TRUE(FindSystemFont(unknown, false, 0).path.empty());
    // The file the data builder copies into the data folder's "Fonts".
    SetSystemFontConfigFile(core::string("../../../../Assets/Fonts/fonts.conf"));
    // This query is what loads the file. Its relative path is resolved from the working directory,
    // and a file that is not found there is passed over silently, so a wrong directory shows up as
    // a failure here. The record names the installed family, not the one asked for.
    const SystemFontInfo devanagari = FindSystemFont(unknown, false, 0);
    EXPECT_EQ(devanagari.familyName, "Noto Sans Devanagari");
    EXPECT_FALSE(devanagari.path.empty());

    // Every fallback family has an installed counterpart, but the Japanese,
    // Chinese and Korean ones, for which no font is installed.
    const std::set<std::string> withoutFont = {"Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC",
                                               "Apple SD Gothic Neo", "AppleGothic"};
    // The list ends with a null pointer and has no separate count.
    for (const char* const* name = GetSystemFallbackFontNames(); *name != nullptr; ++name)
    {
        // Families without an installed font are left out, not expected to fail, so the test still
        // passes on a machine that has them.
        if (withoutFont.count(*name) == 0)
        {
            EXPECT_FALSE(FindSystemFont(core::string(*name), false, 0).path.empty()) << *name;
        }
    }
    // Forgets the path so that later queries load nothing more; the aliases already loaded remain.
    SetSystemFontConfigFile(core::string());
}
