#pragma once
// What the tests of the platform services share: a temporary persistent
// data folder, fresh catalogues and store, a platform object that records
// what it was asked, and small builders.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Game/App/Data/AchievementCatalogue.h"
#include "Game/App/Data/ColorPair.h"
#include "Game/App/Json/JsonAccess.h"
#include "Game/Audio/SamplePlayer.h"
#include "Game/Network/Maps/MapCatalog.h"
#include "Game/Services/GameFiles.h"
#include "Game/Services/Platform.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/UI/Widgets/Switches/SoundToggle.h"

namespace GameTests::services
{

using quarn::Ref;

// A platform that counts its cloud writes and deletes, reports and
// submissions, and answers its achievement question from a list.
class RecordingPlatform final : public Game::Platform
{
public:
    std::int32_t cloudProfiles = 0;
    std::int32_t cloudGames = 0;
    std::int32_t cloudDeletes = 0;
    std::int32_t reports = 0;
    bool reportAnswer = true;
    std::vector<std::string> submissions;  // "board:score:detail"
    quarn::Ref<quarn::List<quarn::Ref<quarn::String>>> serviceComplete =
        quarn::New<quarn::List<quarn::Ref<quarn::String>>>();

    bool WriteCloudProfile(Bytes) override { return ++cloudProfiles > 0; }
    bool WriteCloudSavedGame(Bytes) override { return ++cloudGames > 0; }
    bool DeleteCloudSavedGame() override { return ++cloudDeletes > 0; }
    bool ReportAchievement(Ref<Game::AchievementState>, bool) override
    {
        ++reports;
        return reportAnswer;
    }
    bool IsAchievementComplete(Ref<Game::AchievementDef> definition) override
    {
        for (const Ref<quarn::String>& id : *serviceComplete)
            if (quarn::String::Equals(id.Get(), definition->GetId().Get()))
                return true;
        return false;
    }
    bool SubmitScore(Ref<Game::Leaderboard> board, std::int32_t score, std::int32_t detail, bool, bool) override
    {
        submissions.push_back(Utf8(board->GetId()) + ":" + std::to_string(score) + ":" + std::to_string(detail));
        return true;
    }

    QUARN_CLASS("GameTests", RecordingPlatform, Game::Platform) { QUARN_FIELD(serviceComplete); }
};

// A fresh run's state: an empty persistent data folder (removed after),
// empty catalogues, no store.
class ServicesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EngineDouble::Reset();
        char pattern[] = "/tmp/ombra-profile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        EngineDouble::s_PersistentDataPath = m_Folder;
        Game::ProfileStore::ResetInstance();
        Game::MapCatalog::ResetInstance();
        Game::AchievementCatalogue::ResetInstance();
    }
    void TearDown() override
    {
        Game::g_GameFileOps = nullptr;
        Game::ProfileStore::ResetInstance();
        // As before any store existed.
        Game::g_AlternatePaletteQuery = nullptr;
        Game::g_SoundSwitchQuery = nullptr;
        Game::g_SoundOnQuery = nullptr;
        Game::g_AchievementHeldQuery = nullptr;
        std::filesystem::permissions(m_Folder, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(m_Folder);
        EngineDouble::Reset();
    }

    // The store of a new run that has loaded what the files hold.
    static Ref<Game::ProfileStore> Restart()
    {
        Game::ProfileStore::ResetInstance();
        Ref<Game::ProfileStore> store = Game::ProfileStore::GetInstance();
        store->LoadPreferences();
        store->LoadProfile();
        return store;
    }

    std::string File(std::string_view name) const { return m_Folder + "/" + std::string(name); }
    static std::string Contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void Write(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The names in the folder that contain `part`.
    std::vector<std::string> Named(const std::string& part) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
            if (entry.path().filename().string().find(part) != std::string::npos)
                names.push_back(entry.path().filename().string());
        return names;
    }

    std::string m_Folder;
};

// A map in the catalogue, open in every mode unless `unlocks` lists
// achievements for a mode.
inline Ref<Game::MapDefinition> AddMap(const char* id)
{
    auto map = quarn::New<Game::MapDefinition>();
    map->id = quarn::Str(id);
    Game::MapCatalog::GetInstance()->Add(map);
    return map;
}

inline Ref<Game::AchievementDef> AddAchievement(const char* id)
{
    auto definition = quarn::New<Game::AchievementDef>(Game::AchievementKind::Score, quarn::Str(id));
    Game::AchievementCatalogue::GetInstance()->definitions->Add(definition);
    return definition;
}

// A saved game of `mode` whose record grows with `deliveries` delivery
// times, each `fill`.
inline Ref<Game::SavedGame> Record(std::int32_t mode, std::size_t deliveries, char fill)
{
    auto record = quarn::New<Game::SavedGame>();
    record->SetGameMode(mode);
    record->SetChallengeId(2);
    for (std::size_t i = 0; i < deliveries; ++i)
        record->GetDeliveryTimes()->Add(static_cast<float>(fill));
    return record;
}

inline std::string Json(const Ref<quarn::Object>& tree)
{
    return Utf8(Game::JsonAccess::Serialize(tree));
}

}  // namespace GameTests::services

QUARN_DEFINE_INLINE(GameTests::services::RecordingPlatform);
