#pragma once
// A temporary folder made the current directory, with the persistent object
// loader running: a test writes a data file there and loads objects from it
// as the player does.
//
// Contract: the file system and the persistent manager are up before Enter
// and stay up until Leave; Leave stops the loader, restores the previous
// directory and removes the folder with everything written into it.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"

class LoadingFolder
{
public:
    // `prefix` names the folder under /tmp; false when it cannot be made.
    bool Enter(const char* prefix)
    {
        std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            return false;
        m_Folder = pattern;
        m_PreviousDirectory = FileSystem::SetCurrentDirectory(m_Folder.c_str());
        InitPersistentObjectLoader();
        return true;
    }

    void Leave()
    {
        if (m_Folder.empty())
            return;
        CleanupPersistentObjectLoader();
        FileSystem::SetCurrentDirectory(m_PreviousDirectory.c_str());
        std::filesystem::remove_all(m_Folder);
        m_Folder.clear();
    }

private:
    std::string m_Folder;
    core::string m_PreviousDirectory;
};
