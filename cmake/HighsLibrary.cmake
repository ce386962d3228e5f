# HiGHS is compiled from the source distribution of its Python package (which
# holds its full sources and CMake build), fetched by pip at the version and
# hash of cmake/highs-requirement.txt, and built as a static, position-
# independent library: the target highs::highs, linked into libpelmora100
# alone. Its C API headers come with the target.
#
# Only the library is built: no Python bindings, tests, examples or programs,
# no zlib (the library reads compressed files itself), and its extras (HiPO's
# dependencies) linked in statically rather than loaded by name at run time.
# The folder is added EXCLUDE_FROM_ALL, so that HiGHS's install rules stay out
# of the package and only what libpelmora100 links is built.
include(${CMAKE_CURRENT_LIST_DIR}/FetchSdist.cmake)
set(HIGHS_VERSION 1.16.1)
set(HIGHS_DOWNLOAD_DIR "${CMAKE_BINARY_DIR}/highs-sdist")
set(HIGHS_SOURCE_DIR "${HIGHS_DOWNLOAD_DIR}/highspy-${HIGHS_VERSION}")
fetch_sdist(highspy ${HIGHS_VERSION} 09d0f85d61ca8b1caa0b7bcaa02e75a51d11aaa5ff789b9d19637a99db6c56d4
            "${CMAKE_CURRENT_LIST_DIR}/highs-requirement.txt" "${HIGHS_DOWNLOAD_DIR}")
if(NOT EXISTS "${HIGHS_SOURCE_DIR}/highs/interfaces/highs_c_api.h")
  file(ARCHIVE_EXTRACT INPUT "${HIGHS_DOWNLOAD_DIR}/highspy-${HIGHS_VERSION}.tar.gz"
       DESTINATION "${HIGHS_DOWNLOAD_DIR}")
endif()
# The distribution leaves out the program's folder and the pkg-config
# template, which HiGHS's CMake build reads even when it builds the library
# alone: empty stand-ins let it configure.
foreach(stand_in app/CMakeLists.txt highs.pc.in)
  if(NOT EXISTS "${HIGHS_SOURCE_DIR}/${stand_in}")
    file(WRITE "${HIGHS_SOURCE_DIR}/${stand_in}" "")
  endif()
endforeach()

# The options are set in a function's scope, so that they reach HiGHS's
# folder and none of the project's own.
function(add_highs_library)
  set(BUILD_SHARED_LIBS OFF)
  set(BUILD_SHARED_EXTRAS_LIB OFF)
  set(BUILD_CXX_EXE OFF)
  set(BUILD_TESTING OFF)
  set(BUILD_EXAMPLES OFF)
  set(HIPO OFF)
  set(HIPO_PYTHON OFF)
  set(ZLIB OFF)
  set(FAST_BUILD ON)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # Hidden like the project's own symbols; libpelmora100 also keeps every
  # symbol of a static library it links out of its exports, so that another
  # HiGHS in the process (pyscipopt's, highspy's) neither takes over ours nor
  # is taken over.
  set(CMAKE_C_VISIBILITY_PRESET hidden)
  set(CMAKE_CXX_VISIBILITY_PRESET hidden)
  set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)
  add_subdirectory("${HIGHS_SOURCE_DIR}" "${CMAKE_BINARY_DIR}/highs-build" EXCLUDE_FROM_ALL)
endfunction()
add_highs_library()
message(STATUS "HiGHS ${HIGHS_VERSION}: compiled from ${HIGHS_SOURCE_DIR}")
