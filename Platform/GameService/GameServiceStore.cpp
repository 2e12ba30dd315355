/*
 * Keeps a local game service's records in JSON files and decides when and with what result its
 * operations complete. A Store accessor reads its file on the first request, checks it into a
 * temporary and moves it into the member only if the whole file passes; later requests get the
 * copy in memory. Callers change the returned lists in place, and a change reaches the disk only
 * through the matching save method. One shared Control holds the folders and the scripted
 * behaviour, and Deliver consults it to fail, delay or hold a completion. Setting a folder drops
 * the whole Store, so that the next accessor reads from the new place. Neither shared object has a
 * lock, so they must not be used from two threads at once.
 */
#include "Platform/GameService/GameServiceStore.h"

#include <uuid/uuid.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/Host/Foundation/RunLoop.h"
#include "Platform/Host/Foundation/Value.h"
#include "Platform/Host/Log.h"
#include "Platform/System/ApplicationBundle.h"
#include "Platform/System/PlatformSystem.h"
#include "Platform/System/StoredFiles.h"

// Index:
//   reading values    typed fields of a parsed file, with their bounds
//   the files         read, check, set aside, write
//   images            photos and catalogue pictures (PNG header checks)
//   control           settings, the scripted behaviour, Deliver

namespace gameservice::detail
{
namespace
{
constexpr const char* kPlayerFile = "Player.json";
constexpr const char* kFriendsFile = "Friends.json";
constexpr const char* kAchievementsFile = "Achievements.json";
constexpr const char* kScoresFile = "Scores.json";
constexpr const char* kSavedGamesFile = "SavedGames.json";
constexpr const char* kSavedGamesFolder = "SavedGames";
// Far above what one player's devices keep; a longer list is damage.
constexpr std::size_t kMaxSavedGameVersions = 256;
constexpr const char* kUnavailableText = "The requested operation could not be completed because the game service is "
                                         "not available.";
// Checked separately from the file size, because a small compressed file can declare a huge
// picture: 4096 by 4096 pixels at four bytes each already take 64 MiB once decoded.
constexpr int kMaxImageSide = 4096;

// --- reading values --------------------------------------------------------------------------------------

// A text field: present, a text of 1 to kMaxTextBytes bytes (or empty when
// `mayBeEmpty`).
bool ReadText(const host::Value& object, const char* key, std::string& out, bool mayBeEmpty = false)
{
    const host::Value* value = object.Find(key);
    if (value == nullptr || value->GetKind() != host::Value::Kind::Text)
        return false;
    const std::string& text = value->AsText();
    if ((!mayBeEmpty && text.empty()) || text.size() > kMaxTextBytes)
        return false;
    // Written after all the checks, so a refused field leaves `out` as it was. The limit counts
    // bytes, not characters: 1024 pass, 1025 do not.
    out = text;
    return true;
}

// Takes both number kinds, so 60 and 60.0 read alike. Infinity and NaN are refused, which lets
// callers compare ranges without a NaN slipping through. `out` may already have been overwritten
// when this returns false.
bool ReadNumber(const host::Value& object, const char* key, double& out)
{
    const host::Value* value = object.Find(key);
    if (value == nullptr)
        return false;
    if (value->GetKind() == host::Value::Kind::Integer)
        out = double(value->AsInteger());
    else if (value->GetKind() == host::Value::Kind::Real)
        out = value->AsReal();
    else
        return false;
    return std::isfinite(out);
}

// Stricter than ReadNumber: a value held as a real is refused even when it is whole, so scores and
// version numbers do not pass through a double and lose digits.
bool ReadInteger(const host::Value& object, const char* key, std::int64_t& out)
{
    const host::Value* value = object.Find(key);
    if (value == nullptr || value->GetKind() != host::Value::Kind::Integer)
        return false;
    out = value->AsInteger();
    return true;
}

// An optional boolean: absent keeps `out`.
bool ReadFlag(const host::Value& object, const char* key, bool& out)
{
    const host::Value* value = object.Find(key);
    if (value == nullptr)
        return true;
    // A field of another kind fails the caller's whole parse, while an absent one counts as
    // success and leaves the caller's default.
    if (value->GetKind() != host::Value::Kind::Boolean)
        return false;
    out = value->AsBoolean();
    return true;
}

// The list under `key` of an object file.
const host::Value::ListItems* ReadList(const host::Value& file, const char* key)
{
    const host::Value* list = file.Find(key);
    // The pointer leads into `file`, which must outlive it. An empty list gives a valid pointer;
    // null means the key is absent or holds another kind.
    return list != nullptr && list->GetKind() == host::Value::Kind::List ? &list->AsList() : nullptr;
}

// The rfind at position 0 is a prefix test, matching the "L:" that MakeLocalPlayerID puts in
// front. On failure `out` may be half filled, so LocalPlayerRecord passes a local and moves it
// over on success.
bool ParseLocalPlayer(const host::Value& file, StoredLocalPlayer& out)
{
    return ReadText(file, "playerID", out.playerID) && out.playerID.rfind("L:", 0) == 0 &&
           ReadText(file, "alias", out.alias) && ReadFlag(file, "underage", out.underage);
}

// One bad entry refuses the whole list. Entries before it have been appended to `out` by then,
// which is why ReadOnce hands in a temporary.
bool ParseFriends(const host::Value& file, std::vector<StoredPlayer>& out)
{
    const host::Value::ListItems* list = ReadList(file, "friends");
    if (list == nullptr)
        return false;
    for (const host::Value& item : *list)
    {
        StoredPlayer player;
        if (!ReadText(item, "playerID", player.playerID) || !ReadText(item, "alias", player.alias))
            return false;
        out.push_back(std::move(player));
    }
    return true;
}

bool ParseAchievements(const host::Value& file, std::vector<StoredAchievement>& out)
{
    const host::Value::ListItems* list = ReadList(file, "achievements");
    if (list == nullptr)
        return false;
    for (const host::Value& item : *list)
    {
        StoredAchievement achievement;
        // The bounds are inclusive: 0 and 100 pass, 100.5 refuses the file. The reads come first
        // in the chain, so the comparisons see a finite number that was really read.
        if (!ReadText(item, "identifier", achievement.identifier) ||
            !ReadNumber(item, "percentComplete", achievement.percentComplete) ||
            !ReadNumber(item, "lastReportedDate", achievement.lastReportedDate) || achievement.percentComplete < 0.0 ||
            achievement.percentComplete > 100.0)
            return false;
        out.push_back(std::move(achievement));
    }
    return true;
}

bool ParseScores(const host::Value& file, std::vector<StoredScore>& out)
{
    const host::Value::ListItems* list = ReadList(file, "scores");
    if (list == nullptr)
        return false;
    for (const host::Value& item : *list)
    {
        StoredScore score;
        if (!ReadText(item, "leaderboard", score.leaderboard) || !ReadText(item, "playerID", score.playerID) ||
            !ReadText(item, "alias", score.alias) || !ReadInteger(item, "value", score.value) ||
            !ReadInteger(item, "context", score.context) || !ReadNumber(item, "date", score.date))
            return false;
        out.push_back(std::move(score));
    }
    return true;
}

bool ParseSavedGames(const host::Value& file, StoredSavedGames& out)
{
    const host::Value::ListItems* list = ReadList(file, "savedGames");
    std::int64_t next = 0;
    // An absent list is tested before its size is taken. Version numbers start at 1, so a next
    // number of 0 or below is refused before the conversion to unsigned.
    if (list == nullptr || list->size() > kMaxSavedGameVersions || !ReadInteger(file, "nextVersion", next) || next < 1)
        return false;
    out.nextVersion = std::uint64_t(next);
    for (const host::Value& item : *list)
    {
        StoredSavedGame game;
        std::int64_t version = 0;
        // Each stored version must lie below the next number to be handed out. With nextVersion 4,
        // versions 1 to 3 pass and 4 does not: the next added game would also get 4 and write to
        // the same data file.
        if (!ReadInteger(item, "version", version) || version < 1 || version >= next ||
            !ReadText(item, "name", game.name) || !ReadText(item, "deviceName", game.deviceName) ||
            !ReadNumber(item, "modificationDate", game.modificationDate))
            return false;
        game.version = std::uint64_t(version);
        // Two entries with one number would share one data file. Comparing with all earlier
        // entries stays cheap because the list is capped at 256, which gives at most 32640
        // comparisons.
        for (const StoredSavedGame& other : out.versions)
            if (other.version == game.version)
                return false;
        out.versions.push_back(std::move(game));
    }
    return true;
}

// Fills `out` entry by entry and stops at the first bad one, with its zero-based index in `error`.
// GetCatalogue passes a temporary, so a partial catalogue is not published.
bool ParseCatalogue(const host::Value& file, Catalogue& out, std::string& error)
{
    const host::Value::ListItems* achievements = ReadList(file, "achievements");
    const host::Value::ListItems* leaderboards = ReadList(file, "leaderboards");
    if (achievements == nullptr || leaderboards == nullptr)
    {
        error = "it needs the lists \"achievements\" and \"leaderboards\"";
        return false;
    }
    for (size_t i = 0; i < achievements->size(); ++i)
    {
        const host::Value& item = (*achievements)[i];
        AchievementDescription description;
        std::int64_t points = 0;
        // The chain stops at the first failure. An image is optional, but when present it must
        // name a path inside the catalogue folder. Points are limited to 0 to 1000, so the later
        // narrowing to 32 bits cannot lose anything.
        const bool read =
            ReadText(item, "identifier", description.identifier) && ReadText(item, "title", description.title) &&
            ReadText(item, "achievedDescription", description.achievedDescription, true) &&
            ReadText(item, "unachievedDescription", description.unachievedDescription, true) &&
            ReadInteger(item, "points", points) && points >= 0 && points <= 1000 &&
            ReadFlag(item, "hidden", description.hidden) &&
            (item.Find("image") == nullptr ||
             (ReadText(item, "image", description.imageName) && IsPathInsideFolder(description.imageName)));
        // The lookup runs on the entries accepted so far and needs an identifier that was read,
        // hence the order of the two tests.
        if (!read || out.FindAchievement(description.identifier) != nullptr)
        {
            error = "achievement " + std::to_string(i) + " is incomplete, malformed or named twice";
            return false;
        }
        description.maximumPoints = std::int32_t(points);
        out.achievements.push_back(std::move(description));
    }
    for (size_t i = 0; i < leaderboards->size(); ++i)
    {
        const host::Value& item = (*leaderboards)[i];
        CatalogueLeaderboard leaderboard;
        // An absent "order" keeps this default. A present one must be one of the two words
        // exactly; other text fails the entry instead of falling back.
        std::string order = "descending";
        const bool read = ReadText(item, "identifier", leaderboard.identifier) &&
                          ReadText(item, "title", leaderboard.title) &&
                          (item.Find("order") == nullptr || ReadText(item, "order", order)) &&
                          (order == "descending" || order == "ascending");
        if (!read || out.FindLeaderboard(leaderboard.identifier) != nullptr)
        {
            error = "leaderboard " + std::to_string(i) + " is incomplete, malformed or named twice";
            return false;
        }
        leaderboard.ascending = order == "ascending";
        out.leaderboards.push_back(std::move(leaderboard));
    }
    return true;
}

// --- the files ---------------------------------------------------------------------------------------------

// Empty without a storage folder: the state then lives for the process only.
std::string StatePath(const char* name)
{
    const std::string folder = GetStorageFolder();
    return folder.empty() ? folder : folder + "/" + name;
}

// Reads a state file through `parse`. A file that cannot be read, is too
// large, is not a JSON object or does not pass `parse` is set aside and
// reported; the result then stays empty.
template <class Parse>
void ReadStateFile(const char* name, Parse parse)
{
    const std::string path = StatePath(name);
    if (path.empty())
        return;
    std::string text;
    std::string error;
    RemoveStaleTemporaries(path);
    // A missing file is the ordinary state before the first save, so it returns without a report.
    const StoredFileRead read = ReadFileBounded(path, kMaxStateFileBytes, text, error);
    if (read == StoredFileRead::Missing)
        return;
    host::Value file;
    // For an unreadable or oversized file this block is skipped, and `error` goes to the log as
    // ReadFileBounded left it. The kind is checked before `parse` runs, so the parsers can rely on
    // getting a dictionary.
    if (read == StoredFileRead::Read)
    {
        if (!ParseJsonValue(text, file, error))
            error = "it is not JSON: " + error;
        else if (file.GetKind() != host::Value::Kind::Dictionary || !parse(file))
            error = "its content is malformed";
        else
            return;
    }
    // Moving the file away matters because the service goes on with empty content: the next save
    // writes to this same path and would replace the damaged file. When no new name comes back,
    // the last two parts of the message are empty.
    const std::string aside = SetFileAside(path);
    host::Log("game service: %s is damaged (%s); going on without it%s%s", path.c_str(), error.c_str(),
              aside.empty() ? "" : ", the file was kept as ", aside.c_str());
}

// The list a state file holds, read on the first request only.
template <class Entry>
std::vector<Entry>& ReadOnce(bool& read, const char* name, std::vector<Entry>& entries,
                             bool (*parse)(const host::Value&, std::vector<Entry>&))
{
    if (read)
        return entries;
    // Set before the read, so a missing or damaged file is tried once and not on every request.
    // Store::Drop clears the flag along with the entries.
    read = true;
    ReadStateFile(name, [&](const host::Value& file) {
        std::vector<Entry> parsed;
        if (!parse(file, parsed))
            return false;
        // Reached when the whole list has passed; until then the caller's entries stay empty.
        entries = std::move(parsed);
        return true;
    });
    return entries;
}

// A failure is logged and not returned, so the callers carry on with what is in memory, and the
// next save writes the full content again.
void WriteStateFile(const char* name, const host::Value& content)
{
    const std::string path = StatePath(name);
    // Preset for the case of an empty path, where the short circuit skips the write that would
    // otherwise supply the reason.
    std::string error = "there is no storage folder";
    if (path.empty() || !WriteFileAtomically(path, host::WriteJsonValue(content) + "\n", error))
        host::Log("game service: %s was not saved: %s", name, error.c_str());
}

std::string MakeLocalPlayerID()
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    // The text form of a UUID has 36 characters, plus one for the terminating zero.
    char text[37];
    uuid_unparse_upper(uuid, text);
    return std::string("L:") + text;
}

// --- images ------------------------------------------------------------------------------------------------

uint32_t BigEndian32(const std::uint8_t* bytes)
{
    // Each byte is widened before its shift; otherwise it would be promoted to a signed int, and a
    // high first byte such as 0x89 would not fit after a shift by 24. The bytes 00 00 01 00 give
    // 256.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | uint32_t(bytes[3]);
}

// A PNG file's picture: its size from the header chunk, which must come
// first; the pixels are the reader's to decode.
ImagePtr ReadPng(const std::string& path, std::string& error)
{
    std::string bytes;
    const StoredFileRead read = ReadFileBounded(path, kMaxImageBytes, bytes, error);
    if (read == StoredFileRead::Missing)
    {
        error = "there is no picture";
        return nullptr;
    }
    if (read != StoredFileRead::Read)
        return nullptr;
    static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // The smallest accepted size, 33, is the signature (8) plus the header chunk: length (4), type
    // (4), data (13) and checksum (4). Testing the size first keeps the reads up to offset 23
    // inside the buffer. The checksum itself is not verified.
    if (bytes.size() < 33 || std::memcmp(data, kSignature, 8) != 0 || BigEndian32(data + 8) != 13 ||
        std::memcmp(data + 12, "IHDR", 4) != 0)
    {
        error = path + " is not a PNG picture";
        return nullptr;
    }
    const uint32_t width = BigEndian32(data + 16);
    const uint32_t height = BigEndian32(data + 20);
    // The comparison is made while the values are unsigned, so a huge size cannot turn negative,
    // and both fit an int afterwards.
    if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide)
    {
        error = path + " has a picture size out of range";
        return nullptr;
    }
    auto image = std::make_shared<Image>();
    image->width = int(width);
    image->height = int(height);
    // The whole file is kept, header included, since a decoder needs all of it.
    image->png.assign(data, data + bytes.size());
    return image;
}

