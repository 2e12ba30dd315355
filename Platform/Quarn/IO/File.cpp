/*
 * Reads whole files through a FileStream that lives only for the call, and turns their bytes into
 * text. ReadAllText is ReadAllBytes followed by DecodeText, so the file is already closed when
 * decoding starts. Exists asks the file system directly and opens nothing.
 */
#include "Platform/Quarn/IO/File.h"

#include <sys/stat.h>

#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "Platform/Quarn/IO/FileStream.h"

namespace quarn
{

bool File::Exists(Ref<String> path)
{
    // A path with a NUL inside must be refused here: c_str() would end at it, and stat would
    // answer for a shorter path.
    if (String::IsNullOrEmpty(path) || path->View().find(u'\0') != std::u16string_view::npos)
        return false;
    struct stat status
    {
    };
    return ::stat(path->ToUtf8().c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

namespace
{

[[noreturn]] void RaiseTooLong()
{
    Throw<IOException>(
        "The file is too long. This operation is currently limited to supporting files less than 2 gigabytes in size.");
}

Ref<Array<std::uint8_t>> ToArray(const std::uint8_t* bytes, std::size_t count)
{
    Ref<Array<std::uint8_t>> result = Array<std::uint8_t>::New(static_cast<std::int32_t>(count));
    if (count > 0)
        std::memcpy(result->Data(), bytes, count);
    return result;
}

// The whole file: sized by its length when it reports one, else (a device,
// a pipe) read in pieces until its end.
Ref<Array<std::uint8_t>> ReadWhole(FileStream& file)
{
    // Array lengths are int32, so 2147483647 bytes is the most a result can hold.
    constexpr auto kLimit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    std::int64_t length = file.get_CanSeek() ? file.get_Length() : 0;
    if (length > static_cast<std::int64_t>(kLimit))
        RaiseTooLong();
    if (length > 0)
    {
        Ref<Array<std::uint8_t>> bytes = Array<std::uint8_t>::New(static_cast<std::int32_t>(length));
        std::int32_t read = file.Read(std::span<std::uint8_t>(bytes->Data(), static_cast<std::size_t>(length)));
        // If the file shrank after its length was taken, the bytes actually read are copied into
        // an array of the right size.
        return read == length ? bytes : ToArray(bytes->Data(), static_cast<std::size_t>(read));
    }
    // A length of 0 also comes here, because some files, such as those under /proc on Linux,
    // report 0 and still have content. A truly empty file ends at the first read and gives an
    // empty array.
    std::vector<std::uint8_t> bytes;
    std::uint8_t piece[8192];
    while (std::int32_t read = file.Read(std::span<std::uint8_t>(piece)))
    {
        // Checked before the insert, so the total never passes what ToArray can cast to an int32.
        if (bytes.size() + static_cast<std::size_t>(read) > kLimit)
            RaiseTooLong();
        bytes.insert(bytes.end(), piece, piece + read);
    }
    return ToArray(bytes.data(), bytes.size());
}

}  // namespace

Ref<Array<std::uint8_t>> File::ReadAllBytes(Ref<String> path)
{
    // With a buffer of 1 byte, FileStream::Read sends any non-empty request straight into the
    // destination, which spares a copy through its buffer.
    auto file = New<FileStream>(path, FileMode::Open, FileAccess::Read, FileShare::Read, 1);
    try
    {
        Ref<Array<std::uint8_t>> bytes = ReadWhole(*file);
        file->Close();
        return bytes;
    }
    catch (...)
    {
        // Closes the descriptor, and with it the file's lock, at once instead of leaving that to
        // the finaliser.
        file->Close();
        throw;
    }
}

Ref<String> File::ReadAllText(Ref<String> path)
{
    Ref<Array<std::uint8_t>> bytes = ReadAllBytes(path);
    return DecodeText(bytes->Data(), static_cast<std::size_t>(bytes->Length()));
}

Ref<String> File::DecodeText(const std::uint8_t* bytes, std::size_t count)
{
    if (count >= 2 && ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF)))
    {
        bool little = bytes[0] == 0xFF;
        std::u16string units;
        units.reserve(count / 2 + 1);
        // Starts after the 2-byte mark and takes whole pairs only. FF FE 41 00 and FE FF 00 41
        // both give U+0041.
        for (std::size_t i = 2; i + 1 < count; i += 2)
            units.push_back(
                static_cast<char16_t>(little ? bytes[i] | bytes[i + 1] << 8 : bytes[i] << 8 | bytes[i + 1]));
        // The mark is 2 bytes, so an odd total means half a unit is left at the end; it becomes
        // one replacement character.
        if (count % 2 != 0)
            units.push_back(u'\uFFFD');
        return String::FromUtf16(units);
    }
    std::string_view text(reinterpret_cast<const char*>(bytes), count);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return String::New(text);
}

}  // namespace quarn

QUARN_DEFINE(quarn::File);
