"""The model store: lazy update, deletions, range slacks, normalised terms,
the other element kinds, copies."""
import ctypes

import pytest

from conftest import dbls, ints, texts

INVALID_ARGUMENT, DUPLICATES, INDEX_OUT_OF_RANGE = 10003, 10018, 10006


def test_additions_are_seen_after_update(lib, api):
    api.add_vars(2, names=["x", "y"])
    assert api.add_constr([0, 1], [1.0, 2.0], b"<", 4.0, "c") == 0
    assert api.int_attr("NumVars") == 0 and api.int_attr("NumConstrs") == 0
    assert lib.PMRgetconstrs(api.m, ctypes.byref(ctypes.c_int()), None, None, None, 0, 1) == INDEX_OUT_OF_RANGE
    api.update()
    assert (api.int_attr("NumVars"), api.int_attr("NumConstrs"), api.int_attr("NumNZs")) == (2, 1, 2)
    assert api.row(0) == [(0, 1.0), (1, 2.0)]


@pytest.mark.parametrize("blocks", [1, 5])  # a short row and one of 25 terms
def test_repeated_indices_are_merged_and_zeros_dropped(lib, api, blocks):
    api.add_vars(3 * blocks)
    ind = [i + 3 * b for b in range(blocks) for i in (2, 0, 2, 1, 1)]
    assert api.add_constr(ind, [1.0, 4.0, 2.0, 5.0, -5.0] * blocks, b"=", 1.0) == 0
    api.update()
    assert api.row(0) == [pair for b in range(blocks) for pair in ((2 + 3 * b, 3.0), (3 * b, 4.0))]


@pytest.mark.parametrize("ind, val, sense, rhs, code", [
    ([0], [float("nan")], b"<", 0.0, INVALID_ARGUMENT),
    ([0], [float("inf")], b"<", 0.0, INVALID_ARGUMENT),
    ([0], [1.0], b"!", 0.0, INVALID_ARGUMENT),
    ([0], [1.0], b"<", float("nan"), INVALID_ARGUMENT),
    ([5], [1.0], b"<", 0.0, INDEX_OUT_OF_RANGE),
    ([-1], [1.0], b"<", 0.0, INDEX_OUT_OF_RANGE),
])
def test_bad_rows_are_refused_whole(api, ind, val, sense, rhs, code):
    api.add_vars(1)
    assert api.add_constr(ind, val, sense, rhs) == code
    api.update()
    assert api.int_attr("NumConstrs") == 0


def test_rows_added_as_one_block(lib, api):
    api.add_vars(3)
    api.ok(lib.PMRaddconstrs(api.m, 3, 5, ints([0, 3, 3]), ints([2, 0, 2, 1, 1]), dbls([1.0, 4.0, 2.0, 5.0, 0.0]),
                             b"<>=", dbls([1.0, 2.0, 3.0]), texts(["a", None, "c"])))
    api.update()
    assert api.int_attr("NumConstrs") == 3
    assert [api.row(i) for i in range(3)] == [[(2, 3.0), (0, 4.0)], [], [(1, 5.0)]]
    assert api.str_list("ConstrName", [0, 1, 2]) == ["a", "R1", "c"]
    assert api.dbl_list("RHS", [0, 1, 2]) == [1.0, 2.0, 3.0]


@pytest.mark.parametrize("long_ind, long_row", [
    (list(range(20)), [(j, 1.0) for j in range(20)]),  # stored as given
    (list(range(19)) + [3], [(j, 2.0 if j == 3 else 1.0) for j in range(19)]),  # a repeat far apart
])
def test_blocks_after_stored_rows_keep_their_offsets(lib, api, long_ind, long_row):
    api.add_vars(20)
    api.ok(lib.PMRaddconstrs(api.m, 2, 3, ints([0, 2]), ints([4, 5, 6]), dbls([1.0, 2.0, 3.0]), b"<<",
                             dbls([0.0, 0.0]), None))
    # Entries before the first start belong to no row; an empty row in between.
    ind = [9] + [7, 8] + long_ind
    api.ok(lib.PMRaddconstrs(api.m, 3, len(ind), ints([1, 3, 3]), ints(ind), dbls([5.0] + [1.0] * (len(ind) - 1)),
                             b"<>=", dbls([1.0, 2.0, 3.0]), None))
    api.update()
    assert [api.row(i) for i in range(5)] == [[(4, 1.0), (5, 2.0)], [(6, 3.0)], [(7, 1.0), (8, 1.0)], [], long_row]


