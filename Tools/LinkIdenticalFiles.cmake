# Replaces every file under TO that holds the same bytes as the file of the
# same relative path under FROM with a hard link to that file, so that two
# data folders built from the same content keep one copy of what they share
# (the game's font faces alone are 13 MB). Files under the folders KEEP
# names (relative to TO, separated by ';') stay as they are: those are
# copied in place by the build (`cmake -E copy` writes through a link). A
# link that cannot be made (another file system) leaves the file as it is.
# Safe because the data builder never writes a file in place: it renames a
# whole new file over the old one, which leaves the other folder's file
# untouched.
#   cmake -DFROM=<folder> -DTO=<folder> [-DKEEP=<folders>] -P Tools/LinkIdenticalFiles.cmake
cmake_minimum_required(VERSION 3.25)
file(GLOB_RECURSE files RELATIVE "${TO}" LIST_DIRECTORIES false "${TO}/*")
foreach(name IN LISTS files)
  set(kept FALSE)
  foreach(folder IN LISTS KEEP)
    string(FIND "${name}" "${folder}/" at)
    if(at EQUAL 0)
      set(kept TRUE)
    endif()
  endforeach()
  set(from "${FROM}/${name}")
  set(to "${TO}/${name}")
  if(kept OR IS_SYMLINK "${to}" OR IS_SYMLINK "${from}" OR NOT EXISTS "${from}" OR IS_DIRECTORY "${from}")
    continue()
  endif()
  file(SIZE "${from}" from_size)
  file(SIZE "${to}" to_size)
  if(NOT from_size EQUAL to_size)
    continue()
  endif()
  file(SHA256 "${from}" from_hash)
  file(SHA256 "${to}" to_hash)
  if(NOT from_hash STREQUAL to_hash)
    continue()
  endif()
  # The link is made beside the file and renamed over it: the path holds the
  # old file or the link, never nothing. (Over a file that is the link's
  # already, the rename does nothing and leaves the link's name.)
  file(REMOVE "${to}.link")
  file(CREATE_LINK "${from}" "${to}.link" RESULT made)
  if(made EQUAL 0)
    file(RENAME "${to}.link" "${to}")
  endif()
  file(REMOVE "${to}.link")
endforeach()
