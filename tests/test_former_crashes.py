"""Inputs and situations that once crashed the process or reached freed
memory, each run in a child interpreter: the child must end normally, with
a clean error where the input is wrong."""
import pathlib
import subprocess
import sys
import textwrap

import pytest

TESTS = pathlib.Path(__file__).resolve().parent

PROLOGUE = f"""
import sys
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


def run(*code, cwd, timeout=120):
    """Runs the pieces of code in a child interpreter, one after the other;
    its output once it ended normally."""
    script = PROLOGUE + "".join(textwrap.dedent(piece) for piece in code)
    child = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=timeout,
                           cwd=cwd)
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
    ("pm.Model(env=pm.Env(cenv=m._cmodel))", "PelmoraError: Invalid environment: the handle is of a model"),
    ("pm.Env(cenv=m._cmodel).resetParams()", "PelmoraError: Invalid environment: the handle is of a model"),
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
    # interrupted by Ctrl-C.
    """
    import os, signal
    m = hard_mip(pm.Model())
    threading.Thread(target=solve, args=(m,)).start()
    threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT)).start()
    """,
])
def test_exit_while_another_thread_solves(tmp_path, main):
    out = run(SOLVE_AT_EXIT, main, """
        started.wait(30)
        print("leaving", flush=True)
        """, cwd=tmp_path)
    assert "leaving" in out.splitlines()


def test_reading_an_endless_device(tmp_path):
    (tmp_path / "zero.lp").symlink_to("/dev/zero")
    out = run("""
        attempt(lambda: pm.read("zero.lp"))
        """, cwd=tmp_path, timeout=60)
    assert out.splitlines() == ["File 'zero.lp', line 1: NUL character in the text",
                                "PelmoraError: Unable to read model"]
