/*
 * Answers font queries by letting fontconfig pick its closest font and then rejecting the pick
 * unless its family is one the request strongly stands for. SetSystemFontConfigFile only notes a
 * path; the next FindSystemFont loads it before building its pattern, so that the aliases take
 * part in the substitution. The path and its loaded flag are unguarded statics, which is why both
 * functions assert the main thread.
 */
#include "Runtime/Player/Platform/SystemFonts.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Player/Platform/DeviceInfo.h"

namespace
{
constexpr uint32_t kTraitItalic = 1;
constexpr uint32_t kTraitBold = 2;
constexpr size_t kMaxFontPath = 256;

core::string s_ConfigFile;
// Starts as true because there is no file to load until a path is set.
bool s_ConfigFileLoaded = true;

core::string PatternText(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return core::string();
    // Copies the text, since the pattern owns the string and is destroyed before the result is
    // used up.
    return core::string(reinterpret_cast<const char*>(value));
}

// Loads the player's alias file into fontconfig's current configuration, once.
void LoadConfigFileOnce()
{
    if (s_ConfigFileLoaded)
        return;
    // Set before the attempt, so a missing or refused file is tried once and not again on each
    // query.
    s_ConfigFileLoaded = true;
    if (s_ConfigFile.empty() || access(s_ConfigFile.c_str(), R_OK) != 0)
        return;
    // fontconfig reads a relative name from its own configuration folder.
    char* absolute = realpath(s_ConfigFile.c_str(), nullptr);
    if (absolute == nullptr)
        return;
    const bool loaded =
        FcConfigParseAndLoad(FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>(absolute), FcFalse) != FcFalse;
    // realpath allocated this buffer, so it is released on success and on failure alike.
    free(absolute);
    if (!loaded)
        ErrorString(("The font aliases in '" + s_ConfigFile + "' could not be read").c_str());
}

// The family itself and what fontconfig binds as strongly as it.
std::vector<std::string> StrongFamilies(FcPattern* substituted)
{
    std::vector<std::string> families;
    FcValue value;
    FcValueBinding binding;
    // Walks the family list by index until fontconfig has no further entry. Weakly bound entries
    // are the generic substitutes, and accepting them would make nearly any family name seem
    // installed.
    for (int i = 0; FcPatternGetWithBinding(substituted, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i)
        if (value.type == FcTypeString && binding != FcValueBindingWeak)
            families.emplace_back(reinterpret_cast<const char*>(value.u.s));
    return families;
}
}  // namespace

uint32_t SystemFontTraits(bool bold, uint32_t italicFlags)
{
    // The italic flags pass through unchanged: bold with flags 1 gives 3.
    return italicFlags | (bold ? kTraitBold : 0u);
}

SystemFontInfo FindSystemFont(const core::string& familyName, bool bold, uint32_t italicFlags)
{
    ASSERT_MAIN_THREAD();
    SystemFontInfo info;
    if (familyName.empty() || FcInit() == FcFalse)
        return info;
    LoadConfigFileOnce();
    const uint32_t traits = SystemFontTraits(bold, italicFlags);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, (traits & kTraitBold) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (traits & kTraitItalic) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    // Read after the substitution, which adds the aliases, and before the pattern that owns the
    // strings is destroyed.
    const std::vector<std::string> accepted = StrongFamilies(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return info;

    const core::string family = PatternText(match, FC_FAMILY);
    bool familyMatches = false;
    // FcFontMatch offers its nearest font even for an unknown family, so the name is compared,
    // ignoring case, with the accepted ones; on a mismatch the record stays empty.
    for (const std::string& candidate : accepted)
        familyMatches |= strcasecmp(candidate.c_str(), family.c_str()) == 0;
    if (familyMatches)
    {
        const core::string path = PatternText(match, FC_FILE);
        // A path of 256 characters or more is dropped while the names are still filled in, so
        // callers have to test the path itself.
        info.path = path.size() < kMaxFontPath ? path : core::string();
        info.familyName = family;
        info.fontName = PatternText(match, FC_FULLNAME);
        if (info.fontName.empty())
            info.fontName = PatternText(match, FC_POSTSCRIPT_NAME);
        info.styleName = PatternText(match, FC_STYLE);
        int slant = FC_SLANT_ROMAN, weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        // Oblique counts as italic, and weights heavier than bold count as bold. A property the
        // font lacks keeps the regular default set above.
        info.italic = slant != FC_SLANT_ROMAN;
        info.bold = weight >= FC_WEIGHT_BOLD;
    }
    FcPatternDestroy(match);
    return info;
}

void SetSystemFontConfigFile(const core::string& path)
{
    ASSERT_MAIN_THREAD();
    // Setting the same path again must not trigger a second load. A new path adds its aliases to
    // those already loaded; nothing here unloads the earlier ones.
    if (path == s_ConfigFile)
        return;
    s_ConfigFile = path;
    s_ConfigFileLoaded = false;
}

const char* const* GetSystemFallbackFontNames()
{
    return OmbraGetFallbackFontNames();
}
