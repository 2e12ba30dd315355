// Font faces: the FreeType library on the engine allocator, the system font
// map, each font's face lookups (its own data, its fallback fonts, the
// system), ascent and line spacing, the class set-up and clean-up, and the
// text rendering module.

#include "Runtime/MeshRendering/Text/FontFaces.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BITMAP_H
#include FT_MODULE_H
#include FT_SYSTEM_H

#include <cstring>
#include <set>

#include "Runtime/CoreServices/Callbacks/GlobalCallbacks.h"
#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/CoreServices/Modules/ModuleCallbacks.h"
#include "Runtime/CoreServices/PlayerInterface/PlayerLoopCallbacks.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/MeshRendering/Text/FontBindings.h"
#include "Runtime/MeshRendering/Text/TextRenderingModule.h"
#include "Runtime/ObjectModel/Modules/ModuleInterfaces.h"
#include "Runtime/Persistence/TypeTrees/FieldRenames.h"
#include "Runtime/Player/Loop/PlayerLoopOrder.h"
#include "Runtime/Player/Platform/SystemFonts.h"
#include "Runtime/Player/Resources/BuiltinResourceManager.h"

namespace TextRendering
{
namespace
{
// --- FreeType on the engine allocator ------------------------------------------------------

void* FreeTypeAllocate(FT_Memory, long size)
{
    // Block, resize and free all use kMemFont. The three functions form one set, and changing the
    // label in one means changing it in the others.
    return AllocateMemory(size_t(size), 16, kMemFont, 0, __FILE__, __LINE__);
}

void FreeTypeFree(FT_Memory, void* block)
{
    FreeMemory(block, kMemFont);
}

void* FreeTypeReallocate(FT_Memory, long, long newSize, void* block)
{
    // FreeType also hands over the old block size. The engine call takes only the new one, so that
    // parameter stays unnamed.
    return ReallocateMemory(block, size_t(newSize), 16, kMemFont, 0, __FILE__, __LINE__);
}

// The fields are FreeType's user pointer, then allocate, free and reallocate. Each library gets
// its own copy of this record, so the template itself is never handed to FreeType.
const FT_MemoryRec_ kFreeTypeMemoryTemplate = {nullptr, &FreeTypeAllocate, &FreeTypeFree, &FreeTypeReallocate};

// Null while FreeType is not running or could not start. The functions here that open faces test
// it and fail instead of passing null on.
FT_Library s_Library = nullptr;
bool s_FreeTypeInitialized = false;
// The memory record of every library made here: FreeType keeps it in the
// library's private part, and it is freed after the library.
using LibraryMemoryMap = std::map<FT_Library, FT_Memory>;
LibraryMemoryMap* s_LibraryMemory = nullptr;

// --- the system font map ---------------------------------------------------------------------

struct SystemFontMaps
{
    // An entry with an empty path is a remembered miss, which differs from having no entry: a miss
    // is final, while no entry leads to a question to the platform.
    std::map<FontRef, SystemFontFile> fonts;
    // Paths whose faces were already registered, so each file is opened for scanning only once.
    std::set<core::string> scannedFiles;
};
SystemFontMaps* s_SystemFonts = nullptr;

SystemFontMatch AskPlatform(const core::string& family, bool bold, bool italic)
{
    const SystemFontInfo info = FindSystemFont(family, bold, italic ? 1u : 0u);
    return SystemFontMatch{info.path, info.familyName, info.bold, info.italic};
}
// Replaceable through SetSystemFontQuery and never null, so callers invoke it without a check.
SystemFontQuery s_SystemFontQuery = &AskPlatform;

std::vector<core::string>* s_FontFallbacks = nullptr;
TextRenderingModule* s_Module = nullptr;
}  // namespace

// --- FreeType ------------------------------------------------------------------------------

FT_LibraryRec_* GetFreeTypeLibrary()
{
    return s_Library;
}

const FT_MemoryRec_& GetFreeTypeMemoryTemplate()
{
    return kFreeTypeMemoryTemplate;
}

int InitializeFreeTypeLibrary(FT_LibraryRec_** library, const FT_MemoryRec_& memoryTemplate)
{
    ASSERT_MAIN_THREAD();
    // This allocation is allowed to fail, so null is a real result here and is reported as
    // FreeType's own out-of-memory code.
    auto* memory = static_cast<FT_Memory>(
        AllocateMemory(sizeof(FT_MemoryRec_), 16, kMemFont, kAllocateOptionsCanFail, __FILE__, __LINE__));
    if (memory == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return FT_Err_Out_Of_Memory;
    }
    *memory = memoryTemplate;
    // FreeType keeps the pointer to the memory record and does not copy it. The record must
    // therefore outlive the library, and on failure, with no library to hold it, it is freed at
    // once.
    const FT_Error error = FT_New_Library(memory, library);
    if (error != 0)
    {
        FreeMemory(memory, kMemFont);
        return error;
    }
    // FT_New_Library gives a library without any font drivers. Without this call no font file
    // could be opened and no outline rendered.
    FT_Add_Default_Modules(*library);
    if (s_LibraryMemory == nullptr)
        s_LibraryMemory = OMBRA_NEW(LibraryMemoryMap, kMemFont)();
    (*s_LibraryMemory)[*library] = memory;
    return 0;
}

int ShutdownFreeType(FT_LibraryRec_* library)
{
    if (library != nullptr)
    {
        // This also destroys faces still open in the library, so every FontFaceCache must be gone
        // by now. Its destructor would otherwise close faces that no longer exist.
        FT_Done_Library(library);
        if (s_LibraryMemory != nullptr)
        {
            auto it = s_LibraryMemory->find(library);
            if (it != s_LibraryMemory->end())
            {
                // The library frees its own blocks through this record, so the record goes only
                // after FT_Done_Library has returned.
                FreeMemory(it->second, kMemFont);
                s_LibraryMemory->erase(it);
            }
        }
    }
    return 0;
}

int32_t StyleFromFreeTypeFlags(long styleFlags)
{
    // The bits cannot be copied across: FreeType has italic as 1 and bold as 2, while kStyleBold
    // is 1 and kStyleItalic is 2.
    return ((styleFlags & FT_STYLE_FLAG_BOLD) != 0 ? kStyleBold : 0) |
           ((styleFlags & FT_STYLE_FLAG_ITALIC) != 0 ? kStyleItalic : 0);
}

// --- system fonts ----------------------------------------------------------------------------

SystemFontMatch FindSystemFontFile(const core::string& family, bool bold, bool italic)
{
    return s_SystemFontQuery(family, bold, italic);
}

SystemFontQuery SetSystemFontQuery(SystemFontQuery query)
{
    const SystemFontQuery previous = s_SystemFontQuery;
    // Null restores the platform query. The previous query is returned so that a caller can put it
    // back afterwards.
    s_SystemFontQuery = query != nullptr ? query : &AskPlatform;
    return previous;
}

void CreateSystemFontMaps()
{
    if (s_SystemFonts == nullptr)
        s_SystemFonts = OMBRA_NEW(SystemFontMaps, kMemFont)();
}

void DestroySystemFontMaps()
{
    OMBRA_DELETE(s_SystemFonts, kMemFont);
    s_SystemFonts = nullptr;
}

const SystemFontFile* FindSystemFontEntry(const FontRef& key)
{
    if (s_SystemFonts == nullptr)
        return nullptr;
    auto it = s_SystemFonts->fonts.find(key);
    // Null means the key was never recorded. A non-null result can still be a remembered miss, so
    // callers have to look at the path as well.
    return it != s_SystemFonts->fonts.end() ? &it->second : nullptr;
}

bool ReadFaceNames(const core::string& path, int32_t faceIndex, core::string& family, core::string& styleName,
                   long& styleFlags, long& faceFlags, long& faceCount)
{
    ASSERT_MAIN_THREAD();
    FT_Face face = nullptr;
    if (s_Library == nullptr || FT_New_Face(s_Library, path.c_str(), faceIndex, &face) != 0)
        return false;
    // Set as soon as the file opens, even if the face turns out to have no family name and the
    // result is false. RegisterSystemFontFile needs the count to go on to the next face. The other
    // outputs are written only for a named face.
    faceCount = face->num_faces;
    const bool named = face->family_name != nullptr;
    if (named)
    {
        family = face->family_name;
        styleName = face->style_name != nullptr ? face->style_name : "";
        styleFlags = face->style_flags;
        faceFlags = face->face_flags;
    }
    // The names were copied into the caller's strings above, because FreeType's own strings die
    // with the face.
    FT_Done_Face(face);
    return named;
}

void RegisterSystemFont(const FontRef& key, const SystemFontFile& file)
{
    CreateSystemFontMaps();
    // emplace leaves an existing entry alone, so the first file registered for a family and style
    // keeps it.
    s_SystemFonts->fonts.emplace(key, file);
}

void RegisterSystemFontFile(const core::string& path)
{
    // Starts at 1 so that face 0 gets opened, and that call then stores the real count. A
    // collection of four faces is walked from 0 to 3. For a file that does not open the count
    // stays 1 and the loop ends after one try.
    long faceCount = 1;
    for (long i = 0; i < faceCount; ++i)
    {
        core::string family, styleName;
        long styleFlags = 0, faceFlags = 0;
        // Faces with no family name and bitmap-only faces are passed over. Their indices still
        // count, so the stored index is the face's true position in the file.
        if (ReadFaceNames(path, int32_t(i), family, styleName, styleFlags, faceFlags, faceCount) &&
            (faceFlags & FT_FACE_FLAG_SCALABLE) != 0)
            RegisterSystemFont(FontRef{family, StyleFromFreeTypeFlags(styleFlags)}, SystemFontFile{path, int32_t(i)});
    }
}

SystemFontFile RememberMissingFont(const FontRef& key)
{
    CreateSystemFontMaps();
    // Recorded as an empty path, so later lookups of this key stop at the map and do not ask the
    // platform again. Unlike RegisterSystemFont, this overwrites an existing entry.
    s_SystemFonts->fonts[key] = SystemFontFile{};
    return SystemFontFile{};
}

SystemFontFile RememberFontAlias(const FontRef& key, const SystemFontMatch& match)
{
    // The key is built from the style the platform reports for its match, not from the style asked
    // for, because that is how the scan registered the face.
    const FontRef matched{match.family, (match.bold ? kStyleBold : 0) | (match.italic ? kStyleItalic : 0)};
    if (const SystemFontFile* file = FindSystemFontEntry(matched))
    {
        const SystemFontFile copy = *file;
        // The answer is stored under the requested key too. If "Helvetica" bold is answered with
        // "Arial" bold, the "Helvetica" entry gets Arial's path and face index, and the next
        // request ends at the map.
        s_SystemFonts->fonts[key] = copy;
        return copy;
    }
    // The file did not supply the face the platform named, so both the matched key and the
    // requested key become misses.
    RememberMissingFont(matched);
    return RememberMissingFont(key);
}

SystemFontFile LookUpSystemFont(const FontRef& key)
{
    CreateSystemFontMaps();
    // A remembered miss is returned here too, as an empty path. Whatever the outcome below, the
    // key is recorded, so the platform is asked at most once per key until the maps are destroyed.
    if (const SystemFontFile* known = FindSystemFontEntry(key))
        return *known;
    const SystemFontMatch match =
        FindSystemFontFile(key.family, (key.style & kStyleBold) != 0, (key.style & kStyleItalic) != 0);
    if (match.path.empty())
        return RememberMissingFont(key);
    // insert reports true only the first time a path is seen. All faces of the file are then
    // registered in one go, including styles nobody has asked for yet.
    if (s_SystemFonts->scannedFiles.insert(match.path).second)
    {
        RegisterSystemFontFile(match.path);
        if (match.family != key.family)
            return RememberFontAlias(key, match);
        // The family may match while the style does not. If bold is asked for and the file holds
        // only the regular face, style 0 gets registered and the bold key becomes a miss.
        // FindFaceWithGlyph then falls back to style 0.
        const SystemFontFile* registered = FindSystemFontEntry(key);
        return registered != nullptr ? *registered : RememberMissingFont(key);
    }
    // The file was scanned before, so a face with this exact key would have been found at the top.
    // With the same family it is a miss, and with another family the alias may still find its
    // target.
    return match.family == key.family ? RememberMissingFont(key) : RememberFontAlias(key, match);
}

// --- a font's faces -----------------------------------------------------------------------------

FontFaceCache::~FontFaceCache()
{
    for (auto& entry : m_Faces)
        if (entry.second != nullptr)
            FT_Done_Face(entry.second);
}

const FontFace* FontFaceCache::Find(const FontRef& key) const
{
    auto it = m_Faces.find(key);
    // The result has two levels: a null pointer means the key was never tried, while a pointer to
    // a null face means it was tried and failed. GetFace relies on this to avoid a second attempt.
    return it != m_Faces.end() ? &it->second : nullptr;
}

FontFace FontImpl::FindFaceForCharacter(int32_t style, uint32_t character)
{
    // Order decides which face wins. The font's own names come first, each as written and then
    // with its style words cut off, and the process-wide fallbacks follow. The first face that has
    // the character is taken.
    for (const core::string& name : m_FontNames)
    {
        if (FontFace face = FindFaceWithGlyph(FontRef{name, style}, character))
            return face;
        core::string cut = name;
        int32_t cutStyle = style;
        // Style words in a name become style bits. "Foo Bold Italic" with style 0 loses " Bold",
        // then " Italic", and is looked up as "Foo" with style 3. Bits already asked for are kept.
        for (auto [word, bit] : {std::pair<const char*, int32_t>{" Bold", kStyleBold}, {" Italic", kStyleItalic}})
        {
            const size_t at = cut.find(word);
            if (at != core::string::npos)
            {
                cut.erase(at, std::strlen(word));
                cutStyle |= bit;
            }
        }
        if (FontFace face = FindFaceWithGlyph(FontRef{cut, cutStyle}, character))
            return face;
    }
    for (const core::string& name : GetFontFallbacks())
        if (FontFace face = FindFaceWithGlyph(FontRef{name, style}, character))
            return face;
    return nullptr;
}

FontFace FontImpl::FindFaceWithGlyph(const FontRef& key, uint32_t character)
{
    FontFace face = GetFace(key);
    // FreeType returns glyph index 0 for a character the face does not map, so a face that opens
    // may still be rejected here.
    if (face != nullptr && FT_Get_Char_Index(face, character) != 0)
        return face;
    // Any style falls back straight to the plain face: bold italic (3) goes to 0 without trying 1
    // or 2. Style 0 does not recurse, so the depth is at most two. The face returned may therefore
    // lack the style asked for.
    if (key.style != 0)
        return FindFaceWithGlyph(FontRef{key.family, 0}, character);
    return nullptr;
}

FontFace FontImpl::GetFace(const FontRef& key)
{
    // An entry with a null face also returns here, so a file that failed to open is not tried
    // again.
    if (const FontFace* own = m_FaceCache->Find(key))
        return *own;
    // Only faces the fallback font has already opened are considered; nothing is loaded on its
    // behalf. A borrowed face stays in that font's cache and is not entered in this one, because
    // each cache closes its entries and the face would be closed twice.
    for (const PPtr<Font>& fallback : m_FallbackFonts)
        if (Font* font = fallback.Resolve())
            if (const FontFace* borrowed = font->GetImpl().GetFaceCache().Find(key))
                return *borrowed;
    return LoadSystemFace(key);
}

FontFace FontImpl::LoadSystemFace(const FontRef& key)
{
    ASSERT_MAIN_THREAD();
    const SystemFontFile file = LookUpSystemFont(key);
    // No cache entry is made for a font the system lacks. The system font map already remembers
    // that miss for all fonts.
    if (file.path.empty())
        return nullptr;
    // The entry is created before opening, so a failure leaves a null face behind as the record of
    // it. References into a std::map stay valid, so FreeType can write straight into the slot.
    FontFace& entry = (*m_FaceCache)[key];
    if (s_Library == nullptr || FT_New_Face(s_Library, file.path.c_str(), file.faceIndex, &entry) != 0)
        entry = nullptr;
    return entry;
}

void FontImpl::LoadFontFaces()
{
    ASSERT_MAIN_THREAD();
    // The data is opened only while the cache is empty, so a second awake does not replace faces
    // already open and lose them.
    if (!m_FontData.empty() && m_FaceCache->empty())
    {
        const auto* bytes = reinterpret_cast<const FT_Byte*>(m_FontData.data());
        const auto size = FT_Long(m_FontData.size());
        FT_Face face = nullptr;
        // FreeType reads the bytes in place and makes no copy, so m_FontData must not be changed
        // or resized while a face from it is open.
        if (s_Library == nullptr || FT_New_Memory_Face(s_Library, bytes, size, 0, &face) != 0)
        {
            ErrorString("Failed to load font from memory");
        }
        else
        {
            // A face without a family name is known by a name of its own;
            // the face itself is left as FreeType made it.
            const core::string family = face->family_name != nullptr ? face->family_name : "Unreadeable font name.";
            // Placed in front so that lookups try the font's own data before any system font. Only
            // the first name is compared, so a repeated call does not add the family again.
            if (m_FontNames.empty() || m_FontNames.front() != family)
                m_FontNames.insert(m_FontNames.begin(), family);
            const int32_t style = StyleFromFreeTypeFlags(face->style_flags);
            (*m_FaceCache)[FontRef{family, style}] = face;
            FT_Face plain = nullptr;
            // A bold or italic file is also entered under style 0, since plain lookups and the
            // ascent computation ask for that key. It is opened a second time because the cache
            // closes each entry separately, and one face under two keys would be closed twice.
            if (style != 0 && FT_New_Memory_Face(s_Library, bytes, size, 0, &plain) == 0)
            {
                FontFace& slot = (*m_FaceCache)[FontRef{family, 0}];
                if (slot != nullptr)
                    FT_Done_Face(slot);
                slot = plain;
            }
        }
    }
    // A nonzero ascent, stored or computed earlier, is kept, and the line spacing with it.
    if (m_Ascent != 0.0f)
        return;
    float lineSpacing = m_Owner.GetLineSpacing();
    // The fallback list is consulted only when none of the font's own names gives a face. A call
    // that returns false leaves both outputs untouched.
    if (ComputeAscentAndLineSpacing(m_FontNames, m_Owner.GetFontSize(), m_Ascent, lineSpacing) ||
        ComputeAscentAndLineSpacing(GetFontFallbacks(), m_Owner.GetFontSize(), m_Ascent, lineSpacing))
    {
        m_Owner.SetLineSpacing(lineSpacing);
        return;
    }
    auto* builtin = static_cast<Font*>(GetBuiltinResourceManager().GetResource(TypeOf<Font>(), "Arial.ttf"));
    // The built-in font runs through this code as well, and copying its values from itself would
    // gain nothing.
    if (builtin != nullptr && builtin != &m_Owner)
    {
        m_Ascent = builtin->GetAscent();
        m_Owner.SetLineSpacing(builtin->GetLineSpacing());
    }
}

bool FontImpl::ComputeAscentAndLineSpacing(const std::vector<core::string>& names, int32_t pixelSize, float& ascent,
                                           float& lineSpacing)
{
    for (const core::string& name : names)
    {
        FontFace face = GetFace(FontRef{name, 0});
        if (face == nullptr)
            continue;
        // A height of 0 means the same as the width. The size stays set on the face, which may be
        // borrowed from a fallback font, so code that renders with it has to set its own size
        // first.
        FT_Set_Pixel_Sizes(face, FT_UInt(pixelSize), 0);
        const float pixelsPerEm = float(face->size->metrics.y_ppem);
        const float unitsPerEm = float(face->units_per_EM);
        // Converts design units to pixels. With 2048 units per em at 16 pixels, an ascender of
        // 1536 gives 1536 * 16 / 2048 = 12, and a height of 2560 gives a line spacing of 20.
        ascent = float(face->ascender) * pixelsPerEm / unitsPerEm;
        lineSpacing = float(face->height) * pixelsPerEm / unitsPerEm;
        return true;
    }
    return false;
}

// --- the fallback list ------------------------------------------------------------------------------

const std::vector<core::string>& GetFontFallbacks()
{
    if (s_FontFallbacks == nullptr)
        s_FontFallbacks = OMBRA_NEW(std::vector<core::string>, kMemFont)();
    // An empty list is the sign that it still has to be built, because InitializeClass creates the
    // vector without filling it.
    if (s_FontFallbacks->empty())
    {
        static const char* const kEngineFallbacks[] = {
            "Arial", "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei",
            "Gulim", "Malgun Gothic",    "MS Gothic",      "Nirmala UI",
        };
        for (const char* name : kEngineFallbacks)
            s_FontFallbacks->emplace_back(name);
        // The platform list ends with a null pointer and may itself be null. Its names rank after
        // the engine's and before "LastResort", and FindFaceForCharacter tries them in that order.
        for (const char* const* platform = GetSystemFallbackFontNames(); platform != nullptr && *platform != nullptr;
             ++platform)
            s_FontFallbacks->emplace_back(*platform);
        s_FontFallbacks->emplace_back("LastResort");
    }
    return *s_FontFallbacks;
}

// --- class set-up and clean-up ---------------------------------------------------------------------

void Font::InitializeClass()
{
    if (s_FontFallbacks == nullptr)
        s_FontFallbacks = OMBRA_NEW(std::vector<core::string>, kMemFont)();
    if (!s_FreeTypeInitialized && InitializeFreeTypeLibrary(&s_Library, kFreeTypeMemoryTemplate) != 0)
    {
        s_Library = nullptr;
        ErrorString("Could not initialize FreeType");
    }
    // Set after a failed start too, so a later call does not try again. s_Library is then null,
    // which the face functions and ShutdownFreeType both check.
    s_FreeTypeInitialized = true;
    // Lets stored character records whose field is named "width" be read into `advance`.
    RegisterAllowedFieldRename("CharacterInfo", "width", "advance");
}

void Font::CleanupClass()
{
    // Takes the library as an argument, so it has to run before the shutdown below.
    ReleaseGlyphConversionBitmap(s_Library);
    if (s_FreeTypeInitialized)
    {
        ShutdownFreeType(s_Library);
        s_Library = nullptr;
        s_FreeTypeInitialized = false;
    }
    DestroySystemFontMaps();
    ReleaseTextRenderingScriptingClasses();
    OMBRA_DELETE(s_FontFallbacks, kMemFont);
    // Null lets a later InitializeClass or GetFontFallbacks build the list again. References to
    // the old list end here.
    s_FontFallbacks = nullptr;
}

// --- the text rendering module ------------------------------------------------------------------------

void InitializeTextRenderingModule()
{
    // A second call returns before anything is registered, so the flush callbacks are not added
    // twice.
    if (s_Module != nullptr)
        return;
    s_Module = OMBRA_NEW(TextRenderingModule, kMemFont)();
    SetTextRenderingModule(s_Module);
    // Text meshes go when a scene load is integrated, and before the player
    // destroys the remaining objects at shutdown.
    GetGlobalCallbacks().afterSceneLoad.Register(&TextMeshGenerator::Flush);
    GetGlobalCallbacks().beforeDestroyAllObjects.Register(&TextMeshGenerator::Flush);
    InstallPlayerLoopStep(PlayerLoopSlot::TextMeshCacheHook, PlayerLoopOwner::Graphics,
                          &TextMeshGenerator::GarbageCollect);
}

void CleanupTextRenderingModule()
{
    // The slot is cleared only while it still holds this step. A step that something else
    // installed there in the meantime is left in place.
    if (GetPlayerLoopCallbacks().steps[PlayerLoopSlot::TextMeshCacheHook] == &TextMeshGenerator::GarbageCollect)
        InstallPlayerLoopStep(PlayerLoopSlot::TextMeshCacheHook, PlayerLoopOwner::Graphics, nullptr);
    GetGlobalCallbacks().beforeDestroyAllObjects.Unregister(&TextMeshGenerator::Flush);
    GetGlobalCallbacks().afterSceneLoad.Unregister(&TextMeshGenerator::Flush);
    SetTextRenderingModule(nullptr);
    OMBRA_DELETE(s_Module, kMemFont);
    s_Module = nullptr;
    // Flush is static and needs no module object. Coming last, it empties the mesh cache after the
    // callbacks and the loop step have been detached.
    TextMeshGenerator::Flush();
}

namespace
{
void RegisterTextRenderingModule(ModuleCallbacks& callbacks)
{
    callbacks.initialize.Register(&InitializeTextRenderingModule);
    callbacks.cleanup.Register(&CleanupTextRenderingModule);
}
}  // namespace

void RegisterTextRenderingModuleCallbacks()
{
    RegisterTextRenderingModule(GetModuleCallbacks());
}
}  // namespace TextRendering

