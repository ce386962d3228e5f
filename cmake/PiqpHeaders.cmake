# PIQP is used header-only. Its headers come in its source distribution,
# fetched by pip at the version and hash of cmake/piqp-requirement.txt into
# the build folder and unpacked to ${PIQP_INCLUDE_DIR}, with its licence
# texts beside them.
include(${CMAKE_CURRENT_LIST_DIR}/FetchSdist.cmake)
set(PIQP_VERSION 0.6.4)
set(PIQP_DOWNLOAD_DIR "${CMAKE_BINARY_DIR}/piqp-sdist")
set(PIQP_SOURCE_DIR "${PIQP_DOWNLOAD_DIR}/piqp-${PIQP_VERSION}")
fetch_sdist(piqp ${PIQP_VERSION} e3e31dbf92955368c2dbf51f6bc5088e220bb7de029ea4faa973f3d647b4b4e6
            "${CMAKE_CURRENT_LIST_DIR}/piqp-requirement.txt" "${PIQP_DOWNLOAD_DIR}")
if(NOT EXISTS "${PIQP_SOURCE_DIR}/include/piqp/piqp.hpp")
  file(ARCHIVE_EXTRACT INPUT "${PIQP_DOWNLOAD_DIR}/piqp-${PIQP_VERSION}.tar.gz" DESTINATION "${PIQP_DOWNLOAD_DIR}"
       PATTERNS "piqp-${PIQP_VERSION}/include" "piqp-${PIQP_VERSION}/LICENSE")
endif()
set(PIQP_INCLUDE_DIR "${PIQP_SOURCE_DIR}/include")
message(STATUS "PIQP: ${PIQP_INCLUDE_DIR}/piqp")
