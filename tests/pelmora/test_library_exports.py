"""HiGHS is compiled into libpelmora100 and kept inside it: no symbol of
HiGHS leaves the library, so that another HiGHS in the same process (another
package's, of another release) and the library's own each run their own
code."""
import json
import os
import pathlib
import subprocess
import sys

import highsbox

from library_calls import _library_path


def dynamic_symbols(path, *options):
    listed = subprocess.run(["nm", "-D", *options, path], capture_output=True, text=True, check=True).stdout
    return [line.split()[-1] for line in listed.splitlines() if line.strip()]


def test_the_library_exports_no_highs_symbol_and_needs_no_highs_library():
    path = _library_path()
    defined = dynamic_symbols(path, "--defined-only")
    assert any(name.startswith("PMR") for name in defined)
    assert [name for name in defined if "Highs" in name or "highs" in name] == []
    needed = subprocess.run(["readelf", "-d", path], capture_output=True, text=True, check=True).stdout
    assert "libhighs" not in needed


# Another HiGHS is loaded first with its symbols global, as a package that
# links it would; the library's MIP and that HiGHS's own LP both solve.
BOTH = """
import ctypes, json, sys
other = ctypes.CDLL({other!r}, mode=ctypes.RTLD_GLOBAL)
sys.path[:0] = {paths!r}
import rivovivir as pm
m = pm.Model()
m.Params.OutputFlag = 0
x = m.addVars(3, vtype="I", ub=4, obj=[-5.0, -4.0, -3.0])
m.addConstr(2 * x[0] + 3 * x[1] + x[2] <= 5)
m.addConstr(4 * x[0] + x[1] + 2 * x[2] <= 11)
m.optimize()
d = ctypes.c_double
col_cost, col_lower, col_upper = (d * 2)(1.0, 1.0), (d * 2)(0.0, 0.0), (d * 2)(10.0, 10.0)
row_lower, row_upper = (d * 1)(2.0), (d * 1)(1e30)
starts, index, value = (ctypes.c_int * 2)(0, 1), (ctypes.c_int * 2)(0, 0), (d * 2)(1.0, 2.0)
col_value, col_dual, row_value, row_dual = (d * 2)(), (d * 2)(), (d * 1)(), (d * 1)()
col_basis, row_basis, status = (ctypes.c_int * 2)(), (ctypes.c_int * 1)(), ctypes.c_int()
other.Highs_lpCall.restype = ctypes.c_int
rc = other.Highs_lpCall(2, 1, 2, 1, 1, d(0.0), col_cost, col_lower, col_upper, row_lower, row_upper, starts, index,
                        value, col_value, col_dual, row_value, row_dual, col_basis, row_basis, ctypes.byref(status))
print(json.dumps([m.Status, m.ObjVal, rc, status.value, col_value[0] + col_value[1] * 2]))
"""


def test_the_library_solves_beside_another_highs_in_the_process():
    other = os.path.join(highsbox.highs_dist_dir(), "lib", "libhighs.so")
    code = BOTH.format(other=other, paths=[p for p in sys.path if p])
    child = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=120)
    assert child.returncode == 0, child.stderr
    status, value, rc, model_status, row = json.loads(child.stdout.strip().splitlines()[-1])
    # max 5a + 4b + 3c: a = 1, b = 0, c = 3 gives 14 (enumerated)
    assert (status, value) == (2, -14.0)
    # The other HiGHS's LP min x + y with x + 2y >= 2: optimal (7) at y = 1
    assert (rc, model_status) == (0, 7) and abs(row - 2.0) < 1e-9
