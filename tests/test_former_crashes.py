"""Inputs and situations that once crashed the process or reached freed
memory, each run in a child interpreter: the child must end normally, with
a clean error where the input is wrong."""
import pathlib
import subprocess
import sys
import textwrap

import pytest

from pace_helpers import reference_seconds

TESTS = pathlib.Path(__file__).resolve().parent

# A child starts as from a terminal, with SIGINT at the interpreter's own
# handler, whatever the suite started with; a child that needs another
# disposition sets it itself.
PROLOGUE = f"""
import signal, sys
signal.signal(signal.SIGINT, signal.default_int_handler)
sys.path.insert(0, {str(TESTS)!r})
import rivovivir as pm

def attempt(call):
    try:
        result = call()
    except Exception as e:
        print(f"{{type(e).__name__}}: {{e}}")
    else:
        print(f"ok: {{result!r}}")
"""


def run(*code, cwd, timeout=120, flags=()):
    """Runs the pieces of code in a child interpreter (started with the
    given interpreter options), one after the other; its output once it
    ended normally."""
    script = PROLOGUE + "".join(textwrap.dedent(piece) for piece in code)
    child = subprocess.run([sys.executable, *flags, "-c", script], capture_output=True, text=True,
                           timeout=timeout, cwd=cwd)
    assert child.returncode == 0, (child.returncode, child.stderr[-3000:])
    assert "Fatal" not in child.stderr and "FATAL" not in child.stderr, child.stderr[-3000:]
    return child.stdout


MODEL = """
env = pm.Env()
m = pm.Model(env=env)
x = m.addVar(name="x")
m.update()
"""


@pytest.mark.parametrize("call, output", [
    ('m.getAttr("NumVars", [])', "PelmoraError: Attribute 'NumVars' belongs to the model, not to its elements"),
    ('m.getAttr("NumVars", [x])', "AttributeError: 'pelmorapy.Var' object has no attribute 'NumVars'"),
    ('m.getAttr("ObjVal", {"k": x})', "AttributeError: 'pelmorapy.Var' object has no attribute 'ObjVal'"),
    ('m.setAttr("ObjCon", m, 2.0)', "AttributeError: 'pelmorapy.Model' object has no attribute '__cindex__'"),
    ('m.setAttr("ModelName", [], [])',
     "AttributeError: Attribute 'ModelName' belongs to the model, not to its elements"),
    # A handle that is not of a live environment is refused when wrapped.
    ("pm.Env(cenv=m._cmodel)", "PelmoraError: Invalid environment: the handle is of a model"),
    ("pm.Model(env=pm.Env(cenv=m._cmodel))", "PelmoraError: Invalid environment: the handle is of a model"),
    ("(lambda gone: (gone.dispose(), pm.Env(cenv=gone._env._cenv)))(pm.Model(env=env))",
     "PelmoraError: Invalid Environment"),
    ("pm.Model(cmodel=env._cenv)", "PelmoraError: Invalid model: the handle is of an environment"),
    ("pm.Var(env._cenv, 0).LB", "AttributeError: 'pelmorapy.Var' object has no attribute 'LB'"),
])
def test_wrong_arguments_and_foreign_handles(tmp_path, call, output):
    assert run(MODEL, f"attempt(lambda: {call})\n", cwd=tmp_path).splitlines()[-1] == output


def test_a_copy_collected_leaves_the_original_whole(tmp_path):
    out = run(MODEL, """
        import copy, gc
        for make in (copy.copy, copy.deepcopy):
            twin = make(m)
            del twin
            gc.collect()
        attempt(lambda: copy.copy(env))
        gc.collect()
        attempt(lambda: (m.NumVars, x.VarName, pm.Model(env=env).NumVars))
        """, cwd=tmp_path)
    assert out.splitlines() == ["TypeError: Env objects cannot be copied", "ok: (1, 'x', 0)"]


SOLVE_AT_EXIT = """
    import threading
    from solve_helpers import hard_mip
    started = threading.Event()

    def solve(model):
        model.optimize(lambda model, where: started.set())
        print("solve returned", model.Status, flush=True)
"""


