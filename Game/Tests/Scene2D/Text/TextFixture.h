#pragma once
// A bitmap face whose numbers can be followed by hand, shared by the layout
// and label tests (unit and player): a 64 x 64 page wholly the face's region
// (description scale 1), read at 2 asset pixels per point, so every glyph's
// scene size is half its description pixels and every texture coordinate a
// multiple of 1/64.
//
//   code            page x, y   size    offset   advance   (description pixels)
//   32 space        -           0 x 0   0, 0     6
//   65 A            0, 0        8 x 12  2, 4     10
//   66 B            8, 0        8 x 12  0, 4     10
//   67 C            16, 0       8 x 12  0, 4     8
//   84 T            24, 0       8 x 12  0, 4     8
//   299 U+012B      32, 0       4 x 12  0, 4     4
//   97-99 a b c     40/44/48, 0 4 x 8   0, 8     6
//   49, 50 1 2      52/56, 0    4 x 12  0, 4     6
//   U+FE91, U+FE90  0/8, 16     8 x 8   0, 8     8     (beh initial, final)
//   U+4F60, U+597D  16/28, 16   12 x 12 0, 4     12    (CJK)
//   U+0E1B          40, 16      8 x 12  0, 4     8     (Thai po pla)
//   U+0E48          48, 16      4 x 4   2, 0     0     (Thai tone mark)
// Line height 20. Kerning A to B -4, then -2 (the later wins), T to U+012B -2.
// Po pla followed by the tone mark: its context glyph, cluster advance 10,
// the mark at (4, -2) from the pen.

#include <string>

#include "Game/Scene2D/Atlas/Atlas.h"
#include "Game/Scene2D/Framework/SceneFramework.h"
#include "Game/Scene2D/Text/BitmapFontFace.h"
#include "Platform/Quarn/Quarn.h"

namespace GameTests::text_fixture
{

inline const char* kDescription = R"(info face="Fixture" size=24
common lineHeight=20 base=16 scaleW=64 scaleH=64 pages=1
chars count=17
char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=6 page=0
char id=65 x=0 y=0 width=8 height=12 xoffset=2 yoffset=4 xadvance=10 page=0 letter="A"
char id=66 x=8 y=0 width=8 height=12 xoffset=0 yoffset=4 xadvance=10 page=0 letter="B"
char id=67 x=16 y=0 width=8 height=12 xoffset=0 yoffset=4 xadvance=8 page=0 letter="C"
char id=84 x=24 y=0 width=8 height=12 xoffset=0 yoffset=4 xadvance=8 page=0 letter="T"
char id=299 x=32 y=0 width=4 height=12 xoffset=0 yoffset=4 xadvance=4 page=0
char id=97 x=40 y=0 width=4 height=8 xoffset=0 yoffset=8 xadvance=6 page=0 letter="a"
char id=98 x=44 y=0 width=4 height=8 xoffset=0 yoffset=8 xadvance=6 page=0 letter="b"
char id=99 x=48 y=0 width=4 height=8 xoffset=0 yoffset=8 xadvance=6 page=0 letter="c"
char id=49 x=52 y=0 width=4 height=12 xoffset=0 yoffset=4 xadvance=6 page=0 letter="1"
char id=50 x=56 y=0 width=4 height=12 xoffset=0 yoffset=4 xadvance=6 page=0 letter="2"
char id=65169 x=0 y=16 width=8 height=8 xoffset=0 yoffset=8 xadvance=8 page=0
char id=65168 x=8 y=16 width=8 height=8 xoffset=0 yoffset=8 xadvance=8 page=0
char id=20320 x=16 y=16 width=12 height=12 xoffset=0 yoffset=4 xadvance=12 page=0
char id=22909 x=28 y=16 width=12 height=12 xoffset=0 yoffset=4 xadvance=12 page=0
char id=3611 x=40 y=16 width=8 height=12 xoffset=0 yoffset=4 xadvance=8 page=0
char id=3656 x=48 y=16 width=4 height=4 xoffset=2 yoffset=0 xadvance=0 page=0
kernings count=3
kerning first=65 second=66 amount=-4
kerning first=65 second=66 amount=-2
kerning first=84 second=299 amount=-2
context id=3611 xadvance=10 count=1 3656 4 -2
)";

inline constexpr float kPageSide = 64.0f;

// The framework's scales the fixture is read at: 2 asset pixels per point,
// 2 display pixels per point.
inline void SetScales()
{
    Game::SceneFramework::pointsPerAssetPixel = 0.5f;
    Game::SceneFramework::assetPixelsPerPoint = 2.0f;
    Game::SceneFramework::pixelsPerPoint = 2.0f;
    Game::SceneFramework::pointsPerPixel = 0.5f;
}
inline void ClearScales()
{
    Game::SceneFramework::pointsPerAssetPixel = 0.0f;
    Game::SceneFramework::assetPixelsPerPoint = 0.0f;
    Game::SceneFramework::pixelsPerPoint = 0.0f;
    Game::SceneFramework::pointsPerPixel = 0.0f;
}

// The whole page as the face's region (of `atlas`, which may be null).
inline quarn::Ref<Game::AtlasRegion> Region(const quarn::Ref<Game::Atlas>& atlas = nullptr)
{
    auto region = quarn::New<Game::AtlasRegion>();
    region->name = quarn::Str("Fixture");
    region->atlas = atlas;
    region->SetUvRect(OmbraEngine::Rect(0.0f, 0.0f, 1.0f, 1.0f));
    region->sourcePixelSize = OmbraEngine::Vector2(kPageSide, kPageSide);
    region->sourceSize = OmbraEngine::Vector2(kPageSide / 2.0f, kPageSide / 2.0f);
    region->sourceRect = OmbraEngine::Rect(0.0f, 0.0f, kPageSide / 2.0f, kPageSide / 2.0f);
    return region;
}

// The fixture face with letter spacing -0.5 of its own (scene units).
inline quarn::Ref<Game::BitmapFontFace> Face(const quarn::Ref<Game::Atlas>& atlas = nullptr,
                                             float letterSpacing = -0.5f)
{
    auto face = quarn::New<Game::BitmapFontFace>(quarn::Str("Fixture"), Region(atlas),
                                                 quarn::New<Game::TextSpacing>(0.0f, letterSpacing), 0.0f, 0.0f);
    face->ReadDescription(quarn::Str(kDescription), OmbraEngine::Vector2(kPageSide, kPageSide),
                          quarn::Str("Fonts/Fixture"));
    return face;
}

}  // namespace GameTests::text_fixture
