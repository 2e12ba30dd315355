#pragma once
// Probe meshes built in C++ for the light-probe tests and benchmark: a
// lattice of probes (n x n x n points, optionally jittered) cut into
// tetrahedra the way every cube of the lattice is cut along its main
// diagonal (six tetrahedra per cube, faces shared exactly between cubes),
// and the outer cells on the hull's triangles with rays from the lattice's
// centre to each probe (so a hull triangle moved out along them stays
// parallel to itself and the outer cells split the space outside exactly). Neighbours are found by matching faces, the cells'
// matrices as the lookup expects them.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "Runtime/Cameras/Probes/LightProbes.h"
#include "Runtime/CoreServices/Math/Matrix3x3.h"

namespace probe_mesh
{
inline float Determinant(const Vector3f& a, const Vector3f& b, const Vector3f& c)
{
    return Dot(a, Cross(b, c));
}

// Coefficients (c3, c2, c1, c0) of det(A - p + t a0, B - p + t a1, C - p + t a2).
inline std::array<double, 4> ExtrusionPolynomial(const std::array<Vector3f, 3>& corners,
                                                 const std::array<Vector3f, 3>& rays, const Vector3f& p)
{
    const Vector3f u0 = corners[0] - p, u1 = corners[1] - p, u2 = corners[2] - p;
    const Vector3f &a0 = rays[0], &a1 = rays[1], &a2 = rays[2];
    return {Determinant(a0, a1, a2), Determinant(u0, a1, a2) + Determinant(a0, u1, a2) + Determinant(a0, a1, u2),
            Determinant(u0, u1, a2) + Determinant(u0, a1, u2) + Determinant(a0, u1, u2), Determinant(u0, u1, u2)};
}

// The outer cell's matrix: the monic cubic's (a, b, c) are affine in p, so
// four evaluations give the three columns and the constants.
inline void SetOuterCellMatrix(ProbeTetrahedron& cell, const ProbeTetrahedralization& mesh)
{
    std::array<Vector3f, 3> corners, rays;
    for (int i = 0; i < 3; ++i)
    {
        corners[size_t(i)] = mesh.positions[size_t(cell.indices[i])];
        rays[size_t(i)] = mesh.hullRays[size_t(cell.indices[i])];
    }
    const auto coefficients = [&](const Vector3f& p) {
        const std::array<double, 4> poly = ExtrusionPolynomial(corners, rays, p);
        return Vector3f(float(poly[1] / poly[0]), float(poly[2] / poly[0]), float(poly[3] / poly[0]));
    };
    const Vector3f origin = coefficients(Vector3f(0, 0, 0));
    cell.matrix[0] = coefficients(Vector3f(1, 0, 0)) - origin;
    cell.matrix[1] = coefficients(Vector3f(0, 1, 0)) - origin;
    cell.matrix[2] = coefficients(Vector3f(0, 0, 1)) - origin;
    cell.matrix[3] = origin;
    cell.indices[3] = -1;
}

inline void SetInnerCellMatrix(ProbeTetrahedron& cell, const ProbeTetrahedralization& mesh)
{
    const Vector3f& v3 = mesh.positions[size_t(cell.indices[3])];
    Matrix3x3f m;
    for (int column = 0; column < 3; ++column)
    {
        const Vector3f edge = mesh.positions[size_t(cell.indices[column])] - v3;
        for (int row = 0; row < 3; ++row)
            m.Get(row, column) = edge[row];
    }
    m.Invert();
    for (int column = 0; column < 3; ++column)
        cell.matrix[column] = m.GetColumn(column);
}

// A lattice of n^3 probes with spacing 1 from the origin; `jitter` moves
// every probe by up to that much per axis (seeded, so reproducible).
inline ProbeTetrahedralization MakeLattice(int n, float jitter = 0.0f, unsigned seed = 7)
{
    ProbeTetrahedralization mesh;
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> offset(-jitter, jitter);
    const auto index = [n](int x, int y, int z) { return x + n * (y + n * z); };
    for (int z = 0; z < n; ++z)
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                mesh.positions.push_back(
                    Vector3f(float(x), float(y), float(z)) +
                    (jitter > 0.0f ? Vector3f(offset(random), offset(random), offset(random)) : Vector3f(0, 0, 0)));
    const Vector3f centre(0.5f * float(n - 1), 0.5f * float(n - 1), 0.5f * float(n - 1));
    for (const Vector3f& p : mesh.positions)
        mesh.hullRays.push_back(p - centre);

    // Six tetrahedra per cube, one per order of the axes along the diagonal.
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int z = 0; z + 1 < n; ++z)
        for (int y = 0; y + 1 < n; ++y)
            for (int x = 0; x + 1 < n; ++x)
                for (const auto& order : orders)
                {
                    int at[3] = {x, y, z};
                    ProbeTetrahedron cell;
                    cell.indices[0] = index(at[0], at[1], at[2]);
                    for (int step = 0; step < 3; ++step)
                    {
                        ++at[order[step]];
                        cell.indices[step + 1] = index(at[0], at[1], at[2]);
                    }
                    mesh.tetrahedra.push_back(cell);
                }

