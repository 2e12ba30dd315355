/*
 * Loads a whole file, up to a size the caller sets, as a byte array or as decoded text. Both
 * readers go through ReadOrRaise, which turns the bounded reader's status into the bytes or an
 * exception, so neither has to handle a failed read.
 */
#include "Game/Foundation/DataFileReader.h"

#include "Platform/Quarn/IO/File.h"
#include "Platform/Quarn/IO/IOException.h"
#include "Platform/System/StoredFiles.h"

namespace Game
{

namespace
{
std::string ReadOrRaise(const std::string& path, std::size_t maxBytes)
{
    std::string bytes;
    std::string error;
    switch (ReadFileBounded(path, maxBytes, bytes, error))
    {
    case StoredFileRead::Read: break;
    case StoredFileRead::Missing: quarn::Throw<quarn::FileNotFoundException>("Could not find file '" + path + "'.");
    case StoredFileRead::TooLarge:
    case StoredFileRead::Failed: quarn::Throw<quarn::IOException>(error);
    }
    return bytes;
}
}  // namespace

quarn::Ref<quarn::Array<std::uint8_t>> DataFileReader::ReadAllBytes(const std::string& path, std::size_t maxBytes)
{
    const std::string bytes = ReadOrRaise(path, maxBytes);
    // Allocated only after the read has succeeded, when the exact size is known.
    quarn::Ref<quarn::Array<std::uint8_t>> array = quarn::Array<std::uint8_t>::New(std::int32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), array->Data());
    return array;
}

quarn::Ref<quarn::String> DataFileReader::ReadAllText(const std::string& path, std::size_t maxBytes)
{
    const std::string bytes = ReadOrRaise(path, maxBytes);
    return quarn::File::DecodeText(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace Game