@pytest.mark.parametrize("main", [
    # A daemon thread solves a model bound in the main module: the exit
    # hook disposes of it while the solve runs.
    """
    m = hard_mip(pm.Model())
    threading.Thread(target=solve, args=(m,), daemon=True).start()
    """,
    # The solve ends late, while the interpreter is shutting down (much to
    # collect); the model is not bound in the main module.
    """
    def start():
        m = hard_mip(pm.Model())
        m.Params.TimeLimit = 1.0
        threading.Thread(target=solve, args=(m,), daemon=True).start()
    start()
    garbage = [{i: str(i)} for i in range(1_000_000)]
    """,
    # An ordinary thread, left behind when the wait for it at exit is
    # interrupted by Ctrl-C (sent once the solve runs, so that it never
    # reaches the main thread before it waits).
    """
    import os, signal, time
    m = hard_mip(pm.Model())
    threading.Thread(target=solve, args=(m,)).start()
    def interrupt():
        started.wait(30)
        time.sleep(0.3)
        os.kill(os.getpid(), signal.SIGINT)
    threading.Thread(target=interrupt).start()
    """,
])
def test_exit_while_another_thread_solves(tmp_path, main):
    out = run(SOLVE_AT_EXIT, main, """
        started.wait(30)
        print("leaving", flush=True)
        """, cwd=tmp_path)
    # The solve's log goes to the same stdout and may run into the line.
    assert "leaving" in out


def test_exit_while_other_threads_build_models(tmp_path):
    # Daemon threads in the middle of module calls that run Python code
    # (quicksum over a generator, adding rows) when the interpreter shuts
    # down: their calls end before it finalises, and their next ones never
    # start, so no module frame is unwound without the interpreter lock.
    # Each run crashed about every other time when that was not so.
    for _ in range(4):
        out = run("""
            import threading
            from solve_helpers import hard_mip
            started = threading.Barrier(5)

            def build():
                started.wait()
                while True:
                    hard_mip(pm.Model(), n=30, k=5)

            for _ in range(4):
                threading.Thread(target=build, daemon=True).start()
            started.wait()
            print("leaving")
            """, cwd=tmp_path)
        assert out == "leaving\n"


def test_exit_of_a_child_forked_during_a_solve(tmp_path):
    # The child has only the thread that forked: the exit hook must not wait
    # there for the parent's solve.
    out = run(SOLVE_AT_EXIT, """
        import os
        m = hard_mip(pm.Model())
        m.Params.OutputFlag = 0
        threading.Thread(target=solve, args=(m,), daemon=True).start()
        started.wait(30)
        pid = os.fork()
        if pid == 0:
            import signal
            signal.alarm(20)  # a child that hangs at exit ends, and the test fails
            print("child leaving", flush=True)
            sys.exit(0)
        print("child ended", os.waitpid(pid, 0)[1], flush=True)
        """, cwd=tmp_path, timeout=60)
    # The parent's solve may end, and say so, before the child is waited for.
    lines = [line for line in out.splitlines() if not line.startswith("solve returned")]
    assert lines[:2] == ["child leaving", "child ended 0"]


def test_reading_an_endless_device(tmp_path):
    (tmp_path / "zero.lp").symlink_to("/dev/zero")
    out = run("""
        attempt(lambda: pm.read("zero.lp"))
        """, cwd=tmp_path, timeout=60)
    assert out.splitlines() == ["File 'zero.lp', line 1: NUL character in the text",
                                "PelmoraError: Unable to read model"]


