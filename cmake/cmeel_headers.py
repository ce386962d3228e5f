"""Prints the include folders that ProxSuite's, Eigen's and SIMDe's headers
need, which the proxsuite, cmeel-eigen and cmeel-simde wheels install under
site-packages/cmeel.prefix/include: one line each, in that order. Exits with
a message naming what is missing. Only the interpreter's path is searched:
nothing is imported."""
import os
import sys

# Each: the folder given to the compiler, relative to cmeel.prefix/include,
# and a header found below it.
WANTED = {
    "proxsuite": ("", os.path.join("proxsuite", "proxqp", "sparse", "sparse.hpp")),
    "cmeel-eigen": ("eigen3", os.path.join("Eigen", "Core")),
    "cmeel-simde": ("", os.path.join("simde", "x86", "avx2.h")),
}

found = {}
for entry in sys.path:
    include = os.path.join(entry or os.curdir, "cmeel.prefix", "include")
    for wheel, (folder, probe) in WANTED.items():
        if wheel not in found and os.path.isfile(os.path.join(include, folder, probe)):
            found[wheel] = os.path.abspath(os.path.join(include, folder))
missing = [wheel for wheel in WANTED if wheel not in found]
if missing:
    sys.exit("headers of " + ", ".join(missing) + " not found under cmeel.prefix/include on the path of "
             + sys.executable)
for wheel in WANTED:
    print(found[wheel])
