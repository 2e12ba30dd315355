/*
 * Copies texture contents at four grains: a whole texture, one element with all its mips, a single
 * mip, or a rectangle in a mip. Each call checks its arguments first, logging an error and
 * returning false when they do not fit. It then copies the CPU bytes if both textures keep
 * readable ones, and last asks the graphics device for the same copy on the GPU.
 * CopyTextureElement has no copy step of its own but calls CopyTextureElementMip level by level.
 * Without a device only the CPU part happens, and the call still returns true.
 */
#include "Runtime/Textures/CopyTexture.h"

#include <algorithm>
#include <cstring>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Image/SharedTextureData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"

namespace
{
// The readable CPU data of one element: bytes, their count and the format.
struct ElementData
{
    // Points into the texture's own buffer and owns nothing; null means there is no readable copy,
    // and callers test this field alone. Use it at once, before anything can replace the texture's
    // data.
    uint8_t* bytes = nullptr;
    // Counts the bytes of the one element with all its mips, or of the whole buffer when it comes
    // from GetWholeData.
    uint64_t size = 0;
    // The format of the CPU data, which LocateMip needs to work out mip offsets.
    int format = 0;
};

// A 2-D texture's image, an array's slice or a volume's data; empty when the
// texture keeps no readable copy.
ElementData GetElementData(Texture& texture, int element)
{
    // Each early return below hands back this empty value, and so does a texture that is none of
    // the three kinds. Callers take that as nothing to copy on the CPU, not as an error.
    ElementData data;
    if (texture.Is<Texture2D>())
    {
        Texture2D& flat = static_cast<Texture2D&>(texture);
        // This must come before GetTextureData, so that the pointer taken belongs to the data the
        // texture holds after unsharing. It runs for sources as well as destinations, since this
        // function is not told which one it has.
        flat.UnshareTextureData();
        SharedTextureData* copy = flat.GetTextureData();
        if (copy == nullptr || !copy->HasData() || element < 0 || element >= copy->GetImageCount())
            return data;
        // Images lie one after another: with an image size of 1000 bytes, element 2 starts at byte
        // 2000. The index is widened first so that the product is formed in 64 bits.
        data.bytes = copy->GetData() + uint64_t(element) * copy->GetImageSize();
        data.size = copy->GetImageSize();
        data.format = copy->GetFormat();
    }
    else if (texture.Is<Texture2DArray>())
    {
        Texture2DArray& array = static_cast<Texture2DArray&>(texture);
        if (array.GetPixelData() == nullptr || element < 0 || element >= array.GetDepth())
            return data;
        data.bytes = array.GetPixelData() + uint64_t(element) * array.GetSliceSize();
        data.size = array.GetSliceSize();
        data.format = array.GetFormat();
    }
    else if (texture.Is<Texture3D>())
    {
        // A volume counts as a single block of data, so the element index plays no part here.
        Texture3D& volume = static_cast<Texture3D&>(texture);
        if (volume.GetPixelData() == nullptr)
            return data;
        data.bytes = volume.GetPixelData();
        data.size = volume.GetDataSize();
        data.format = volume.GetFormat();
    }
    return data;
}

// The whole readable buffer of a texture (all images / slices).
ElementData GetWholeData(Texture& texture)
{
    // Element 0 starts where the buffer starts, so its pointer can be kept and only the size
    // widened. Six images of 1000 bytes give 6000. A volume's size already covers everything and
    // stays as it is.
    ElementData data = GetElementData(texture, 0);
    if (data.bytes == nullptr)
        return data;
    if (texture.Is<Texture2D>())
        data.size *= uint64_t(static_cast<Texture2D&>(texture).GetImageCount());
    else if (texture.Is<Texture2DArray>())
        data.size = static_cast<Texture2DArray&>(texture).GetDataSize();
    return data;
}

// Whole buffers are copied byte for byte, so both sides must be the same kind of texture and laid
// out alike. A pair that fails this is no error: it skips the CPU copy and goes to the device.
bool SameReadableKind(const Texture& a, const Texture& b)
{
    return (a.Is<Texture2D>() && b.Is<Texture2D>()) || (a.Is<Texture2DArray>() && b.Is<Texture2DArray>()) ||
           (a.Is<Texture3D>() && b.Is<Texture3D>());
}

// Has to run before any other check, because those use both textures. The source is tested first,
// so two nulls report only the source.
bool CheckNulls(const Texture* source, const Texture* destination)
{
    if (source == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null source texture");
        return false;
    }
    if (destination == nullptr)
    {
        ErrorString("Graphics.CopyTexture called with null destination texture");
        return false;
    }
    return true;
}

bool ValidateElements(const Texture& source, int sourceElement, int sourceMip, const Texture& destination,
                      int destinationElement, int destinationMip)
{
    // Errors are logged under the source's instance id, even when the destination is at fault.
    const int id = source.GetInstanceID();
    // Mips and elements count from 0, so a texture with 5 mips accepts 0 to 4. The limits come
    // from each texture's own counts, and the first failing test ends the check.
    if (sourceMip < 0 || sourceMip >= source.CountMipmaps())
    {
        ReportFormat(kModeError, id, "Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)",
                     sourceMip, source.CountMipmaps());
        return false;
    }
    if (destinationMip < 0 || destinationMip >= destination.CountMipmaps())
    {
        ReportFormat(kModeError, id,
                     "Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)",
                     destinationMip, destination.CountMipmaps());
        return false;
    }
    if (sourceElement < 0 || sourceElement >= source.GetSliceCount())
    {
        ReportFormat(kModeError, id,
                     "Graphics.CopyTexture called with invalid source element index (got %i, have %i elements/layers)",
                     sourceElement, source.GetSliceCount());
        return false;
    }
    if (destinationElement < 0 || destinationElement >= destination.GetSliceCount())
    {
        ReportFormat(
            kModeError, id,
            "Graphics.CopyTexture called with invalid destination element index (got %i, have %i elements/layers)",
            destinationElement, destination.GetSliceCount());
        return false;
    }
    // Copying within one texture is allowed as long as the element or the mip differs, for example
    // element 0 to element 1 at the same mip. The textures are compared by GPU id, not by pointer.
    if (source.GetTextureID() == destination.GetTextureID() && sourceElement == destinationElement &&
        sourceMip == destinationMip)
    {
        // Source and destination indices are equal on this path, so the source's values are
        // printed for both.
        ReportFormat(kModeError, id,
                     "Graphics.CopyTexture called with identical source and destination element (srcElement %i, "
                     "srcMip %i, dstElement %i, dstMip %i).",
                     sourceElement, sourceMip, sourceElement, sourceMip);
        return false;
    }
    return true;
}

int MipSide(int side, int mip)
{
    // Each level halves the side, rounding down, and stops at 1: a side of 100 gives 12 at mip 3,
    // and a side of 4 gives 1 there instead of 0.
    return std::max(side >> mip, 1);
}

// Offset and size of a mip inside one element's data.
void LocateMip(const Texture& texture, const ElementData& data, int mip, uint64_t& offset, uint64_t& size)
{
    // The offset is the size of all levels before this one. In a 4 x 4 RGBA32 image, mip 0 starts
    // at 0 with 64 bytes, and mip 1 starts at 64 with 16 bytes. The data size is used here, not
    // the GPU size, because the offset points into CPU bytes.
    offset = CalculateImageMipMapSize(texture.GetDataWidth(), texture.GetDataHeight(), data.format, mip);
    size = CalculateMipLevelSize(texture.GetDataWidth(), texture.GetDataHeight(), data.format, mip);
}
}  // namespace

