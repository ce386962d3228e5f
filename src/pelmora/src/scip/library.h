// libscip, loaded at the first solve that needs it. Importing the module and
// solving LPs, MIPs and QPs never loads it.
//
// Where it is looked for (the file is libscip-<hash>.so.10.0 in the folder
// pyscipopt.libs/ that the pyscipopt wheel installs beside its package):
//  1. beside this library's own folder: an installed module keeps
//     libpelmora100 in site-packages/rivovivir.libs/, and pip installs the
//     dependency pyscipopt into the same site-packages;
//  2. the folder that the build found with the Python it was configured
//     with (PELMORA_SCIP_BUILD_FOLDER), for builds used where they were made
//     (tools/devbuild), whose library lives in the build folder.
// A missing or broken libscip fails the solve that needs it, and only that,
// with PMR_ERROR_NOT_SUPPORTED and a text that says what was looked for.
#pragma once

#include "scip/api.h"

namespace pelmora::scip {

// The resolved functions; loads libscip on the first call. Throws a Failure
// (every call, with the same text) when it cannot be loaded.
const Functions& functions();

}  // namespace pelmora::scip
