"""A child forked while other threads solve with callbacks finds no lock of
the library or the module held by a thread it lacks: forked at any moment
(between solves, in a callback, in a log handler, in a signal handler, on
the main thread or another), it runs on and solves again, with and without
a callback. A lock held at the fork hangs about one child in a few hundred,
so each case forks hundreds of them; every child has a deadline, and a hang
is a failure."""
from test_former_crashes import run

# A model solved in no time, whose optimum is 2.
TINY = """
    from rivovivir import PMR

    env = pm.Env(params={"OutputFlag": 0, "Threads": 1})


    def tiny(output=0):
        m = pm.Model(env=env)
        x, y = m.addVar(vtype=PMR.BINARY), m.addVar(vtype=PMR.BINARY)
        m.addConstr(x + y <= 1)
        m.setObjective(x + 2 * y, PMR.MAXIMIZE)
        m.Params.OutputFlag = output
        return m
    """

# Four threads solve tiny models with callbacks all along, one of them
# forking in its callbacks; the main thread forks between its solves, in
# their callbacks, in their log handler and in a signal handler that comes
# every few milliseconds wherever it is. Each child solves two models, the
# second with a callback (a handler's child right there, the others once
# the solve they forked in has failed as the forked copy it is).
FORKS_BESIDE_SOLVES = """
    import io, logging, os, signal, sys, threading, time

    # Children forked at each site: fewer where each costs a solve, fewest
    # where that solve logs.
    FORKS = {"between": 400, "callback": 200, "log": 100, "signal": 300, "thread": 300}
    MAIN_SITES = ("between", "callback", "log")
    FORKED = (PMR.ERROR_OPTIMIZATION_IN_PROGRESS, "The model is being solved in the process this one was forked from")
    children = {site: [] for site in FORKS}
    in_child = []


    def in_the_child(outcome, expected):
        code = 4  # an exception
        try:
            solved, again, called = tiny(), tiny(), []
            solved.optimize()
            again.optimize(lambda model, where: called.append(where))
            code = 0 if (outcome, solved.ObjVal, again.ObjVal, bool(called)) == (expected, 2, 2, True) else 3
        finally:
            os._exit(code)


    def fork(site):
        if in_child or len(children[site]) >= FORKS[site]:
            return
        pid = os.fork()
        if pid:
            children[site].append(pid)
            return
        in_child.append(site)
        signal.signal(signal.SIGALRM, signal.SIG_DFL)
        signal.alarm(30)  # should the parent be gone
        if site == "signal":
            in_the_child(None, None)  # wherever the handler ran


    # A solve with a callback; at the site given, its callback or its log
    # handler forks at its first call. What the forked copy raises.
    def solve(site=None):
        m, first = tiny(output=int(site == "log")), []

        def callback(model, where):
            if site in ("callback", "thread") and not first:
                first.append(where)
                fork(site)
        try:
            logged[:] = [first] if site == "log" else []
            m.optimize(callback)
        except pm.PelmoraError as e:
            if not in_child:
                raise
            return (e.errno, str(e))
        finally:
            logged.clear()


    logged = []  # the first records of the solve whose log handler forks


    class ForkingHandler(logging.Handler):
        def handle(self, record):  # without the handler's lock, which the child would lack
            if logged and not logged[0]:
                logged[0].append(record)
                fork("log")


    def churn(site):
        while True:
            outcome = solve(site)
            if in_child:
                in_the_child(outcome, FORKED)


    sys.stdout = io.StringIO()  # the log lines
    logger = logging.getLogger("rivovivir")
    logger.setLevel(logging.INFO)
    logger.addHandler(ForkingHandler())
    for k in range(4):
        threading.Thread(target=churn, args=("thread" if k == 0 else None,), daemon=True).start()
    signal.signal(signal.SIGALRM, lambda signum, frame: fork("signal"))
    signal.setitimer(signal.ITIMER_REAL, 0.004, 0.004)

    ended = {}


    def reap():
        while True:
            try:
                pid, status = os.waitpid(-1, os.WNOHANG)
            except ChildProcessError:  # none left
                return
            if not pid:
                return
            ended[pid] = status


    def wanted(sites):
        return [site for site in sites if len(children[site]) < FORKS[site]]


    while wanted(FORKS):
        for site in wanted(MAIN_SITES):
            outcome = fork(site) if site == "between" else solve(site)
            if in_child:
                in_the_child(outcome, None if site == "between" else FORKED)
        reap()
        time.sleep(0 if wanted(MAIN_SITES) else 0.001)  # the handler and the thread fork the rest
    signal.setitimer(signal.ITIMER_REAL, 0)
    # A child that has not ended by the deadline hangs: it is killed (9).
    deadline = time.monotonic() + 10
    forked = [pid for pids in children.values() for pid in pids]
    while time.monotonic() < deadline and any(pid not in ended for pid in forked):
        reap()
        time.sleep(0.01)
    for pid in forked:
        if pid not in ended:
            os.kill(pid, signal.SIGKILL)
            ended[pid] = os.waitpid(pid, 0)[1]
    for site, pids in children.items():
        # A handler that comes while one forks may fork once more.
        failed = [ended[pid] for pid in pids if ended[pid]]
        print(site, len(pids) >= FORKS[site], "failed:", failed, file=sys.__stdout__)
    """


def test_children_forked_anywhere_beside_solves_with_callbacks_solve_again(tmp_path):
    # 1,300 children, each solving twice: 171 s and more at a load of 25 to 30 on 8 cores.
    out = run(TINY, FORKS_BESIDE_SOLVES, cwd=tmp_path, timeout=600)
    sites = ("between", "callback", "log", "signal", "thread")
    assert out.splitlines() == [f"{site} True failed: []" for site in sites]


# Pools of worker processes forked while four threads solve with callbacks;
# each worker solves with a callback. A pool whose workers do not all answer
# within the deadline fails the case at once.
FORK_POOLS_BESIDE_SOLVES = """
    import multiprocessing, threading

    def solved(k):
        m, called = tiny(), []
        m.optimize(lambda model, where: called.append(where))
        return m.ObjVal + k, bool(called)


    def churn():
        while True:
            tiny().optimize(lambda model, where: None)


    for _ in range(4):
        threading.Thread(target=churn, daemon=True).start()
    context = multiprocessing.get_context("fork")
    answered = 0
    for _ in range(100):
        with context.Pool(8) as pool:
            try:
                got = pool.map_async(solved, range(16), chunksize=1).get(timeout=10)
            except multiprocessing.TimeoutError:
                break
        answered += got == [(2.0 + k, True) for k in range(16)]
    print("pools answered:", answered)
    """


def test_fork_pools_made_beside_solves_with_callbacks_answer(tmp_path):
    out = run(TINY, FORK_POOLS_BESIDE_SOLVES, cwd=tmp_path, timeout=240)
    assert out.splitlines() == ["pools answered: 100"]
