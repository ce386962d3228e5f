"""The example programs run as a user runs them and print their known optima."""
import pathlib
import subprocess
import sys

import pytest

EXAMPLES = pathlib.Path(__file__).resolve().parent.parent / "examples"


def run(name):
    done = subprocess.run([sys.executable, str(EXAMPLES / name)], capture_output=True, text=True,
                          timeout=120, cwd=EXAMPLES)
    assert done.returncode == 0, done.stderr
    # The solver's log goes to the same output; the example's own lines
    # are the last ones.
    return done.stdout.splitlines()


def tail_from(lines, first):
    starts = [i for i, line in enumerate(lines) if line.startswith(first)]
    assert starts, lines
    return lines[starts[-1]:]


def test_diet():
    lines = tail_from(run("diet.py"), "Cost: ")
    assert lines[0] == "Cost: 11.8289"
    bought = {line[2:12].strip(): float(line[12:]) for line in lines[1:]}
    assert bought == pytest.approx({"hamburger": 0.604514, "milk": 6.97014, "ice cream": 2.59132}, rel=1e-5)


def test_facility():
    assert tail_from(run("facility.py"), "Cost: ") == [
        "Cost: 295",
        "  open Avon",
        "    north  20",
        "  open Cole",
        "    centre 30",
        "    south  25",
    ]


def test_knapsack():
    assert tail_from(run("knapsack.py"), "Value: ") == [
        "Value: 15",
        "  packed: stove, lamp, rope, food",
        "  weight: 8 of 15",
    ]
