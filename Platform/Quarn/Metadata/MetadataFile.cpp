// Writing and checking the metadata file.

#include "Platform/Quarn/Metadata/MetadataFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "Platform/Quarn/Log.h"
#include "Platform/Quarn/Metadata/MetadataInternal.h"
#include "Platform/System/StoredFiles.h"

namespace quarn
{
namespace
{

constexpr char kMagic[8] = {'Q', 'U', 'A', 'R', 'N', 'M', 'D', '\0'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8;

std::uint64_t Fnv1a(const std::string& text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// Only classes that exist in every program linking the same code: registered
// ones, not arrays or generic instances made on demand.
bool Described(const Class* k)
{
    for (const Class* c = k; c; c = c->declaringType)
        if (c->IsArray() || c->IsGenericInstance() || c->isGenericDefinition)
            return false;
    return true;
}

std::string TypeName(const TypeInfo& type)
{
    return type.klass->FullName() + (type.byRef ? "&" : "");
}

std::string Hex(std::uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

std::string DescribeClass(Class* k)
{
    k->Describe();
    std::ostringstream out;
    out << "class " << detail::ImageOf(k)->name << " " << k->FullName()
        << " parent=" << (k->parent ? k->parent->FullName() : "-") << " kind=" << static_cast<int>(k->kind)
        << " flags=" << Hex(k->flags) << " size=" << k->instanceSize << " value=" << k->valueSize << "\n";
    for (Class* i : k->interfaces)
        out << "  implements " << i->FullName() << "\n";
    for (const FieldInfo* f : k->fields)
        out << "  field " << f->name << " " << TypeName(f->type) << " offset=" << f->offset
            << " flags=" << Hex(f->flags) << "\n";
    for (const MethodInfo* m : k->methods)
    {
        out << "  method " << m->name << "(";
        for (std::size_t p = 0; p < m->parameters.size(); ++p)
            out << (p ? "," : "") << TypeName(m->parameters[p]);
        out << ") " << TypeName(m->returnType) << " flags=" << Hex(m->flags) << "\n";
    }
    return out.str();
}

void PutU32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}
void PutU64(std::string& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<char>(v >> (8 * i)));
}
std::uint64_t GetLittleEndian(const std::string& in, std::size_t at, int bytes)
{
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
    return v;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

MetadataCheck ReportMismatch(const std::string& path, const std::string& stored, const std::string& live)
{
    std::vector<std::string> a = Lines(stored), b = Lines(live);
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    std::string fileLine = i < a.size() ? a[i] : "(end)";
    std::string codeLine = i < b.size() ? b[i] : "(end)";
    Report(
        LogSeverity::Error,
        "The managed metadata file %s does not match the compiled code: the file has \"%s\" where the code has \"%s\"",
        path.c_str(), fileLine.c_str(), codeLine.c_str());
    return MetadataCheck::Mismatch;
}

MetadataCheck Corrupt(const std::string& path, const char* why)
{
    Report(LogSeverity::Error, "The managed metadata file %s is damaged: %s", path.c_str(), why);
    return MetadataCheck::Corrupt;
}

}  // namespace

std::string DescribeRegistration()
{
    std::vector<std::pair<std::string, std::string>> classes;  // (sort key, description)
    for (Class* k : detail::AllClasses())
    {
        if (!Described(k))
            continue;
        classes.emplace_back(detail::ImageOf(k)->name + " " + k->FullName(), DescribeClass(k));
    }
    std::sort(classes.begin(), classes.end());
    std::string text;
    for (auto& [key, description] : classes)
        text += description;
    return text;
}

bool WriteMetadataFile(const std::string& path)
{
    std::string text = DescribeRegistration();
    std::string bytes(kMagic, sizeof kMagic);
    PutU32(bytes, kVersion);
    PutU32(bytes, static_cast<std::uint32_t>(text.size()));
    PutU64(bytes, Fnv1a(text));
    bytes += text;
    std::error_code error;
    std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
    {
        Report(LogSeverity::Error, "Cannot write the managed metadata file %s", path.c_str());
        return false;
    }
    return true;
}

MetadataCheck CheckMetadataFile(const std::string& path)
{
    // Only a file of exactly the header and this program's registration can
    // match: nothing longer is read.
    std::string live = DescribeRegistration();
    std::string bytes;
    std::string error;
    const StoredFileRead read = ReadFileBounded(path, kHeaderSize + live.size(), bytes, error);
    if (read == StoredFileRead::Missing)
    {
        Report(LogSeverity::Error, "The managed metadata file %s is missing", path.c_str());
        return MetadataCheck::Missing;
    }
    if (read == StoredFileRead::TooLarge)
        return Corrupt(path, "its length does not match its contents");
    if (read != StoredFileRead::Read)
        return Corrupt(path, error.c_str());
    if (bytes.size() < kHeaderSize || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return Corrupt(path, "not a metadata file");
    if (GetLittleEndian(bytes, 8, 4) != kVersion)
        return Corrupt(path, "written in another format version");
    std::uint64_t size = GetLittleEndian(bytes, 12, 4);
    if (size != bytes.size() - kHeaderSize)
        return Corrupt(path, "its length does not match its contents");
    std::string stored = bytes.substr(kHeaderSize);
    if (Fnv1a(stored) != GetLittleEndian(bytes, 16, 8))
        return Corrupt(path, "its checksum does not match its contents");
    if (stored != live)
        return ReportMismatch(path, stored, live);
    return MetadataCheck::Match;
}

}  // namespace quarn