@pytest.mark.parametrize("beg, ind, sense, rhs, code", [
    ([0, 1], [0, 3], b"<<", [0.0, 0.0], INDEX_OUT_OF_RANGE),
    ([0, 1], [0, 1], b"<!", [0.0, 0.0], INVALID_ARGUMENT),
    ([0, 1], [0, 1], b"<<", [0.0, float("nan")], INVALID_ARGUMENT),
    ([0, 3], [0, 1], b"<<", [0.0, 0.0], INVALID_ARGUMENT),
    ([1, 0], [0, 1], b"<<", [0.0, 0.0], INVALID_ARGUMENT),
])
def test_a_bad_row_refuses_the_whole_block(lib, api, beg, ind, sense, rhs, code):
    api.add_vars(3)
    assert lib.PMRaddconstrs(api.m, 2, 2, ints(beg), ints(ind), dbls([1.0, 1.0]), sense, dbls(rhs), None) == code
    api.update()
    assert api.int_attr("NumConstrs") == 0


def test_bad_vtype_is_refused(lib, api):
    assert lib.PMRaddvar(api.m, 0, None, None, 0.0, 0.0, 1.0, b"Q", None) == INVALID_ARGUMENT
    assert api.error() == "Invalid vtype 'Q'"


def test_deletions_compact_and_renumber(lib, api):
    api.add_vars(5, names=["a", "b", "c", "d", "e"])
    api.add_constr([0, 1], [1.0, 1.0], name="r0")
    api.add_constr([1, 3, 4], [2.0, 3.0, 4.0], name="r1")
    api.add_constr([4], [5.0], name="r2")
    api.update()
    api.ok(lib.PMRdelvars(api.m, 2, ints([1, 1])))
    api.ok(lib.PMRdelconstrs(api.m, 1, ints([0])))
    assert api.int_attr("NumVars") == 5  # marks wait for the update
    api.update()
    assert api.str_list("VarName", [0, 1, 2, 3]) == ["a", "c", "d", "e"]
    assert api.str_list("ConstrName", [0, 1]) == ["r1", "r2"]
    assert api.row(0) == [(2, 3.0), (3, 4.0)]
    assert api.row(1) == [(3, 5.0)]


def test_pending_elements_can_be_used_and_deleted_before_update(lib, api):
    api.add_vars(2, names=["x", "y"])
    assert api.add_constr([1], [1.0], name="uses_pending") == 0
    api.ok(lib.PMRdelvars(api.m, 1, ints([0])))
    api.update()
    assert api.str_list("VarName", [0]) == ["y"]
    assert api.row(0) == [(0, 1.0)]


def set_update_mode(lib, model, mode):
    assert lib.PMRsetintparam(lib.PMRgetenv(model), b"UpdateMode", mode) == 0


def test_range_slack_follows_the_pending_columns(lib, api):
    api.add_vars(2, names=["x", "y"])
    api.ok(lib.PMRaddrangeconstr(api.m, 2, ints([0, 1]), dbls([1.0, 1.0]), 1.0, 3.0, b"rng"))
    api.add_vars(1, names=["z"])
    # Only one bound beyond 1e25: no slack column.
    api.ok(lib.PMRaddrangeconstr(api.m, 1, ints([2]), dbls([1.0]), -1e30, 5.0, b"half"))
    api.update()
    assert api.int_attr("NumVars") == 4
    assert api.dbl_list("LB", [3]) == [1.0] and api.dbl_list("UB", [3]) == [3.0]
    assert api.row(0) == [(0, 1.0), (1, 1.0), (3, -1.0)]
    sense = ctypes.c_char()
    api.ok(lib.PMRgetcharattrelement(api.m, b"Sense", 0, ctypes.byref(sense)))
    assert sense.value == b"=" and api.dbl_list("RHS", [0]) == [0.0]
    assert api.row(1) == [(2, 1.0)]