// Works byte by byte: "L:AB-1" becomes "L_AB-1.png". Slashes and dots are replaced too, so an
// identifier cannot lead out of the photo folder. A character of two bytes in UTF-8 becomes two
// underscores.
std::string PhotoFileName(const std::string& playerID)
{
    std::string name = playerID;
    for (char& c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            c = '_';
    return name + ".png";
}
}  // namespace

// Returns a pointer into the vector, or null for an unknown identifier. It is valid until the
// vector grows or the catalogue is dropped, so it should not be kept.
const AchievementDescription* Catalogue::FindAchievement(const std::string& identifier) const
{
    for (const AchievementDescription& description : achievements)
        if (description.identifier == identifier)
            return &description;
    return nullptr;
}

const CatalogueLeaderboard* Catalogue::FindLeaderboard(const std::string& identifier) const
{
    for (const CatalogueLeaderboard& leaderboard : leaderboards)
        if (leaderboard.identifier == identifier)
            return &leaderboard;
    return nullptr;
}

Store& Store::Get()
{
    static Store store;
    return store;
}

// Stays empty when there is no storage folder, no file, or a damaged one. Callers that need a
// player use MakeLocalPlayerRecord instead.
const std::optional<StoredLocalPlayer>& Store::LocalPlayerRecord()
{
    if (!m_LocalPlayerRead)
    {
        m_LocalPlayerRead = true;
        ReadStateFile(kPlayerFile, [this](const host::Value& file) {
            StoredLocalPlayer player;
            if (!ParseLocalPlayer(file, player))
                return false;
            m_LocalPlayer = std::move(player);
            return true;
        });
    }
    return m_LocalPlayer;
}