bool CopyTexture(Texture* source, Texture* destination)
{
    if (!CheckNulls(source, destination))
        return false;
    const int id = source->GetInstanceID();
    // Dimension, size, slice count and mip count must all agree, since this form copies everything
    // and takes no indices to pair up unlike textures. All of these tests run before any byte
    // changes.
    if (source->GetDimension() != destination->GetDimension())
    {
        ReportFormat(kModeError, id, "Graphics.CopyTexture called with mismatching texture types (src=%i dst=%i)",
                     source->GetDimension(), destination->GetDimension());
        return false;
    }
    if (source->GetGPUWidth() != destination->GetGPUWidth() || source->GetGPUHeight() != destination->GetGPUHeight() ||
        source->GetSliceCount() != destination->GetSliceCount())
    {
        ReportFormat(kModeError, id,
                     "Graphics.CopyTexture called with mismatching texture sizes (src %ix%ix%i dst %ix%ix%i)",
                     source->GetGPUWidth(), source->GetGPUHeight(), source->GetSliceCount(), destination->GetGPUWidth(),
                     destination->GetGPUHeight(), destination->GetSliceCount());
        return false;
    }
    if (source->CountMipmaps() != destination->CountMipmaps())
    {
        ReportFormat(kModeError, id, "Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)",
                     source->CountMipmaps(), destination->CountMipmaps());
        return false;
    }
    // Source and destination must be different textures here, as there is no element or mip that
    // could tell them apart.
    if (source->GetTextureID() == destination->GetTextureID())
    {
        ReportFormat(kModeError, id,
                     "Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.");
        return false;
    }
    if (SameReadableKind(*source, *destination))
    {
        const ElementData from = GetWholeData(*source);
        const ElementData to = GetWholeData(*destination);
        // One readable side is not enough: if either texture lacks CPU data, the other's bytes are
        // left alone and only the GPU copy is made.
        if (from.bytes != nullptr && to.bytes != nullptr)
        {
            // Formats are not compared directly; their effect on the size is. A 4 x 4 image takes
            // 64 bytes in RGBA32 and 16 in Alpha8, so that pair is refused. The test also keeps
            // the copy below inside the destination, and returning here means the GPU copy is not
            // made either.
            if (from.size != to.size)
            {
                ReportFormat(kModeError, id,
                             "Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are "
                             "incompatible? (srcsize=%i dstsize=%i)",
                             int(from.size), int(to.size));
                return false;
            }
            std::memcpy(to.bytes, from.bytes, size_t(from.size));
        }
    }
    // The GPU copy comes after every check has passed. It does not depend on readable data, so it
    // also serves textures with no CPU copy.
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->CopyTexture(source->GetTextureID(), destination->GetTextureID());
    return true;
}

