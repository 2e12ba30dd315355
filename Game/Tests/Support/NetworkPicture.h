#pragma once
// The stations of a line's chain as text, and a picture of a world's
// network for a person to look at (never compared):
// an SVG with the stations as circles named by id ("A" is id 1), each line's
// links in the line's colour (Built thick, Retired dashed and pale, Dangling
// and Pending thin), the end caps grey, and a dot at every joint. The view
// box follows the stations with a margin; the title names the step.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Game/Network/Lines/TransitLine.h"
#include "Game/Network/Links/Link.h"
#include "Game/Network/Links/LinkEnd.h"
#include "Game/Network/Links/LinkPath.h"
#include "Game/Network/World/WorldController.h"
#include "Game/Simulation/Map/LineEndLink.h"
#include "Game/Simulation/Stations/Station.h"

namespace GameTests
{

inline std::string StationLetter(const quarn::Ref<Game::Station>& station)
{
    return station ? std::string(1, static_cast<char>('A' + station->GetId() - 1)) : std::string("*");
}

// The stations along the line's chain from its first link, following the
// joints (a loop's walk ends where it started), e.g. "A B C".
inline std::string ChainStations(const quarn::Ref<Game::TransitLine>& line)
{
    quarn::Ref<Game::Link> first = line->GetFirstLink();
    if (!first)
        return "";
    std::string out = StationLetter(first->GetEnd0()->GetStation());
    quarn::Ref<Game::Link> link = first;
    for (std::int32_t n = 0; link && n < 16; ++n)
    {
        out += " " + StationLetter(link->GetEnd1()->GetStation());
        link = link->NextLink();
        if (link == first || quarn::Is<Game::LineEndLink>(link))
            break;
    }
    return out;
}

inline void WriteNetworkPicture(const quarn::Ref<Game::WorldController>& world, const std::string& step,
                                const std::filesystem::path& folder)
{
    constexpr float kMargin = 120.0f;
    float xMin = 0.0f, xMax = 0.0f, yMin = 0.0f, yMax = 0.0f;
    for (const quarn::Ref<Game::Station>& station : *world->stations)
    {
        const auto p = station->GetPosition();
        xMin = std::min(xMin, p.x);
        xMax = std::max(xMax, p.x);
        yMin = std::min(yMin, p.y);
        yMax = std::max(yMax, p.y);
    }
    auto number = [](float value) { return std::to_string(static_cast<int>(std::lround(value))); };
    // Map y runs up, SVG y down: the drawing is flipped, the texts are not.
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='" + number(xMin - kMargin) + " " +
                      number(-yMax - kMargin) + " " + number(xMax - xMin + 2 * kMargin) + " " +
                      number(yMax - yMin + 2 * kMargin) + "'>\n<text x='" + number(xMin - kMargin + 10) + "' y='" +
                      number(-yMax - kMargin + 24) + "' font-size='16'>" + step + "</text>\n";
    std::string drawing;
    auto drawLink = [&](const quarn::Ref<Game::Link>& link, const std::string& style) {
        quarn::Ref<Game::LinkPath> path = link->GetPath();
        if (path->GetCount() == 0)
            return;
        std::string points;
        for (std::int32_t i = 0; i < path->GetCount(); ++i)
        {
            const auto piece = path->GetPiece(i);
            points += number(piece.GetStart().x) + "," + number(piece.GetStart().y) + " ";
            if (i + 1 == path->GetCount())
                points += number(piece.GetEnd().x) + "," + number(piece.GetEnd().y);
        }
        drawing += "<polyline fill='none' points='" + points + "' " + style + "/>\n";
    };
    for (const quarn::Ref<Game::TransitLine>& line : *world->lines)
    {
        const auto c = line->GetColor32();
        char colour[16];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", c.r, c.g, c.b);
        for (std::int32_t i = 0; i < line->GetLinkCount(); ++i)
        {
            quarn::Ref<Game::Link> link = line->GetLink(i);
            const Game::LinkKind kind = link->GetKind();
            const std::string stroke = std::string("stroke='") + colour + "'";
            drawLink(link, kind == Game::LinkKind::Built ? stroke + " stroke-width='8'"
                           : kind == Game::LinkKind::Retired
                               ? stroke + " stroke-opacity='0.4' stroke-width='8' stroke-dasharray='10 6'"
                               : stroke + " stroke-width='3'");
            for (std::int32_t e = 0; e < 2; ++e)
                if (link->GetEnd(e)->GetJoint() && link->GetEnd(e)->HasPosition())
                {
                    const auto p = link->GetEnd(e)->GetAnchorPoint();
                    drawing += "<circle cx='" + number(p.x) + "' cy='" + number(p.y) + "' r='4' fill='#000'/>\n";
                }
        }
        for (std::int32_t i = 0; i < 2; ++i)
            if (quarn::Ref<Game::LineEndLink> cap = line->GetCap(i))
                drawLink(cap, "stroke='#888' stroke-width='6'");
    }
    for (const quarn::Ref<Game::Station>& station : *world->stations)
        drawing += "<circle cx='" + number(station->GetPosition().x) + "' cy='" + number(station->GetPosition().y) +
                   "' r='14' fill='white' stroke='black' stroke-width='3'/>\n";
    svg += "<g transform='scale(1,-1)'>\n" + drawing + "</g>\n";
    for (const quarn::Ref<Game::Station>& station : *world->stations)
        svg += "<text x='" + number(station->GetPosition().x + 18) + "' y='" + number(-station->GetPosition().y - 18) +
               "' font-size='16'>" + StationLetter(station) + "</text>\n";
    svg += "</svg>\n";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (step + ".svg")) << svg;
}

}  // namespace GameTests
