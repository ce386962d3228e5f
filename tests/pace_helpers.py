"""The machine's pace, for tests that time a solve or a stop: the seconds
of a reference solve made in the same test, before the timed work and
again after it. A bound on the timed work is a ratio to the slower of the
two, so that it holds on a machine shared with other work as on an idle
one (both slow down alike)."""
import time

import rivovivir as pm
from rivovivir import PMR
from large_qp_helpers import build, sparse_family

# ProxQP's sparse back end solves it in about 0.3 s on an idle machine, in
# slices of a few iterations, as the QPs that stop tests time run.
REFERENCE = sparse_family(1500, 1)


def reference_seconds():
    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    m = build(pm.Model(env=env), REFERENCE)
    began = time.perf_counter()
    m.optimize()
    took = time.perf_counter() - began
    assert m.Status == PMR.OPTIMAL
    m.dispose()
    env.dispose()
    return took


class Pace:
    """Made before the timed work (a reference solve then); seconds() after
    it makes another and gives the slower."""

    def __init__(self):
        self.before = reference_seconds()

    def seconds(self):
        return max(self.before, reference_seconds())

