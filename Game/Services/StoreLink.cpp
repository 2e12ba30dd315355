/*
 * Fetches two JSON documents from the web: one supplies the platform's store address, the other
 * tells whether a newer build exists and leads to a notification. The Platform entries check the
 * configuration and the address, then start a StoreLink routine on the application controller. The
 * routine loads the settings again, waits for the request, takes the reply's text, disposes of the
 * request and reads the values it needs. A link from the reply must pass its own host check before
 * it reaches the platform.
 */
#include "Game/Services/StoreLink.h"

#include <charconv>
#include <cstdlib>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/App/Localisation/StringKey.h"
#include "Game/Foundation/BuildSwitches.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Hud/NotificationManager.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Services/Platform.h"
#include "Game/UI/Screens/ToolkitRecords.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/Logging.h"
#include "ScriptingApi/Core/WWW.h"

namespace Game
{

using quarn::Ref;

namespace
{
std::optional<StoreServiceSettings> s_SettingsOverride;

constexpr std::string_view kHttps = "https://";
// Only a prefix: a longer host that begins the same way matches it too, so
// IsAllowedDocumentAddress also compares the whole host.
constexpr std::string_view kLoopbackHttp = "http://127.0.0.1";

// The host of an address after the given scheme prefix: up to the first
// '/', '?' or '#'; empty when it holds user information or a port text
// that is not digits.
std::string_view HostOf(std::string_view address, std::string_view scheme)
{
    if (address.substr(0, scheme.size()) != scheme)
        return {};
    std::string_view rest = address.substr(scheme.size());
    // Without any of these characters find_first_of gives npos, and substr takes the whole rest.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Text before an "@" could be mistaken for the host, so such an address is refused as a whole.
    if (authority.find('@') != std::string_view::npos)
        return {};
    const std::size_t colon = authority.find(':');
    if (colon != std::string_view::npos)
    {
        // "shop:8443" gives "shop", while "shop:" and "shop:x" give nothing. A bracketed IPv6 host
        // is refused as well, since the text after its first colon is not all digits.
        std::string_view port = authority.substr(colon + 1);
        if (port.empty() || port.find_first_not_of("0123456789") != std::string_view::npos)
            return {};
        authority = authority.substr(0, colon);
    }
    return authority;
}

bool SameHost(std::string_view a, std::string_view b)
{
    // Two empty hosts do not match. HostOf answers empty for an address it refuses, and that must
    // not equal a store host left unset.
    if (a.size() != b.size() || a.empty())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        // The cast is needed because std::tolower is undefined for negative char values other than
        // EOF.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

void Log(const std::string& text)
{
    DebugLog::Log(quarn::Str(text));
}

// The finished request's reply text, or null (logged) after an error, an
// oversized reply or no text.
Ref<quarn::String> ReplyText(const Ref<OmbraEngine::WWW>& request, const char* what)
{
    if (Ref<quarn::String> error = request->get_error())
    {
        Log(std::string(what) + " request failed: " + error->ToUtf8());
        return nullptr;
    }
    Ref<quarn::Array<std::uint8_t>> bytes = request->get_bytes();
    // Measured on the finished download, before any parsing; a reply of exactly the limit passes.
    // Null bytes fall through to get_text.
    if (bytes && std::size_t(bytes->Length()) > StoreLink::kMaxReplyBytes)
    {
        Log(std::string(what) + " reply is larger than " + std::to_string(StoreLink::kMaxReplyBytes) + " bytes");
        return nullptr;
    }
    return request->get_text();
}

// Runs the routine on the application controller; false (logged) when
// there is none.
bool StartOnApplication(Ref<quarn::Enumerator> routine)
{
    Ref<OmbraEngine::QuarnBehaviour> application =
        quarn::Cast<OmbraEngine::QuarnBehaviour>(g_ApplicationHooks.GetApplication());
    if (!application)
    {
        Log("No application controller to run the request");
        return false;
    }
    application->StartCoroutine(routine);
    // True says only that the routine was started, not that its request succeeded.
    return true;
}

Ref<JsonDict> ParseObject(const Ref<quarn::String>& text)
{
    // A parser exception becomes null here, so the routines have a single failure case to test and
    // no exception leaves them from this step.
    try
    {
        return JsonAccess::AsDict(JsonAccess::TryParse(text));
    }
    catch (const quarn::ManagedException& failure)
    {
        Log(std::string("Unreadable document: ") + failure.what());
        return nullptr;
    }
}
}  // namespace

StoreServiceSettings StoreLink::LoadSettings()
{
    // An override replaces the settings as a whole; the environment is not consulted then.
    if (s_SettingsOverride.has_value())
        return *s_SettingsOverride;
    StoreServiceSettings settings;
    const std::pair<const char*, std::string*> sources[] = {
        {"OMBRA_STORE_LINK_URL", &settings.storeLinkAddress}, {"OMBRA_STORE_HOST", &settings.storeHost},
        {"OMBRA_UPDATE_URL", &settings.updateBaseAddress},    {"OMBRA_STORE_LINKS_KEY", &settings.linksKey},
        {"OMBRA_UPDATE_VERSION_KEY", &settings.versionKey},   {"OMBRA_UPDATE_BUILD_KEY", &settings.buildKey},
    };
    // An unset variable keeps the structure's default. One that is set but empty replaces it, and
    // an empty address switches the matching request off.
    for (const auto& [name, value] : sources)
        if (const char* text = std::getenv(name); text != nullptr)
            *value = text;
    return settings;
}

void StoreLink::SetSettingsOverride(std::optional<StoreServiceSettings> settings)
{
    s_SettingsOverride = std::move(settings);
}

bool StoreLink::IsAllowedDocumentAddress(std::string_view address, const StoreServiceSettings& settings)
{
    if (address.find_first_of(" \t\r\n") != std::string_view::npos)
        return false;
    // Any https host will do for a document; only the store link inside it is tied to a particular
    // host.
    if (!HostOf(address, kHttps).empty())
        return true;
    if (!settings.allowLoopbackHttp || address.substr(0, kLoopbackHttp.size()) != kLoopbackHttp)
        return false;
    // HostOf has removed the port, so a local server on any numeric port is accepted once
    // allowLoopbackHttp is on.
    return HostOf(address, "http://") == "127.0.0.1";
}

bool StoreLink::IsAllowedStoreLink(std::string_view link, const StoreServiceSettings& settings)
{
    // Refuses space, control characters and DEL. The unsigned cast lets bytes from 0x80 up pass,
    // which would be negative where char is signed.
    for (char c : link)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return false;
    // An empty storeHost refuses every link, because SameHost never matches an empty host.
    return SameHost(HostOf(link, kHttps), settings.storeHost);
}

bool StoreLink::IsAllowedSuffix(std::string_view suffix)
{
    // Single dots are allowed below, so the double dot needs its own test: "v1.2-b" passes, "a..b"
    // and "a/b" do not. An empty suffix passes.
    if (suffix.find("..") != std::string_view::npos)
        return false;
    for (char c : suffix)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

std::optional<std::uint64_t> StoreLink::ParseBuildNumber(std::string_view text)
{
    // Signs, spaces and trailing text are refused here, which leaves overflow as the failure for
    // from_chars to report. "007" reads as 7; 18446744073709551615 is the largest number accepted.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

Ref<quarn::Enumerator> StoreLink::StoreLinkRoutine(Ref<quarn::String> address, Ref<Platform> platform)
{
    const StoreServiceSettings settings = LoadSettings();
    auto request = quarn::New<OmbraEngine::WWW>(address);
    co_yield request;
    Ref<quarn::String> text = ReplyText(request, "Store link");
    // Only after ReplyText, which reads the error, the bytes and the text from the request.
    request->Dispose();
    if (!text)
        co_return;
    Ref<JsonDict> root = ParseObject(text);
    if (!root)
        co_return;
    // The links sit in an object under linksKey, one text per platform key. A missing object, key
    // or entry ends the routine with the platform's store address unchanged.
    Ref<JsonDict> links = root->GetDict(quarn::Str(settings.linksKey));
    Ref<quarn::String> key = platform->get_PlatformKey();
    if (!links || !key)
        co_return;
    Ref<quarn::String> link = links->GetString(key);
    if (!link)
        co_return;
    const std::string linkText = link->ToUtf8();
    // The link comes from the reply, so it is checked here although the document's own address was
    // checked before the request.
    if (!IsAllowedStoreLink(linkText, settings))
    {
        Log("Store link refused: not an https address on the store's host");
        co_return;
    }
    Log("Store link: " + linkText);
    platform->set_StoreUrl(link);
}

Ref<quarn::Enumerator> StoreLink::UpdateCheckRoutine(Ref<quarn::String> addressSuffix, Ref<quarn::String> storeLink)
{
    const StoreServiceSettings settings = LoadSettings();
    // The two parts are joined as given; CheckForUpdate has checked both before it starts this
    // routine.
    auto request = quarn::New<OmbraEngine::WWW>(
        quarn::Str(settings.updateBaseAddress + (addressSuffix ? addressSuffix->ToUtf8() : "")));
    co_yield request;
    Ref<quarn::String> text = ReplyText(request, "Update check");
    request->Dispose();
    if (!text)
        co_return;
    Ref<JsonDict> root = ParseObject(text);
    if (!root)
    {
        Log("Update check: the reply is not a JSON object");
        co_return;
    }
    Ref<quarn::String> version = root->GetString(quarn::Str(settings.versionKey));
    if (!version)
    {
        Log("Update check: no version text");
        co_yield nullptr;
    }
    Ref<quarn::String> buildText = root->GetString(quarn::Str(settings.buildKey));
    // An unreadable number leaves 0, which no running stamp is below, so the comparison further
    // down ends the routine without a notification.
    std::uint64_t build = 0;
    if (std::optional<std::uint64_t> parsed = ParseBuildNumber(buildText ? buildText->ToUtf8() : std::string()))
        build = *parsed;
    else
        Log("Update check: unreadable build number");
    const std::int64_t running = BuildInfo::GetBuildStamp();
    Log("Update check: newest build " + std::to_string(build) + " (" + (version ? version->ToUtf8() : "") +
        "), running " + std::to_string(running) + " (" + BuildInfo::GetVersionText()->ToUtf8() + ")");
    // With newest build 120, a running build of 119 goes on to the notification, while 120 or 121
    // stops here. A negative stamp stops too.
    if (running < 0 || std::uint64_t(running) >= build)
        co_return;
    Ref<LocaleInfo> table = LocalisationManager::GetInstance()->GetCurrentTable();
    if (!table)
        co_return;
    // The plain text is the default; a non-empty store link swaps in the variant whose text takes
    // the link as a parameter.
    StringKey key = StringKey::FromTextId(TextId::UpdateAvailable);
    if (storeLink && storeLink->Length() > 0)
    {
        Ref<StringKey::Parameters> parameters = StringKey::NewParameters();
        parameters->set_Item(TextParam::Link, storeLink);
        key = StringKey(TextId::UpdateAvailableLink, parameters);
    }
    NotificationManager::GetInstance()->Post(table->Format(key), NotificationManager::kTopCentre);
}

void Platform::FetchStoreLink(Ref<Platform> platform)
{
    if (BuildSwitches::kA || !platform)
        return;
    const StoreServiceSettings settings = StoreLink::LoadSettings();
    // An empty address means the feature is off and ends quietly; a configured address that is
    // refused is logged.
    if (settings.storeLinkAddress.empty())
        return;
    if (!StoreLink::IsAllowedDocumentAddress(settings.storeLinkAddress, settings))
    {
        Log("Store link: the configured address is not allowed");
        return;
    }
    StartOnApplication(StoreLink::StoreLinkRoutine(quarn::Str(settings.storeLinkAddress), platform));
}

void Platform::CheckForUpdate(Text addressSuffix, Text storeLink)
{
    // A build stamp of 0 skips the check before any settings are read.
    if (BuildInfo::GetBuildStamp() == 0)
        return;
    const StoreServiceSettings settings = StoreLink::LoadSettings();
    if (settings.updateBaseAddress.empty())
        return;
    // One string is both checked and passed on, so the routine appends exactly what was allowed. A
    // null suffix becomes the empty one, which is allowed.
    const std::string suffix = addressSuffix ? addressSuffix->ToUtf8() : std::string();
    if (!StoreLink::IsAllowedDocumentAddress(settings.updateBaseAddress, settings) ||
        !StoreLink::IsAllowedSuffix(suffix))
    {
        Log("Update check: the address is not allowed");
        return;
    }
    StartOnApplication(StoreLink::UpdateCheckRoutine(quarn::Str(suffix), storeLink));
}

}  // namespace Game
