"""The solver's worker threads stay between the solves of a program that
solves one model after another (starting and joining them cost a small LP
ten times its solve), and end once no solve came for a while."""
import json

from test_former_crashes import run

# In a child of its own: a fresh process has no solving thread yet.
SOLVES = """
    import json, os, time
    from rivovivir import PMR
    from solve_helpers import knapsack

    def threads_now():
        return set(os.listdir("/proc/self/task"))

    def solved(m):
        m.reset()
        m.optimize()
        return (m.Status, m.ObjVal) == (PMR.OPTIMAL, 9)

    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    m = knapsack(pm.Model(env=env))
    m.Params.Threads = 3
    before = threads_now()
    ok = [solved(m)]
    started = threads_now() - before
    kept = []
    for _ in range(5):
        ok.append(solved(m))
        kept.append(started <= threads_now())
    # Idle, the solving thread ends its workers and stays.
    end = time.monotonic() + 10
    while len(started & threads_now()) > 1 and time.monotonic() < end:
        time.sleep(0.05)
    idle = len(started & threads_now())
    ok.append(solved(m))
    print(json.dumps(dict(ok=ok, started=len(started), kept=kept, idle=idle)))
"""


def test_worker_threads_serve_the_next_solves_and_end_when_idle(tmp_path):
    out = json.loads(run(SOLVES, cwd=tmp_path).splitlines()[-1])
    assert all(out["ok"]), out
    # The solving thread and the solver's two workers, there for each later
    # solve (on a loaded machine, a solve may come before the solving thread
    # looks for it, and go to another); once idle, the solving thread alone.
    assert out["started"] == 3 and all(out["kept"]) and out["idle"] == 1, out
