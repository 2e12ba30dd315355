#pragma once
// GameFiles: the game's own file service for what it keeps and exports in
// the persistent data folder and the user's export folder: whole files read
// with a size cap, written atomically (Platform/System/StoredFiles.h), made
// exclusively, deleted; folders made; a unique probe file.
//
// Contract:
// - Every failure raises IOException with the operating system's text and
//   the path (a missing file read raises FileNotFoundException); nothing
//   fails silently here, callers decide what a failure means.
// - Files are made 0600 and folders 0700 (missing parents too).
// - WriteAllBytes replaces the file atomically: the old file or the new one
//   at every moment; with `keepBackup` the replaced file stays as
//   "<path>.bak". Its system calls go through g_GameFileOps (null: the
//   system's), so tests can fail or stop any of them.
// - CreateExclusive makes a new file (O_EXCL, O_NOFOLLOW: never an existing
//   file, never through a link) and writes the bytes, through
//   "<path>.part" linked in when complete: the path never holds a half
//   file, and a failure leaves neither file behind. A file that exists
//   raises IOException and is left untouched.
// - CreateUniqueTemporary makes an empty file of an unpredictable name in
//   the folder (mkstemp) and answers its path.
// - Delete removes a file; false when there was none.
// Main thread (or one attached thread at a time).

#include <cstddef>
#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "Platform/System/StoredFiles.h"

namespace Game
{

inline const FileOps* g_GameFileOps = nullptr;

class GameFiles final : public quarn::Object
{
public:
    using Bytes = quarn::Ref<quarn::Array<std::uint8_t>>;

    static bool Exists(quarn::Ref<quarn::String> path);
    static Bytes ReadAllBytes(quarn::Ref<quarn::String> path, std::int32_t maxBytes);
    static void WriteAllBytes(quarn::Ref<quarn::String> path, Bytes bytes, bool keepBackup);
    static void CreateExclusive(quarn::Ref<quarn::String> path, Bytes bytes);
    static bool Delete(quarn::Ref<quarn::String> path);
    static void CreateFolder(quarn::Ref<quarn::String> path);
    static quarn::Ref<quarn::String> CreateUniqueTemporary(quarn::Ref<quarn::String> folder);

    // The same operations on UTF-8 paths and plain bytes, for the store.
    static void WriteText(const std::string& path, const std::string& bytes, bool keepBackup);
    static std::string Utf8(const quarn::Ref<quarn::String>& path);

    QUARN_CLASS("Game", GameFiles, quarn::Object)
    {
        QUARN_METHOD(Exists);
        QUARN_METHOD(ReadAllBytes);
        QUARN_METHOD(WriteAllBytes);
        QUARN_METHOD(CreateExclusive);
        QUARN_METHOD(Delete);
        QUARN_METHOD(CreateFolder);
        QUARN_METHOD(CreateUniqueTemporary);
    }
};

}  // namespace Game
