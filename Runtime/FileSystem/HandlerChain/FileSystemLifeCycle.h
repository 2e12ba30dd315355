#pragma once
// The life of the file-system front and of the handlers mounted at start-up.
//
// Order of calls (engine entry, application shell, player start-up):
// 1. Engine entry, once the main thread and the memory manager are set up:
//    CreateFileSystem. The front starts with the local handler as default
//    handler and an unmounted memory file system; no data archive.
// 2. Application launch: the shell mounts its asset-catalog handler ("res:")
//    with FileSystem::Mount.
// 3. Player start-up: FileSystem::SetCurrentDirectory (data folder), then,
//    after the engine is initialised, MountPlayerDataArchive (data folder).
//    A missing archive is normal (one console line, the player runs on the
//    device's files); start-up goes on either way and finds out through the
//    front whether the files it requires exist.
// 4. Shutdown: the shell unmounts and destroys its handler; after the
//    player's shutdown (the persistent manager and every other user of files
//    are gone) and the static clean-ups, DestroyFileSystem, then
//    FileSystem::SetCurrentDirectory (""). The current directory outlives the
//    front, so clearing it afterwards is safe.
//
// Handlers other code mounts (asset-bundle contents, the asset catalog) are
// never destroyed by the front: their owners unmount and destroy them before
// DestroyFileSystem. Entries bound to a handler must not outlive it.

// The player data archive, inside the data folder.
inline constexpr const char* kPlayerDataArchiveName = "data.ombra3d";

// Mounts dataFolder/"data.ombra3d" when it exists (FileSystem::MountDataArchive
// over dataFolder); false, with a console line, when it is missing or
// unreadable. The front must exist.
bool MountPlayerDataArchive(const char* dataFolder);
