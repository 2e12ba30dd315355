#pragma once
// Path-string functions. Pure string work: nothing here touches a file.
//
// Paths use "/" as separator (entries of the file system turn "\\" into "/"
// when they take a path). Results are new engine strings with label "String".

#include "Runtime/CoreServices/Strings/CoreString.h"

// a and b joined with exactly one "/": a when b is empty, b when a is empty; a
// "/" ending a and a "/" starting b collapse to one; other slashes are kept.
core::string AppendPathName(const core::string& a, const core::string& b);

// name + "." + extension; name alone when extension is empty.
core::string AppendPathNameExtension(const core::string& name, const core::string& extension);

// The text after the last "." when no "/" follows that "."; else empty.
core::string GetPathNameExtension(const core::string& path);

// The path without its extension (from the last "." on) when that "." comes
// after the last "/"; else unchanged.
core::string DeletePathNameExtension(const core::string& path);

// The text after the last "/"; the whole path when there is none.
core::string GetLastPathNameComponent(const core::string& path);

// The parent: trailing slashes are ignored, the last component and the slashes
// before it removed; "/" when only the root remains; empty when there is no
// "/".
core::string DeleteLastPathNameComponent(const core::string& path);
