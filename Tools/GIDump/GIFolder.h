#pragma once
// What gidump and gikit_light share: the GI data files of a folder (a
// scene's GI data folder as the data builder writes it), grouped by hash,
// and whether the engine's loaders accept each of them.
//
// Contract: the file system and the GI kit's services must be up (the
// programs start them); paths are read as they are, nothing is written.

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Hashing/Hash128.h"

struct GIFolderFile
{
    std::string name;       // "<hash>.<extension>"
    std::string extension;  // "iws.neo", "vis", ...
    std::string kind;       // "iws", "vis", ... ("" for a file of no known kind)
    uint64_t size = 0;
    bool accepted = false;
};

struct GIFolderEntry
{
    Hash128 hash;
    std::string hashText;
    std::vector<GIFolderFile> files;  // in name order
};

// Every "<two digits>/<32 digits>.<extension>" file of the folder, by hash in
// name order; each file run through its kind's loader (quietly).
std::vector<GIFolderEntry> ReadGIFolder(const std::string& folder);
// "iws" for "iws.neo" and so on; "" when the extension names no kind.
std::string GIKindOfExtension(const std::string& extension);
