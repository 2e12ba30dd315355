# The player's hostile-data cases, read by the player program's test list
# (one test per case) and by RunPlayerOnHostileData.cmake, which runs one.
#
# name | files replaced (path below Data=file of FILES, or =fifo, =sparse-30G,
# =link-to-/dev/zero, =missing; separated by ",") | player arguments (separated by ",";
# none: --frames 5) | exit status | expected text (no ";" in any field:
# the fields are split as a list)
# The cases (CASE picks one), each a regression of data seen to crash,
# hang, read outside the data folder or run when it must not.
set(hostile_data_cases
  "stream-path-outside|globalgamemanagers.assets=globalgamemanagers.assets-refs-extra,extra.assets=extra.assets-stream-path-etc-passwd||0|lies outside the data folder"
  "dangling-component|level0=level0-dangling-component||0|Component could not be loaded when loading game object. Cleaning up!"
  "asset-catalog-file-open-at-shutdown|globalgamemanagers.assets=globalgamemanagers.assets-refs-res-cat,../AssetCatalog/cat.assets=cat.assets||0|-> frames:"
  "hierarchy-child-self|level0=level0-hierarchy-child-self||0|CheckConsistency: Transform child has another parent"
  "hierarchy-cycle-2|level0=level0-hierarchy-cycle-2||0|is its own ancestor"
  "hierarchy-dup-transform|level0=level0-hierarchy-dup-transform||0|has multiple entries of the same Transform component"
  "hierarchy-father-self|level0=level0-hierarchy-father-self||0|is its own ancestor"
  "hierarchy-null-child|level0=level0-hierarchy-null-child-1||0|CheckConsistency: Transform child can't be loaded"
  "hierarchy-shared-transform|level0=level0-hierarchy-shared-transform||0|Failed to load component (Transform)! Removing it!"
  "fifo-level0|level0=fifo|--frames,200|1|is not a regular file"
  "missing-level0|level0=missing|--frames,200|1|first scene load failed: "
  "empty-level0|level0=level0-empty|--frames,200|1|/Data/level0 is missing, empty or damaged"
  "sparse-resource-image|level0.resG=sparse-30G||0|is larger than 268435456 bytes"
  "device-info-json|../Info.json=link-to-/dev/zero||0|Info.json is not a regular file"
  "frames-out-of-range||--frames,99999999999999999999|2|--frames needs a whole number of frames"
  "build-of-an-older-engine|old-engine-build||1|Incompatible build settings."
)