const StoredLocalPlayer& Store::MakeLocalPlayerRecord()
{
    // Asking through the accessor loads the file first; testing the member directly would give a
    // returning player a new identifier and overwrite the stored one.
    if (!LocalPlayerRecord().has_value())
    {
        // If the save below fails or there is no storage folder, this identifier lasts until the
        // Store is dropped or the process ends.
        m_LocalPlayer = StoredLocalPlayer{MakeLocalPlayerID(), "Player", false};
        host::Value file = host::Value::Dictionary();
        file.Set("playerID", host::Value::Text(m_LocalPlayer->playerID));
        file.Set("alias", host::Value::Text(m_LocalPlayer->alias));
        file.Set("underage", host::Value::Boolean(m_LocalPlayer->underage));
        WriteStateFile(kPlayerFile, file);
    }
    return *m_LocalPlayer;
}

const std::vector<StoredPlayer>& Store::Friends()
{
    return ReadOnce(m_FriendsRead, kFriendsFile, m_Friends, &ParseFriends);
}

std::vector<StoredAchievement>& Store::Achievements()
{
    return ReadOnce(m_AchievementsRead, kAchievementsFile, m_Achievements, &ParseAchievements);
}

std::vector<StoredScore>& Store::Scores()
{
    return ReadOnce(m_ScoresRead, kScoresFile, m_Scores, &ParseScores);
}

