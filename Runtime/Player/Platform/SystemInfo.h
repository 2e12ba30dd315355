#pragma once
// The small system-information queries that the engine's analytics,
// graphics capabilities and managed SystemInfo and Application API ask.
//
// Linux answers: the processor type is the machine's hardware class; the
// physical memory comes from sysconf (pages × page size), else
// /proc/meminfo; the system language from the user's preferred language
// (DeviceInfo.h). Values that cannot change are computed once.
// Main thread only.

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"

// "<system name> <system version>".
core::string GetOperatingSystemText();
// The hardware class, or "UNKNOWN".
core::string GetProcessorTypeText();
int GetProcessorFrequency();
int GetSystemMemoryMB();
// The next power of two at or above the system memory, divided by 4.
int GetGraphicsMemoryMB(int systemMemoryMB);
int GetGraphicsMemoryMB();
// The engine's language number of the user's first language: 40 simplified
// Chinese, 41 traditional Chinese, 42 a language the engine does not know.
// The platform services install it as the engine's GetSystemLanguage.
int GetDeviceSystemLanguage();
int SystemLanguageFromTag(const char* tag);
bool IsIPhone();

struct AdvertisingInfo
{
    core::string identifier;
    bool trackingEnabled = false;
};
void GetAdvertisingInfo(AdvertisingInfo& info);
bool IsSystemVersionAtLeast(const char* version);

// Forwarders over the device information.
int GetProcessorCountForEngine();
core::string GetMachineModel();
core::string GetDeviceUniqueIdentifier();
core::string GetDeviceName();
core::string GetSystemName();
core::string GetSystemVersion();
core::string GetDocumentsPath();
core::string GetCachesPath();

// Physical memory in megabytes from /proc/meminfo's "MemTotal:" text; 0 when
// it holds none.
int MemoryMBFromMeminfo(const char* text);
void ResetSystemInfoCaches();