bool CopyTextureElement(Texture* source, int sourceElement, Texture* destination, int destinationElement)
{
    if (!CheckNulls(source, destination))
        return false;
    // Mip 0 stands in for all levels at this point: the elements are checked once, before the
    // loop. The call for each level checks its own mip again.
    if (!ValidateElements(*source, sourceElement, 0, *destination, destinationElement, 0))
        return false;
    // The loop pairs equal mip numbers, so a differing count would leave levels without a partner.
    if (source->CountMipmaps() != destination->CountMipmaps())
    {
        ReportFormat(kModeError, source->GetInstanceID(),
                     "Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)", source->CountMipmaps(),
                     destination->CountMipmaps());
        return false;
    }
    // Stops at the first level that fails; the levels before it have been copied by then. The
    // failing call has already logged the reason.
    for (int mip = 0; mip < source->CountMipmaps(); ++mip)
        if (!CopyTextureElementMip(source, sourceElement, mip, destination, destinationElement, mip))
            return false;
    return true;
}

bool CopyTextureElementMip(Texture* source, int sourceElement, int sourceMip, Texture* destination,
                           int destinationElement, int destinationMip)
{
    if (!CheckNulls(source, destination))
        return false;
    if (!ValidateElements(*source, sourceElement, sourceMip, *destination, destinationElement, destinationMip))
        return false;
    const int id = source->GetInstanceID();
    // Sizes are compared at the chosen mips, not at the top level. Mip 2 of a texture 256 wide is
    // 64 and can go to mip 0 of one 64 wide.
    const int sourceWidth = MipSide(source->GetGPUWidth(), sourceMip);
    const int sourceHeight = MipSide(source->GetGPUHeight(), sourceMip);
    const int destinationWidth = MipSide(destination->GetGPUWidth(), destinationMip);
    const int destinationHeight = MipSide(destination->GetGPUHeight(), destinationMip);
    if (sourceWidth != destinationWidth || sourceHeight != destinationHeight)
    {
        ReportFormat(kModeError, id, "Graphics.CopyTexture called with mismatching sizes (src %ix%i dst %ix%i)",
                     sourceWidth, sourceHeight, destinationWidth, destinationHeight);
        return false;
    }
    // Unlike the whole-texture copy, this does not ask for the same kind on both sides: the image
    // of a 2-D texture can be copied into a slice of an array, since only one element of each is
    // used.
    const ElementData from = GetElementData(*source, sourceElement);
    const ElementData to = GetElementData(*destination, destinationElement);
    if (from.bytes != nullptr && to.bytes != nullptr)
    {
        uint64_t fromOffset = 0, fromSize = 0, toOffset = 0, toSize = 0;
        LocateMip(*source, from, sourceMip, fromOffset, fromSize);
        LocateMip(*destination, to, destinationMip, toOffset, toSize);
        // Equal width and height do not make equal byte counts when the formats differ. A mismatch
        // ends the call before either the CPU or the GPU copy.
        if (fromSize != toSize)
        {
            ReportFormat(kModeError, id,
                         "Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are "
                         "incompatible? (srcsize=%i dstsize=%i)",
                         int(fromSize), int(toSize));
            return false;
        }
        // Both mips lie inside their element's data (checked, never assumed).
        if (fromOffset + fromSize <= from.size && toOffset + toSize <= to.size)
            std::memcpy(to.bytes + toOffset, from.bytes + fromOffset, size_t(fromSize));
    }
    // Reached also when the CPU part was skipped. The device gets the mip counts along with the
    // element and mip indices.
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->CopyTextureElement(source->GetTextureID(), sourceElement, sourceMip, source->CountMipmaps(),
                                   destination->GetTextureID(), destinationElement, destinationMip,
                                   destination->CountMipmaps());
    return true;
}

