# Builds the one-camera scene of Tests/Data/CameraScene and prints it with
# SerializedFileDump: the camera's class and stored layout (version 2, the
# fields in their stored order) and the values the content gave it.
#   cmake -DBUILDER=... -DDUMP=... -DCONTENT=... -DWORK=... -P CheckCameraDump.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${BUILDER} --assets ${CONTENT} --out ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ombra-databuild failed (${status}): ${output}${errors}")
endif()
execute_process(COMMAND ${DUMP} --values ${WORK}/level0 RESULT_VARIABLE status OUTPUT_VARIABLE dump
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "SerializedFileDump failed (${status}): ${dump}${errors}")
endif()
set(expected
    "class 20 Camera"
    "Camera Base // ByteSize{6f}, Index{0}, Version{2}"
    "bool orthographic // ByteSize{1}, Index{19}, Version{1}, IsArray{0}, MetaFlag{4000}"
    "BitField m_CullingMask // ByteSize{4}, Index{22}, Version{2}"
    "PPtr<RenderTexture> m_TargetTexture // ByteSize{c}"
    "bool m_OcclusionCulling // ByteSize{1}, Index{33}, Version{1}, IsArray{0}, MetaFlag{4000}"
    "bool m_StereoMirrorMode // ByteSize{1}, Index{36}"
    "path id 3  class 20 Camera  type 2"
    "\"m_ClearFlags\": 2,"
    "\"near clip plane\": 0.5,"
    "\"far clip plane\": 250.0,"
    "\"orthographic\": true,"
    "\"orthographic size\": 7.5,"
    "\"m_Depth\": -1.0,")
foreach(line IN LISTS expected)
  string(FIND "${dump}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the dump lacks \"${line}\":\n${dump}")
  endif()
endforeach()
# References are printed as the file stores them: the transform and the
# camera name their game object (path id 1), which names both of them; the
# transform has no parent.
set(reference "\n            \"m_FileID\": 0,\n            \"m_PathID\": ")
set(component "\n                \"component\": {\n                    \"m_FileID\": 0,\n                    \"m_PathID\": ")
foreach(block
        "path id 1  GameObject\n    {\n        \"m_Component\": [\n            {${component}2\n"
        "            {${component}3\n"
        "path id 2  Transform\n    {\n        \"m_GameObject\": {${reference}1\n"
        "\"m_Father\": {${reference}0\n"
        "path id 3  Camera\n    {\n        \"m_GameObject\": {${reference}1\n")
  string(FIND "${dump}" "${block}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the dump's references lack \"${block}\":\n${dump}")
  endif()
endforeach()
