#pragma once
// System.IO.StringReader: reads a string line by line.
//
//   auto reader = quarn::New<quarn::StringReader>(text);
//   while (quarn::Ref<quarn::String> line = reader->ReadLine()) ...
//
// A line ends at a line feed, a carriage return, or the pair CR LF (one
// break); the break is not part of the line. A text that ends with a break
// has no empty line after it; an empty text has no line at all. Made from
// null, the reader raises ArgumentNullException. One thread at a time.

#include <cstdint>

#include "Platform/Quarn/Metadata/Registration.h"
#include "Platform/Quarn/String.h"

namespace quarn
{

class StringReader final : public Object
{
public:
    explicit StringReader(Ref<String> text);

    // The next line, or null after the last.
    Ref<String> ReadLine();

    QUARN_CLASS("System.IO", StringReader, Object)
    {
        QUARN_FIELD(_s, FieldFlags::Private);
        QUARN_FIELD(_pos, FieldFlags::Private);
        QUARN_METHOD(ReadLine);
    }

private:
    Ref<String> _s;
    std::int32_t _pos = 0;
};

}  // namespace quarn
