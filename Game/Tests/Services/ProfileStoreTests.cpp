// The profile store: the preferences' rules, listeners, the cloud switch,
// export paths, and what its three files survive: every system call of a
// save failing or stopping in turn, damaged files of every kind, and a
// process killed at random instants while it saves.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <random>
#include <stdexcept>

#include "Game/App/Data/ColorPair.h"
#include "Game/Tests/Services/ServicesTestSupport.h"
#include "Game/UI/Widgets/Switches/SoundToggle.h"
#include "Platform/System/Tests/Support/FaultyFileOps.h"

namespace GameTests::profile_store_tests
{

using Game::ImageEffectState;
using Game::ProfileStore;
using quarn::Ref;
using quarn::Str;
using services::Record;

class ProfileStoreTest : public services::ServicesTest
{
};

TEST_F(ProfileStoreTest, AFreshInstallKeepsEveryDefault)
{
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    EXPECT_FALSE(store->LoadPreferences());
    EXPECT_TRUE(store->LoadPreferences()) << "once per run";
    EXPECT_EQ(store->GetWindowWidth(), -1);
    EXPECT_EQ(store->GetWindowHeight(), -1);
    EXPECT_TRUE(store->IsWindowed());
    EXPECT_TRUE(store->IsCloudEnabled());
    EXPECT_EQ(store->GetEffectState(), ImageEffectState::Untested);
    EXPECT_FALSE(store->LoadProfile());
    EXPECT_FALSE(store->GetSavedGame());
    EXPECT_TRUE(store->GetSoundOn());
    EXPECT_EQ(Named(".damaged").size(), 0u);
    EXPECT_EQ(std::string(EngineDouble::s_PersistentDataPath), m_Folder);
    EXPECT_EQ(Utf8(ProfileStore::GetPreferencesPath()), File("preferences.json"));
    EXPECT_EQ(Utf8(ProfileStore::GetProfilePath()), File("profile.json"));
    EXPECT_EQ(Utf8(ProfileStore::GetSavedGamePath()), File("savedgame.dat"));
}

TEST_F(ProfileStoreTest, PreferencesReadByTheirRules)
{
    struct Row
    {
        const char* json;
        std::int32_t width, height;
        bool windowed;
        ImageEffectState effect;
        bool cloud;
        bool reported;
    };
    const Row rows[] = {
        {R"({"windowSize":[800,600],"windowed":0})", 800, 600, false, ImageEffectState::Untested, true, false},
        {R"({"windowSize":[800]})", -1, -1, true, ImageEffectState::Untested, true, false},
        {R"({"windowSize":[800,600,1]})", -1, -1, true, ImageEffectState::Untested, true, false},
        {R"({"windowSize":"800x600"})", -1, -1, true, ImageEffectState::Untested, true, false},
        {R"({"imageEffect":"Testing"})", -1, -1, true, ImageEffectState::Failed, true, false},
        {R"({"imageEffect":"Passed"})", -1, -1, true, ImageEffectState::Passed, true, false},
        {R"({"imageEffect":"3"})", -1, -1, true, ImageEffectState::Passed, true, false},
        {R"({"imageEffect":"Shiny"})", -1, -1, true, ImageEffectState::Untested, true, true},
        {R"({"imageEffect":7})", -1, -1, true, ImageEffectState::Untested, true, true},
        {R"({"cloud":false})", -1, -1, true, ImageEffectState::Untested, false, false},
        {R"({"cloud":"no"})", -1, -1, true, ImageEffectState::Untested, false, false},
        {R"({"windowSize":[9999999999,1]})", -1, -1, true, ImageEffectState::Untested, true, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.json);
        Write(File("preferences.json"), row.json);
        LogCapture log;
        Ref<ProfileStore> store = Restart();
        EXPECT_EQ(store->GetWindowWidth(), row.width);
        EXPECT_EQ(store->GetWindowHeight(), row.height);
        EXPECT_EQ(store->IsWindowed(), row.windowed);
        EXPECT_EQ(store->GetEffectState(), row.effect);
        EXPECT_EQ(store->IsCloudEnabled(), row.cloud);
        EXPECT_EQ(log.Lines().size(), row.reported ? 1u : 0u);
        EXPECT_EQ(Named(".damaged").size(), 0u) << "a skipped member is no damage";
    }
}

TEST_F(ProfileStoreTest, PreferencesAreWrittenInOrderAndTheStoredTextOnlyWhenSet)
{
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    store->SetWindowWidth(1280);
    store->SetWindowHeight(720);
    store->SetWindowed(false);
    store->SetEffectState(ImageEffectState::Testing);
    EXPECT_EQ(Contents(File("preferences.json")),
              R"({"windowSize":[1280,720],"windowed":0,"imageEffect":"Testing","cloud":true})")
        << "the trial state is on disk before it starts";
    Write(File("preferences.json"), R"({"storedText":"kept","cloud":true})");
    store = Restart();
    EXPECT_TRUE(store->SavePreferences());
    EXPECT_EQ(Contents(File("preferences.json")),
              R"({"windowSize":[-1,-1],"windowed":-1,"imageEffect":"Untested","cloud":true,"storedText":"kept"})");
    struct stat info
    {
    };
    ASSERT_EQ(stat(File("preferences.json").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

class ModeCounter final : public quarn::Object, public Game::ProfileModeListener
{
public:
    std::int32_t calls = 0;
    std::int32_t last = -1;
    void OnModeChanged(std::int32_t mode) override
    {
        ++calls;
        last = mode;
    }
    QUARN_CLASS("GameTests", ModeCounter, quarn::Object) { QUARN_IMPLEMENTS(Game::ProfileModeListener); }
};

void AddForgottenCounters(const Ref<ProfileStore>& store, int count)
{
    for (int i = 0; i < count; ++i)
        store->AddListener(quarn::New<ModeCounter>());
}

TEST_F(ProfileStoreTest, AModeChangeTellsEachLiveListenerOnce)
{
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    auto first = quarn::New<ModeCounter>();
    store->AddListener(first);
    AddForgottenCounters(store, 16);
    auto last = quarn::New<ModeCounter>();
    store->AddListener(last);
    store->AddListener(Str("not a listener"));
    store->SetMode(0);
    EXPECT_EQ(first->calls + last->calls, 0) << "the current mode tells nobody";
    ASSERT_TRUE(quarn::testing::CollectUntil([&] {
        int alive = 0;
        for (const auto& entry : *store->listeners)
            alive += static_cast<bool>(entry->GetTarget());
        return alive <= 5;
    }));
    store->SetMode(2);
    EXPECT_EQ(first->calls, 1);
    EXPECT_EQ(last->calls, 1) << "dropping the dead skips nobody";
    EXPECT_EQ(last->last, 2);
    EXPECT_FALSE(std::filesystem::exists(File("profile.json"))) << "nothing is written";

    auto other = quarn::New<Game::PlayerProfile>();
    other->mode = 1;
    store->MergeProfile(other);
    EXPECT_EQ(first->calls, 2);
    store->MergeProfile(other);
    EXPECT_EQ(first->calls, 2) << "an unchanged mode after a merge";
}

TEST_F(ProfileStoreTest, TheStoreAnswersThePaletteTheSoundSwitchAndHeldAchievements)
{
    EXPECT_FALSE(Game::ColorPair::IsAlternatePaletteOn());
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    ASSERT_NE(Game::g_SoundSwitchQuery, nullptr);
    EXPECT_TRUE(Game::g_SoundSwitchQuery()) << "always on in this build";
    ASSERT_NE(Game::g_SoundOnQuery, nullptr);
    EXPECT_TRUE(Game::g_SoundOnQuery()) << "the profile's sound option, on by default";
    store->SetSoundOn(false);
    EXPECT_FALSE(Game::g_SoundOnQuery());
    store->SetSoundOn(true);
    EXPECT_FALSE(Game::ColorPair::IsAlternatePaletteOn());
    int refreshes = 0;
    static int* s_Refreshes = nullptr;
    s_Refreshes = &refreshes;
    Game::g_ScreenRefreshHook = [] { ++*s_Refreshes; };
    store->SetAlternatePalette(true);
    store->SetAlternatePalette(true);
    store->SetThemeOverride(true);
    Game::g_ScreenRefreshHook = nullptr;
    EXPECT_TRUE(Game::ColorPair::IsAlternatePaletteOn());
    EXPECT_EQ(refreshes, 2) << "only changes ask for a refresh";
    ASSERT_NE(Game::g_AchievementHeldQuery, nullptr);
    EXPECT_FALSE(Game::g_AchievementHeldQuery(Str("x")));
    store->GetOrCreateAchievement(Str("x"))->SetUnlocked(true, false);
    EXPECT_TRUE(Game::g_AchievementHeldQuery(Str("x")));
}

TEST_F(ProfileStoreTest, TheCloudSwitchWritesAndSendsBothCopiesOnlyWhenTurnedOn)
{
    auto platform = quarn::New<services::RecordingPlatform>();
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    store->SetSavedGame(Record(1, 10, 'a'));
    store->SetCloudEnabled(false);
    EXPECT_EQ(platform->cloudProfiles + platform->cloudGames, 0);
    EXPECT_FALSE(std::filesystem::exists(File("profile.json")));
    EXPECT_FALSE(std::filesystem::exists(File("savedgame.dat")));
    EXPECT_NE(Contents(File("preferences.json")).find(R"("cloud":false)"), std::string::npos)
        << "the switch is written at once";
    EXPECT_TRUE(store->SaveProfile());
    EXPECT_EQ(platform->cloudProfiles, 0) << "no cloud copy while off";
    store->SetCloudEnabled(true);
    EXPECT_EQ(platform->cloudProfiles, 1);
    EXPECT_EQ(platform->cloudGames, 1);
    EXPECT_TRUE(std::filesystem::exists(File("savedgame.dat")));
    EXPECT_EQ(Restart()->GetSavedGame()->GetGameMode(), 1);
}

TEST_F(ProfileStoreTest, TheSavedGameCarriesAChecksumAndAResumeIsTriedOnce)
{
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    ASSERT_TRUE(store->SetSavedGameAndSave(Record(2, 300, 'x')));
    const std::string bytes = Contents(File("savedgame.dat"));
    ASSERT_GT(bytes.size(), 300u * 4 + 8);
    const std::size_t length = bytes.size() - 8;
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x0e\0\0\0", 4)) << "version 14";
    std::uint64_t stored = 0;
    for (std::size_t i = 0; i < 8; ++i)
        stored |= std::uint64_t(static_cast<unsigned char>(bytes[4 + i])) << (8 * i);
    EXPECT_EQ(stored, length) << "the length counts the whole record";
    EXPECT_EQ(bytes.substr(length, 4), "OMCK");
    EXPECT_TRUE(ProfileStore::DecodeSavedGame(bytes.substr(0, length))) << "a record without its checksum";
    EXPECT_TRUE(ProfileStore::DecodeSavedGame(bytes.substr(0, length) + "trailing")) << "an older tail";
    EXPECT_FALSE(ProfileStore::DecodeSavedGame(bytes.substr(0, length + 6))) << "a checksum cut short";
    EXPECT_FALSE(ProfileStore::DecodeSavedGame(bytes.substr(0, length - 1)));
    std::string shorter = bytes;
    shorter[4] = char(shorter[4] - 1);
    EXPECT_FALSE(ProfileStore::DecodeSavedGame(shorter)) << "a damaged length ends elsewhere";
    for (std::int32_t version : {13, 15})
    {
        std::string other = bytes.substr(0, length);
        other[0] = char(version);
        EXPECT_FALSE(ProfileStore::DecodeSavedGame(other)) << version;
    }

    store = Restart();
    ASSERT_TRUE(store->GetSavedGame());
    EXPECT_TRUE(store->MarkResuming());
    LogCapture log;
    store = Restart();
    EXPECT_FALSE(store->GetSavedGame()) << "a run that died resuming is not resumed again";
    EXPECT_EQ(log.Lines().size(), 1u);
    auto platform = quarn::New<services::RecordingPlatform>();
    store->DeleteSavedGame();
    EXPECT_EQ(platform->cloudDeletes, 1);
    EXPECT_EQ(Named("savedgame").size(), 0u) << "the file, its backup and the resuming copy";
    EXPECT_FALSE(Restart()->GetSavedGame());
}

TEST_F(ProfileStoreTest, AResumeThatFailedKeepsItsFileAsideAndOneThatWorkedDeletesIt)
{
    struct Row
    {
        const char* name;
        bool fromBackup;
        bool resumed;
    };
    const Row rows[] = {
        {"resumed", false, true},
        {"failed", false, false},
        {"failed, read from the backup", true, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        for (const std::string& name : Named("savedgame"))
            std::filesystem::remove(m_Folder + "/" + name);
        Ref<ProfileStore> store = ProfileStore::GetInstance();
        ASSERT_TRUE(store->SetSavedGameAndSave(Record(1, 20, 'r')));
        if (row.fromBackup)
            std::filesystem::rename(File("savedgame.dat"), File("savedgame.dat.bak"));
        store = Restart();
        ASSERT_TRUE(store->GetSavedGame());
        auto platform = quarn::New<services::RecordingPlatform>();
        ASSERT_TRUE(store->MarkResuming());
        store->EndResume(row.resumed);
        EXPECT_FALSE(store->GetSavedGame());
        EXPECT_EQ(platform->cloudDeletes, row.resumed ? 1 : 0) << "a failed resume keeps the cloud copy";
        EXPECT_EQ(Named(".damaged-").size(), row.resumed ? 0u : 1u) << "kept aside for inspection";
        EXPECT_FALSE(std::filesystem::exists(Utf8(ProfileStore::GetResumingPath())));
        LogCapture log;
        EXPECT_FALSE(Restart()->GetSavedGame()) << "never tried again";
        EXPECT_EQ(log.Lines().size(), 0u) << "the next start finds nothing to report";
        for (const std::string& name : Named(".damaged-"))
            std::filesystem::remove(m_Folder + "/" + name);
    }
}

std::string Repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

TEST_F(ProfileStoreTest, ExportPathsAreNewCleanNamesInAWritableFolder)
{
    const std::string exports = m_Folder + "/exports";
    ASSERT_EQ(setenv("OMBRA_EXPORT_DIR", exports.c_str(), 1), 0);
    Ref<quarn::String> first = ProfileStore::FindExportPath(Str("a.png"));
    EXPECT_EQ(Utf8(first), exports + "/a.png");
    EXPECT_TRUE(std::filesystem::is_directory(exports)) << "made";
    Write(exports + "/a.png", "x");
    Write(exports + "/a-1.png", "x");
    EXPECT_EQ(Utf8(ProfileStore::FindExportPath(Str("a.png"))), exports + "/a-2.png");
    Write(exports + "/rc-1", "x");
    Write(exports + "/rc", "x");
    EXPECT_EQ(Utf8(ProfileStore::FindExportPath(Str(".rc"))), exports + "/rc-2") << "a leading dot goes";
    Write(exports + "/Snapshot", "x");
    EXPECT_EQ(Utf8(ProfileStore::FindExportPath(Str("../\x01/"))), exports + "/Snapshot-1");
    for (int i = 1; i < ProfileStore::kMaxExportNames; ++i)
        Write(exports + "/b-" + std::to_string(i), "x");
    Write(exports + "/b", "x");
    EXPECT_FALSE(ProfileStore::FindExportPath(Str("b"))) << "128 names tried";

    struct Row
    {
        std::string name;
        std::string clean;
    };
    const Row rows[] = {
        {"map/..\\name.png", "map..name.png"},
        {"..hidden", "hidden"},
        {std::string("a\0b", 3), "ab"},
        {"tab\there\x7f", "tabhere"},
        {"", "Snapshot"},
        {std::string(120, 'x') + ".png", std::string(96, 'x') + ".png"},
        {std::string(60, 'x') + Repeat("\xc3\xa9", 30), std::string(60, 'x') + Repeat("\xc3\xa9", 20)},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ProfileStore::CleanExportName(row.name), row.clean) << row.name;
    EXPECT_LE(ProfileStore::CleanExportName(std::string(99, 'x') + "\xc3\xa9").size(), 100u);

    // A folder that cannot be written is passed over for the next number.
    Write(m_Folder + "/blocked", "a file in the folder's place");
    ASSERT_EQ(setenv("OMBRA_EXPORT_DIR", (m_Folder + "/blocked").c_str(), 1), 0);
    EXPECT_EQ(Utf8(ProfileStore::FindExportPath(Str("c.gif"))), m_Folder + "/blocked-1/c.gif");
    unsetenv("OMBRA_EXPORT_DIR");
}

// ---- What the files survive -------------------------------------------

// One version of everything the store keeps: the window width, the
// profile's counter and the saved game's mode all hold it.
void SaveVersion(const Ref<ProfileStore>& store, std::int32_t version)
{
    store->SetWindowWidth(version);
    store->SavePreferences();
    store->SetRatingCounterA(version);
    store->SaveProfile();
    store->SetSavedGameAndSave(Record(version, 1000 + std::size_t(version % 7) * 5000, char('a' + version % 26)));
}

// The versions a fresh store loads (-1: the default), checking that each
// file is whole: the saved game's fields match its version.
struct Loaded
{
    std::int32_t preferences, profile, game;
};
Loaded LoadVersions(const Ref<ProfileStore>& store)
{
    Loaded loaded{store->GetWindowWidth(), store->GetRatingCounterA(), -1};
    if (Ref<Game::SavedGame> game = store->GetSavedGame())
    {
        loaded.game = game->GetGameMode();
        const std::int32_t count = game->GetDeliveryTimes()->Count();
        EXPECT_EQ(count, 1000 + (loaded.game % 7) * 5000) << "a torn saved game";
        if (count > 0)
        {
            EXPECT_EQ((*game->GetDeliveryTimes())[count - 1], static_cast<float>('a' + loaded.game % 26));
        }
    }
    return loaded;
}

using FaultyOps = stored_files_testing::FaultyFileOps;

// Each save (preferences, profile, saved game) with each of its system
// calls failing, then stopping, in turn: a fresh store loads the old
// version or the new one of that file, whole, never defaults; a failed save
// answers false.
TEST_F(ProfileStoreTest, EachCallOfEachSaveFailingOrStoppingLeavesTheOldOrTheNewVersion)
{
    using Save = bool (*)(const Ref<ProfileStore>&);
    struct Row
    {
        const char* name;
        Save save;
        std::int32_t Loaded::*loaded;
    };
    const Row rows[] = {
        {"preferences",
         [](const Ref<ProfileStore>& s) {
             s->SetWindowWidth(2);
             return s->SavePreferences();
         },
         &Loaded::preferences},
        {"profile",
         [](const Ref<ProfileStore>& s) {
             s->SetRatingCounterA(2);
             return s->SaveProfile();
         },
         &Loaded::profile},
        {"saved game", [](const Ref<ProfileStore>& s) { return s->SaveGame(Record(2, 11000, 'c')); }, &Loaded::game},
    };
    for (const Row& row : rows)
    {
        for (bool crash : {false, true})
        {
            for (int target = 1; target <= 10; ++target)
            {
                SCOPED_TRACE(std::string(row.name) + (crash ? ": stop at call " : ": fail at call ") +
                             std::to_string(target));
                std::filesystem::remove_all(m_Folder);
                std::filesystem::create_directories(m_Folder);
                SaveVersion(Restart(), 1);
                Ref<ProfileStore> store = Restart();
                FaultyOps::s_Calls = 0;
                FaultyOps::s_Target = target;
                FaultyOps::s_Crash = crash;
                Game::g_GameFileOps = &FaultyOps::Table();
                bool result = false;
                bool stopped = false;
                {
                    LogCapture quiet;
                    try
                    {
                        result = row.save(store);
                    }
                    catch (const FaultyOps::Crash&)
                    {
                        stopped = true;
                    }
                }
                Game::g_GameFileOps = nullptr;
                LogCapture log;
                const Loaded loaded = LoadVersions(Restart());
                const std::int32_t version = loaded.*row.loaded;
                EXPECT_TRUE(version == 1 || version == 2) << version;
                EXPECT_EQ(log.Lines().size(), 0u) << "nothing damaged";
                if (!stopped)
                {
                    EXPECT_EQ(result, version == 2);
                }
            }
        }
    }
}

// The damage a stored file may come to, each with its backup (the version
// before) and without: the backup or the defaults load, the damaged file is
// set aside once and reported once, without its contents.
TEST_F(ProfileStoreTest, ADamagedFileGivesItsBackupOrTheDefaultsAndIsSetAsideOnce)
{
    using Damage = void (*)(const std::string& path, std::size_t cap);
    struct Row
    {
        const char* name;
        Damage damage;
        bool checksummed = false;  // only a checksum can tell
    };
    const Row rows[] = {
        {"empty", [](const std::string& p, std::size_t) { std::filesystem::resize_file(p, 0); }},
        {"half",
         [](const std::string& p, std::size_t) { std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2); }},
        {"a bit flipped",
         [](const std::string& p, std::size_t) {
             std::fstream file(p, std::ios::in | std::ios::out | std::ios::binary);
             char first = 0;
             file.read(&first, 1);
             file.seekp(0);
             file.put(char(first ^ 1));
         }},
        {"a bit flipped inside",
         [](const std::string& p, std::size_t) {
             std::fstream file(p, std::ios::in | std::ios::out | std::ios::binary);
             const std::streamoff at = std::streamoff(std::filesystem::file_size(p) * 2 / 3);
             char byte = 0;
             file.seekg(at);
             file.read(&byte, 1);
             file.seekp(at);
             file.put(char(byte ^ 0x20));
         },
         true},
        {"garbage",
         [](const std::string& p, std::size_t) {
             std::ofstream(p, std::ios::binary | std::ios::trunc) << "\x89PNG\r\n\x1a secret garbage";
         }},
        {"a wrong root",
         [](const std::string& p, std::size_t) {
             std::ofstream(p, std::ios::binary | std::ios::trunc) << "[\"secret\",2,3]";
         }},
        {"over the cap", [](const std::string& p, std::size_t cap) { std::filesystem::resize_file(p, cap + 1); }},
        {"a directory in its place",
         [](const std::string& p, std::size_t) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         }},
        {"no permission", [](const std::string& p, std::size_t) { chmod(p.c_str(), 0); }},
    };
    struct FileRow
    {
        const char* file;
        std::size_t cap;
        std::int32_t Loaded::*loaded;
    };
    const FileRow files[] = {
        {"preferences.json", std::size_t(64) << 10, &Loaded::preferences},
        {"profile.json", std::size_t(4) << 20, &Loaded::profile},
        {"savedgame.dat", std::size_t(16) << 20, &Loaded::game},
    };
    for (const FileRow& file : files)
    {
        for (const Row& row : rows)
        {
            if (std::string(row.name) == "no permission" && geteuid() == 0)
                continue;  // root reads every file
            if (row.checksummed && file.loaded != &Loaded::game)
                continue;
            for (bool backup : {true, false})
            {
                SCOPED_TRACE(std::string(file.file) + ", " + row.name + (backup ? ", with its backup" : ", alone"));
                std::filesystem::remove_all(m_Folder);
                std::filesystem::create_directories(m_Folder);
                SaveVersion(Restart(), 1);
                SaveVersion(Restart(), 2);
                if (!backup)
                    std::filesystem::remove(File(file.file) + ".bak");
                row.damage(File(file.file), file.cap);
                LogCapture log;
                const Loaded loaded = LoadVersions(Restart());
                const std::int32_t version = loaded.*file.loaded;
                // Without a file: -1, the defaults (the profile's counter: 0).
                EXPECT_EQ(version, backup ? 1 : (file.loaded == &Loaded::profile ? 0 : -1));
                if (file.loaded != &Loaded::preferences)
                {
                    EXPECT_EQ(loaded.preferences, 2);
                }
                if (file.loaded != &Loaded::profile)
                {
                    EXPECT_EQ(loaded.profile, 2);
                }
                EXPECT_EQ(Named(".damaged-").size(), 1u);
                // The store reports the file once, in one line (for the
                // saved game with why its record failed, when it did).
                std::size_t reports = 0;
                for (const auto& line : log.Lines())
                {
                    reports += line.text.find(file.file) != std::string::npos;
                    EXPECT_EQ(line.text.find("secret"), std::string::npos) << "never the contents";
                }
                EXPECT_EQ(reports, 1u);
                EXPECT_EQ(log.Lines().size(), 1u);
                // A saved game cut short says so in that line.
                if (file.loaded == &Loaded::game && std::string(row.name) == "half" && !log.Lines().empty())
                {
                    EXPECT_NE(log.Lines()[0].text.find("The saved game gives its length as"), std::string::npos)
                        << log.Lines()[0].text;
                }
                // The next save writes a fresh file; the damaged one stays.
                SaveVersion(ProfileStore::GetInstance(), 3);
                EXPECT_EQ(Named(".damaged-").size(), 1u);
                EXPECT_EQ(LoadVersions(Restart()).*file.loaded, 3);
            }
        }
    }
}

// The child of the kill loop: saves versions 1, 2, ... of all three files
// and writes each finished version to the pipe named by the environment.
TEST_F(ProfileStoreTest, KillLoopChild)
{
    const char* pipe = std::getenv("OMBRA_KILL_LOOP_PIPE");
    const char* folder = std::getenv("OMBRA_KILL_LOOP_FOLDER");
    if (pipe == nullptr || folder == nullptr)
        GTEST_SKIP() << "run by the kill loop";
    // This run is killed: nothing of its own may stay behind.
    std::filesystem::remove_all(m_Folder);
    EngineDouble::s_PersistentDataPath = folder;
    const int fd = std::atoi(pipe);
    Ref<ProfileStore> store = Restart();
    for (std::int32_t version = std::max(store->GetWindowWidth(), 0) + 1;; ++version)
    {
        SaveVersion(store, version);
        if (write(fd, &version, sizeof version) != sizeof version)
            _exit(3);
    }
}

// A process saving in a loop is killed at random instants: after each kill
// a fresh store loads whole files, none older than the last reported save,
// nothing set aside, never the defaults.
TEST_F(ProfileStoreTest, AKilledSaverLeavesWholeFilesNoOlderThanItsLastReport)
{
    std::mt19937 random(179);
    std::int32_t reported = 0;
    for (int round = 0; round < 12; ++round)
    {
        int reports[2];
        ASSERT_EQ(pipe(reports), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0)
        {
            close(reports[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            setenv("OMBRA_KILL_LOOP_PIPE", std::to_string(reports[1]).c_str(), 1);
            setenv("OMBRA_KILL_LOOP_FOLDER", m_Folder.c_str(), 1);
            // The child runs its one test whatever shard the parent runs.
            unsetenv("GTEST_TOTAL_SHARDS");
            unsetenv("GTEST_SHARD_INDEX");
            execl("/proc/self/exe", "GameTests", "--gtest_filter=ProfileStoreTest.KillLoopChild", nullptr);
            _exit(4);
        }
        close(reports[1]);
        const int wanted = 1 + int(random() % 3);
        for (int saves = 0; saves < wanted; ++saves)
            ASSERT_EQ(read(reports[0], &reported, sizeof reported), ssize_t(sizeof reported)) << "round " << round;
        usleep(std::uniform_int_distribution<useconds_t>(0, 20000)(random));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        // Reports written before the kill are saves that finished too.
        std::int32_t later = 0;
        while (read(reports[0], &later, sizeof later) == ssize_t(sizeof later))
            reported = later;
        close(reports[0]);

        LogCapture log;
        Ref<ProfileStore> store = ProfileStore::GetInstance();
        ProfileStore::ResetInstance();
        store = ProfileStore::GetInstance();
        EXPECT_TRUE(store->LoadPreferences()) << "round " << round;
        EXPECT_TRUE(store->LoadProfile()) << "round " << round;
        const Loaded loaded = LoadVersions(store);
        EXPECT_GE(loaded.preferences, reported) << "round " << round;
        EXPECT_GE(loaded.profile, reported) << "round " << round;
        EXPECT_GE(loaded.game, reported) << "round " << round;
        EXPECT_EQ(Named(".damaged").size(), 0u) << "round " << round;
        EXPECT_EQ(log.Lines().size(), 0u) << "round " << round;
    }
}

}  // namespace GameTests::profile_store_tests

QUARN_DEFINE(GameTests::profile_store_tests::ModeCounter);
