/*
 * Encodes the image into a temporary memory buffer first, so a failed encoding returns before the
 * file layer is called.
 */
#include "Runtime/Textures/ImageFiles.h"

#include "Runtime/FileSystem/Utilities/WholeFileUtilities.h"
#include "Runtime/Textures/Image/ImageEncoding.h"

bool WriteImageAsPNGFile(const ImageReference& image, const core::string& path)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!EncodeImageToPNG(image, bytes))
        return false;
    return WriteBytesToFile(bytes.data(), bytes.size(), path);
}