def test_range_without_slack_under_update_mode_0(lib, api):
    set_update_mode(lib, api.m, 0)
    api.add_vars(2)
    api.ok(lib.PMRaddrangeconstr(api.m, 2, ints([0, 1]), dbls([1.0, 1.0]), 1.0, 3.0, None))
    api.update()
    assert api.int_attr("NumVars") == 2
    assert api.row(0) == [(0, 1.0), (1, 1.0)]
    assert api.dbl_list("RHS", [0]) == [3.0]


def test_deleting_a_slack_restores_the_range(lib, api):
    api.add_vars(1)
    api.ok(lib.PMRaddrangeconstr(api.m, 1, ints([0]), dbls([2.0]), -1.0, 4.0, None))
    api.update()
    api.ok(lib.PMRdelvars(api.m, 1, ints([1])))
    api.update()
    assert api.int_attr("NumVars") == 1
    assert api.row(0) == [(0, 2.0)]
    assert api.dbl_list("RHS", [0]) == [4.0]


def test_coefficient_changes(lib, api):
    api.add_vars(3)
    api.add_constr([0, 1], [1.0, 1.0])
    api.update()
    api.ok(lib.PMRchgcoeffs(api.m, 3, ints([0, 0, 0]), ints([1, 2, 0]), dbls([0.0, 5.0, 9.0])))
    v = ctypes.c_double()
    api.ok(lib.PMRgetcoeff(api.m, 0, 1, ctypes.byref(v)))
    assert v.value == 1.0
    api.update()
    assert api.row(0) == [(0, 9.0), (2, 5.0)]
    nz, beg = ctypes.c_size_t(), (ctypes.c_size_t * 1)()
    ind, val = (ctypes.c_int * 1)(), (ctypes.c_double * 1)()
    api.ok(lib.PMRXgetvars(api.m, ctypes.byref(nz), beg, ind, val, 2, 1))
    assert (nz.value, ind[0], val[0]) == (1, 0, 5.0)


def test_quadratic_objective_and_constraint_round_trip(lib, api):
    api.add_vars(3)
    api.ok(lib.PMRsetobjective(api.m, -1, 2.5, 2, ints([0, 0]), dbls([1.0, 1.0]),
                               3, ints([0, 1, 0]), ints([1, 2, 1]), dbls([1.0, 4.0, 2.0])))
    api.ok(lib.PMRaddqconstr(api.m, 1, ints([2]), dbls([3.0]), 1, ints([1]), ints([0]), dbls([2.0]), b"<", 9.0, b"q"))
    api.update()
    assert (api.int_attr("ModelSense"), api.int_attr("NumQNZs"), api.int_attr("IsQP")) == (-1, 2, 1)
    nq = ctypes.c_int()
    rows, cols, vals = (ctypes.c_int * 2)(), (ctypes.c_int * 2)(), (ctypes.c_double * 2)()
    api.ok(lib.PMRgetq(api.m, ctypes.byref(nq), rows, cols, vals))
    assert list(zip(rows, cols, vals)) == [(0, 1, 3.0), (1, 2, 4.0)]
    assert api.dbl_list("Obj", [0, 1]) == [2.0, 0.0]
    lnz, qnz = ctypes.c_int(), ctypes.c_int()
    li, lv = (ctypes.c_int * 1)(), (ctypes.c_double * 1)()
    qr, qc, qv = (ctypes.c_int * 1)(), (ctypes.c_int * 1)(), (ctypes.c_double * 1)()
    api.ok(lib.PMRgetqconstr(api.m, 0, ctypes.byref(lnz), li, lv, ctypes.byref(qnz), qr, qc, qv))
    assert (li[0], lv[0], qr[0], qc[0], qv[0]) == (2, 3.0, 1, 0, 2.0)


