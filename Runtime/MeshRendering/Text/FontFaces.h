#pragma once
// The process-wide side of font faces: the FreeType library on the engine
// allocator (label "Font"), the map of system fonts by family and style, the
// system query it asks, and the text rendering module object.
//
// Contract:
// - Main thread only (asserted where FreeType is called); nothing is locked.
// - The FreeType library lives from Font::InitializeClass to
//   Font::CleanupClass; every font closes its faces before the clean-up.
// - The system font map only grows: a family is asked of the system once,
//   a miss is remembered.
// - The system query is a seam: the platform's fontconfig lookup by default,
//   a table in tests (SetSystemFontQuery).

#include <cstdint>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/MeshRendering/Text/Font.h"

struct FT_LibraryRec_;
struct FT_MemoryRec_;

namespace TextRendering
{
// --- FreeType ----------------------------------------------------------------------------

// The process-wide library (null before Font::InitializeClass or when it failed).
FT_LibraryRec_* GetFreeTypeLibrary();
// Creates a library over a copy of `memoryTemplate` (FT_New_Library, then the
// default modules). 0 or a FreeType error; error 7 when the memory record
// cannot be allocated ("FT_Init_FreeType: cannot allocate memory manager").
int InitializeFreeTypeLibrary(FT_LibraryRec_** library, const FT_MemoryRec_& memoryTemplate);
// Destroys a library made by InitializeFreeTypeLibrary (null is fine).
int ShutdownFreeType(FT_LibraryRec_* library);
// The memory template on the engine allocator.
const FT_MemoryRec_& GetFreeTypeMemoryTemplate();
// Frees the bitmap that non-grey glyph bitmaps are converted into (class clean-up).
void ReleaseGlyphConversionBitmap(FT_LibraryRec_* library);

// --- system fonts ----------------------------------------------------------------------------

// What the system answers for a family and style: the file (empty when
// none), the family it belongs to and that file's style.
struct SystemFontMatch
{
    core::string path;
    core::string family;
    bool bold = false;
    bool italic = false;
};
using SystemFontQuery = SystemFontMatch (*)(const core::string& family, bool bold, bool italic);

// The platform's lookup (fontconfig).
SystemFontMatch FindSystemFontFile(const core::string& family, bool bold, bool italic);
// Installs another query (null restores the platform's); returns the previous one.
SystemFontQuery SetSystemFontQuery(SystemFontQuery query);

// Registers every scalable face of a font file under its own family and style.
void RegisterSystemFontFile(const core::string& path);
// Reads a face's names; false when FreeType cannot open it or it has no family.
bool ReadFaceNames(const core::string& path, int32_t faceIndex, core::string& family, core::string& styleName,
                   long& styleFlags, long& faceFlags, long& faceCount);
void RegisterSystemFont(const FontRef& key, const SystemFontFile& file);
SystemFontFile RememberMissingFont(const FontRef& key);
SystemFontFile RememberFontAlias(const FontRef& key, const SystemFontMatch& match);
// The file for the key: from the map, or asked of the system once.
SystemFontFile LookUpSystemFont(const FontRef& key);
void CreateSystemFontMaps();
void DestroySystemFontMaps();
// The map's entry of the key (null when absent); for tests and diagnostics.
const SystemFontFile* FindSystemFontEntry(const FontRef& key);

// Style bits from FreeType style flags (bold 2 -> bit 0, italic 1 -> bit 1).
int32_t StyleFromFreeTypeFlags(long styleFlags);

// --- the text rendering module ----------------------------------------------------------------

// The module's start-up: InitializeTextRenderingModule publishes the module
// object (TextRenderingModule.h) and installs the text hooks;
// CleanupTextRenderingModule removes them and flushes the text meshes.
void RegisterTextRenderingModuleCallbacks();
void InitializeTextRenderingModule();
void CleanupTextRenderingModule();
}  // namespace TextRendering
