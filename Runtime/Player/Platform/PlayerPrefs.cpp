/*
 * Reads and writes named values in host::UserDefaults::Standard(), holding no state of its own.
 * Every key passes through ConvertKey first, so writers, readers and the existence check agree on
 * the entry's name. Readers check the stored kind and fall back to the caller's default instead of
 * converting between kinds.
 */
#include "Runtime/Player/Platform/PlayerPrefs.h"

#include <cstring>

#include "Platform/Host/Foundation/UserDefaults.h"

namespace
{
std::string ConvertKey(const core::string& key)
{
    std::string converted(key.c_str(), key.size());
    for (char& c : converted)
        if (c == '@')
            c = '_';
    return converted;
}

bool IsIntegerTypeCode(char code)
{
    // The zero check is needed because strchr also finds the terminating null, which would make
    // code 0 count as an integer.
    return code != 0 && std::strchr("cCiIsSlLqQ", code) != nullptr;
}
}  // namespace

bool PrefsSetInt(const core::string& key, int32_t value)
{
    host::UserDefaults::Standard().Set(ConvertKey(key), host::Value::Integer(value, 'i'));
    return true;
}

bool PrefsSetString(const core::string& key, const core::string& value)
{
    host::UserDefaults::Standard().Set(ConvertKey(key), host::Value::Text(std::string(value.c_str(), value.size())));
    return true;
}

int32_t PrefsGetInt(const core::string& key, int32_t defaultValue)
{
    const host::Value value = host::UserDefaults::Standard().Get(ConvertKey(key));
    if (value.GetKind() != host::Value::Kind::Integer || !IsIntegerTypeCode(value.TypeCode()))
        return defaultValue;
    // Going through unsigned types keeps the low 32 bits: 4294967301 (2^32 + 5) reads as 5, and
    // 4294967295 as -1.
    return int32_t(uint32_t(uint64_t(value.AsInteger())));
}

core::string PrefsGetString(const core::string& key, const core::string& defaultValue)
{
    const host::Value value = host::UserDefaults::Standard().Get(ConvertKey(key));
    if (value.GetKind() != host::Value::Kind::Text)
        return defaultValue;
    return CoreStringFromPlatform(value.AsText());
}

bool PrefsHasKey(const core::string& key)
{
    // Looks at presence, not kind: a key holding a text exists, yet PrefsGetInt still answers its
    // default.
    return host::UserDefaults::Standard().Has(ConvertKey(key));
}

bool PrefsSave()
{
    return host::UserDefaults::Standard().Synchronize();
}

std::string PlatformStringFromCore(const char* text)
{
    return text != nullptr ? std::string(text) : std::string();
}

core::string CoreStringFromPlatform(const std::string& text)
{
    return core::string(text.data(), text.size(), kMemString);
}
