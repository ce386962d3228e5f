"""Solves and the end of the process: a solve started after the module's
exit hook still calls its callbacks, and a daemon thread whose callback or
log handler never returns does not keep the process from exiting."""
import subprocess
import sys
import textwrap

import pytest

from test_former_crashes import PROLOGUE, run

LAZY_SOLVE = """
    import atexit

    def solve(pm=None):
        if pm is None:
            import rivovivir as pm
        env = pm.Env(empty=True)
        env.setParam("OutputFlag", 0)
        env.start()
        m = pm.Model(env=env)
        x, y = m.addVar(vtype="I", ub=10), m.addVar(vtype="I", ub=10)
        m.setObjective(x + y, pm.PMR.MAXIMIZE)
        m.Params.LazyConstraints = 1

        def callback(model, where):
            if where == pm.PMR.Callback.MIPSOL and sum(model.cbGetSolution([x, y])) > 3.5:
                model.cbLazy(x + y <= 3)

        m.optimize(callback)
        print(m.Status, m.ObjVal, flush=True)

    class SolvesWhenCollected:
        def __init__(self, pm):
            # Nothing can be imported, and the names of this module may be
            # gone, when the interpreter collects it.
            self.solve, self.pm = solve, pm

        def __del__(self):
            self.solve(self.pm)
    """


# Both run after the module's exit hook: the atexit function was registered
# before the module's, and the object is collected as the interpreter ends.
@pytest.mark.parametrize("arrange", [
    "atexit.register(solve)\nimport rivovivir",
    "import rivovivir\nkept = SolvesWhenCollected(rivovivir)",
], ids=["atexit", "__del__"])
def test_a_solve_after_the_exit_hook_calls_its_callbacks(tmp_path, arrange):
    script = textwrap.dedent(LAZY_SOLVE) + arrange + "\n"
    child = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, timeout=60, cwd=tmp_path)
    assert (child.returncode, child.stdout, child.stderr) == (0, "2 3.0\n", "")


DAEMON_THAT_WAITS = """
    import logging, threading, time
    from solve_helpers import hard_mip

    env = pm.Env(empty=True)
    env.setParam("OutputFlag", {output})
    env.start()
    m = hard_mip(pm.Model(env=env))
    started = threading.Event()

    def waits_for_good():
        started.set()
        threading.Event().wait()

    def keeps_running():
        started.set()
        while True:  # asks for the lock again and again, also once the interpreter ends
            time.sleep(0.001)

    # A filter holds no lock of the logging package's (a handler holds its
    # own, which the package's exit hook waits for).
    logging.getLogger("rivovivir").addFilter(lambda record: waits_for_good())
    logging.getLogger("rivovivir").setLevel(logging.INFO)
    threading.Thread(target=m.optimize, args=({callback},), daemon=True).start()
    started.wait(30)
    print("leaving", flush=True)
    """


@pytest.mark.parametrize("output, callback", [
    (0, "lambda model, where: waits_for_good()"),
    (0, "lambda model, where: keeps_running()"),
    (1, "None"),
], ids=["callback-waits", "callback-keeps-running", "log-handler-waits"])
def test_a_daemon_thread_inside_a_callback_does_not_keep_the_process_alive(tmp_path, output, callback):
    out = run(DAEMON_THAT_WAITS.format(output=output, callback=callback), cwd=tmp_path, timeout=30)
    assert out.splitlines()[-1] == "leaving"
