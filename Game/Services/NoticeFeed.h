#pragma once
// NoticeFeed: short messages published remotely. A JSON document at a
// configured address lists notices (an id, an optional time window, an
// optional list of platforms, the text per locale name); the feed downloads
// it at start-up and on every locale change, keeps the notices that fit this
// moment, this platform and the player's language and that the profile has
// not recorded as seen, and shows one through the notification panel when
// the player comes back to the main menu from a game.
//
// Settings (NoticeFeedSettings): the document's address from
// OMBRA_NOTICES_URL, empty by default. While it is empty nothing is
// requested and the list stays empty; otherwise it must be an https address
// (plain http only to 127.0.0.1 while loopback is allowed: tests).
//
// Contract:
// - Document: an object whose "notices" list holds entries with "id"
//   (required, -1 skips), "start" and "end" (UTC seconds, -1 or missing: no
//   limit), "platforms" (a list of platform keys), "texts" (locale name ->
//   text, required) and "flag".
// - A reply with an error, no text, over kMaxReplyBytes, not JSON or not an
//   object adds nothing (one log line); a faulty entry is skipped.
// - The text is the current locale's when the entry has it, else the
//   device language's when that locale is loaded; else the entry is skipped.
// - StartDownload clears the list and starts a download unless one runs.
// - At most one notice per run: Arm (after a game was seen) starts the
//   delay once; when it runs out the first notice is posted, recorded as
//   seen in the profile and the profile saved.
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "Game/App/Localisation/LocaleChangeListener.h"
#include "Game/App/Localisation/LocalizedString.h"
#include "Platform/Quarn/Quarn.h"

namespace Game
{

class JsonDict;

struct NoticeFeedSettings
{
    std::string address;
    bool allowLoopbackHttp = false;
};

class Notice final : public quarn::Object
{
public:
    Notice(std::int32_t noticeId, LocalizedString text, bool noticeFlag) : id(noticeId), message(text), flag(noticeFlag)
    {
    }

    std::int32_t id;
    LocalizedString message;
    bool flag;

    std::int32_t get_Id() { return id; }
    LocalizedString get_Message() { return message; }
    bool get_Flag() { return flag; }

    // The notice of one document entry at the given time, or null when the
    // entry does not apply (see the contract above).
    static quarn::Ref<Notice> FromJson(quarn::Ref<JsonDict> entry, std::int64_t now);

    QUARN_CLASS("Game", Notice, quarn::Object);
};

class NoticeFeed final : public quarn::Object, public LocaleChangeListener
{
public:
    static constexpr float kStartDelay = 1.0f;
    static constexpr std::size_t kMaxReplyBytes = 64 * 1024;

    using NoticeList = quarn::List<quarn::Ref<Notice>>;

    NoticeFeed();

    bool loading = false;
    quarn::Ref<NoticeList> notices = quarn::New<NoticeList>();
    bool gameSeen = false;
    bool armed = false;
    float countdown = -1.0f;

    static quarn::Ref<NoticeFeed> GetInstance();
    static void ResetInstance() { s_Instance = nullptr; }
    static NoticeFeedSettings LoadSettings();
    // Tests: settings in place of the environment (nullopt: back to it).
    static void SetSettingsOverride(std::optional<NoticeFeedSettings> settings);
    // UTC seconds since 1970.
    static std::int64_t GetUnixTime();

    void StartDownload();
    void OnLocaleChanged(quarn::Ref<LocaleInfo>) override { StartDownload(); }
    void MarkGameSeen() { gameSeen = true; }
    void Arm();
    void Update(float deltaTime);
    // The notices of a reply text appended to the list.
    void AddFromText(quarn::Ref<quarn::String> text, std::int64_t now);

    bool IsLoading() { return loading; }
    std::int32_t GetNoticeCount() { return notices->Count(); }
    quarn::Ref<Notice> GetNotice(std::int32_t index) { return (*notices)[index]; }

    quarn::Ref<quarn::Enumerator> DownloadRoutine(quarn::Ref<quarn::String> address);

    QUARN_CLASS("Game", NoticeFeed, quarn::Object);

private:
    static inline quarn::Ref<NoticeFeed> s_Instance;
    static inline std::optional<NoticeFeedSettings> s_SettingsOverride;
};

}  // namespace Game
