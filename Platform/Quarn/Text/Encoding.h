#pragma once
// System.Text.Encoding: texts to bytes and back in a character set.
//
//   quarn::Ref<quarn::Encoding> latin = quarn::Encoding::GetEncoding(quarn::Str("iso-8859-1"));
//   quarn::Ref<quarn::String> text = latin->GetString(bytes);
//
// The encodings: ASCII (code page 20127), UTF-8 (65001), ISO-8859-1 (28591)
// and UTF-16 little-endian (1200) and big-endian (1201), one instance each
// for the process. GetEncoding finds them by name, ignoring case:
//   "us-ascii", "ascii"                          ASCII
//   "utf-8", "utf8"                              UTF-8
//   "iso-8859-1", "iso8859-1", "latin1", "l1"    ISO-8859-1
//   "utf-16", "utf-16le", "unicode"              UTF-16 little-endian
//   "utf-16be", "unicodefffe"                    UTF-16 big-endian
// Any other name raises ArgumentException.
//
// Contract:
// - Decoding never fails: bytes that are not valid in the character set
//   become replacement characters -- U+FFFD for UTF-8 (one per invalid
//   sequence: an overlong form, an encoded surrogate, a value above U+10FFFF,
//   a cut or stray byte) and UTF-16 (a surrogate without its partner, a
//   final odd byte), '?' for ASCII bytes above 127.
// - Encoding replaces what the character set cannot hold: '?' in ASCII and
//   ISO-8859-1, and EF BF BD for an unpaired surrogate in UTF-8.
// - A null text or byte array raises ArgumentNullException; an index and
//   count outside the array raise ArgumentOutOfRangeException.
// - Encodings hold no state: any thread may use them.

#include <cstdint>
#include <string_view>

#include "Platform/Quarn/Array.h"
#include "Platform/Quarn/Metadata/Registration.h"
#include "Platform/Quarn/String.h"

namespace quarn
{

class Encoding : public Object
{
public:
    static Ref<Encoding> get_ASCII();
    static Ref<Encoding> get_UTF8();
    static Ref<Encoding> GetEncoding(Ref<String> name);

    std::int32_t get_CodePage() const noexcept { return _codePage; }
    Ref<String> get_WebName() const;

    Ref<Array<std::uint8_t>> GetBytes(Ref<String> s);
    Ref<String> GetString(Ref<Array<std::uint8_t>> bytes);
    Ref<String> GetString(Ref<Array<std::uint8_t>> bytes, std::int32_t index, std::int32_t count);

    QUARN_CLASS("System.Text", Encoding, Object)
    {
        QUARN_FIELD(_codePage, FieldFlags::Private);
        QUARN_METHOD(get_ASCII);
        QUARN_METHOD(get_UTF8);
        QUARN_METHOD(GetEncoding);
        QUARN_METHOD(get_CodePage);
        QUARN_METHOD(get_WebName);
        QUARN_METHOD(GetBytes);
        QUARN_METHOD_AS("GetString",
                        static_cast<Ref<String> (Encoding::*)(Ref<Array<std::uint8_t>>)>(&Encoding::GetString));
    }

protected:
    explicit Encoding(std::int32_t codePage) noexcept : _codePage(codePage) {}

    // The text's UTF-16 units as bytes, and bytes as UTF-16 units.
    virtual std::u16string Decode(const std::uint8_t* bytes, std::size_t count) const = 0;
    virtual std::string Encode(std::u16string_view text) const = 0;

private:
    std::int32_t _codePage;
};

class ASCIIEncoding final : public Encoding
{
public:
    static constexpr std::int32_t kCodePage = 20127;
    ASCIIEncoding() noexcept : Encoding(kCodePage) {}
    QUARN_CLASS("System.Text", ASCIIEncoding, Encoding) {}

protected:
    std::u16string Decode(const std::uint8_t* bytes, std::size_t count) const override;
    std::string Encode(std::u16string_view text) const override;
};

class UTF8Encoding final : public Encoding
{
public:
    static constexpr std::int32_t kCodePage = 65001;
    UTF8Encoding() noexcept : Encoding(kCodePage) {}
    QUARN_CLASS("System.Text", UTF8Encoding, Encoding) {}

protected:
    std::u16string Decode(const std::uint8_t* bytes, std::size_t count) const override;
    std::string Encode(std::u16string_view text) const override;
};

class Latin1Encoding final : public Encoding
{
public:
    static constexpr std::int32_t kCodePage = 28591;
    Latin1Encoding() noexcept : Encoding(kCodePage) {}
    QUARN_CLASS("System.Text", Latin1Encoding, Encoding) {}

protected:
    std::u16string Decode(const std::uint8_t* bytes, std::size_t count) const override;
    std::string Encode(std::u16string_view text) const override;
};

class UnicodeEncoding final : public Encoding
{
public:
    static constexpr std::int32_t kLittleEndianCodePage = 1200;
    static constexpr std::int32_t kBigEndianCodePage = 1201;
    UnicodeEncoding() noexcept : UnicodeEncoding(false) {}
    explicit UnicodeEncoding(bool bigEndian) noexcept
        : Encoding(bigEndian ? kBigEndianCodePage : kLittleEndianCodePage), _bigEndian(bigEndian)
    {
    }
    QUARN_CLASS("System.Text", UnicodeEncoding, Encoding) { QUARN_FIELD(_bigEndian, FieldFlags::Private); }

protected:
    std::u16string Decode(const std::uint8_t* bytes, std::size_t count) const override;
    std::string Encode(std::u16string_view text) const override;

private:
    bool _bigEndian;
};

}  // namespace quarn
