#pragma once
// Meshes of the content: a mesh file (JSON) or a built-in primitive, made
// through the mesh's own setters so that the data builder writes them with
// the mesh's stored form.
//
// A mesh file:
//   { "positions": [[x, y, z], ...],                 required, at most 65535
//     "normals":   [[x, y, z], ...],                 optional, one per position
//     "colors":    [[r, g, b, a], ...],              optional, bytes 0-255
//     "uv", "uv2", "uv3", "uv4": [[u, v], ...],      optional, 1-4 numbers each, the same count in every row
//     "tangents":  [[x, y, z, w], ...],              optional
//     "subMeshes": [ { "topology": "triangles", "indices": [0, 1, 2, ...] }, ... ],  at least one
//     "bounds":    { "center": [x, y, z], "extent": [x, y, z] },  optional: computed when absent
//     "compression": 0 }                             optional: 0 (none) to 3
// Topologies: "triangles", "triangleStrip", "quads", "lines", "lineStrip",
// "points". Every index is below the position count.
//
// Primitives (the engine's built-in meshes): "cube" (side 1 around the
// origin), "quad" (side 1 in the x-y plane, facing -z), "icosahedron" and
// "icosphere" (a coarse and a fine sphere around the unit sphere: every face
// lies at distance 1 or more from the origin, so a light's range scales them
// to cover it), "pyramid" (apex at the origin, its base the square from
// (-1, -1, 1) to (1, 1, 1)), "plane" (a ground plane: 10 units square in the
// x-z plane around the origin, facing +y, in 10 x 10 cells). Triangles face outwards in the engine's
// clockwise winding. Primitives are stored uncompressed.
//
// Errors go to `fail` as (key below the object, message); the functions
// answer false after any.

#include <functional>
#include <string>

#include <rapidjson/document.h>

class Mesh;

using MeshContentFailure = std::function<void(const std::string& key, const std::string& message)>;

// Fills `mesh` from a parsed mesh file.
bool BuildMeshFromDescription(const rapidjson::Value& description, Mesh& mesh, const MeshContentFailure& fail);

// Fills `mesh` with the named primitive; false for an unknown name.
bool BuildPrimitiveMesh(const std::string& primitive, Mesh& mesh);