MALFORMED_SPARSE = """
import numpy as np
import scipy.sparse as sp
m = pm.Model(env=pm.Env())
x = m.addMVar(3, name="x")
y = m.addMVar(2, name="y")
X = m.addMVar((2, 3), name="X")
m.update()

def damaged(r, c):
    # scipy checks a matrix's arrays only as it is made; these are changed
    # afterwards, or made with indices that scipy takes as given.
    out = [sp.csr_matrix((np.ones(3), np.array([0, 50, 1]), np.array([0, 2] + [3] * (r - 1))), shape=(r, c)),
           sp.csr_array((np.ones(3), np.array([0, -7, 1]), np.array([0, 2] + [3] * (r - 1))), shape=(r, c))]
    A = sp.csr_matrix(np.ones((r, c))); A.indptr[1] = 99; out.append(A)
    A = sp.csc_matrix(np.ones((r, c))); A.indices[1] = r; out.append(A)
    A = sp.coo_matrix(np.ones((r, c))); A.row[1] = 50; out.append(A)
    A = sp.coo_array(np.ones((r, c))); A.col[1] = -50; out.append(A)
    A = sp.bsr_matrix(np.ones((r, c)), blocksize=(1, c)); A.indices[1] = 7; out.append(A)
    A = sp.lil_matrix(np.ones((r, c))); A.rows[0][1] = 50; out.append(A)
    A = sp.lil_matrix(np.ones((r, c))); A.data[0] += [5.0, 6.0]; out.append(A)
    return out

for M, MT in zip(damaged(2, 3), damaged(3, 2)):
    for call in CALLS:
        attempt(lambda: eval(call))
"""


SPARSE_CALLS = [
    "(x @ x) * M", "X * M", "M + X", "(X + 1) + M", "(X * X) + M", "(X * X) * M", "M @ x", "x @ MT", "MT @ X",
    "(M @ x) * 2 + M @ x", 'm.addMConstr(M, x, "<", [1, 1])', 'm.addMQConstr(MT, None, "<", 1, x, y, None)',
    "m.setMObjective(MT, None, 0.0, x, y, None, 1)", "pm.MLinExpr._from_matmul_right_spmatrix(M, x)",
    "pm.MLinExpr._from_matmul_left_spmatrix(y, M)",
    "pm.MQuadExpr._from_quadfun_compact(y, M, x, pm.MLinExpr.zeros(()))",
]


def test_sparse_matrices_with_damaged_structure(tmp_path):
    out = run(f"CALLS = {SPARSE_CALLS!r}\n", MALFORMED_SPARSE, cwd=tmp_path).splitlines()
    assert len(out) == 9 * len(SPARSE_CALLS)
    for k, line in enumerate(out):
        matrix, call = k // len(SPARSE_CALLS), SPARSE_CALLS[k % len(SPARSE_CALLS)]
        if call.startswith("m.addMConstr") and matrix < 3:
            # addMConstr reads a csr matrix's rows itself, checking them as it goes.
            assert line in ("IndexError: column index 50 of 'A' is out of range for 3 variables",
                            "IndexError: column index -7 of 'A' is out of range for 3 variables",
                            "ValueError: the row pointers of a sparse block are out of order or range"), line
        else:
            assert line.startswith("ValueError: The sparse matrix is malformed: "), (matrix, call, line)


def test_a_damaged_matrix_in_the_part_of_a_compact_expression(tmp_path):
    # The part is private, but a product would hand it to scipy's own routines.
    out = run("""
        import numpy as np
        import scipy.sparse as sp
        m = pm.Model(env=pm.Env())
        x = m.addMVar(3)
        m.update()
        e = np.ones((2, 3)) @ x
        A = sp.csr_matrix((np.ones(3), np.array([0, 5000000, 1]), np.array([0, 2, 3])), shape=(2, 3))
        e._matmulparts = [(A, x)]
        attempt(lambda: np.ones((2, 2)) @ e)
        e._matmulparts.append(e._matmulparts[0])
        attempt(lambda: e @ (np.ones((2, 3)) @ x))
        """, cwd=tmp_path)
    assert out.splitlines() == ["ValueError: The sparse matrix is malformed: a column index is out of range"] * 2


