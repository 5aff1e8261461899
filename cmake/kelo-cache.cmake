# kelo_cache_folder(OUT NAME FILE...): a folder for NAME in the user's cache
# (${XDG_CACHE_HOME:-~/.cache}/kelo-factory-reset), keyed by the contents of
# the files that make what it holds: a change to them gives a fresh folder.
function(kelo_cache_folder out name)
  if(DEFINED ENV{XDG_CACHE_HOME} AND NOT "$ENV{XDG_CACHE_HOME}" STREQUAL "")
    set(root "$ENV{XDG_CACHE_HOME}")
  else()
    set(root "$ENV{HOME}/.cache")
  endif()
  set(contents "")
  foreach(file ${ARGN})
    file(SHA256 ${file} hash)
    string(APPEND contents "${hash}")
  endforeach()
  string(SHA256 key "${contents}")
  string(SUBSTRING "${key}" 0 16 key)
  set(${out} "${root}/kelo-factory-reset/${name}-${key}" PARENT_SCOPE)
endfunction()
