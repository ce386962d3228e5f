# Header trees of build requirements (pybind11, ProxQP) are copied into the
# build folder and compiled from there. pip builds in a fresh temporary
# environment each time, so the original paths change on every install; the
# staged copies keep one path and are rewritten only when a file's content
# changes, so that a reused build folder recompiles only what changed.
function(stage_headers source destination)
  file(GLOB_RECURSE headers RELATIVE "${source}" "${source}/*")
  foreach(header IN LISTS headers)
    configure_file("${source}/${header}" "${destination}/${header}" COPYONLY)
  endforeach()
endfunction()
