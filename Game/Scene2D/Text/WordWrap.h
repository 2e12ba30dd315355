#pragma once
// WrapWords: a text broken into lines no wider than a width in a face, for
// the labels that wrap (the widget kit's text labels, the hint plates).
//
// Contract:
// - Words (the locale's unbreakable runs, LocaleInfo::NextWord) are joined
//   on a line while the line's width in the face (with the spacing, in the
//   locale's direction) stays within the width; a word wider than the width
//   keeps a line of its own, unbroken; spaces after a word stay on its
//   line; a line feed ends a line, and empty lines disappear.
// - Every step of the walk consumes at least one character, so any text
//   ends.
// Main thread only.

#include "Platform/Quarn/Quarn.h"

namespace Game
{

class FontFace;
class LocaleInfo;
class TextSpacing;

quarn::Ref<quarn::String> WrapWords(quarn::Ref<FontFace> face, quarn::Ref<TextSpacing> spacing,
                                    quarn::Ref<LocaleInfo> locale, quarn::Ref<quarn::String> value, float width);

}  // namespace Game
