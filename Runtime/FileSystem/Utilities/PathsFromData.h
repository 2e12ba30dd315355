#pragma once
// Paths named inside data -- the external references of serialized files,
// streamed resources, the node names of archives -- are untrusted input. Every
// place that takes such a path resolves it here first and uses only the
// result, so that one normalisation decides what a path means before any
// check is made on it:
//   - a NUL inside the text, an empty text and a leading "~" are refused;
//   - "\" separates like "/"; empty and "." components are dropped; ".."
//     removes the component before it and is refused where there is none (it
//     would climb out of its root);
//   - a handler prefix ("mem:", "archive:", any "name:" as the very first
//     component) counts only at the start: with a mounted handler serving the
//     result, the path is that handler's (its ".." may not climb above the
//     prefix); otherwise the prefix is just the name of a folder;
//   - an absolute path is refused unless the taker allows absolute paths
//     inside the data folder and it lies strictly below it;
//   - anything else is relative to the data folder and stays inside it.

#include "Runtime/CoreServices/Strings/CoreString.h"

enum class PathFromData
{
    Refused,
    Relative,          // relative to the data folder, normalised
    Mounted,           // served by a mounted handler, normalised
    InsideDataFolder,  // an absolute path below the data folder, normalised
};

enum class AbsolutePathsFromData
{
    Refuse,
    AllowInsideDataFolder,
};

// The normalised form in `resolved` (empty when refused).
PathFromData ResolvePathFromData(const core::string& path, AbsolutePathsFromData absolute, core::string& resolved);

// The text normalisation alone: no handler is asked and the data folder is
// not looked at. `leadingSlash` tells whether the path was absolute. False
// when the text is refused.
bool NormalizePathFromData(const core::string& path, core::string& normalized, bool& leadingSlash);
