/*
 * Renders a numbered registry as text by walking its runtime type table in index order. Numbering
 * is pre-order, so indenting each line by its depth is enough to show the tree.
 */
#include "Runtime/ObjectModel/Types/ClassTreePrinter.h"

#include <cstdio>

#include "Runtime/ObjectModel/Types/TypeRegistry.h"

namespace
{
// Counts the links up to the root, so a root gets no indent; Camera, below Behaviour, Component,
// EditorExtension and Object, has depth 4.
int Depth(const TypeRecord& type)
{
    int depth = 0;
    for (const TypeRecord* base = type.base; base != nullptr; base = base->base)
        ++depth;
    return depth;
}

void AppendLine(std::string& out, const TypeRecord& type)
{
    out.append(size_t(2 * Depth(type)), ' ');
    if (type.classNamespace[0] != '\0')
    {
        out += type.classNamespace;
        out += "::";
    }
    out += type.className;

    char numbers[64];
    std::snprintf(numbers, sizeof(numbers), " %d [%u, %u]", type.classId, type.typeIndex, type.descendantCount);
    out += numbers;
    if (type.isAbstract)
        out += " abstract";
    if (type.isFinal)
        out += " final";
    out += '\n';
}
}  // namespace

std::string FormatClassTree(const TypeRegistry& registry)
{
    std::string out;
    const RuntimeTypeTable& table = registry.GetRuntimeTypeTable();
    for (uint32_t index = 0; index < table.count; ++index)
        AppendLine(out, *table.types[index]);
    return out;
}