bool CopyTextureRegion(Texture* source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width,
                       int height, Texture* destination, int destinationElement, int destinationMip, int destinationX,
                       int destinationY)
{
    if (!CheckNulls(source, destination))
        return false;
    if (!ValidateElements(*source, sourceElement, sourceMip, *destination, destinationElement, destinationMip))
        return false;
    const int id = source->GetInstanceID();
    // Zero is allowed for the width and height: such a region passes the checks, copies no CPU
    // bytes and is still handed to the device.
    if (sourceX < 0 || sourceY < 0 || width < 0 || height < 0 || destinationX < 0 || destinationY < 0)
    {
        ReportFormat(kModeError, id,
                     "Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, "
                     "srcWidth %i, srcHeight %i, dstX %i, dstY %i)",
                     sourceX, sourceY, width, height, destinationX, destinationY);
        return false;
    }
    // The sum is formed in 64 bits so that a huge offset cannot wrap round to a small or negative
    // number and pass. With a texture 128 wide, mip 1 is 64 wide: x 40 with width 24 just fits,
    // width 25 does not.
    if (int64_t(sourceX) + width > MipSide(source->GetGPUWidth(), sourceMip) ||
        int64_t(sourceY) + height > MipSide(source->GetGPUHeight(), sourceMip))
    {
        ReportFormat(kModeError, id,
                     "Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY %i, "
                     "srcWidth %i, srcHeight %i, srcMip %i)",
                     sourceX, sourceY, width, height, sourceMip);
        return false;
    }
    // The same width and height are tested against the destination's own mip, which may be larger
    // or smaller than the source's.
    if (int64_t(destinationX) + width > MipSide(destination->GetGPUWidth(), destinationMip) ||
        int64_t(destinationY) + height > MipSide(destination->GetGPUHeight(), destinationMip))
    {
        ReportFormat(kModeError, id,
                     "Graphics.CopyTexture called with region not fitting in destination element (dstX %i, dstY %i, "
                     "srcWidth %i, srcHeight %i, dstMip %i)",
                     destinationX, destinationY, width, height, destinationMip);
        return false;
    }
    const ElementData from = GetElementData(*source, sourceElement);
    const ElementData to = GetElementData(*destination, destinationElement);
    if (from.bytes != nullptr && to.bytes != nullptr)
    {
        // Compressed formats store blocks rather than single pixels, so a free rectangle is not
        // cut out of their bytes. This is a warning and no failure: the CPU copy is left out and
        // the device is still asked for the GPU copy.
        if (IsCompressedTextureFormat(from.format))
            ReportFormat(kModeWarning, id,
                         "Graphics.CopyTexture with a region will not copy readable texture data for compressed "
                         "formats (source texture format %i)",
                         from.format);
        else if (IsCompressedTextureFormat(to.format))
            ReportFormat(kModeWarning, id,
                         "Graphics.CopyTexture with a region will not copy readable texture data for compressed "
                         "formats (destination texture format %i)",
                         to.format);
        else if (width > 0 && height > 0)
        {
            uint64_t fromOffset = 0, fromSize = 0, toOffset = 0, toSize = 0;
            LocateMip(*source, from, sourceMip, fromOffset, fromSize);
            LocateMip(*destination, to, destinationMip, toOffset, toSize);
            // Both levels must lie inside the bytes their element really has, because the views
            // below are built on bare pointers at these offsets. If either does not, the CPU copy
            // is skipped without a message.
            if (fromOffset + fromSize <= from.size && toOffset + toSize <= to.size)
            {
                // The views take the data sizes, matching the offsets LocateMip worked out. Using
                // the GPU sizes here would give wrong row lengths whenever the two differ.
                const int fromWidth = MipSide(source->GetDataWidth(), sourceMip);
                const int fromHeight = MipSide(source->GetDataHeight(), sourceMip);
                const int toWidth = MipSide(destination->GetDataWidth(), destinationMip);
                const int toHeight = MipSide(destination->GetDataHeight(), destinationMip);
                // Row bytes follow from the mip's width and format: 64 pixels of RGBA32 make rows
                // of 256 bytes. Each view carries its own size, row length and format, so the two
                // mips need not be equally large, as they must be for the plain memcpy in
                // CopyTextureElementMip.
                const ImageReference fromImage(fromWidth, fromHeight,
                                               GetRowBytesFromWidthAndFormat(fromWidth, from.format), from.format,
                                               from.bytes + fromOffset);
                const ImageReference toImage(toWidth, toHeight, GetRowBytesFromWidthAndFormat(toWidth, to.format),
                                             to.format, to.bytes + toOffset);
                // The rectangle was checked against the GPU sizes; the data
                // may be smaller (fitted textures), so the views clip it.
                ImageReference target = toImage.GetSubImage(destinationX, destinationY, width, height);
                // Writing through this view changes the destination's own CPU bytes, since it was
                // built on a pointer into them and not on a copy.
                target.BlitImage(fromImage.GetSubImage(sourceX, sourceY, width, height), ImageBlitMode::Copy);
            }
        }
    }
    // The device receives the rectangle as the caller gave it, without the clipping done for the
    // CPU data, because it was checked against the GPU sizes.
    if (GfxDevice* device = GetUncheckedGfxDevice())
        device->CopyTextureRegion(source->GetTextureID(), sourceElement, sourceMip, sourceX, sourceY, width, height,
                                  destination->GetTextureID(), destinationElement, destinationMip, destinationX,
                                  destinationY, source->CountMipmaps(), destination->CountMipmaps());
    return true;
}
