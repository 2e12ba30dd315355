/*
 * Finds entry points and diagnostics in shader source by scanning its text, and fills the
 * descriptors' indexed sub-objects. ScanShaderSource blanks the comments, goes through the
 * directives line by line and then searches for the function qualifiers; MTLLibrary holds such a
 * list of entry points and makes functions from it by name. Macros are not expanded and
 * conditionals are not evaluated, so an "#error" counts wherever it stands outside comments.
 */
#include "Platform/Metal/MetalPipelines.h"

#include <cctype>

namespace metal
{

MTLFunction* MTLLibrary::NewFunctionWithName(const std::string& name) const
{
    // The first entry wins when a name occurs twice. Each call makes a new function object.
    for (const MTLEntryPoint& entry : m_EntryPoints)
        if (entry.name == name)
            return new MTLFunction(GetDevice(), entry.name, entry.type);
    return nullptr;
}

namespace
{

// The source with comments blanked out (newlines kept, so line numbers hold).
std::string WithoutComments(const std::string& source)
{
    // Keeps the source's length, so offsets hold as well, and a blanked comment still separates
    // the words around it.
    std::string out = source;
    size_t i = 0;
    while (i < out.size())
    {
        if (out.compare(i, 2, "//") == 0)
        {
            while (i < out.size() && out[i] != '\n')
                out[i++] = ' ';
        }
        else if (out.compare(i, 2, "/*") == 0)
        {
            size_t end = out.find("*/", i + 2);
            end = end == std::string::npos ? out.size() : end + 2;
            for (; i < end; ++i)
                if (out[i] != '\n')
                    out[i] = ' ';
        }
        else
            ++i;
    }
    return out;
}

bool IsIdentifierChar(char c)
{
    // The cast matters: isalnum is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The identifier that ends right before `end` (skipping blanks), or "".
std::string IdentifierBefore(const std::string& text, size_t end)
{
    // For "float4 shade (" with `end` at the parenthesis, this steps over the blank and the next
    // loop walks back to the "s", giving "shade".
    while (end > 0 && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    size_t begin = end;
    while (begin > 0 && IsIdentifierChar(text[begin - 1]))
        --begin;
    return text.substr(begin, end - begin);
}

}  // namespace

bool ScanShaderSource(const std::string& source, std::vector<MTLEntryPoint>& entryPoints, std::string& error,
                      std::string& warnings)
{
    std::string text = WithoutComments(source);
    // Both results start empty, while `error` is left as it was unless the scan fails.
    entryPoints.clear();
    warnings.clear();

    // Preprocessor diagnostics, line by line.
    size_t lineStart = 0;
    // The `<=` admits the empty last line of a text that ends in a newline; the step past lineEnd
    // then ends the loop.
    for (int line = 1; lineStart <= text.size(); ++line)
    {
        size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = text.size();
        std::string content = text.substr(lineStart, lineEnd - lineStart);
        size_t first = content.find_first_not_of(" \t");
        if (first != std::string::npos && content[first] == '#')
        {
            // Blanks may stand between "#" and the word. For a lone "#" this is npos, which
            // `directive` must test first, since compare would throw on it.
            size_t word = content.find_first_not_of(" \t", first + 1);
            auto directive = [&](const char* name) {
                size_t length = std::char_traits<char>::length(name);
                return word != std::string::npos && content.compare(word, length, name) == 0 &&
                       (word + length == content.size() || !IsIdentifierChar(content[word + length]));
            };
            // Valid only after `directive` matched the same name, which guarantees that `word` is
            // a position.
            auto message = [&](const char* name) {
                size_t at = content.find_first_not_of(" \t", word + std::char_traits<char>::length(name));
                return at == std::string::npos ? std::string() : content.substr(at);
            };
            std::string where = "program_source:" + std::to_string(line) + ":";
            if (directive("error"))
            {
                error = where + " error: " + message("error");
                // Leaves before the search for entry points, so a failed scan returns none, though
                // earlier warnings stay.
                return false;
            }
            if (directive("warning"))
                warnings += (warnings.empty() ? "" : "\n") + where + " warning: " + message("warning");
        }
        lineStart = lineEnd + 1;
    }

    // Entry points: a function whose declaration starts with one of the
    // qualifiers; its name is the identifier before the parameter list.
    static const struct
    {
        const char* word;
        MTLFunctionType type;
    } kQualifiers[] = {{"vertex", MTLFunctionType::Vertex},
                       {"fragment", MTLFunctionType::Fragment},
                       {"kernel", MTLFunctionType::Kernel}};
    // The list is grouped by qualifier: vertex functions first, then fragment, then kernel, each
    // group in source order.
    for (const auto& qualifier : kQualifiers)
    {
        std::string word = qualifier.word;
        for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + word.size()))
        {
            // Rejects longer words such as "vertex_id" or "myvertex"; whitespace must follow the
            // qualifier.
            bool wholeWord =
                (at == 0 || !IsIdentifierChar(text[at - 1])) &&
                (at + word.size() < text.size() && std::isspace(static_cast<unsigned char>(text[at + word.size()])));
            if (!wholeWord)
                continue;
            size_t paren = text.find('(', at);
            // A semicolon or brace ahead of the parenthesis means that the parenthesis belongs to
            // some later declaration.
            size_t stop = text.find_first_of(";{}", at);
            if (paren == std::string::npos || (stop != std::string::npos && stop < paren))
                continue;
            std::string name = IdentifierBefore(text, paren);
            if (!name.empty())
                entryPoints.push_back({name, qualifier.type});
        }
    }
    return true;
}

MTLVertexDescriptor::MTLVertexDescriptor()
{
    // Each entry gets its own object, so callers can write to attributes[i] directly. Adopt takes
    // over the count that `new` gives; the Ref constructor would add a second one and the object
    // would never be deleted.
    for (auto& attribute : attributes)
        attribute = Ref<MTLVertexAttributeDescriptor>::Adopt(new MTLVertexAttributeDescriptor());
    for (auto& layout : layouts)
        layout = Ref<MTLVertexBufferLayoutDescriptor>::Adopt(new MTLVertexBufferLayoutDescriptor());
}

MTLRenderPipelineDescriptor::MTLRenderPipelineDescriptor()
{
    for (auto& attachment : colorAttachments)
        attachment =
            Ref<MTLRenderPipelineColorAttachmentDescriptor>::Adopt(new MTLRenderPipelineColorAttachmentDescriptor());
}

// Two separate objects, so changing the front face's settings leaves the back face's alone.
MTLDepthStencilDescriptor::MTLDepthStencilDescriptor()
    : frontFaceStencil(Ref<MTLStencilDescriptor>::Adopt(new MTLStencilDescriptor())),
      backFaceStencil(Ref<MTLStencilDescriptor>::Adopt(new MTLStencilDescriptor()))
{
}

}  // namespace metal