    // Faces: sorted vertex triple -> (cell, face slot).
    std::map<std::array<int, 3>, std::vector<std::pair<int, int>>> faces;
    const auto faceOf = [](const ProbeTetrahedron& cell, int opposite) {
        std::array<int, 3> face;
        int k = 0;
        for (int i = 0; i < 4; ++i)
            if (i != opposite)
                face[size_t(k++)] = cell.indices[i];
        std::sort(face.begin(), face.end());
        return face;
    };
    const int innerCount = int(mesh.tetrahedra.size());
    for (int c = 0; c < innerCount; ++c)
        for (int f = 0; f < 4; ++f)
            faces[faceOf(mesh.tetrahedra[size_t(c)], f)].push_back({c, f});

    // Hull faces get an outer cell each, its triangle wound so that the
    // inner side has a negative measure.
    std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> hullEdges;
    for (auto& [face, users] : faces)
    {
        if (users.size() == 2)
        {
            mesh.tetrahedra[size_t(users[0].first)].neighbors[users[0].second] = users[1].first;
            mesh.tetrahedra[size_t(users[1].first)].neighbors[users[1].second] = users[0].first;
            continue;
        }
        const auto [inner, slot] = users[0];
        ProbeTetrahedron outer;
        outer.indices[0] = face[0];
        outer.indices[1] = face[1];
        outer.indices[2] = face[2];
        const Vector3f a = mesh.positions[size_t(face[0])];
        const Vector3f inside = mesh.positions[size_t(mesh.tetrahedra[size_t(inner)].indices[slot])];
        if (Dot(inside - a, Cross(mesh.positions[size_t(face[2])] - a, mesh.positions[size_t(face[1])] - a)) > 0.0f)
            std::swap(outer.indices[1], outer.indices[2]);
        const int outerIndex = int(mesh.tetrahedra.size());
        outer.neighbors[3] = inner;
        mesh.tetrahedra[size_t(inner)].neighbors[slot] = outerIndex;
        SetOuterCellMatrix(outer, mesh);
        mesh.tetrahedra.push_back(outer);
        for (int opposite = 0; opposite < 3; ++opposite)
        {
            int e0 = outer.indices[(opposite + 1) % 3], e1 = outer.indices[(opposite + 2) % 3];
            hullEdges[{std::min(e0, e1), std::max(e0, e1)}].push_back({outerIndex, opposite});
        }
    }
    for (auto& [edge, users] : hullEdges)
        if (users.size() == 2)
        {
            mesh.tetrahedra[size_t(users[0].first)].neighbors[users[0].second] = users[1].first;
            mesh.tetrahedra[size_t(users[1].first)].neighbors[users[1].second] = users[0].first;
        }
    for (int c = 0; c < innerCount; ++c)
        SetInnerCellMatrix(mesh.tetrahedra[size_t(c)], mesh);
    return mesh;
}
}  // namespace probe_mesh
