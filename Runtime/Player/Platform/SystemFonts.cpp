#include "Runtime/Player/Platform/SystemFonts.h"

#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Player/Platform/DeviceInfo.h"

namespace
{
constexpr uint32_t kTraitItalic = 1;
constexpr uint32_t kTraitBold = 2;
constexpr size_t kMaxFontPath = 256;

core::string PatternText(FcPattern* pattern, const char* object)
{
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return core::string();
    return core::string(reinterpret_cast<const char*>(value));
}

// The family itself and what fontconfig binds as strongly as it.
std::vector<std::string> StrongFamilies(FcPattern* substituted)
{
    std::vector<std::string> families;
    FcValue value;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(substituted, FC_FAMILY, i, &value, &binding) == FcResultMatch; ++i)
        if (value.type == FcTypeString && binding != FcValueBindingWeak)
            families.emplace_back(reinterpret_cast<const char*>(value.u.s));
    return families;
}
}  // namespace

uint32_t SystemFontTraits(bool bold, uint32_t italicFlags)
{
    return italicFlags | (bold ? kTraitBold : 0u);
}

SystemFontInfo FindSystemFont(const core::string& familyName, bool bold, uint32_t italicFlags)
{
    ASSERT_MAIN_THREAD();
    SystemFontInfo info;
    if (familyName.empty() || FcInit() == FcFalse)
        return info;
    const uint32_t traits = SystemFontTraits(bold, italicFlags);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyName.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, (traits & kTraitBold) != 0 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, (traits & kTraitItalic) != 0 ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    const std::vector<std::string> accepted = StrongFamilies(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return info;

    const core::string family = PatternText(match, FC_FAMILY);
    bool familyMatches = false;
    for (const std::string& candidate : accepted)
        familyMatches |= strcasecmp(candidate.c_str(), family.c_str()) == 0;
    if (familyMatches)
    {
        const core::string path = PatternText(match, FC_FILE);
        info.path = path.size() < kMaxFontPath ? path : core::string();
        info.familyName = family;
        info.fontName = PatternText(match, FC_FULLNAME);
        if (info.fontName.empty())
            info.fontName = PatternText(match, FC_POSTSCRIPT_NAME);
        info.styleName = PatternText(match, FC_STYLE);
        int slant = FC_SLANT_ROMAN, weight = FC_WEIGHT_REGULAR;
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        info.italic = slant != FC_SLANT_ROMAN;
        info.bold = weight >= FC_WEIGHT_BOLD;
    }
    FcPatternDestroy(match);
    return info;
}

const char* const* GetSystemFallbackFontNames()
{
    return OmbraGetFallbackFontNames();
}