const Catalogue& Store::GetCatalogue()
{
    if (m_CatalogueRead)
        return m_Catalogue;
    m_CatalogueRead = true;
    const std::string path = GetCatalogueFolder() + "/" + kCatalogueFileName;
    std::string text;
    std::string error;
    const StoredFileRead read = ReadFileBounded(path, kMaxCatalogueBytes, text, error);
    // A missing catalogue is accepted in silence and leaves both lists empty; damage also leaves
    // them empty, but is logged.
    if (read == StoredFileRead::Missing)
        return m_Catalogue;
    host::Value file;
    Catalogue catalogue;
    if (read == StoredFileRead::Read)
    {
        if (!ParseJsonValue(text, file, error))
            error = "it is not JSON: " + error;
        else if (file.GetKind() != host::Value::Kind::Dictionary)
            error = "it is not a JSON object";
        else if (ParseCatalogue(file, catalogue, error))
        {
            // The local copy replaces the member once every entry has passed, so achievements are
            // not offered from a file whose leaderboards are broken.
            m_Catalogue = std::move(catalogue);
            return m_Catalogue;
        }
    }
    host::Log("game service: the catalogue %s is damaged (%s); it offers no achievements and no leaderboards",
              path.c_str(), error.c_str());
    return m_Catalogue;
}

