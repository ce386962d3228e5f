"""The machine's pace, for tests that time a solve or a stop: the seconds
of a reference solve made in the same test, before the timed work and
again after it. A bound on the timed work is a ratio to the slower of the
two, so that it holds on a machine shared with other work as on an idle
one (both slow down alike). Timed by the processor time of the process
instead (`clock=time.process_time`), the two are counted in work, which a
processor shared with other work does not stretch."""
import time

import rivovivir as pm
from rivovivir import PMR
from large_qp_helpers import build, sparse_family

# ProxQP's sparse back end solves it in about 0.3 s on an idle machine, in
# slices of a few iterations, as the QPs that stop tests time run.
REFERENCE = sparse_family(1500, 1)


def reference_seconds(clock=time.perf_counter):
    env = pm.Env(empty=True)
    env.setParam("OutputFlag", 0)
    env.start()
    m = build(pm.Model(env=env), REFERENCE)
    began = clock()
    m.optimize()
    took = clock() - began
    assert m.Status == PMR.OPTIMAL
    m.dispose()
    env.dispose()
    return took


class Pace:
    """Made before the timed work (a reference solve then); seconds() after
    it makes another and gives the slower."""

    def __init__(self, clock=time.perf_counter):
        self.clock = clock
        self.before = reference_seconds(clock)

    def seconds(self):
        return max(self.before, reference_seconds(self.clock))

