#pragma once
// A picture of meshes for a person to look at (never compared): a grid of
// square cells on white, each showing meshes of the shape library filled
// triangle by triangle with their colours and vertex alphas. A soft-edge
// vertex is moved out by its offset, one pixel per unit, as the game's
// stroke shaders move it by one screen pixel, so fringes show as they will.
// Written as a PNG with the atlas tool's encoder.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Game/Scene2D/Geometry/MeshData.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"
#include "Tools/AtlasBuilder/AtlasBuilder.h"

namespace GameTests
{

class ReviewSheet
{
public:
    ReviewSheet(int columns, int rows, int cellSize)
        : m_Columns(columns), m_Cell(cellSize), m_Width(columns * cellSize), m_Height(rows * cellSize),
          m_Pixels(static_cast<std::size_t>(m_Width) * m_Height * 3, 255)
    {
    }

    // Draws the finished mesh's triangles in cell `cell` (row by row), the
    // point `centre` of outline space at the cell's middle and `halfSpan`
    // outline units from there to the cell's edge. With a vertex range, only
    // the triangles whose first vertex lies in [first, end) (one part of a
    // merged mesh).
    void Draw(int cell, const quarn::Ref<Game::MeshData>& mesh, OmbraEngine::Color32 colour, float halfSpan,
              OmbraEngine::Vector2 centre = OmbraEngine::Vector2(0.0f, 0.0f), std::int32_t first = 0,
              std::int32_t end = 1 << 30)
    {
        if (!mesh)
            return;
        mesh->Refresh();
        const float scale = (m_Cell * 0.45f) / halfSpan;
        const float originX = static_cast<float>((cell % m_Columns) * m_Cell) + m_Cell * 0.5f;
        const float originY = static_cast<float>((cell / m_Columns) * m_Cell) + m_Cell * 0.5f;
        const auto& positions = *mesh->GetPositions();
        const auto& normals = *mesh->GetNormals();
        const auto& alphas = *mesh->GetAlphas();
        const auto& indices = *mesh->GetIndices();
        auto vertex = [&](std::int32_t i) {
            const OmbraEngine::Vector2 p = positions[i];
            const OmbraEngine::Vector2 n = normals[i];
            return Vertex{originX + (p.x - centre.x) * scale + n.x, originY - (p.y - centre.y) * scale - n.y,
                          alphas[i] / 255.0f};
        };
        for (std::int32_t t = 0; t + 2 < indices.Length(); t += 3)
            if (indices[t] >= first && indices[t] < end)
                FillTriangle(vertex(indices[t]), vertex(indices[t + 1]), vertex(indices[t + 2]), colour);
    }

    bool Write(const std::filesystem::path& path) const
    {
        atlas_builder::Image image{m_Width, m_Height, std::vector<std::uint8_t>()};
        image.rgba.reserve(static_cast<std::size_t>(m_Width) * m_Height * 4);
        for (std::size_t i = 0; i < m_Pixels.size(); i += 3)
            image.rgba.insert(image.rgba.end(), {m_Pixels[i], m_Pixels[i + 1], m_Pixels[i + 2], 255});
        const std::vector<std::uint8_t> bytes = atlas_builder::EncodePngPage(image);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(file);
    }

private:
    struct Vertex
    {
        float x, y, alpha;
    };

    void FillTriangle(Vertex a, Vertex b, Vertex c, OmbraEngine::Color32 colour)
    {
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::fabs(area) < 1e-6f)
            return;
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(m_Width - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(m_Height - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
            {
                const float px = x + 0.5f, py = y + 0.5f;
                const float wa = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                const float wb = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                const float wc = 1.0f - wa - wb;
                if (wa < 0.0f || wb < 0.0f || wc < 0.0f)
                    continue;
                Blend(x, y, colour, (wa * a.alpha + wb * b.alpha + wc * c.alpha) * colour.a / 255.0f);
            }
    }

    void Blend(int x, int y, OmbraEngine::Color32 colour, float alpha)
    {
        std::uint8_t* pixel = &m_Pixels[(static_cast<std::size_t>(y) * m_Width + x) * 3];
        const std::uint8_t channels[3] = {colour.r, colour.g, colour.b};
        for (int i = 0; i < 3; ++i)
            pixel[i] = static_cast<std::uint8_t>(std::lround(pixel[i] + (channels[i] - pixel[i]) * alpha));
    }

    int m_Columns;
    int m_Cell;
    int m_Width;
    int m_Height;
    std::vector<std::uint8_t> m_Pixels;
};

}  // namespace GameTests
