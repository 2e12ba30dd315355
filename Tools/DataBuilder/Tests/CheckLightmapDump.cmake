# Builds the two scenes of Tests/Data/LightmapScenes -- one whose lightmap
# settings map two renderers to realtime GI systems, one with baked
# lightmaps only -- and prints them with SerializedFileDump: the settings'
# stored layout (version 9, its records at their fixed sizes), the values
# the content gave them, and the digest of their lighting (lightmaps, GI
# settings, the scene's two ranges, the mapping's tables).
#   cmake -DBUILDER=... -DDUMP=... -DCONTENT=... -DWORK=... -P CheckLightmapDump.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${BUILDER} --assets ${CONTENT} --out ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ombra-databuild failed (${status}): ${output}${errors}")
endif()

function(expect_lines file)
  execute_process(COMMAND ${DUMP} --values ${WORK}/${file} RESULT_VARIABLE status OUTPUT_VARIABLE dump
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "SerializedFileDump ${file} failed (${status}): ${dump}${errors}")
  endif()
  if(NOT errors STREQUAL "")
    message(FATAL_ERROR "SerializedFileDump ${file} reported: ${errors}")
  endif()
  # CMake lists group what square brackets enclose: the expected lines write
  # them as "<" and ">", and so does the dump they are looked for in.
  string(REPLACE "[" "<" dump "${dump}")
  string(REPLACE "]" ">" dump "${dump}")
  foreach(line IN LISTS ARGN)
    string(FIND "${dump}" "${line}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the dump of ${file} lacks \"${line}\":\n${dump}")
    endif()
  endforeach()
endfunction()

# References print as (file id, path id): the colour lightmap is path id 1,
# the directional one 2, the renderers 5 and 8.
expect_lines(level0
  "class 157 LightmapSettings"
  "LightmapSettings Base // ByteSize{ffffffff}, Index{0}, Version{9}"
  "EnlightenRendererInformation data // ByteSize{30}"
  "EnlightenSystemInformation data // ByteSize{34}"
  "EnlightenSystemAtlasInformation data // ByteSize{18}"
  "EnlightenTerrainChunksInformation data // ByteSize{c}"
  "PPtr<LightProbes> m_LightProbes // ByteSize{c}"
  "LightmapData data // ByteSize{24}, Index{131}, Version{2}"
  "int m_LightmapsMode // ByteSize{4}, Index{141}, Version{1}, IsArray{0}, MetaFlag{4000}"
  "GISettings m_GISettings // ByteSize{16}, Index{142}, Version{2}"
  "\"m_LightmapsMode\": 1,"
  "\"m_EnvironmentLightingMode\": 1,"
  "    lightmap settings\n      lightmaps mode Directional, shadow-mask mode 2, light probes (0, 0)\n"
  "GI settings: bounce scale 1, indirect output scale 1.5, albedo boost 1, temporal coherence threshold 1, environment baked, baked lightmaps on, realtime lightmaps on\n"
  "      lightmaps (2):\n        <0> colour (0, 1) directional (0, 2) shadow mask (0, 0)\n        <1> colour (0, 1) directional (0, 0) shadow mask (0, 0)\n"
  "      lightmap ranges (1): scene 0 <0, 2)\n      system ranges (1): scene 0 <0, 2)\n"
  "        <0> (0, 5) system 0 scale-offset (1, 1, 0, 0) instance 11000000000000000100000000000000\n        <1> (0, 8) system 1 scale-offset (0.5, 0.5, 0.5, 0) instance 11000000000000000200000000000000\n"
  "        <1> renderers <1, 2) atlas 0 at (32, 0) input 22000000000000000200000000000000 radiosity 33000000000000000200000000000000\n"
  "      atlases (1):\n        <0> size 64 first system 0 hash 55000000000000000100000000000000\n      terrain chunks (0):\n"
  "      probe sets (1): 44000000000000000100000000000000\n"
  "      renderer lookup (2): (0, 8) -> 1 (0, 5) -> 0\n")
expect_lines(level1
  "lightmaps mode Non-Directional, shadow-mask mode 2"
  "environment realtime, baked lightmaps on"
  "      lightmaps (1):\n        <0> colour (0, 1) directional (0, 0) shadow mask (0, 0)\n"
  "      lightmap ranges (1): scene 0 <0, 1)\n      system ranges (0):\n      renderers (0):\n      systems (0):\n")