void Store::SaveAchievements()
{
    host::Value::ListItems items;
    // The accessor reads the stored file if that has not happened yet. Using the member directly
    // could replace the saved achievements with an empty list.
    for (const StoredAchievement& achievement : Achievements())
    {
        host::Value item = host::Value::Dictionary();
        item.Set("identifier", host::Value::Text(achievement.identifier));
        item.Set("percentComplete", host::Value::Real(achievement.percentComplete));
        item.Set("lastReportedDate", host::Value::Real(achievement.lastReportedDate));
        items.push_back(std::move(item));
    }
    host::Value file = host::Value::Dictionary();
    file.Set("achievements", host::Value::List(std::move(items)));
    WriteStateFile(kAchievementsFile, file);
}

namespace
{
std::string SavedGameDataPath(std::uint64_t version)
{
    // Version 3 lies at "SavedGames/3.bin" under the storage folder. Without a storage folder the
    // path is empty, as in StatePath.
    const std::string folder = GetStorageFolder();
    return folder.empty() ? folder : folder + "/" + kSavedGamesFolder + "/" + std::to_string(version) + ".bin";
}
}  // namespace

StoredSavedGames& Store::SavedGames()
{
    if (m_SavedGamesRead)
        return m_SavedGames;
    m_SavedGamesRead = true;
    StoredSavedGames parsed;
    bool read = false;
    // ReadStateFile returns nothing, so the lambda also records the parser's verdict in `read`.
    // Without it, a missing file could not be told from a parsed one.
    ReadStateFile(kSavedGamesFile, [&](const host::Value& file) { return read = ParseSavedGames(file, parsed); });
    if (!read)
        return m_SavedGames;
    // A version whose bytes are missing or damaged is reported and left out.
    for (StoredSavedGame& game : parsed.versions)
    {
        const std::string path = SavedGameDataPath(game.version);
        std::string bytes;
        // Preset because the loop treats a missing file as an error too. One unreadable version
        // does not cost the player the others.
        std::string error = "it is missing";
        RemoveStaleTemporaries(path);
        if (ReadFileBounded(path, kMaxSavedGameBytes, bytes, error) != StoredFileRead::Read)
        {
            host::Log("game service: saved game version %llu cannot be read (%s); it is left out",
                      static_cast<unsigned long long>(game.version), error.c_str());
            continue;
        }
        game.data.assign(bytes.begin(), bytes.end());
        m_SavedGames.versions.push_back(std::move(game));
    }
    // Taken from the file and not worked out from the versions kept. If nextVersion is 5 and the
    // data of version 4 is gone, the next game still gets 5 and the number 4 is not reused.
    m_SavedGames.nextVersion = parsed.nextVersion;
    return m_SavedGames;
}

