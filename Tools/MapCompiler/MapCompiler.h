#pragma once
// The map compiler (ombra-mapc): a map source, one JSON object under
// Assets/Game/Maps, made into the game's map asset by the game's own code:
// the JSON through JsonAccess::Parse, every record through its own FromJson
// and writer, the asset through MapAssetWriter. The keys are those of
// MapDataKeys.h (one declaration each, shared with the game); a key the
// compiler does not know is an error, so a misspelt key never drops data.
//
// The source (kSource* keys; "required" marks the keys that must be there,
// the others default to 0, false, empty or none):
//   id                 text, required: the map's id
//   nameText           text id member name, required; captionText and
//                      thirdText likewise (-1 when absent)
//   leaderboard, locale  texts (absent: none)
//   theme              a theme id of the theme catalogue's resources, required
//   order, hidden      integer (negative: not in the map list), Boolean
//   unlocks            up to three lists of achievement ids
//   lineColours        integer from 1 to the theme's line colour count, required
//   itemStyle          integer
//   sizeHint, focus    a point; a rectangle (the range of the framing factors)
//   zoom               {start, end, curveA, curveB, startDay, days}
//   preview            {a, b, rect}
//   startingItems      item kind names, one entry per item
//   rewards            up to two lists of map rules (MapRule's JSON form)
//   presetStations     station definitions (StationDefinition's JSON form)
//                      placed inside the design area (|x| <= 1024, |y| <= 768)
//   namedPoints        {name: point}
//   trains             a train set name of the train set resources, required
//   stationCapacity, interchangeCapacity, scale, stopFlag, elementSize
//   namedPaths         {name: camera path} (MapCameraPath's JSON form, at
//                      least four points)
//   waves              station waves (MapScheduleEntry's JSON form; the
//                      interval at least 1 day, the spread 0 to 1)
//   specialTypes       station type names
//   minGapHours        integer
//   zones              spawn zones {name, id, density, rules, outlines}, their
//                      outlines inside the design area
//   regions            regions (MapRegionDef's JSON form), each optionally
//                      with "water": true (its drawn outline is also water)
//   details            polygons, filled into detail meshes
//   music              the music graph's name
//   icons              {A..E: polygon}, filled
//   markers            [{kind, outline}], filled
// Polygons (3 to kMaxPolygonPoints points) may not cross themselves; zone
// outlines stay inside the design area. Station and
// wave types and rule shapes are shape names (MapDataKeys
// kShapeNames, "special" for the special group); an unknown name is an error.
//
// What the compiler computes:
// - a zone's bounds from its outlines (starting empty), its triangles
//   (Geometry2D::Triangulate of each outline), its candidates (every point
//   of the 50-unit grid that a triangle contains, Triangle::Contains, in
//   rows of rising y, each row by rising x; a zone without one is an error)
//   and its radius factor (1 / density, 1 without);
// - the regions' fill and edge meshes in the map's theme (read from the
//   theme file: the edge mesh only when the region style has an edge);
// - detail, icon and marker meshes as filled polygons with their fringe;
// - the water block from the water regions: their edges as segments, their
//   triangles, and a tree of boxes split at the median of the segment
//   midpoints along the longer side until a box holds at most kLeafSegments
//   segments or the tree is kMaxTreeDepth deep; a segment is listed in every
//   leaf it touches, a triangle on the deepest box that holds its corners.
//   A map without water writes the 4-byte empty block.
// - named points and paths in name order, so that the bytes do not depend
//   on the order of the source's keys.
//
// Errors name the file and the JSON path ("<file>: zones[1].outlines[0]:
// ..."); CompileFile then writes nothing (the asset goes to a temporary file
// renamed at the end). The source names no files: the theme and train set
// are found by name among the fixed resource lists, so no path is made from
// the source. The same source gives the same bytes. Main thread, with the
// managed runtime started.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "Game/Network/Maps/MapDefinition.h"
#include "Platform/Quarn/Quarn.h"

namespace map_compiler
{

inline constexpr float kDesignHalfWidth = 1024.0f;
inline constexpr float kDesignHalfHeight = 768.0f;
inline constexpr std::int32_t kLeafSegments = 8;
inline constexpr std::int32_t kMaxTreeDepth = 12;
inline constexpr float kGridStep = 50.0f;
inline constexpr std::int32_t kMinPathPoints = 4;
// The most points of one polygon: the triangulation's cost grows with the
// cube of the count.
inline constexpr std::int32_t kMaxPolygonPoints = 4096;

// A problem of a source: where (a JSON path, "" for the whole source) and what.
struct SourceError : std::runtime_error
{
    SourceError(std::string where, const std::string& what) : std::runtime_error(what), path(std::move(where)) {}
    std::string path;
};

struct Options
{
    std::filesystem::path assets;  // the project's Assets folder (themes and train sets under Game/)
};

// What the review picture shows beside the map: the zones' names, in order.
struct SourceNotes
{
    std::vector<std::string> zoneNames;
};

// The map of a source text, `file` naming it in errors and as the map's
// source name. Raises SourceError.
quarn::Ref<Game::MapDefinition> CompileSource(const std::string& text, const std::string& file, const Options& options,
                                              SourceNotes* notes = nullptr);

// The water block of these polygons (each closed, three points or more).
quarn::Ref<Game::BarrierIndex> BuildWater(const std::vector<std::vector<OmbraEngine::Vector2>>& polygons);
// A zone's candidates: the grid points its triangles contain, rows of rising y.
quarn::Ref<quarn::Array<OmbraEngine::Vector2>> GridCandidates(const quarn::Ref<Game::SpawnZoneDef>& zone);

// The review picture of a compiled map (SVG text): the detail meshes, the
// regions in the theme's colours, the water with its tree's leaf boxes, the
// zones' outline triangles and candidates, the preset stations, the named
// points and the start view on the reference screen.
std::string ReviewSvg(const quarn::Ref<Game::MapDefinition>& map, const SourceNotes& notes);

// Compiles one file into `out` (and the review picture into `svg` when not
// empty). False with the error, "<file>: <path>: <message>", in `error`;
// nothing is written then.
bool CompileFile(const std::filesystem::path& source, const std::filesystem::path& out,
                 const std::filesystem::path& svg, const Options& options, std::string& error);

// Writes the bytes to a temporary file beside `path`, then renames it into
// place: a failure leaves no partial file. False with the reason.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& bytes, std::string& error);

}  // namespace map_compiler
