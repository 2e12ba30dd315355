// The review picture of a compiled map (MapCompiler.h): an SVG for a person
// to look at, in map units with y up, the design area outlined. Numbers are
// written as invariant text (std::to_chars).

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "Game/App/Data/ColorPair.h"
#include "Tools/MapCompiler/MapCompiler.h"

namespace map_compiler
{

using OmbraEngine::Color32;
using OmbraEngine::Vector2;
using quarn::Ref;

namespace
{

// Distinct colours for the zones' triangles and candidates.
constexpr const char* kZoneColours[] = {"#d9480f", "#2b8a3e", "#5f3dc4", "#c2255c", "#1864ab", "#e67700"};

std::string Number(float value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof(text), std::round(value * 10.0f) / 10.0f);
    return std::string(text, result.ptr);
}

// Turns the pair's first colour into "#rrggbb", dropping its alpha; opacity is set separately by
// the callers that want it. A missing pair gives a mid grey, so the shape still shows.
std::string Colour(const Ref<Game::ColorPair>& pair)
{
    if (!pair)
        return "#808080";
    const Color32 c = pair->get_First();
    // Exactly enough for "#", six hex digits and the terminating zero.
    char text[8];
    std::snprintf(text, sizeof(text), "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// SVG's y grows downwards: every point is flipped.
std::string Point(Vector2 p)
{
    return Number(p.x) + "," + Number(-p.y);
}

// Replaces the three characters that would break element text. Quotation marks pass through
// unchanged, so the result belongs between tags, as all callers here use it, and not inside an
// attribute. Bytes of multi-byte UTF-8 characters never equal these three and are copied as they
// are.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    return out;
}

// Writes a closed outline; SVG joins the last point to the first by itself. style is inserted as
// raw attribute text, so it must already be well formed.
void Polygon(std::string& svg, const Ref<Game::PointPath>& path, const std::string& style)
{
    svg += "<polygon points=\"";
    for (std::int32_t i = 0; i < path->get_Count(); ++i)
        svg += (i ? " " : "") + Point((*path->points)[i]);
    svg += "\" " + style + "/>\n";
}

// Draws each region's rounded path, filled from the theme or its style. Regions are drawn in list
// order, so a later one covers an earlier one where they overlap.
void Regions(std::string& svg, const Ref<Game::MapDefinition>& map)
{
    Ref<Game::ColourStyle> style = map->theme ? map->theme->GetStyle() : nullptr;
    for (const Ref<Game::MapRegionDef>& region : *map->areaFeatures)
    {
        // A region with the theme's colour gets the same fill as the design area's background, so
        // it looks like a hole in whatever was drawn beneath it.
        const std::string fill = region->GetUseThemeColour() ? Colour(map->theme->GetColour())
                                                             : Colour(style ? style->GetColour() : nullptr);
        std::string look = "fill=\"" + fill + "\"";
        // The outline is drawn only when the style's value, used here as the stroke width, is
        // above zero.
        if (style && style->GetValue() > 0.0f)
            look +=
                " stroke=\"" + Colour(style->GetSecondary()) + "\" stroke-width=\"" + Number(style->GetValue()) + "\"";
        if (region->IsOptional())
            look += " fill-opacity=\"0.5\"";
        Polygon(svg, region->GetRoundedPath(), look);
    }
}

// The detail meshes' triangles, in a light ink.
void Details(std::string& svg, const Ref<Game::MapDefinition>& map)
{
    for (const Ref<Game::MeshData>& mesh : *map->detailMeshes)
    {
        const auto& positions = *mesh->GetPositions();
        const auto& indices = *mesh->GetIndices();
        for (std::int32_t t = 0; t + 2 < indices.Length(); t += 3)
            svg += "<polygon points=\"" + Point(positions[indices[t]]) + " " + Point(positions[indices[t + 1]]) + " " +
                   Point(positions[indices[t + 2]]) + "\" fill=\"#b2c8a0\" fill-opacity=\"0.6\"/>\n";
    }
}

// What the screen shows at the start of a game on the reference screen
// (1024 x 768 points at UI scale 1), for a centred focus.
void StartView(std::string& svg, const Ref<Game::MapDefinition>& map)
{
    // Written as a negated comparison so that a NaN zoom is turned away along with zero and
    // negative ones, before it is used as a divisor.
    if (!(map->startZoom > 0.0f))
        return;
    // A larger zoom shows less of the map: at zoom 2 the frame is 512 by 384 units, with its
    // corner at (-256, -192). Being centred on the origin, it needs no flip of y.
    const float w = 1024.0f / map->startZoom;
    const float h = 768.0f / map->startZoom;
    svg += "<rect x=\"" + Number(-w * 0.5f) + "\" y=\"" + Number(-h * 0.5f) + "\" width=\"" + Number(w) +
           "\" height=\"" + Number(h) + "\" fill=\"none\" stroke=\"#212529\" stroke-width=\"3\" " +
           "stroke-dasharray=\"14 8\"/>\n";
}

// Walks the whole tree but draws leaves only, since the inner boxes are just the unions of their
// halves.
void TreeBoxes(std::string& svg, const Ref<Game::BarrierNode>& node)
{
    if (!node)
        return;
    // A Rect starts at its low y, an SVG rect at its top edge, so the flipped corner is -(y +
    // height). A box from y 100 with height 50 starts at -150 and reaches down to -100.
    const OmbraEngine::Rect& b = node->bounds;
    if (node->IsLeaf())
        svg += "<rect x=\"" + Number(b.x) + "\" y=\"" + Number(-(b.y + b.height)) + "\" width=\"" + Number(b.width) +
               "\" height=\"" + Number(b.height) + "\" fill=\"none\" stroke=\"#5c7cfa\" stroke-width=\"1\" " +
               "stroke-dasharray=\"6 4\"/>\n";
    if (node->children)
    {
        // Children come in pairs, as Node in MapGeometry.cpp builds them, so both are visited once
        // the array exists.
        TreeBoxes(svg, node->children[0]);
        TreeBoxes(svg, node->children[1]);
    }
}

// Draws the leaf boxes first and the segments over them, so the dashed frames do not hide the
// shoreline. Water without segments draws nothing.
void Water(std::string& svg, const Ref<Game::BarrierIndex>& water)
{
    if (!water || water->GetSegmentCount() == 0)
        return;
    TreeBoxes(svg, water->root);
    for (std::int32_t i = 0; i < water->GetSegmentCount(); ++i)
    {
        const Game::Segment2D& s = (*water->segments)[i];
        svg += "<line x1=\"" + Number(s.start.x) + "\" y1=\"" + Number(-s.start.y) + "\" x2=\"" + Number(s.end.x) +
               "\" y2=\"" + Number(-s.end.y) + "\" stroke=\"#1c3d8c\" stroke-width=\"2\"/>\n";
    }
}

// Draws each zone's triangles faintly, its candidates as dots and its name. Names are matched to
// zones by position alone, so zoneNames must keep the order of zoneDefs; a zone beyond the end of
// the names is drawn without one.
void Zones(std::string& svg, const Ref<Game::MapDefinition>& map, const SourceNotes& notes)
{
    for (std::int32_t z = 0; z < map->zoneDefs->Count(); ++z)
    {
        const Ref<Game::SpawnZoneDef>& zone = (*map->zoneDefs)[z];
        // The colours repeat once they run out: with six of them, zone 6 looks like zone 0.
        const std::string colour = kZoneColours[z % (sizeof(kZoneColours) / sizeof(kZoneColours[0]))];
        for (const Ref<Game::Triangle>& triangle : *zone->GetTriangles())
            svg += "<polygon points=\"" + Point(triangle->GetPoint(0)) + " " + Point(triangle->GetPoint(1)) + " " +
                   Point(triangle->GetPoint(2)) + "\" fill=\"" + colour + "\" fill-opacity=\"0.08\" stroke=\"" +
                   colour + "\" stroke-width=\"1\" stroke-opacity=\"0.15\"/>\n";
        for (std::int32_t i = 0; i < zone->GetCandidateCount(); ++i)
        {
            const Vector2 p = (*zone->GetCandidates())[i];
            svg += "<circle cx=\"" + Number(p.x) + "\" cy=\"" + Number(-p.y) + "\" r=\"3\" fill=\"" + colour + "\"/>\n";
        }
        if (static_cast<std::size_t>(z) < notes.zoneNames.size())
        {
            const OmbraEngine::Rect b = zone->GetBounds();
            // The name sits just inside the upper left corner of the zone's bounds: 12 units from
            // the left and, as SVG's y grows downwards, 30 below the top edge.
            svg += "<text x=\"" + Number(b.x + 12) + "\" y=\"" + Number(-(b.y + b.height) + 30) +
                   "\" font-size=\"26\" font-family=\"sans-serif\" fill=\"" + colour + "\">" +
                   Escaped(notes.zoneNames[static_cast<std::size_t>(z)]) + "</text>\n";
        }
    }
}

// A station as its shape would draw: circle, triangle or square for the
// basic shapes, a diamond for any other.
void Station(std::string& svg, const Ref<Game::StationDefinition>& station, const std::string& ink)
{
    // A definition without a position has no place on the map, so neither its shape nor its label
    // is drawn.
    if (!station->HasPosition())
        return;
    const Vector2 p = station->GetPosition();
    const std::string look = "fill=\"white\" stroke=\"" + ink + "\" stroke-width=\"6\"";
    // Half the size of the circle and the square; the other shapes scale it. The triangle's tip is
    // 21.6 units above the station and its base 14.4 below, while the diamond reaches 23.4 each
    // way.
    const float r = 18.0f;
    switch (station->GetShape())
    {
    case 1:
        svg +=
            "<circle cx=\"" + Number(p.x) + "\" cy=\"" + Number(-p.y) + "\" r=\"" + Number(r) + "\" " + look + "/>\n";
        break;
    case 2:
        svg += "<polygon points=\"" + Point(Vector2(p.x, p.y + r * 1.2f)) + " " +
               Point(Vector2(p.x + r * 1.1f, p.y - r * 0.8f)) + " " + Point(Vector2(p.x - r * 1.1f, p.y - r * 0.8f)) +
               "\" " + look + "/>\n";
        break;
    case 4:
        // The rect's corner is its upper left one, so r is subtracted after the flip of y, not
        // before it.
        svg += "<rect x=\"" + Number(p.x - r) + "\" y=\"" + Number(-p.y - r) + "\" width=\"" + Number(2 * r) +
               "\" height=\"" + Number(2 * r) + "\" " + look + "/>\n";
        break;
    default:
        svg += "<polygon points=\"" + Point(Vector2(p.x, p.y + r * 1.3f)) + " " + Point(Vector2(p.x + r * 1.3f, p.y)) +
               " " + Point(Vector2(p.x, p.y - r * 1.3f)) + " " + Point(Vector2(p.x - r * 1.3f, p.y)) + "\" " + look +
               "/>\n";
    }
    // Drawn after the shape, to its upper right, where it clears the outline. A missing or empty
    // label writes no element.
    if (station->GetLabel() && station->GetLabel()->Length() > 0)
        svg += "<text x=\"" + Number(p.x + 26) + "\" y=\"" + Number(-p.y - 22) +
               "\" font-size=\"20\" font-family=\"sans-serif\" fill=\"" + ink + "\">" +
               Escaped(station->GetLabel()->ToUtf8()) + "</text>\n";
}

// Marks each point with a cross whose arms are 10 units long and puts its name to the lower right,
// away from the upper right where station labels go.
void Points(std::string& svg, const Ref<Game::MapDefinition>& map)
{
    for (auto [name, p] : *map->namedPoints)
        svg += "<path d=\"M" + Point(Vector2(p.x - 10, p.y)) + " L" + Point(Vector2(p.x + 10, p.y)) + " M" +
               Point(Vector2(p.x, p.y - 10)) + " L" + Point(Vector2(p.x, p.y + 10)) +
               "\" stroke=\"#e03131\" stroke-width=\"3\"/>\n<text x=\"" + Number(p.x + 12) + "\" y=\"" +
               Number(-p.y + 24) + "\" font-size=\"18\" font-family=\"sans-serif\" fill=\"#e03131\">" +
               Escaped(name->ToUtf8()) + "</text>\n";
}

}  // namespace

// SVG paints in document order, so the calls run from broad areas to fine marks: details, regions,
// water, zones, stations, points and the start frame. Moving a filled layer later would hide what
// is drawn before it.
std::string ReviewSvg(const Ref<Game::MapDefinition>& map, const SourceNotes& notes)
{
    const std::string background = map->theme ? Colour(map->theme->GetColour()) : "#ffffff";
    const std::string ink = map->theme && map->theme->passengerColour ? Colour(map->theme->passengerColour) : "#222";
    // The view box leaves 176 units beside the design area and 132 above and below it, so shapes
    // that run over its edge remain visible. At 1200 by 900 pixels, one pixel covers two map
    // units.
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-1200 -900 2400 1800\" width=\"1200\" "
                      "height=\"900\">\n";
    svg += "<rect x=\"-1200\" y=\"-900\" width=\"2400\" height=\"1800\" fill=\"#ffffff\"/>\n";
    // These numbers repeat kDesignHalfWidth and kDesignHalfHeight, doubled for the size, and must
    // change along with them.
    svg += "<rect x=\"-1024\" y=\"-768\" width=\"2048\" height=\"1536\" fill=\"" + background +
           "\" stroke=\"#868e96\" stroke-width=\"2\"/>\n";
    Details(svg, map);
    Regions(svg, map);
    Water(svg, map->water);
    Zones(svg, map, notes);
    for (const Ref<Game::StationDefinition>& station : *map->presetStations)
        Station(svg, station, ink);
    Points(svg, map);
    StartView(svg, map);
    // The map's id stands in the margin, above the design area's top edge at -768. The same
    // statement closes the svg element, so anything to be drawn must be added before it.
    svg += "<text x=\"-1010\" y=\"-790\" font-size=\"30\" font-family=\"sans-serif\" fill=\"#495057\">" +
           Escaped(map->id ? map->id->ToUtf8() : std::string()) + "</text>\n</svg>\n";
    return svg;
}

}  // namespace map_compiler