@pytest.mark.parametrize("make, cells, operation, cells_shape", [
    ("m.addMVar(3) * m.addMVar(3)", "[:1]", "np.ones(3) @ q", (1,)),
    ("m.addMVar(3) * m.addMVar(3)", "[:1]", "q @ np.ones(3)", (1,)),
    ("m.addMVar((3, 2)) ** 2", "[:1]", "q @ np.ones((2, 4))", (1, 2)),
    ("m.addMVar((3, 2)) ** 2", "[:, :1]", "sp.csr_matrix(np.ones((4, 3))) @ q", (3, 1)),
    ("m.addMVar((3, 2)) ** 2", "[:1]", "q.sum(axis=0)", (1, 2)),
    ("m.addMVar((3, 2)) ** 2", "[:1]", "q.sum(axis=1)", (1, 2)),
    ("m.addMVar((3, 2)) ** 2", ".repeat(3, axis=0)", "q.sum(axis=0)", (9, 2)),
])
def test_mquadexpr_cells_of_another_shape_without_assertions(tmp_path, make, cells, operation, cells_shape):
    # The cells of a full MQuadExpr are a private field, replaced here by an
    # array of another shape; products and sums index them by the shape of
    # the expression, with or without -O.
    out = run(f"""
        import numpy as np
        import scipy.sparse as sp
        m = pm.Model(env=pm.Env())
        q = {make}
        m.update()
        shape = q.shape
        q._qearr = q._qearr{cells}
        attempt(lambda: {operation})
        attempt(lambda: q.shape)
        print(shape)
        """, cwd=tmp_path, flags=["-O"])
    *lines, shape = out.splitlines()
    assert lines == [f"ValueError: the cells of shape {cells_shape} do not match the MQuadExpr's shape {shape}"] * 2


SELF_CHANGING_ENTRIES = """
import gc
import numpy as np
m = pm.Model(env=pm.Env())
v = m.addVar(name="v")
X = m.addMVar((2, 2), name="X")
m.update()

class Entry:
    def __init__(self, value):
        self.value, self.room = value, [value] * 100

    def __float__(self):
        return float(self.value)

class Changing(Entry):
    # Replaces every entry of its array as it is converted: the other
    # entries, held by nothing else, are freed while the operation runs.
    def __float__(self):
        A[...] = 0.0
        gc.collect()
        reuse = [[i] * 100 for i in range(10000)]
        return 1.0

def fresh():
    global A
    A = np.array([[Changing(1), Entry(2)], [Entry(3), Entry(4)]], dtype=object)
    return A

for call in CALLS:
    attempt(lambda: type(eval(call)).__name__)
"""


@pytest.mark.parametrize("cell", ["v", "v + 0", "v * v"])
def test_an_operand_that_changes_its_array_while_converted(tmp_path, cell):
    calls = ["fresh() @ X", "X @ fresh()", "X + fresh()", "fresh() + X"] + [
        f"{left} {op} {right}" for op in "+-*" for left, right in [
            ("fresh()", f"np.array([[{cell}] * 2] * 2, dtype=object)"),
            (f"np.array([[{cell}] * 2] * 2, dtype=object)", "fresh()")]]
    out = run(f"CALLS = {calls!r}\n", SELF_CHANGING_ENTRIES, cwd=tmp_path)
    assert len(out.splitlines()) == len(calls)


SEMI_MODEL = """
    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    m = pm.Model(env=env)
    x = m.addVar(lb=2, ub=4, vtype=pm.PMR.SEMICONT, name="x")
    y = m.addVar(ub=10, vtype=pm.PMR.INTEGER, name="y")
    m.addConstr(x + y >= 3)
    m.setObjective(x + 2 * y)
    m.update()
"""


@pytest.mark.parametrize("solve", [
    # The last solve's solution follows the start.
    "m.optimize(); y.Start = 5; m.optimize()",
    """
    m.NumStart = 2
    y.Start = 7
    m.Params.StartNumber = 1
    x.Start, y.Start = 3, 5
    m.optimize()
    """,
    """
    def give(model, where):
        if where == pm.PMR.Callback.MIPSOL:
            model.cbSetSolution([x, y], [3.0, 0.0])
    m.optimize(give)
    """,
])
def test_solutions_offered_during_the_search_of_a_model_with_semi_continuous_variables(tmp_path, solve):
    out = run(SEMI_MODEL, solve, "\nprint(m.Status, m.ObjVal)\n", cwd=tmp_path)
    assert out.splitlines()[-1] == "2 3.0"


