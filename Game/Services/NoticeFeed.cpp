/*
 * Fetches a JSON list of notices, filters it entry by entry and posts at most one per feed object.
 * StartDownload runs DownloadRoutine as a coroutine on the application object; the reply passes
 * through AddFromText and Notice::FromJson into the notices list. Display is a separate path:
 * MarkGameSeen, then Arm, then repeated Update calls until the delay runs out. A posted id is
 * saved in the profile, which makes later parses reject that notice.
 */
#include "Game/Services/NoticeFeed.h"

#include <chrono>
#include <cstdlib>

#include "Game/App/Json/JsonAccess.h"
#include "Game/App/Json/JsonDict.h"
#include "Game/App/Json/JsonList.h"
#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalisationManager.h"
#include "Game/Foundation/DebugLog.h"
#include "Game/Hud/NotificationManager.h"
#include "Game/Scene2D/Framework/ApplicationHooks.h"
#include "Game/Services/Platform.h"
#include "Game/Services/ProfileStore.h"
#include "Game/Services/StoreLink.h"
#include "ScriptingApi/Core/EngineObjects.h"
#include "ScriptingApi/Core/WWW.h"

namespace Game
{

using quarn::Ref;
using quarn::Str;

void Notice::QuarnDescribe(quarn::ClassBuilder<Notice>& quarnBuilder)
{
    QUARN_FIELD(id);
    QUARN_FIELD(flag);
    QUARN_METHOD(get_Id);
    QUARN_METHOD(get_Flag);
}

void NoticeFeed::QuarnDescribe(quarn::ClassBuilder<NoticeFeed>& quarnBuilder)
{
    QUARN_IMPLEMENTS(LocaleChangeListener);
    QUARN_STATIC_FIELD(s_Instance, quarn::FieldFlags::Private);
    QUARN_FIELD(loading);
    QUARN_FIELD(notices);
    QUARN_FIELD(gameSeen);
    QUARN_FIELD(armed);
    QUARN_FIELD(countdown);
    QUARN_METHOD(GetInstance);
    QUARN_METHOD(StartDownload);
    QUARN_METHOD(OnLocaleChanged);
    QUARN_METHOD(MarkGameSeen);
    QUARN_METHOD(Arm);
    QUARN_METHOD(Update);
    QUARN_METHOD(IsLoading);
    QUARN_METHOD(GetNoticeCount);
    QUARN_METHOD(GetNotice);
}

namespace
{

void NoticeLog(const std::string& text)
{
    DebugLog::Log(Str(text));
}

// Separates a missing number from a malformed one. A missing key gives -1 and true, which callers
// take as no value; a value whose GetInt throws gives false, and FromJson then drops the whole
// entry.
bool ReadNoticeNumber(const Ref<JsonDict>& entry, const char* key, std::int64_t& value)
{
    value = -1;
    Ref<quarn::Object> raw = entry->Get(Str(key));
    if (!raw)
        return true;
    try
    {
        value = entry->GetInt(Str(key), -1);
    }
    catch (const quarn::ManagedException&)
    {
        return false;
    }
    return true;
}

// Without a current platform or a key for it nothing can match, so an entry that restricts its
// platforms is then dropped.
bool NoticeNamesPlatform(const Ref<JsonList>& platforms)
{
    Ref<Platform> platform = Platform::GetCurrent();
    Ref<quarn::String> key = platform ? platform->get_PlatformKey() : nullptr;
    if (!key)
        return false;
    for (std::int32_t i = 0; i < platforms->Count(); ++i)
    {
        Ref<quarn::String> name = platforms->GetString(i);
        if (name && quarn::String::Equals(name.Get(), key.Get()))
            return true;
    }
    return false;
}

}  // namespace

Ref<Notice> Notice::FromJson(Ref<JsonDict> entry, std::int64_t now)
{
    if (!entry)
        return nullptr;
    std::int64_t id = -1;
    if (!ReadNoticeNumber(entry, "id", id) || id == -1)
        return nullptr;
    if (ProfileStore::GetInstance()->ContainsNumber(static_cast<std::int32_t>(id)))
        return nullptr;
    std::int64_t start = -1;
    std::int64_t end = -1;
    if (!ReadNoticeNumber(entry, "start", start) || !ReadNoticeNumber(entry, "end", end))
        return nullptr;
    // Both limits are inclusive. With start 100 and end 200, times 100 and 200 pass while 99 and
    // 201 are rejected; a limit of -1 leaves that side open.
    if ((start != -1 && now < start) || (end != -1 && end < now))
        return nullptr;
    // Without the key the notice suits every platform; with it, an empty list matches none.
    if (entry->ContainsKey(Str("platforms")))
    {
        Ref<JsonList> platforms = entry->GetList(Str("platforms"));
        if (!platforms || !NoticeNamesPlatform(platforms))
            return nullptr;
    }
    Ref<JsonDict> texts = entry->GetDict(Str("texts"));
    if (!texts)
        return nullptr;
    Ref<LocalisationManager> manager = LocalisationManager::GetInstance();
    Ref<LocaleInfo> locale;
    Ref<quarn::String> current = manager->GetCurrentLocaleName();
    // The device language is consulted only when the entry has no text for the current locale.
    if (current && texts->ContainsKey(current))
    {
        locale = manager->GetCurrentTable();
    }
    else
    {
        Ref<Platform> platform = Platform::GetCurrent();
        Ref<quarn::String> device = platform ? platform->GetLanguage() : nullptr;
        if (device && texts->ContainsKey(device))
            locale = manager->FindLocale(device);
    }
    if (!locale)
        return nullptr;
    Ref<quarn::String> text = texts->GetString(locale->GetName());
    if (!text)
        return nullptr;
    return quarn::New<Notice>(static_cast<std::int32_t>(id), LocalizedString(locale, text),
                              entry->GetBool(Str("flag")));
}

// Listening from construction on makes a locale change call StartDownload. The refill is needed
// because each notice holds the text of a single locale, picked while parsing.
NoticeFeed::NoticeFeed()
{
    LocalisationManager::GetInstance()->AddListener(Ref<quarn::Object>(this));
}

Ref<NoticeFeed> NoticeFeed::GetInstance()
{
    if (!s_Instance)
        s_Instance = quarn::New<NoticeFeed>();
    return s_Instance;
}

NoticeFeedSettings NoticeFeed::LoadSettings()
{
    if (s_SettingsOverride.has_value())
        return *s_SettingsOverride;
    NoticeFeedSettings settings;
    if (const char* text = std::getenv("OMBRA_NOTICES_URL"); text != nullptr)
        settings.address = text;
    return settings;
}

void NoticeFeed::SetSettingsOverride(std::optional<NoticeFeedSettings> settings)
{
    s_SettingsOverride = std::move(settings);
}

std::int64_t NoticeFeed::GetUnixTime()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void NoticeFeed::StartDownload()
{
    // Cleared even while a request is running: the old texts may belong to the previous locale,
    // and the running request refills the list using the locale that is current when its reply is
    // parsed.
    notices->Clear();
    if (loading)
        return;
    const NoticeFeedSettings settings = LoadSettings();
    if (settings.address.empty())
        return;
    StoreServiceSettings check;
    check.allowLoopbackHttp = settings.allowLoopbackHttp;
    if (!StoreLink::IsAllowedDocumentAddress(settings.address, check))
    {
        NoticeLog("Notice address refused: not an https address");
        return;
    }
    Ref<OmbraEngine::QuarnBehaviour> application =
        quarn::Cast<OmbraEngine::QuarnBehaviour>(g_ApplicationHooks.GetApplication());
    if (!application)
    {
        NoticeLog("No application controller to run the notice request");
        return;
    }
    // Set before the coroutine is started, so that another StartDownload cannot begin a second
    // request in the meantime. DownloadRoutine clears it as its last step.
    loading = true;
    application->StartCoroutine(DownloadRoutine(Str(settings.address)));
}

Ref<quarn::Enumerator> NoticeFeed::DownloadRoutine(Ref<quarn::String> address)
{
    loading = true;
    auto request = quarn::New<OmbraEngine::WWW>(address);
    co_yield request;
    // Stays null after an error or an oversized reply, which makes AddFromText return at once. The
    // size test uses the raw bytes before the text is requested: 65536 bytes pass, 65537 do not.
    Ref<quarn::String> text;
    if (Ref<quarn::String> error = request->get_error())
    {
        NoticeLog("Notice request failed: " + error->ToUtf8());
    }
    else if (Ref<quarn::Array<std::uint8_t>> bytes = request->get_bytes();
             bytes && std::size_t(bytes->Length()) > kMaxReplyBytes)
    {
        NoticeLog("Notice reply is larger than " + std::to_string(kMaxReplyBytes) + " bytes");
    }
    else
    {
        text = request->get_text();
    }
    request->Dispose();
    AddFromText(text, GetUnixTime());
    loading = false;
}

void NoticeFeed::AddFromText(Ref<quarn::String> text, std::int64_t now)
{
    if (!text)
        return;
    Ref<JsonDict> root;
    try
    {
        root = JsonAccess::AsDict(JsonAccess::TryParse(text));
    }
    catch (const quarn::ManagedException&)
    {
        root = nullptr;
    }
    if (!root)
    {
        NoticeLog("Notice reply is not a JSON object");
        return;
    }
    Ref<JsonList> entries = root->GetList(Str("notices"));
    if (!entries)
        return;
    for (std::int32_t i = 0; i < entries->Count(); ++i)
    {
        if (Ref<Notice> notice = Notice::FromJson(entries->GetDict(i), now))
            notices->Add(notice);
    }
}

void NoticeFeed::Arm()
{
    if (!gameSeen || armed)
        return;
    // Set even when the list is empty, so a later Arm cannot start the delay and notices that
    // arrive afterwards are not shown by this feed object.
    armed = true;
    if (notices->Count() > 0)
        countdown = kStartDelay;
}

// A countdown of zero or less means idle, as it is before Arm. From 1.0 with steps of 0.4 it goes
// to 0.6, 0.2 and -0.2, so the third call posts; after that the first test returns, and armed
// prevents a restart.
void NoticeFeed::Update(float deltaTime)
{
    if (countdown <= 0.0f)
        return;
    countdown -= deltaTime;
    if (countdown > 0.0f)
        return;
    // A locale change during the delay may have emptied the list; the delay is then spent without
    // a post.
    if (notices->Count() == 0)
        return;
    Ref<Notice> first = (*notices)[0];
    NotificationManager::GetInstance()->Post(first->message, 0);
    Ref<ProfileStore> store = ProfileStore::GetInstance();
    store->AddNumber(first->id);
    store->SaveProfile();
    notices->RemoveAt(0);
}

}  // namespace Game

QUARN_DEFINE(Game::Notice);
QUARN_DEFINE(Game::NoticeFeed);
