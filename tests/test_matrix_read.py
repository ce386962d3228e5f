"""getA and getQ: the constraint matrix and the quadratic objective read
back as scipy sparse matrices."""
import numpy as np
import pytest
import scipy.sparse as sp

from matrix_helpers import m  # noqa: F401


def test_constraint_matrix_round_trip(m):
    x = m.addMVar(6)
    dense = sp.random(5, 6, density=0.4, random_state=3).toarray()
    dense[2, :] = 0  # an empty row
    A = sp.csr_matrix(dense)
    m.addMConstr(A, x, "<", np.ones(5))
    got = m.getA()  # the rows wait for the update, which getA runs
    assert isinstance(got, sp.csr_matrix) and got.shape == (5, 6)
    assert got.indptr.dtype == got.indices.dtype == np.int32 and got.data.dtype == np.float64
    assert got.indptr[2] == got.indptr[3] and got.indptr[-1] == A.nnz
    assert np.array_equal(got.toarray(), A.toarray())


@pytest.mark.parametrize("rows, expected", [(0, (0, 3)), (2, (2, 3))])
def test_constraint_matrix_without_nonzeros(m, rows, expected):
    x = m.addMVar(3)
    m.addMConstr(np.zeros((rows, 3)), x, "<", np.zeros(rows))
    got = m.getA()
    assert got.shape == expected and got.nnz == 0 and list(got.indptr) == [0] * (rows + 1)


def test_quadratic_objective_round_trip(m):
    x = m.addMVar(3)
    m.update()
    assert m.getQ().shape == (3, 3) and m.getQ().nnz == 0
    Q = sp.coo_matrix(([1.0, 2.0, 3.0], ([0, 2, 1], [1, 2, 0])), shape=(3, 3))
    m.setMObjective(Q, None, 0.0, x, x)
    assert m.getQ().nnz == 0  # getQ does not update the model
    m.update()
    got = m.getQ()
    assert isinstance(got, sp.coo_matrix) and got.shape == (3, 3)
    # Entries as the library lists them, neither summed nor mirrored.
    assert sorted(zip(got.row, got.col, got.data)) == [(0, 1, 1.0), (1, 0, 3.0), (2, 2, 2.0)]
