#pragma once
// TempProfile: the player profile of a unit test kept in a temporary folder
// of its own: the store is made anew with the folder as the engine's
// persistent data path, and forgotten at the end with the queries it
// installed and the folder, so the marks a test saves never reach another
// test or a real home.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "Game/App/Data/ColorPair.h"
#include "Game/Audio/SamplePlayer.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/GameTestSupport.h"
#include "Game/UI/Widgets/Switches/SoundToggle.h"

namespace GameTests
{

class TempProfile
{
public:
    TempProfile() : m_Previous(EngineDouble::s_PersistentDataPath)
    {
        char pattern[] = "/tmp/ombra-hints-XXXXXX";
        if (mkdtemp(pattern) != nullptr)
            m_Folder = pattern;
        EngineDouble::s_PersistentDataPath = m_Folder;
        Game::ProfileStore::ResetInstance();
        Game::ProfileStore::GetInstance();
    }
    ~TempProfile()
    {
        Game::ProfileStore::ResetInstance();
        Game::g_AlternatePaletteQuery = nullptr;
        Game::g_SoundSwitchQuery = nullptr;
        Game::g_SoundOnQuery = nullptr;
        Game::g_AchievementHeldQuery = nullptr;
        EngineDouble::s_PersistentDataPath = m_Previous;
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder);
    }
    TempProfile(const TempProfile&) = delete;
    TempProfile& operator=(const TempProfile&) = delete;

private:
    std::string m_Previous;
    std::string m_Folder;
};

}  // namespace GameTests
