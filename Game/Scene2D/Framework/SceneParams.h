#pragma once
// The scene framework's start-up record and its resolution levels.
//
// - ResolutionLevel: the largest effective screen length (pixels) a level
//   serves, its display scale, the scale of its resources and the suffix of
//   their names. The screen manager picks one level when it is made and
//   sets the framework's scale values from it.
// - SceneParams: which orientations automatic rotation may choose (none of
//   them when auto-rotation is off), a fixed orientation for when it is off
//   (0: the screen manager chooses among the allowed ones), the levels, where
//   global (0, 0) sits on the screen (fractions of width and height), the
//   main camera's clear colour and whether the display scale stretches with
//   the screen length.
//
// AddResolutionLevel keeps the levels in ascending maximum length; a level
// goes after existing ones of equal length. Main thread only.

#include <cstdint>

#include "Platform/Quarn/Quarn.h"
#include "ScriptingApi/Math/Colors.h"
#include "ScriptingApi/Math/Vectors.h"

namespace Game
{

class ResolutionLevel final : public quarn::Object
{
public:
    float maxLength = 0.0f;
    float displayScale = 0.0f;
    float resourceScale = 0.0f;
    quarn::Ref<quarn::String> resourceSuffix;

    ResolutionLevel() = default;

    QUARN_CLASS("Game", ResolutionLevel, quarn::Object)
    {
        QUARN_FIELD(maxLength);
        QUARN_FIELD(displayScale);
        QUARN_FIELD(resourceScale);
        QUARN_FIELD(resourceSuffix);
    }
};

class SceneParams final : public quarn::Object
{
public:
    using Levels = quarn::List<quarn::Ref<ResolutionLevel>>;

    quarn::Ref<Levels> resolutionLevels = quarn::New<Levels>();
    OmbraEngine::Vector2 origin{0.5f, 0.5f};
    // An engine screen orientation (1-4), used when auto-rotation is off.
    std::int32_t fixedOrientation = 0;
    bool allowLandscapeLeft = false;
    bool allowLandscapeRight = false;
    bool allowPortrait = false;
    bool allowPortraitUpsideDown = false;
    bool allowAutoRotate = false;
    OmbraEngine::Color backgroundColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool scaleToScreenLength = true;

    SceneParams(bool landscapeLeft, bool landscapeRight, bool portrait, bool portraitUpsideDown, bool autoRotate)
        : allowLandscapeLeft(landscapeLeft), allowLandscapeRight(landscapeRight), allowPortrait(portrait),
          allowPortraitUpsideDown(portraitUpsideDown), allowAutoRotate(autoRotate)
    {
    }

    // Inserted before the first level of a greater maximum length.
    quarn::Ref<ResolutionLevel> AddResolutionLevel(quarn::Ref<quarn::String> suffix, float maxLength,
                                                   float displayScale, float resourceScale);

    QUARN_CLASS("Game", SceneParams, quarn::Object)
    {
        QUARN_FIELD(resolutionLevels);
        QUARN_FIELD(origin);
        QUARN_FIELD(fixedOrientation);
        QUARN_FIELD(allowLandscapeLeft);
        QUARN_FIELD(allowLandscapeRight);
        QUARN_FIELD(allowPortrait);
        QUARN_FIELD(allowPortraitUpsideDown);
        QUARN_FIELD(allowAutoRotate);
        QUARN_FIELD(backgroundColor);
        QUARN_FIELD(scaleToScreenLength);
        QUARN_METHOD(AddResolutionLevel);
    }
};

}  // namespace Game
