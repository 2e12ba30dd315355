#pragma once
// The user data of the start-up registration that proves static
// registrations survive linking (see StartupLinkCheck.cpp). Compared by
// content, so that finding it references nothing in that unit.
inline constexpr const char kStartupLinkCheckTag[] = "Ombra start-up link check";
