"""Prints the licence texts that the build copies into the package beside the
library, for what it compiles in from the build requirements' wheels: one
line each, the name it gets and the file, separated by a tab. Exits with a
message naming what is missing."""
import importlib.metadata
import os
import sys

# Each: the name in the package, the distribution, a part of the path of the
# file within the distribution's files.
WANTED = [
    ("ProxSuite-LICENSE.txt", "proxsuite", "licenses/LICENSE"),
]

for name, distribution, part in WANTED:
    try:
        dist = importlib.metadata.distribution(distribution)
    except importlib.metadata.PackageNotFoundError:
        sys.exit(distribution + " is not installed for " + sys.executable)
    found = [f for f in dist.files or [] if str(f).replace(os.sep, "/").endswith(part)]
    if not found:
        sys.exit("no " + part + " in " + distribution)
    print(name + "\t" + str(dist.locate_file(found[0])))