// The caller changes the list in SavedGames() first: `added` numbers must already be in it, and
// `removed` ones must be gone from it, or the new list would name files deleted here. Without a
// storage folder it reports success, as the games then live in memory. On false, the change in
// memory is not undone.
bool Store::SaveSavedGames(const std::vector<std::uint64_t>& added, const std::vector<std::uint64_t>& removed,
                           std::string& error)
{
    const StoredSavedGames& games = SavedGames();
    if (GetStorageFolder().empty())
        return true;
    // Data goes first so that the list on disk does not name a version whose bytes were not
    // written. Versions outside `added` keep their existing files.
    for (const StoredSavedGame& game : games.versions)
        if (std::find(added.begin(), added.end(), game.version) != added.end() &&
            !WriteFileAtomically(SavedGameDataPath(game.version), std::string(game.data.begin(), game.data.end()),
                                 error))
            return false;
    host::Value::ListItems items;
    for (const StoredSavedGame& game : games.versions)
    {
        host::Value item = host::Value::Dictionary();
        item.Set("version", host::Value::Integer(std::int64_t(game.version)));
        item.Set("name", host::Value::Text(game.name));
        item.Set("deviceName", host::Value::Text(game.deviceName));
        item.Set("modificationDate", host::Value::Real(game.modificationDate));
        items.push_back(std::move(item));
    }
    host::Value file = host::Value::Dictionary();
    file.Set("nextVersion", host::Value::Integer(std::int64_t(games.nextVersion)));
    file.Set("savedGames", host::Value::List(std::move(items)));
    // This write makes the change take effect. If it fails, the old list stays in force, and
    // returning here keeps the files it still names.
    if (!WriteFileAtomically(StatePath(kSavedGamesFile), host::WriteJsonValue(file) + "\n", error))
        return false;
    // The result is ignored on purpose of order: the list no longer names these files, so one that
    // stays behind is not read.
    for (std::uint64_t version : removed)
        std::remove(SavedGameDataPath(version).c_str());
    return true;
}

