#pragma once
// Installed system fonts, found by family and style so that the text module
// can load the font's file, and the fallback list it searches for
// characters a font lacks.
//
// Fonts are found through fontconfig. A family matches when fontconfig
// finds a font of that family or of a family it treats as the same (a
// metric-compatible alias such as "Liberation Sans" for "Helvetica"); the
// many substitutes fontconfig would offer for anything else do not count,
// so an unknown family gives the empty record.
// The player's own aliases (a fontconfig file in the data folder, naming the
// families its fallback list asks for) are loaded by the first query after
// SetSystemFontConfigFile; each file is loaded once.
// Main thread only.

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"

struct SystemFontInfo
{
    core::string fontName;
    core::string familyName;
    core::string styleName;
    core::string path;
    bool bold = false;
    bool italic = false;
};

// Symbolic traits: the italic flags, with bit 1 (value 2) added for bold.
uint32_t SystemFontTraits(bool bold, uint32_t italicFlags);
SystemFontInfo FindSystemFont(const core::string& familyName, bool bold, uint32_t italicFlags);
// The fontconfig file the next query loads into the current configuration
// (nothing when it does not exist; a file fontconfig refuses is reported).
void SetSystemFontConfigFile(const core::string& path);
// The fifteen fallback family names (null-terminated list), computed once.
const char* const* GetSystemFallbackFontNames();