def test_sos_and_general_constraints_round_trip(lib, api):
    api.add_vars(4)
    api.ok(lib.PMRaddsos(api.m, 1, 2, ints([2]), ints([0]), ints([3, 1]), dbls([1.0, 2.0])))
    assert lib.PMRaddsos(api.m, 1, 2, ints([1]), ints([0]), ints([3, 3]), dbls([1.0, 2.0])) == DUPLICATES
    api.ok(lib.PMRaddgenconstrMax(api.m, b"mx", 0, 2, ints([1, 2]), 4.0))
    api.ok(lib.PMRaddgenconstrIndicator(api.m, None, 3, 1, 3, ints([1, 2, 1]), dbls([1.0, 2.0, 1.0]), b">", 6.0))
    api.ok(lib.PMRaddgenconstrPow(api.m, b"p", 1, 2, 2.5, b"FuncPieces=4"))
    api.update()
    t, n, beg = (ctypes.c_int * 1)(), ctypes.c_int(), (ctypes.c_int * 1)()
    ind, w = (ctypes.c_int * 2)(), (ctypes.c_double * 2)()
    api.ok(lib.PMRgetsos(api.m, ctypes.byref(n), t, beg, ind, w, 0, 1))
    assert (t[0], list(ind), list(w)) == (2, [3, 1], [1.0, 2.0])
    res, cnt, const = ctypes.c_int(), ctypes.c_int(), ctypes.c_double()
    api.ok(lib.PMRgetgenconstrMax(api.m, 0, ctypes.byref(res), ctypes.byref(cnt), None, ctypes.byref(const)))
    ops = (ctypes.c_int * cnt.value)()
    api.ok(lib.PMRgetgenconstrMax(api.m, 0, None, None, ops, None))
    assert (res.value, list(ops), const.value) == (0, [1, 2], 4.0)
    binval, sense, rhs = ctypes.c_int(), ctypes.c_char(), ctypes.c_double()
    ind2, val2 = (ctypes.c_int * 2)(), (ctypes.c_double * 2)()
    api.ok(lib.PMRgetgenconstrIndicator(api.m, 1, ctypes.byref(res), ctypes.byref(binval), ctypes.byref(cnt),
                                        ind2, val2, ctypes.byref(sense), ctypes.byref(rhs)))
    assert (res.value, binval.value, list(ind2), list(val2), sense.value, rhs.value) == \
        (3, 1, [1, 2], [2.0, 2.0], b">", 6.0)
    x, y, a = ctypes.c_int(), ctypes.c_int(), ctypes.c_double()
    api.ok(lib.PMRgetgenconstrPow(api.m, 2, ctypes.byref(x), ctypes.byref(y), ctypes.byref(a)))
    assert (x.value, y.value, a.value) == (1, 2, 2.5)
    pieces = ctypes.c_int()
    api.ok(lib.PMRgetintattrelement(api.m, b"FuncPieces", 2, ctypes.byref(pieces)))
    assert pieces.value == 4
    assert lib.PMRgetgenconstrAbs(api.m, 0, None, None) == INVALID_ARGUMENT
    assert api.error() == "General constraint 0 is of type MAX, not ABS"


def deleted_general_constraints(lib, api):
    n = ctypes.c_int()
    api.ok(lib.PMRgetdeletedgenconstrs(api.m, ctypes.byref(n), None))
    ind = (ctypes.c_int * n.value)()
    api.ok(lib.PMRgetdeletedgenconstrs(api.m, ctypes.byref(n), ind))
    return list(ind)


def test_a_deleted_variable_takes_the_general_constraints_that_need_it(lib, api):
    api.add_vars(4)
    api.ok(lib.PMRaddgenconstrMax(api.m, b"kept", 0, 2, ints([1, 2]), -1e100))  # operand 1 is dropped
    api.ok(lib.PMRaddgenconstrAbs(api.m, b"argument", 3, 1))
    api.ok(lib.PMRaddgenconstrMin(api.m, b"only operand", 0, 1, ints([1]), 1e100))
    api.ok(lib.PMRaddgenconstrPow(api.m, b"marked", 2, 3, 2.0, None))
    api.update()
    api.ok(lib.PMRaddgenconstrIndicator(api.m, b"pending", 1, 1, 1, ints([2]), dbls([1.0]), b"<", 1.0))
    api.ok(lib.PMRdelgenconstrs(api.m, 1, ints([3])))
    assert deleted_general_constraints(lib, api) == [3]
    api.ok(lib.PMRdelvars(api.m, 1, ints([1])))
    assert deleted_general_constraints(lib, api) == [1, 2, 3, 4]
    api.update()
    assert (api.int_attr("NumGenConstrs"), api.str_list("GenConstrName", [0])) == (1, ["kept"])
    res, cnt, ops = ctypes.c_int(), ctypes.c_int(), ints([-7, -7])
    api.ok(lib.PMRgetgenconstrMax(api.m, 0, ctypes.byref(res), ctypes.byref(cnt), ops, None))
    assert (res.value, cnt.value, ops[0]) == (0, 1, 1)
    assert deleted_general_constraints(lib, api) == []
    assert lib.PMRgetdeletedgenconstrs(api.m, None, None) != 0


