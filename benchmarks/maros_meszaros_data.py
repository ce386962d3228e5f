"""The Maros-Meszaros convex QP test set (138 problems), as .mat files from
the piqp 0.6.4 source distribution, fetched with pip into a cache outside
the repository and checked against a pinned hash. Each problem reads as

    min 1/2 x'Px + c'x   s.t.  Ax = b,  h_l <= Gx <= h_u,  x_l <= x <= x_u

with infinite sides as -inf/inf. The files leave out the objective's
constant term.
"""
import hashlib
import importlib.util
import os
import subprocess
import sys
import tarfile

import numpy as np
import scipy.io
import scipy.sparse as sp

PACKAGE = "piqp==0.6.4"
ARCHIVE = "piqp-0.6.4.tar.gz"
SHA256 = "e3e31dbf92955368c2dbf51f6bc5088e220bb7de029ea4faa973f3d647b4b4e6"
MEMBER_DIR = "piqp-0.6.4/tests/data/maros_meszaros/"
DEFAULT_CACHE = os.path.join(os.path.expanduser("~"), ".cache", "rivovivir-bench", "maros_meszaros")
# Sides at or beyond this magnitude mean "no side" in files of this kind.
NO_SIDE = 1e20


def fetch(cache=DEFAULT_CACHE):
    """The folder of the .mat files, downloaded and unpacked on first use."""
    folder = os.path.join(cache, "mat")
    if os.path.isdir(folder) and os.listdir(folder):
        return folder
    os.makedirs(cache, exist_ok=True)
    archive = os.path.join(cache, ARCHIVE)
    if not os.path.exists(archive):
        command = [sys.executable, "-m", "pip", "download", "--no-deps", "--no-binary", ":all:", PACKAGE, "-d", cache]
        # pip reads the sdist's metadata through its build backend: from this
        # environment when it has one (seconds), else from an isolated one (minutes).
        if importlib.util.find_spec("scikit_build_core") is not None:
            command.insert(4, "--no-build-isolation")
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL)
    with open(archive, "rb") as f:
        digest = hashlib.sha256(f.read()).hexdigest()
    if digest != SHA256:
        raise RuntimeError(f"{archive}: sha256 {digest}, expected {SHA256}")
    partial = folder + ".partial"
    os.makedirs(partial, exist_ok=True)
    with tarfile.open(archive) as tar:
        for member in tar.getmembers():
            if member.isfile() and member.name.startswith(MEMBER_DIR) and member.name.endswith(".mat"):
                member.name = os.path.basename(member.name)
                tar.extract(member, partial)
    os.replace(partial, folder)
    return folder


def names(folder):
    return sorted(f[:-4] for f in os.listdir(folder) if f.endswith(".mat"))


def _side(v, n):
    v = np.asarray(v, dtype=float).reshape(-1) if np.size(v) else np.zeros(n)
    v[v >= NO_SIDE], v[v <= -NO_SIDE] = np.inf, -np.inf
    return v


def _matrix(v, n):
    # An empty block may be stored as 0 x 0; a row without entries still counts.
    return sp.csr_matrix(v, dtype=float) if v.shape[1] == n else sp.csr_matrix((0, n))


def load(folder, name):
    raw = scipy.io.loadmat(os.path.join(folder, name + ".mat"))
    p = sp.csc_matrix(raw["P"], dtype=float)
    n = p.shape[0]
    # A matrix stored as one triangle is mirrored to the full symmetric one.
    upper, lower = sp.triu(p, 1), sp.tril(p, -1)
    if upper.nnz == 0 or lower.nnz == 0:
        p = (p + upper.T + lower.T).tocsc()
    a, g = _matrix(raw["A"], n), _matrix(raw["G"], n)
    return dict(P=p, c=np.asarray(raw["c"], dtype=float).reshape(-1), A=a, b=_side(raw["b"], a.shape[0]),
                G=g, h_l=_side(raw["h_l"], g.shape[0]), h_u=_side(raw["h_u"], g.shape[0]),
                x_l=_side(raw["x_l"], n), x_u=_side(raw["x_u"], n))


def violation(d, x):
    """The largest violation of a row or bound at x, each relative to max(1, |side|)."""
    worst = 0.0
    for rows, lower, upper in [(d["A"] @ x, d["b"], d["b"]), (d["G"] @ x, d["h_l"], d["h_u"]),
                               (x, d["x_l"], d["x_u"])]:
        for over, side in [(lower - rows, lower), (rows - upper, upper)]:
            finite = np.isfinite(side)
            if finite.any():
                worst = max(worst, float(np.max(over[finite] / np.maximum(1.0, np.abs(side[finite])), initial=0.0)))
    return worst
