#pragma once
// NetworkHistory: how a game's network grew. After a change of the network
// the game hands its world to AddSnapshot, which keeps a NetworkSnapshot (the
// time and the stored state of every line) whenever the lines differ from
// the last snapshot kept. The history owns a second world on the game's map,
// the replay world, into which ShowSnapshot rebuilds any snapshot: the
// stations that existed at its time, with the symbol they had then, and the
// lines as they were. The saved game keeps the history in its stored form
// (ToStored; the second constructor rebuilds it).
//
// Contract:
// - At most kSnapshotLimit snapshots: the one that would make it 129 thins
//   the list to 97 (every fourth from the next-to-last down, the first and
//   the newest always kept). An identical snapshot (lines equal, at any
//   time) is not kept.
// - The history lives as long as its game: Restart (the game restarts)
//   starts empty on a new replay world; Clear (the game is left) empties the
//   replay world of its lines.
// - ShowSnapshot leaves the source world untouched; the replay world's
//   stations are only ever added, shown or hidden.
// Main thread only.

#include <cstdint>

#include "Game/Network/Lines/StoredLine.h"
#include "Game/Network/Maps/MapDefinition.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Scene2D/Replay/ReplayFrame.h"
#include "Game/Services/SavedGame.h"
#include "Game/Services/StoredHistory.h"
#include "Game/Shapes/GifEncoder.h"
#include "Platform/Quarn/IO/MemoryStream.h"
#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Rendering/Textures.h"

namespace Game
{

class GameController;

class NetworkSnapshot final : public quarn::Object
{
public:
    using StateList = quarn::List<quarn::Ref<StoredLine>>;

    float time = 0.0f;
    quarn::Ref<StateList> lineStates;

    // The world's lines at `clockTime`, in the world's order; a line whose
    // state keeps no link (one being drawn, one retiring) is left out.
    NetworkSnapshot(quarn::Ref<WorldController> world, float clockTime);
    // A stored snapshot's time and lines, in order.
    explicit NetworkSnapshot(quarn::Ref<ReplayFrame> stored);

    float GetTime() { return time; }
    std::int32_t GetLineCount() { return lineStates->Count(); }
    quarn::Ref<StoredLine> GetLineState(std::int32_t index) { return (*lineStates)[index]; }
    quarn::Ref<ReplayFrame> ToStored();
    // Rebuilds the snapshot in `replay` from the stations of `source`.
    bool ApplyTo(quarn::Ref<WorldController> source, quarn::Ref<WorldController> replay);

    // The same number of line states, each with an equal partner of the same
    // line index; the time does not count. Equal snapshots hash alike.
    bool Equals(quarn::Object* other) override;
    std::int32_t GetHashCode() override;
    // Null is equal to nothing, itself included.
    static bool AreEqual(quarn::Ref<NetworkSnapshot> a, quarn::Ref<NetworkSnapshot> b);

    // Described in NetworkHistory.cpp.
    QUARN_CLASS("Game", NetworkSnapshot, quarn::Object);
};

class NetworkHistory final : public quarn::Object
{
public:
    using SnapshotList = quarn::List<quarn::Ref<NetworkSnapshot>>;

    static constexpr std::int32_t kSnapshotLimit = 128;
    // The animated-image export's width and height limit.
    static constexpr std::int32_t kExportWidth = 610;
    static constexpr std::int32_t kExportHeightLimit = 610;
    // The replay world draws into its own target, as the map pictures do.
    static constexpr std::int32_t kReplayRenderVariant = 1;
    static constexpr std::int32_t kReplaySeed = 1;

    quarn::Ref<WorldController> replayWorld;
    quarn::Ref<SnapshotList> snapshots;
    // ---- The running export (NetworkHistoryExport.cpp) ----
    quarn::Ref<quarn::String> shareText;
    quarn::Ref<quarn::MemoryStream> imageStream;
    quarn::Ref<GifEncoder> encoder;
    quarn::Ref<OmbraEngine::RenderTexture> renderTarget;
    quarn::Ref<OmbraEngine::Texture2D> frameTexture;
    std::int32_t exportIndex = 0;

    // The game's saved record the export carries as its comment: the game
    // controller installs its CreateSavedGame while the library loads (null,
    // or a null record: the image has no comment).
    static inline quarn::Ref<SavedGame> (*SavedRecordSource)(quarn::Ref<GameController> game) = nullptr;

    explicit NetworkHistory(quarn::Ref<MapDefinition> map);
    NetworkHistory(quarn::Ref<MapDefinition> map, quarn::Ref<StoredHistory> stored);

    void AddSnapshot(quarn::Ref<WorldController> world, float clockTime);
    std::int32_t GetCount() { return snapshots->Count(); }
    quarn::Ref<NetworkSnapshot> GetSnapshot(std::int32_t index) { return (*snapshots)[index]; }
    // Frames the replay world as the game's world is framed now; then, for an
    // index of a snapshot, rebuilds that snapshot in it.
    void ShowSnapshot(quarn::Ref<GameController> game, std::int32_t index);
    void Clear();
    void Restart(quarn::Ref<MapDefinition> map);
    quarn::Ref<WorldController> GetReplayWorld() { return replayWorld; }
    quarn::Ref<StoredHistory> ToStored();

    // ---- Animated-image export (NetworkHistoryExport.cpp) ----
    // Starts an export of every snapshot as a looping GIF shared with
    // `text`: 3 frames a second, the last held 1 s, framed as the game's
    // screen (a challenge's 4:3 part of it), at most kExportWidth x
    // kExportHeightLimit. An export already running is cancelled first.
    bool StartExport(quarn::Ref<GameController> game, quarn::Ref<quarn::String> text);
    // Draws and encodes the next snapshot; the progress in (0, 1]. The call
    // that encodes the last one finishes the image (the game's saved record
    // as a comment), hands it to the platform's sharing and gives 1. Without
    // an export: 1, touching nothing.
    float ExportStep(quarn::Ref<GameController> game);
    bool IsExporting() { return static_cast<bool>(encoder); }
    // Drops a running export and releases its render target.
    void CancelExport();
    // The render target's and the exported frame's sizes for a screen of
    // `aspect` (width / height).
    static void ExportSizes(bool challenge, float aspect, std::int32_t& targetWidth, std::int32_t& targetHeight,
                            std::int32_t& frameHeight);

    // Described in NetworkHistory.cpp.
    QUARN_CLASS("Game", NetworkHistory, quarn::Object);

private:
    static quarn::Ref<WorldController> NewReplayWorld(quarn::Ref<MapDefinition> map);
    // The snapshot at exportIndex drawn in the game world's place and cut
    // into frameTexture.
    void DrawExportFrame(const quarn::Ref<GameController>& game);
    // The comment, the trailer, the target released and the image shared.
    void FinishExport(const quarn::Ref<GameController>& game);
};

}  // namespace Game
