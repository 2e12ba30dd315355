#pragma once
// The build settings answer the asset bundles' class-version check
// (AssetBundleBuildHashes.h): installed with the player's runtime services.

void InstallBuildSettingsBundleHashes();
void RemoveBuildSettingsBundleHashes();
