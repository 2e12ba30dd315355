#pragma once
// TempProfile: the player profile of a unit test kept in a temporary folder
// of its own: the store is made anew on first use with the folder as the
// engine's persistent data path, and forgotten (the folder removed) at the
// end, so the marks a test saves never reach another test or a real home.

#include <unistd.h>

#include <filesystem>
#include <string>

#include "Game/Services/ProfileStore.h"
#include "Game/Tests/Support/GameTestSupport.h"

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
    }
    ~TempProfile()
    {
        Game::ProfileStore::ResetInstance();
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
