# PIQP is used header-only. Its headers come in its source distribution,
# fetched by pip at the version and hash of cmake/piqp-requirement.txt into
# the build folder (kept there: a reused build folder fetches nothing) and
# unpacked to ${PIQP_INCLUDE_DIR}, with its licence texts beside them.
#
# pip prepares the distribution's metadata with PIQP's build backend,
# scikit-build-core, which is this project's own: --no-build-isolation uses the
# one at hand instead of installing PIQP's whole build toolchain first.
set(PIQP_VERSION 0.6.4)
set(PIQP_SHA256 e3e31dbf92955368c2dbf51f6bc5088e220bb7de029ea4faa973f3d647b4b4e6)
set(PIQP_REQUIREMENT "${CMAKE_CURRENT_LIST_DIR}/piqp-requirement.txt")
set(PIQP_DOWNLOAD_DIR "${CMAKE_BINARY_DIR}/piqp-sdist")
set(PIQP_ARCHIVE "${PIQP_DOWNLOAD_DIR}/piqp-${PIQP_VERSION}.tar.gz")
set(PIQP_SOURCE_DIR "${CMAKE_BINARY_DIR}/piqp-sdist/piqp-${PIQP_VERSION}")

set(piqp_have_archive FALSE)
if(EXISTS "${PIQP_ARCHIVE}")
  file(SHA256 "${PIQP_ARCHIVE}" piqp_hash)
  if(piqp_hash STREQUAL PIQP_SHA256)
    set(piqp_have_archive TRUE)
  else()
    file(REMOVE "${PIQP_ARCHIVE}")
  endif()
endif()
if(NOT piqp_have_archive)
  message(STATUS "PIQP ${PIQP_VERSION}: fetching its source distribution with pip")
  execute_process(
    COMMAND "${Python_EXECUTABLE}" -m pip download --no-deps --no-binary :all: --no-build-isolation
            --require-hashes -r "${PIQP_REQUIREMENT}" -d "${PIQP_DOWNLOAD_DIR}" --quiet
    RESULT_VARIABLE piqp_rc OUTPUT_VARIABLE piqp_out ERROR_VARIABLE piqp_out)
  if(NOT piqp_rc EQUAL 0 OR NOT EXISTS "${PIQP_ARCHIVE}")
    message(FATAL_ERROR "PIQP ${PIQP_VERSION}'s source distribution could not be fetched with "
                        "'${Python_EXECUTABLE} -m pip download' (pip and scikit-build-core are needed):\n${piqp_out}")
  endif()
  file(SHA256 "${PIQP_ARCHIVE}" piqp_hash)
  if(NOT piqp_hash STREQUAL PIQP_SHA256)
    message(FATAL_ERROR "PIQP's source distribution has the sha256 ${piqp_hash}, not ${PIQP_SHA256}")
  endif()
endif()
if(NOT EXISTS "${PIQP_SOURCE_DIR}/include/piqp/piqp.hpp")
  file(ARCHIVE_EXTRACT INPUT "${PIQP_ARCHIVE}" DESTINATION "${PIQP_DOWNLOAD_DIR}"
       PATTERNS "piqp-${PIQP_VERSION}/include" "piqp-${PIQP_VERSION}/LICENSE")
endif()
set(PIQP_INCLUDE_DIR "${PIQP_SOURCE_DIR}/include")
message(STATUS "PIQP: ${PIQP_INCLUDE_DIR}/piqp")