OMBRA_STATIC_MODULE(&TextRendering::RegisterTextRenderingModule);

// --- the module object ---------------------------------------------------------------------------------

TextMeshGenerator* TextRenderingModule::GetGeneratedText(const uint16_t* text, int32_t length,
                                                         TextRendering::FontImpl* font,
                                                         const TextMeshGenerator::Settings& settings)
{
    // The module object keeps no text state here. It forwards to the static generator functions,
    // so callers can reach them through the module interface.
    return TextMeshGenerator::Get(text, length, font, settings);
}

Vector2f TextRenderingModule::GetCursorPosition(const TextMeshGenerator& generator, const Rectf& rect, int32_t index)
{
    return TextMeshGenerator::GetCursorPosition(generator, rect, index);
}

int32_t TextRenderingModule::GetCursorIndexAtPosition(const TextMeshGenerator& generator, const Rectf& rect,
                                                      const Vector2f& point)
{
    return TextMeshGenerator::GetCursorIndexAtPosition(generator, rect, point);
}

void TextRenderingModule::Flush()
{
    TextMeshGenerator::Flush();
}

int32_t TextRenderingModule::GetCharacterIndexAtWidth(TextRendering::Font& font, const uint16_t* text, int32_t count,
                                                      int32_t size, int32_t style, float width)
{
    // Unlike the calls above, this one goes to the font's own implementation, which measures with
    // its glyph cache.
    return font.GetImpl().GetCharacterIndexAtWidth(text, count, size, style, width);
}
