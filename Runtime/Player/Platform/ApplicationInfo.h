#pragma once
// The application's identity from its bundle (identifier, version, launch
// storyboard), how it was installed (from an embedded provisioning profile),
// and the backup-exclusion attribute of files.
//
// - The bundle's information dictionary is its "Info.json" (host::Bundle).
// - Install mode: 1 store, 2 development, 3 ad hoc, 4 enterprise; computed
//   once per process from "embedded.mobileprovision" in the bundle: with
//   "ProvisionsAllDevices" true 4; with a non-empty "ProvisionedDevices"
//   list 2 when "Entitlements"/"get-task-allow" is true, else 3; 1 in every
//   other case (no profile, or one that cannot be read).
// - The record functions fill the caller's record on first use and answer
//   from it afterwards.
// Main thread only.

#include <cstdint>
#include <string>

#include "Platform/Host/Foundation/Value.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

enum InstallMode : int32_t
{
    kInstallModeStore = 1,
    kInstallModeDevelopment = 2,
    kInstallModeAdhoc = 3,
    kInstallModeEnterprise = 4,
};

struct ApplicationInfoRecord
{
    core::string bundleIdentifier;
    core::string version;
    core::string installerName;
    InstallMode installMode = kInstallModeStore;
    bool hasBundleIdentifier = false, hasVersion = false, hasInstallerName = false, hasInstallMode = false;
};

// "UILaunchStoryboardName" of the information dictionary, kept for the
// process; null when the bundle names none.
const char* GetLaunchStoryboardName();
core::string GetBundleIdentifier(ApplicationInfoRecord& record);
// "CFBundleShortVersionString", else "CFBundleVersion".
core::string GetApplicationVersion(ApplicationInfoRecord& record);
// "Apple Store" for the store install mode, else empty.
core::string GetInstallerName(ApplicationInfoRecord& record);
InstallMode GetInstallMode(ApplicationInfoRecord& record);

// The property list inside a provisioning profile's bytes (between "<plist"
// and "</plist>", read as ISO Latin-1); false when there is none or it does
// not parse.
bool ReadProvisioningProfile(const std::string& bytes, host::Value& dictionary);
InstallMode InstallModeFromProfile(const host::Value* profile);
// Parses an XML property list (dict, array, string, integer, real, true,
// false, date and data as text); false for anything else.
bool ParsePropertyList(const std::string& text, host::Value& out);

// With mask bit 0 or 3, and either mask bit 3 or a value bit 0 or 3: the
// backup-exclusion attribute is set (value bit 0 or 3) or removed, and the
// result says whether that worked. Otherwise nothing is done: true.
bool SetBackupExclusion(const char* path, uint32_t mask, uint32_t values);

// Forgets the kept launch storyboard name and install mode (tests).
void ResetApplicationInfoCaches();
