# Source distributions the build compiles from are fetched by pip at the
# version and hash of a requirement file (cmake/<name>-requirement.txt) into
# the build folder, and kept there: a reused build folder fetches nothing.
#
# pip prepares a distribution's metadata with its build backend,
# scikit-build-core, which is this project's own: --no-build-isolation uses the
# one at hand instead of installing the distribution's whole build toolchain
# first.
#
# fetch_sdist(<name> <version> <sha256> <requirement file> <folder>) leaves
# <folder>/<name>-<version>.tar.gz in place, its hash checked.
function(fetch_sdist name version sha256 requirement folder)
  set(archive "${folder}/${name}-${version}.tar.gz")
  if(EXISTS "${archive}")
    file(SHA256 "${archive}" hash)
    if(hash STREQUAL sha256)
      return()
    endif()
    file(REMOVE "${archive}")
  endif()
  message(STATUS "${name} ${version}: fetching its source distribution with pip")
  execute_process(
    COMMAND "${Python_EXECUTABLE}" -m pip download --no-deps --no-binary :all: --no-build-isolation
            --require-hashes -r "${requirement}" -d "${folder}" --quiet
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0 OR NOT EXISTS "${archive}")
    message(FATAL_ERROR "${name} ${version}'s source distribution could not be fetched with "
                        "'${Python_EXECUTABLE} -m pip download' (pip and scikit-build-core are needed):\n${out}")
  endif()
  file(SHA256 "${archive}" hash)
  if(NOT hash STREQUAL sha256)
    message(FATAL_ERROR "${name}'s source distribution has the sha256 ${hash}, not ${sha256}")
  endif()
endfunction()
