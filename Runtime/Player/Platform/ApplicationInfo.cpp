/*
 * Answers questions about the running application from its bundle: launch storyboard, identifier,
 * version, installer and install mode. Results are computed on first request and kept, some in
 * statics here and others in the caller's record behind a has-flag. The install mode comes from
 * the embedded provisioning profile: its bytes are cut down to the property list inside, parsed by
 * a small recursive reader, and classified by a few keys. A separate function turns flag bits into
 * the backup exclusion of a path.
 */
#include "Runtime/Player/Platform/ApplicationInfo.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/System/BackupExclusion.h"
#include "Platform/System/StoredFiles.h"
#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/Player/Platform/RetiredTexts.h"

namespace
{
char* s_LaunchStoryboardName = nullptr;
// Tells "not looked up yet" from "looked up, no name", since the name is null in both cases.
bool s_LaunchStoryboardDone = false;
std::optional<InstallMode> s_InstallMode;

// A missing key and a value that is not text both come back as an empty string.
core::string InfoText(const char* key)
{
    const host::Value* value = host::Bundle::Main().GetInfo(key);
    if (value == nullptr || value->GetKind() != host::Value::Kind::Text)
        return core::string();
    return core::string(value->AsText().c_str(), value->AsText().size());
}

// --- a small XML property-list reader ----------------------------------------------------------

class PlistReader
{
public:
    // Keeps a reference, so the text must outlive the reader.
    explicit PlistReader(const std::string& text) : m_Text(text) {}

    // Skips any prolog before the plist tag, whose attributes are ignored, then requires exactly
    // one value before the closing tag. Text after that tag is not looked at.
    bool ReadDocument(host::Value& out)
    {
        const size_t plist = m_Text.find("<plist");
        if (plist == std::string::npos)
            return false;
        m_At = m_Text.find('>', plist);
        if (m_At == std::string::npos)
            return false;
        ++m_At;
        return ReadValue(out, 0) && ExpectTag("/plist");
    }

private:
    // Bounds the recursion on nested input: the root value is depth 0, a value at depth 32 is
    // still read, and one at 33 fails the whole document.
    static constexpr int kMaxDepth = 32;

    void SkipSpace()
    {
        while (m_At < m_Text.size() && std::strchr(" \t\r\n", m_Text[m_At]) != nullptr)
            ++m_At;
    }

    // The next tag's name ("dict", "/dict", "true/"), leaving the position after it.
    bool ReadTag(std::string& name)
    {
        SkipSpace();
        if (m_At >= m_Text.size() || m_Text[m_At] != '<')
            return false;
        const size_t end = m_Text.find('>', m_At);
        if (end == std::string::npos)
            return false;
        // Attributes stay part of the name, so a value tag that carries any matches none of the
        // known names and is refused.
        name = m_Text.substr(m_At + 1, end - m_At - 1);
        while (!name.empty() && name.back() == ' ')
            name.pop_back();
        m_At = end + 1;
        return true;
    }

    bool ExpectTag(const char* expected)
    {
        std::string name;
        return ReadTag(name) && name == expected;
    }

