#pragma once
// Path-string functions about the start of a path: components, leading
// slashes, prefixes and moving a path from one root to another. Pure string
// work beside PathNameUtility.h: nothing here touches a file.
//
// Results are new engine strings with label "String".

#include "Runtime/CoreServices/Strings/CoreString.h"

// The text after the first "/"; empty when there is none.
core::string GetPathAfterFirstComponent(const core::string& path);

// The path without its first character when it starts with exactly one "/"
// (not "//") and is longer than one character; else unchanged.
core::string StripLeadingSlash(const core::string& path);

// Every "\\" replaced by "/", in place.
void ConvertBackslashesToSlashes(core::string& text);

// atStart: the text after the prefix when the path starts with it, else the
// whole path. Otherwise: the text after the first occurrence of the prefix
// anywhere in the path, else the whole path. Then any run of "/" at the start
// of the result is skipped.
core::string SkipPathPrefix(const core::string& path, const core::string& prefix, bool atStart);

// The path moved from oldRoot to newRoot: with "\\" read as "/" in all three,
// the part of the path below oldRoot joined to newRoot (AppendPathName).
// The path must lie below oldRoot: equal to it, or continuing it after a "/"
// ("/ab" does not lie below "/a"). Otherwise the result is empty, so a path
// outside the old root is never cut at an arbitrary place.
core::string RebasePath(const core::string& path, const core::string& oldRoot, const core::string& newRoot);

// Whether path equals root or continues it after a "/" (root ending in "/"
// counts as its own separator). Both are compared as given.
bool IsPathBelowRoot(const core::string& path, const core::string& root);
