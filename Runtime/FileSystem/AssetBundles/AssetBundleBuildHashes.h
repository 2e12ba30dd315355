#pragma once
// The hashes a bundle's serialized files are checked against before the
// bundle is loaded: the layout hash of every class and script this build was
// made with. The build settings (a player manager, above the asset bundles)
// hold them and install themselves here at start-up; while nothing is
// installed every hash is zero, so only files with stored type trees (which
// need no hash) pass the check.

#include "Runtime/CoreServices/Hashing/Hash128.h"
#include "Runtime/CoreServices/Startup/InstalledSlot.h"

struct TypeRecord;

class AssetBundleBuildHashes
{
public:
    virtual ~AssetBundleBuildHashes() = default;
    virtual Hash128 GetClassHash(const TypeRecord* type) = 0;
    virtual Hash128 GetScriptHash(const Hash128& scriptID) = 0;
};

extern InstalledSlot<AssetBundleBuildHashes> g_AssetBundleBuildHashes;
