#pragma once
// Hands a web address to the system, which opens it in the desktop's browser
// (Platform/System/OpenURL.h: never through a shell, http and https only).
// What the engine's Application.OpenURL runs, and the shell's web view.
//
// A refused address is reported as an error, a missing opener as a log
// line, a failed start as an error; the result says which. Main thread.

#include "Platform/System/OpenURL.h"
#include "Runtime/CoreServices/Strings/CoreString.h"

OpenURLResult OpenURLWithSystem(const core::string& url);
// What went wrong, for a person (empty for Opened).
const char* OpenURLFailureDescription(OpenURLResult result);