    // Text up to the closing tag of `name`, with the five XML entities decoded.
    bool ReadText(const std::string& name, std::string& text)
    {
        const std::string closing = "</" + name + ">";
        const size_t end = m_Text.find(closing, m_At);
        if (end == std::string::npos)
            return false;
        // The raw text is cut out before decoding, so a decoded '<' can't be taken for the closing
        // tag.
        const std::string raw = m_Text.substr(m_At, end - m_At);
        m_At = end + closing.size();
        text.clear();
        for (size_t i = 0; i < raw.size(); ++i)
        {
            if (raw[i] != '&')
            {
                text += raw[i];
                continue;
            }
            static const std::pair<const char*, char> kEntities[] = {
                {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
            bool known = false;
            for (const auto& [entity, c] : kEntities)
                if (raw.compare(i, std::strlen(entity), entity) == 0)
                {
                    text += c;
                    // The loop's own increment takes the last character: for "&amp;" i moves 4
                    // here and 1 there. Decoded output is not scanned again, so "&amp;lt;" yields
                    // "&lt;".
                    i += std::strlen(entity) - 1;
                    known = true;
                    break;
                }
            // A bare '&' or a numeric reference such as "&#38;" fails the read instead of being
            // passed through.
            if (!known)
                return false;
        }
        return true;
    }

    // Reads one value, choosing by its opening tag. On failure the output may already have been
    // overwritten, so callers must go by the result.
    bool ReadValue(host::Value& out, int depth)
    {
        std::string tag;
        if (depth > kMaxDepth || !ReadTag(tag))
            return false;
        if (tag == "true/" || tag == "false/")
        {
            out = host::Value::Boolean(tag == "true/");
            return true;
        }
        if (tag == "dict/" || tag == "array/")
        {
            out = tag == "dict/" ? host::Value::Dictionary() : host::Value::List({});
            return true;
        }
        if (tag == "dict")
            return ReadDictionary(out, depth);
        if (tag == "array")
            return ReadArray(out, depth);
        std::string text;
        // Dates and data are kept as their text; nothing here converts them.
        if (tag == "string" || tag == "date" || tag == "data")
        {
            if (!ReadText(tag, text))
                return false;
            out = host::Value::Text(text);
            return true;
        }
        if (tag == "integer" || tag == "real")
        {
            if (!ReadText(tag, text))
                return false;
            char* end = nullptr;
            if (tag == "integer")
                out = host::Value::Integer(std::strtoll(text.c_str(), &end, 10));
            else
                out = host::Value::Real(std::strtod(text.c_str(), &end));
            // The whole text must be the number: an empty element fails the first test, "12x" the
            // second.
            return end != text.c_str() && *end == '\0';
        }
        return false;
    }

    bool ReadDictionary(host::Value& out, int depth)
    {
        out = host::Value::Dictionary();
        for (;;)
        {
            std::string tag, key;
            if (!ReadTag(tag))
                return false;
            // Consuming the tag is fine here, because only a key or the end of the dictionary may
            // follow.
            if (tag == "/dict")
                return true;
            if (tag != "key" || !ReadText("key", key))
                return false;
            host::Value value;
            if (!ReadValue(value, depth + 1))
                return false;
            out.Set(key, std::move(value));
        }
    }

    bool ReadArray(host::Value& out, int depth)
    {
        host::Value::ListItems items;
        for (;;)
        {
            SkipSpace();
            // Peeks without consuming, because an element's opening tag must still be there for
            // ReadValue. At the end of the text the comparison just fails, and ReadValue then
            // reports the error.
            if (m_Text.compare(m_At, 8, "</array>") == 0)
            {
                m_At += 8;
                out = host::Value::List(std::move(items));
                return true;
            }
            host::Value value;
            if (!ReadValue(value, depth + 1))
                return false;
            items.push_back(std::move(value));
        }
    }

    const std::string& m_Text;
    size_t m_At = 0;
};
}  // namespace

const char* GetLaunchStoryboardName()
{
    if (!s_LaunchStoryboardDone)
    {
        s_LaunchStoryboardDone = true;
        const core::string name = InfoText("UILaunchStoryboardName");
        // Copied to the heap because the pointer is handed to callers and must outlive the local
        // string.
        s_LaunchStoryboardName = name.empty() ? nullptr : strdup(name.c_str());
    }
    return s_LaunchStoryboardName;
}

// The has-flag, not the text, marks the cached value, so an empty identifier is not fetched again.
core::string GetBundleIdentifier(ApplicationInfoRecord& record)
{
    if (!record.hasBundleIdentifier)
    {
        const std::string identifier = host::Bundle::Main().GetIdentifier();
        record.bundleIdentifier = core::string(identifier.c_str(), identifier.size());
        record.hasBundleIdentifier = true;
    }
    return record.bundleIdentifier;
}

core::string GetApplicationVersion(ApplicationInfoRecord& record)
{
    if (!record.hasVersion)
    {
        const host::Value* shortVersion = host::Bundle::Main().GetInfo("CFBundleShortVersionString");
        // The choice goes by kind, not content: a short version that is present but empty still
        // wins over CFBundleVersion.
        record.version = shortVersion != nullptr && shortVersion->GetKind() == host::Value::Kind::Text
                             ? InfoText("CFBundleShortVersionString")
                             : InfoText("CFBundleVersion");
        record.hasVersion = true;
    }
    return record.version;
}

core::string GetInstallerName(ApplicationInfoRecord& record)
{
    if (!record.hasInstallerName)
    {
        // Goes through GetInstallMode, so asking for the installer also fills the record's install
        // mode.
        record.installerName =
            GetInstallMode(record) == kInstallModeStore ? core::string("Apple Store") : core::string();
        record.hasInstallerName = true;
    }
    return record.installerName;
}

// Two levels of cache: the profile is read once for the process, then the mode is copied into each
// record that asks. A record already filled keeps its mode even after ResetApplicationInfoCaches.
InstallMode GetInstallMode(ApplicationInfoRecord& record)
{
    if (!s_InstallMode)
    {
        const std::string path = host::Bundle::Main().PathForResource("embedded", "mobileprovision");
        host::Value profile;
        bool read = false;
        // A provisioning profile is a few kilobytes.
        constexpr std::size_t kMaxProfileBytes = 1 << 20;
        std::string bytes;
        std::string error;
        if (!path.empty() && ReadFileBounded(path, kMaxProfileBytes, bytes, error) == StoredFileRead::Read)
            read = ReadProvisioningProfile(bytes, profile);
        // A profile that is absent, over the size limit or unparsable is passed as null, which
        // counts as a store install.
        s_InstallMode = InstallModeFromProfile(read ? &profile : nullptr);
    }
    if (!record.hasInstallMode)
    {
        record.installMode = *s_InstallMode;
        record.hasInstallMode = true;
    }
    return record.installMode;
}

bool ParsePropertyList(const std::string& text, host::Value& out)
{
    PlistReader reader(text);
    return reader.ReadDocument(out);
}

bool ReadProvisioningProfile(const std::string& bytes, host::Value& dictionary)
{
    // ISO Latin-1: every byte is one character, so the markers are found
    // byte-wise whatever surrounds them (the profile is signed binary data).
    const size_t start = bytes.find("<plist");
    if (start == std::string::npos)
        return false;
    const size_t end = bytes.find("</plist>", start);
    if (end == std::string::npos)
        return false;
    // The cut stops before the closing tag, so the tag is put back for the reader, which insists
    // on it.
    const std::string plist = bytes.substr(start, end - start) + "</plist>";
    return ParsePropertyList(plist, dictionary) && dictionary.GetKind() == host::Value::Kind::Dictionary;
}

// The order matters: a profile for all devices is enterprise whatever else it lists, and without a
// non-empty device list it is store. With devices listed, get-task-allow set to true gives
// development; false or missing gives ad hoc.
InstallMode InstallModeFromProfile(const host::Value* profile)
{
    if (profile == nullptr)
        return kInstallModeStore;
    const host::Value* all = profile->Find("ProvisionsAllDevices");
    if (all != nullptr && all->GetKind() == host::Value::Kind::Boolean && all->AsBoolean())
        return kInstallModeEnterprise;
    const host::Value* devices = profile->Find("ProvisionedDevices");
    if (devices == nullptr || devices->GetKind() != host::Value::Kind::List || devices->AsList().empty())
        return kInstallModeStore;
    const host::Value* entitlements = profile->Find("Entitlements");
    const host::Value* debuggable = entitlements != nullptr ? entitlements->Find("get-task-allow") : nullptr;
    const bool development =
        debuggable != nullptr && debuggable->GetKind() == host::Value::Kind::Boolean && debuggable->AsBoolean();
    return development ? kInstallModeDevelopment : kInstallModeAdhoc;
}

// Bits 1 and 8 of the values ask for exclusion, and the mask says which bits the call is about.
// True also means there was nothing to do.
bool SetBackupExclusion(const char* path, uint32_t mask, uint32_t values)
{
    const bool exclude = (values & 1u) != 0 || (values & 8u) != 0;
    // Bit 8 in the mask applies the setting both ways, bit 1 alone only when excluding: mask 8
    // with values 0 clears the exclusion, while mask 1 with values 0 leaves the path untouched.
    const bool applies = ((mask & 1u) != 0 || (mask & 8u) != 0) && ((mask & 8u) != 0 || exclude);
    if (!applies)
        return true;
    return path != nullptr && SetExcludedFromBackup(path, exclude);
}

void ResetApplicationInfoCaches()
{
    ASSERT_MAIN_THREAD();
    s_LaunchStoryboardDone = false;
    // A name handed out stays valid: the old copy is kept, not freed.
    RetireCachedText(s_LaunchStoryboardName);
    // The retired copy no longer belongs to this cache; the next request makes a new one.
    s_LaunchStoryboardName = nullptr;
    s_InstallMode.reset();
}
