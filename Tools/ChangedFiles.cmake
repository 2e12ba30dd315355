# What the scripts that choose what a change needs share
# (ChangedLabels.cmake, ChangedBenchmarks.cmake); included by them.

# Whether a path of `paths` (relative to the repository) starts with one of
# `prefixes`: a change to what every build shares.
function(ombra_any_path_starts_with paths prefixes result)
  foreach(path IN LISTS paths)
    foreach(prefix IN LISTS prefixes)
      string(FIND "${path}" "${prefix}" at)
      if(at EQUAL 0)
        set(${result} TRUE PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  set(${result} FALSE PARENT_SCOPE)
endfunction()