void Store::SaveScores()
{
    host::Value::ListItems items;
    // Goes through the accessor for the same reason as SaveAchievements, so that unread scores are
    // not overwritten.
    for (const StoredScore& score : Scores())
    {
        host::Value item = host::Value::Dictionary();
        item.Set("leaderboard", host::Value::Text(score.leaderboard));
        item.Set("playerID", host::Value::Text(score.playerID));
        item.Set("alias", host::Value::Text(score.alias));
        item.Set("value", host::Value::Integer(score.value));
        item.Set("context", host::Value::Integer(score.context));
        item.Set("date", host::Value::Real(score.date));
        items.push_back(std::move(item));
    }
    host::Value file = host::Value::Dictionary();
    file.Set("scores", host::Value::List(std::move(items)));
    WriteStateFile(kScoresFile, file);
}

ImagePtr Store::ReadPhoto(const std::string& playerID, std::string& error)
{
    const std::string folder = GetStorageFolder();
    // Without a folder the path would start at the root of the file system, and an empty
    // identifier would ask for a file named just ".png".
    if (playerID.empty() || folder.empty())
    {
        error = "there is no picture";
        return nullptr;
    }
    return ReadPng(folder + "/Photos/" + PhotoFileName(playerID), error);
}

ImagePtr Store::ReadCatalogueImage(const std::string& name, std::string& error)
{
    // ParseCatalogue checks the names it reads, but this method takes a name from any caller, so
    // the check is repeated before the path is built.
    if (name.empty() || !IsPathInsideFolder(name))
    {
        error = "there is no picture";
        return nullptr;
    }
    return ReadPng(GetCatalogueFolder() + "/" + name, error);
}

// Assigning a fresh Store clears the records and their read flags together. Changes that were not
// saved are lost, and references to single entries become invalid.
void Store::Drop()
{
    *this = Store();
}

// --- control ---------------------------------------------------------------------------------------------------

Control& GetControl()
{
    static Control control;
    return control;
}

// A negative setting, the default, means the system clock. Zero counts as a fixed time, so
// SetNow(0) stops the clock at the start of 1970 and SetNow(-1) lets it run again.
double Now()
{
    const double fixed = GetControl().now;
    if (fixed >= 0.0)
        return fixed;
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void Deliver(Call call, bool anonymous, std::function<void(OptionalError)> task)
{
    Control& control = GetControl();
    OptionalError failure;
    // Scripted failures and delays are taken now, in the order of the calls, not when the task
    // runs. After two FailNext calls of one kind, the next two operations of that kind take one
    // each and the third takes none.
    std::deque<std::string>& failures = control.failures[int(call)];
    if (!failures.empty())
    {
        failure = Error{failures.front()};
        failures.pop_front();
    }
    // A queued delay replaces the default for one call. With a default of 0.1 and a single
    // DelayNext of 0.5, the next call waits 0.5 seconds and the one after it 0.1.
    double delay = control.completionDelay;
    std::deque<double>& delays = control.delays[int(call)];
    if (!delays.empty())
    {
        delay = delays.front();
        delays.pop_front();
    }
    // Availability and sign-in are read when the task runs, so a change during the delay still
    // counts. The first matching case wins: an unavailable service hides a scripted failure, which
    // has been used up all the same.
    std::function<void()> deliver = [anonymous, failure, task = std::move(task)] {
        if (!GetControl().available)
            task(Error{kUnavailableText});
        else if (failure.has_value())
            task(failure);
        else if (!anonymous && !LocalPlayer::Local().IsAuthenticated())
            task(Error{kNotAuthenticatedText});
        else
            task(std::nullopt);
    };
    // A held completion has already used up its queued delay, and HoldCompletions later releases
    // it with none.
    if (control.hold)
    {
        control.held.push_back(std::move(deliver));
        return;
    }
    host::RunLoop::Main().PerformAfterDelay(delay, std::move(deliver));
}

}  // namespace gameservice::detail

// --- settings and scripting ----------------------------------------------------------------------------------------

