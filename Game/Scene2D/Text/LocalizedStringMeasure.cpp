// LocalizedString's measure in the 2-D framework's fonts (GetWidestLine), and
// the class's managed description, which names the font spec that measure
// takes: both here, beside the fonts, so that the localisation never includes
// the framework that draws its texts. The rest of the class is
// App/Localisation/LocalizedString.cpp.

#include <algorithm>

#include "Game/App/Localisation/LocaleInfo.h"
#include "Game/App/Localisation/LocalizedString.h"
#include "Game/Scene2D/Framework/FrameworkException.h"
#include "Game/Scene2D/Text/FontFace.h"
#include "Game/Scene2D/Text/FontSpec.h"

namespace Game
{

using quarn::Ref;

void LocalizedString::QuarnDescribe(quarn::ClassBuilder<LocalizedString>& quarnBuilder)
{
    QUARN_FIELD(locale);
    QUARN_FIELD(text);
    QUARN_METHOD_AS("Equals",
                    static_cast<bool (LocalizedString::*)(Ref<quarn::Object>) const>(&LocalizedString::Equals));
    QUARN_METHOD(GetHashCode);
    QUARN_METHOD(GetWidestLine);
}

float LocalizedString::GetWidestLine(Ref<FontSpec> spec) const
{
    Ref<FontFace> face;
    try
    {
        face = spec->GetFont(locale);
    }
    catch (const quarn::ManagedException& e)
    {
        // No face of the font spec serves the locale: nothing to measure.
        if (!e.Is<FrameworkException>())
            throw;
        return 0.0f;
    }
    if (!face)
        return 0.0f;
    Ref<FontFace::LineArray> lines = face->LayoutText(locale, text, nullptr);
    float widest = 0.0f;
    if (lines)
        for (std::int32_t i = 0; i < lines->Length(); ++i)
            widest = std::max(widest, (*lines)[i].bounds.width);
    return widest;
}

}  // namespace Game
