#pragma once
// The data builder's GI stage: a scene content file's realtime GI systems
// become the scene's precomputed GI data files and its scene mapping.
//
// A scene content file may carry, beside its "objects":
//
//   "gi": {
//     "settings": "Lighting",              the scene's LightmapSettings object
//     "atlases": [ { "name": "Main", "size": 64 }, ... ],
//     "systems": [ { "name": "Crate", "atlas": "Main", "offset": [0, 0], "size": [32, 32],
//                    "origin": [x, y, z], "axisU": [x, y, z], "axisV": [x, y, z],
//                    "renderers": [ { "ref": "CrateRenderer", "st": [sx, sy, ox, oy] }, ... ] }, ... ],
//     "probeSets": [ { "name": "Probes", "positions": [[x, y, z], ...] }, ... ]
//   }
//
// - A system is a flat patch: its output texel (x, y) lies at origin +
//   axisU (x + 0.5) / width + axisV (y + 0.5) / height, facing axisU x axisV;
//   it is cut into clusters of 4 x 4 texels with one input point each. Its
//   renderers share the system (their "st" is the scale-offset of their
//   realtime lightmap UVs inside it; [1, 1, 0, 0] when left out).
// - Every atlas is a square of its size; each system lies inside its atlas.
// - The settings object's "m_EnlightenSceneMapping" field is written (any
//   given one is replaced): renderers in system order, systems in content
//   order, each atlas's first system, the probe-set hashes, no terrain.
// - Hashes (the files' names and the kit ids) are SpookyHash values of the
//   content path and the descriptions, so the same content gives the same
//   files: a system's inputSystemHash is its kit id and the first 16 bytes
//   of its radiosity core; all six of its files ("iws.neo", "vis", "caw",
//   "rsc.neo", "rgb", "ecm") are named by its radiositySystemHash; a probe
//   set's two ("rpc.neo", "pos") by its hash.
// - The files go into "<content folder>/GI/<content name>/" of the data
//   folder, written by the GI kit's own writers inside their framing.
// - Errors are reported through `fail` with the key path under "gi"; the
//   stage then writes nothing.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

struct GIDataFile
{
    std::string path;  // relative to the data folder
    std::vector<uint8_t> bytes;
};

struct SceneGIData
{
    std::string folder;  // relative to the data folder
    std::vector<GIDataFile> files;
};

// Reads the "gi" member of a content file (which must have one), writes the
// scene mapping into its settings object and gives the files. False when
// the description has errors (each one reported).
bool BuildSceneGI(rapidjson::Document& document, const std::string& contentPath, SceneGIData& out,
                  const std::function<void(const std::string& key, const std::string& message)>& fail);
