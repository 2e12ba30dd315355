#pragma once
// The shape of a type tree as tests compare it: one line per node, "type name"
// indented two spaces per level, with the details asked for.

#include <cstddef>
#include <string>

#include "Runtime/Persistence/TypeTrees/TypeTree.h"

enum TypeTreeShapeDetail : unsigned
{
    kShapeVersion = 1,       // " vN" when the version is not 1
    kShapeAlign = 2,         // " align" for nodes followed by padding
    kShapeMetaFlags = 4,     // " flags N" when any meta flag is set
    kShapeSizeAndFlags = 8,  // " size flags", always
};

inline std::string TypeTreeShape(const TypeTree& tree, unsigned details)
{
    std::string shape;
    for (const TypeTreeNode& node : tree.GetNodes())
    {
        shape.append(std::size_t(node.m_Level) * 2, ' ');
        shape += std::string(tree.GetNameAt(node.m_Type)) + " " + tree.GetNameAt(node.m_Name);
        if ((details & kShapeSizeAndFlags) != 0)
            shape += " " + std::to_string(node.m_ByteSize) + " " + std::to_string(node.m_MetaFlag);
        if ((details & kShapeVersion) != 0 && node.m_Version != 1)
            shape += " v" + std::to_string(node.m_Version);
        if ((details & kShapeMetaFlags) != 0 && node.m_MetaFlag != 0)
            shape += " flags " + std::to_string(node.m_MetaFlag);
        if ((details & kShapeAlign) != 0 && (node.m_MetaFlag & kAlignBytesFlag) != 0)
            shape += " align";
        shape += "\n";
    }
    return shape;
}