# HiGHS's MIP presolve crashed on a row of integer variables with
# coefficients of 2e10: the row that keeps the first of two objectives, or
# the user's own.
LARGE_ROWS = """
    m = pm.Model()
    m.Params.OutputFlag = 0
    x = m.addVars(3, vtype=pm.PMR.INTEGER, lb=-3, ub=3)
    m.addConstr(x[0] - 3 * x[1] + 2 * x[2] <= 3)
    m.addConstr(x[0] - 3 * x[1] + 3 * x[2] == 1)
    m.ModelSense = pm.PMR.MAXIMIZE

    def answer():
        try:
            m.optimize()
        except pm.PelmoraError as e:
            return f"{e.errno} {e}"
        return f"{m.Status} {[v.X for v in x.values()]}"

    def two_objectives(size):
        m.setObjectiveN(2 * size * x[0] + 3 * x[1] + 3 * size * x[2] + 4 * size, 0, priority=3)
        m.setObjectiveN(7 * size * x[0] + 4 * size * x[1] + 5 * size * x[2], 1, priority=2)
        return answer()

    def own_row(size):
        m.NumObj = 1
        row = m.addConstr(2 * size * x[0] + 3 * size * x[2] >= 11 * size)
        m.setObjective(7 * x[0] + 4 * x[1] + 5 * x[2])
        found = answer()
        m.remove(row)
        return found
"""
SIZES = [1e8, 1e10, 1e12, 1e14, 1e16, 1e18, 1e20]
BEYOND = "10014 Coefficient 2e+{} of variable 0 in {} is too large for the solver (it takes less than 1e+{})"


@pytest.mark.parametrize("model, answers", [
    ("two_objectives", ["2 [1.0, 3.0, 3.0]"] * 6 + [BEYOND.format(20, "the objective", 20)]),
    ("own_row", ["2 [1.0, 3.0, 3.0]"] * 4 + [BEYOND.format(p, "constraint 2", 15) for p in (16, 18)]
     + ["10014 Right-hand side 1.1e+21 of constraint 2 is beyond the solver's infinity (1e+20)"]),
])
def test_rows_of_large_coefficients_over_integer_variables(tmp_path, model, answers):
    out = run(LARGE_ROWS, f"for size in {SIZES!r}:\n    print({model}(size))\n", cwd=tmp_path)
    assert out.splitlines() == answers


# SCIP's NLP heuristic at the root of 2,000 rotated cones had Ipopt order its
# KKT system by the METIS of libscip, which corrupted the heap. The time
# limit, 4 s on an idle machine, grows with the machine's pace: at a load of
# 25 to 30 on 8 cores SCIP had no point by 4 s.
def test_scips_search_of_many_rotated_cones(tmp_path):
    limit = max(4.0, 12 * reference_seconds())
    out = run("""
    import numpy as np
    from rivovivir import PMR
    n = 2000
    rng = np.random.default_rng(1)
    m = pm.Model(env=pm.Env(params={"OutputFlag": 0}))
    x = m.addMVar(n, lb=-PMR.INFINITY, obj=0.01 * rng.normal(size=n))
    s = m.addMVar(n, obj=rng.uniform(0.5, 1.5, n))
    z = m.addMVar(n)
    m.addVar(vtype=PMR.BINARY, obj=1.0)
    m.addConstr(z.sum() == 1)
    m.addConstr(x.sum() == 1)
    for a, b, c in zip(x.tolist(), s.tolist(), z.tolist()):
        m.addQConstr(a * a <= b * c)
    # The cutting-plane loop hands over at once; SCIP's root runs the heuristic.
    m.Params.BarIterLimit, m.Params.TimeLimit = 3, SECONDS_ALLOWED
    m.optimize()
    print(m.Status in (PMR.TIME_LIMIT, PMR.SUBOPTIMAL, PMR.OPTIMAL), m.SolCount > 0)
    """.replace("SECONDS_ALLOWED", repr(limit)), cwd=tmp_path)
    assert out.split() == ["True", "True"]
