"""The matrix classes reach numpy and scipy.sparse while another thread
imports scipy.sparse (here its first use, in a program that had not needed
it): every use waits for that import to end, as an import statement does,
and a child forked meanwhile finds it ended. Each case runs in a child
interpreter of its own, where scipy was not imported yet."""
import pytest

from test_former_crashes import run

PRODUCTS_BESIDE_AN_IMPORT = """
    import os, sys, threading, time
    import numpy as np
    assert "scipy" not in sys.modules

    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    m = pm.Model(env=env)
    x = m.addMVar(3)
    Q = np.arange(9.0).reshape(3, 3)

    def product():
        try:
            p = x @ Q
            return f"{{type(p).__name__}} {{p.shape}}"
        except Exception as e:
            return f"{{type(e).__name__}}: {{e}}"

    imported, outcomes = threading.Event(), set()
    go = threading.Barrier(8)

    def importer():
        go.wait()
        import scipy.sparse
        imported.set()

    def products():
        go.wait()
        while not imported.is_set():
            outcomes.add(product())

    threads = [threading.Thread(target=importer)] + [threading.Thread(target=products) for _ in range(7)]
    for t in threads:
        t.start()
    time.sleep({fork_after})
    child = os.fork()
    if child == 0:
        print("child:", product(), flush=True)
        os._exit(0)
    for _ in range(200):
        if os.waitpid(child, os.WNOHANG)[0]:
            break
        time.sleep(0.1)
    else:
        os.kill(child, 9)
        os.waitpid(child, 0)
        print("child: hangs")
    for t in threads:
        t.join()
    outcomes.add(product())
    print("threads:", sorted(outcomes))
    """


@pytest.mark.parametrize("fork_after", [0.0, 0.02, 0.05, 0.1, 0.2])
def test_products_wait_for_an_import_under_way(tmp_path, fork_after):
    out = run(PRODUCTS_BESIDE_AN_IMPORT.format(fork_after=fork_after), cwd=tmp_path, timeout=90)
    assert out.splitlines() == ["child: MLinExpr (3,)", "threads: ['MLinExpr (3,)']"]