def merged_terms(keys, val):
    """Repeats summed into the first occurrence, zero sums dropped."""
    sums = {}
    for key, v in zip(keys, val):
        sums[key] = sums.get(key, 0.0) + v
    return [(key, v) for key, v in sums.items() if v != 0.0]


@pytest.mark.parametrize("ind, val", [
    ([3, 1, 3, 2, 1], [1.0, 2.0, 4.0, 0.0, -2.0]),  # 1 cancels out, 2 has a zero
    ([k % 13 for k in range(40)], [float((-1) ** k * (k % 5)) for k in range(40)]),
])
def test_clean_calls(lib, ind, val):
    n = ctypes.c_int(len(ind))
    cind, cval = ints(ind), dbls(val)
    assert lib.PMRclean2(ctypes.byref(n), cind, cval) == 0
    assert list(zip(cind[:n.value], cval[:n.value])) == merged_terms(ind, val)
    # Pairs: each ordered low index first, then merged alike.
    rows = [k % 3 for k in ind]
    n = ctypes.c_int(len(ind))
    r, c, v = ints(rows), ints(ind), dbls(val)
    assert lib.PMRclean3(ctypes.byref(n), r, c, v) == 0
    pairs = [(min(a, b), max(a, b)) for a, b in zip(rows, ind)]
    assert list(zip(zip(r[:n.value], c[:n.value]), v[:n.value])) == merged_terms(pairs, val)


def test_copy_is_independent(lib, api):
    api.add_vars(2, names=["x", "y"])
    api.ok(lib.PMRsetintparam(lib.PMRgetenv(api.m), b"Threads", 3))
    copy = lib.PMRcopymodel(api.m)
    try:
        assert lib.PMRupdatemodel(copy) == 0
        api.ok(lib.PMRdelvars(api.m, 1, ints([0])))
        api.update()
        n = ctypes.c_int()
        assert lib.PMRgetintattr(copy, b"NumVars", ctypes.byref(n)) == 0 and n.value == 2
        assert api.int_attr("NumVars") == 1
        threads = ctypes.c_int()
        assert lib.PMRgetintparaminfo(lib.PMRgetenv(copy), b"Threads", ctypes.byref(threads), None, None, None) == 0
        assert threads.value == 3
    finally:
        lib.PMRfreemodel(copy)


@pytest.mark.parametrize("first, later", [
    (None, ["p", ""]),        # names arrive after unnamed elements
    (["a", "", "c"], None),   # unnamed elements after named ones
    (None, None),             # no name anywhere until one is set
])
def test_names_follow_appends_renames_and_deletions(lib, api, first, later):
    api.add_vars(3, names=first)
    api.add_constr([0], [1.0])
    api.update()
    api.add_vars(2, names=later)
    api.add_constr([1], [1.0], name="late" if later else None)
    api.update()
    expected = (first or ["C0", "C1", "C2"]) + (later or ["C3", "C4"])
    expected = [name or "C%d" % j for j, name in enumerate(expected)]
    assert api.str_list("VarName", list(range(5))) == expected
    api.ok(lib.PMRsetstrattrelement(api.m, b"VarName", 4, b"renamed"))
    api.ok(lib.PMRdelvars(api.m, 1, ints([1])))
    api.ok(lib.PMRdelconstrs(api.m, 1, ints([0])))
    api.update()
    kept = expected[:1] + expected[2:4] + ["renamed"]
    # Unnamed elements take the generated name of their new position.
    kept = [name if name != "C%d" % j else "C%d" % i
            for i, (j, name) in enumerate(zip([0, 2, 3, 4], kept))]
    assert api.str_list("VarName", list(range(4))) == kept
    assert api.str_list("ConstrName", [0]) == ["late" if later else "R0"]
    index = ctypes.c_int()
    for i, name in enumerate(kept):
        api.ok(lib.PMRgetvarbyname(api.m, name.encode(), ctypes.byref(index)))
        assert index.value == i
