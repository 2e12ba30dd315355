#pragma once
// Text form of a numbered registry, one type per line in type-index order,
// indented two spaces per level:
//
//   Object 0 [0, 57] abstract
//     EditorExtension 18 [1, 36] abstract
//       Ombra::Component 2 [2, 14]
//
// (qualified name, class id, [type index, descendant count], flags). For logs,
// dumps and the tests that hold the registry against the class table.

#include <string>

class TypeRegistry;

std::string FormatClassTree(const TypeRegistry& registry);
