#pragma once
// What the engine asks about the device and the application's folders.
// Answers that cannot change while the process runs are computed once and
// kept as null-terminated strings owned here (never freed); the caches start
// unset at start-up (ResetDeviceInfoCaches).
//
// Linux answers: the bundle, documents, library and caches folders of the
// application (Platform/System's folders under the XDG data folder); the
// device model is the machine's hardware class ("x86_64"); names and
// versions come from host::Device; the preferred language is the first of
// the user defaults' "AppleLanguages" when the user set that list, else the
// locale's. No machine or hardware identifier is ever read: the device and
// vendor identifier is a random identifier made once per installation and
// kept in the user defaults. There is no advertising identifier.
//
// Contract: main thread (the caches are filled without locks).

#include <cstdint>

#include "Runtime/CoreServices/Startup/InstalledSlot.h"

const char* OmbraGetBundlePath();
const char* OmbraGetDocumentsPath();
const char* OmbraGetLibraryPath();
const char* OmbraGetCachesPath();
// Sets (or clears) the file's backup-exclusion attribute; whether that worked.
bool OmbraSetNoBackupFlag(const char* path, bool exclude);
// Fifteen font family names, null-terminated; the first four ordered for the
// preferred language (Korean, Chinese, else Japanese first).
const char* const* OmbraGetFallbackFontNames();
// Null: this platform has no advertising identifier.
const char* OmbraGetAdvertisingIdentifier();
bool OmbraIsAdvertisingTrackingEnabled();
const char* OmbraGetVendorIdentifier();
const char* OmbraGetDeviceIdentifier();
const char* OmbraGetDeviceName();
const char* OmbraGetSystemName();
const char* OmbraGetSystemVersion();
const char* OmbraGetDeviceModel();
int OmbraGetProcessorCount();
// Null when the user names no language.
const char* OmbraGetPreferredLanguage();
// The device generation of the model (0 for a model outside the table; not
// cached then, asked again next time).
int32_t OmbraGetDeviceGeneration();
bool OmbraIsStylusDevice();
float OmbraGetScreenDPI();
// This build uses neither camera nor microphone: "not determined" is never
// asked, the answer is always 2 (denied) -- unless a test installed a
// permission source (below).
int OmbraGetCaptureAuthorizationStatus();
struct CaptureAuthorizationRequest
{
    int mediaFlags;
    void* argument;
};
// Asks nothing (no capture in this build): the request comes back as given
// (an installed permission source is told of it).
CaptureAuthorizationRequest OmbraRequestCaptureAuthorization(int mediaFlags, void* argument);

// The seam of a platform that asks the user for capture permissions: its
// status (0 not determined, 1 granted, 2 denied) for both devices, and the
// requests (media flags 1 camera, 2 microphone). The program installs none;
// tests do, to run the pending path of an authorisation request.
class CapturePermissionSource
{
public:
    virtual ~CapturePermissionSource() = default;
    virtual int GetStatus() = 0;
    virtual void Request(int mediaFlags) = 0;
};
extern InstalledSlot<CapturePermissionSource> g_CapturePermissionSource;

// The rules behind the cached answers.
int32_t DeviceGenerationFromModel(const char* model);
float ScreenDPIForGeneration(int32_t generation);
// The fifteen names for a preferred language (null: no language).
void FallbackFontNamesForLanguage(const char* language, const char* names[16]);

// Forgets every cached answer (start-up; tests).
void ResetDeviceInfoCaches();
// The user-defaults key under which the per-installation identifier lives.
inline constexpr const char* kInstallationIdentifierKey = "OmbraInstallationIdentifier";