namespace gameservice
{
using detail::GetControl;

// The folder is set before the drop, and the drop is needed: records read from the old folder
// would otherwise be saved into the new one. An empty text brings back the default folder.
void SetStorageFolder(const std::string& folder)
{
    GetControl().storageFolder = folder;
    detail::Store::Get().Drop();
}

// Empty only when no folder was set and there is no documents folder either; the store then works
// in memory.
std::string GetStorageFolder()
{
    const std::string& folder = GetControl().storageFolder;
    if (!folder.empty())
        return folder;
    const std::string documents = GetDocumentsFolder();
    return documents.empty() ? std::string() : documents + "/GameService";
}

// The drop clears the player's records as well as the catalogue; they are read again from the
// storage folder on the next request.
void SetCatalogueFolder(const std::string& folder)
{
    GetControl().catalogueFolder = folder;
    detail::Store::Get().Drop();
}

std::string GetCatalogueFolder()
{
    const std::string& folder = GetControl().catalogueFolder;
    return !folder.empty() ? folder : GetBundlePath() + "/Data/GameService";
}

void SetAvailable(bool available)
{
    GetControl().available = available;
}

bool IsAvailable()
{
    return GetControl().available;
}

// Failures queue up per kind of call, and each is used by one Deliver. The kind is an array index,
// so it must lie below Call::Count.
void FailNext(Call call, std::string text)
{
    GetControl().failures[int(call)].push_back(std::move(text));
}

void DelayNext(Call call, double seconds)
{
    GetControl().delays[int(call)].push_back(seconds);
}

// Applies to operations started from now on; those already on the run loop keep their delay.
void SetCompletionDelay(double seconds)
{
    GetControl().completionDelay = seconds;
}

void SetSignIn(SignIn mode)
{
    GetControl().signIn = mode;
}

void SetOffered(Operation operation, bool offered)
{
    // Stored inverted, so that a newly made Control, with its array all false, offers every
    // operation.
    GetControl().withdrawn[int(operation)] = !offered;
}

void WithdrawNewerOperations()
{
    for (int i = 0; i < int(Operation::Count); ++i)
        GetControl().withdrawn[i] = true;
}

bool Offers(Operation operation)
{
    return !GetControl().withdrawn[int(operation)];
}

void SetNow(double secondsSince1970)
{
    GetControl().now = secondsSince1970;
}

void SetDeviceName(std::string name)
{
    GetControl().deviceName = std::move(name);
}

std::string GetDeviceName()
{
    return GetControl().deviceName;
}

void AddSavedGameVersion(const std::string& name, const std::string& deviceName, std::vector<std::uint8_t> data)
{
    detail::StoredSavedGames& games = detail::Store::Get().SavedGames();
    // The number is taken and advanced in one step: with nextVersion 3 the game becomes version 3
    // and the next one gets 4. An equal name does not replace an older version; both stay in the
    // list.
    const std::uint64_t version = games.nextVersion++;
    // The braces fill StoredSavedGame by position, so this line must follow the order of its
    // fields.
    games.versions.push_back({version, name, deviceName, detail::Now(), std::move(data)});
    std::string error;
    if (!detail::Store::Get().SaveSavedGames({version}, {}, error))
        host::Log("game service: the saved games were not saved: %s", error.c_str());
}

void HoldCompletions(bool hold)
{
    detail::Control& control = GetControl();
    control.hold = hold;
    if (hold)
        return;
    // The list is emptied before the tasks are handed over, in the order they were held. The
    // explicit clear is there because a moved-from vector has no guaranteed content.
    std::vector<std::function<void()>> held = std::move(control.held);
    control.held.clear();
    for (std::function<void()>& task : held)
        host::RunLoop::Main().PerformAfterDelay(0.0, std::move(task));
}

const std::vector<std::string>& GetShownBanners()
{
    return GetControl().banners;
}

void ResetControl()
{
    detail::Control& control = GetControl();
    // These must be copies, since the assignment below overwrites the originals. They hold the raw
    // settings and not the resolved folders, so an unset folder stays unset. The Store is not
    // dropped, because its folders do not change.
    const std::string storage = control.storageFolder;
    const std::string catalogue = control.catalogueFolder;
    control = detail::Control();
    control.storageFolder = storage;
    control.catalogueFolder = catalogue;
    LocalPlayer::Local().Reset();
}

}  // namespace gameservice
