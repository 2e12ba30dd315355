#pragma once
// The atlas tool's work: the PNG sprites of a folder, trimmed to their
// non-transparent bounds, packed (never rotated) into pages of at most
// AtlasFormat::kMaxPageSide pixels a side, each page written with one JSON
// description in the common hash layout of sprite sheets (AtlasFormat.h),
// at both resolution levels: level 2 from the sources as drawn, level 1 from
// the sources halved.
//
// Files for the atlas <name>, at each level suffix <s>, in the output folder:
//   <name><s>.json and <name><s>.png (colour) or <name><s>.rle (run-length
//   alpha, rows bottom-up, Game/NativePlugins/RleDecoder.h);
//   when the sprites need more than one page, page n is <name>-<n><s>.
//
// Contract:
// - Sprites are the folder's *.png files (not its subfolders), in byte order
//   of their names; a region is named by its file name. A fully transparent
//   sprite, one that does not decode, or one larger than a page is an error.
// - Same input, same bytes: nothing depends on the clock, the machine or the
//   order the file system lists files in.
// - Errors come back as text; nothing is written unless the whole atlas was
//   built.

#include <cstdint>
#include <string>
#include <vector>

namespace atlas_builder
{

enum class PageKind
{
    Png,  // RGBA colour
    Rle,  // one byte of alpha per pixel, run-length encoded
};

struct AtlasBuildOptions
{
    std::string spritesFolder;
    std::string outputFolder;
    std::string name;
    PageKind page = PageKind::Png;
    // Empty pixels around every sprite, so filtering never reads a neighbour.
    int padding = 2;
    int maxPageSide = 0;  // 0: AtlasFormat::kMaxPageSide
};

// An image, rows top-down: RGBA, or one byte of alpha per pixel (channels
// 1, for alpha pages built from coverage, such as glyphs). Every function
// here keeps the channels of its input; the images of one page have one kind.
struct Image
{
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width × height × channels bytes
    int channels = 4;
};

struct Sprite
{
    std::string name;
    Image image;
};

// A sprite cut to its non-transparent bounds: where the cut sits inside the
// untrimmed sprite (from its top-left), and the cut pixels.
struct TrimmedSprite
{
    std::string name;
    int sourceWidth = 0, sourceHeight = 0;
    int x = 0, y = 0;
    Image pixels;
    bool trimmed = false;
};

// One sprite's place on a page (top-left origin).
struct Frame
{
    const TrimmedSprite* sprite = nullptr;
    int x = 0, y = 0;
};

struct Page
{
    int width = 0, height = 0;
    std::vector<Frame> frames;  // in sprite name order
};

// False (with the reason) for a fully transparent sprite.
bool Trim(const Sprite& sprite, TrimmedSprite& out, std::string& error);
// The sprite at half size, rounded up (alpha-weighted filtering).
Image Halve(const Image& image);
// Pages for the sprites; each page as small as its frames allow, in powers of
// two. False (with the reason) when a sprite does not fit on a page.
bool Pack(const std::vector<TrimmedSprite>& sprites, int maxPageSide, int padding, std::vector<Page>& pages,
          std::string& error);
// The page's pixels, rows top-down, in its sprites' channels.
Image Compose(const Page& page);
// The description of a page (AtlasFormat.h), frames in name order.
std::string Describe(const Page& page);
// One byte of alpha per pixel, rows bottom-up, as run-length packets behind
// the width and height.
std::vector<std::uint8_t> EncodeRlePage(const Image& page);
// RGBA (an alpha-only image is written as grey levels).
std::vector<std::uint8_t> EncodePngPage(const Image& page);

// Reads the sprites and writes both levels; false with the reason.
bool BuildAtlas(const AtlasBuildOptions& options, std::string& error);

}  // namespace atlas_builder
