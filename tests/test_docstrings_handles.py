"""Docstrings of the element handles and of the matrix classes.

Which members carry a docstring, and in which layout: a sectioned help text
(headings ROUTINE/PROPERTY, PURPOSE, ... at a fixed indentation), a one-line
sentence, or none at all.
"""
import pytest

import rivovivir as pm

SECTIONED, LINE, TWO_LINES = "sectioned", "line", "two lines"
HEADINGS = ["ROUTINE", "PROPERTY", "PURPOSE", "ARGUMENTS", "RETURN VALUE",
            "EXAMPLE", "NOTES"]

SHAPE_TEXT = "The shape of the expression, as a tuple of ints"
NDIM_TEXT = "The number of dimensions of this expression"
SIZE_TEXT = "The number of elements in this expression"

_HANDLE_ATTRS = {"getAttr": SECTIONED, "setAttr": SECTIONED}
_MCONSTR = {"tolist": SECTIONED, "getAttr": SECTIONED, "setAttr": SECTIONED,
            "shape": LINE, "ndim": LINE, "size": TWO_LINES}

# class name -> (heading indentation, {member: layout, or (layout, exact text)})
DOCUMENTED = {
    "Var": (4, dict(_HANDLE_ATTRS, index=SECTIONED, sameAs=SECTIONED)),
    "Constr": (4, dict(_HANDLE_ATTRS, index=SECTIONED, sameAs=SECTIONED)),
    "SOS": (4, _HANDLE_ATTRS),
    "QConstr": (4, _HANDLE_ATTRS),
    "GenConstr": (4, _HANDLE_ATTRS),
    "MVar": (8, {**{m: SECTIONED for m in (
        "copy", "tolist", "fromlist", "fromvar", "transpose", "T", "reshape",
        "item", "sum", "diagonal", "getAttr", "setAttr")},
        "shape": LINE, "ndim": LINE, "size": LINE}),
    "MLinExpr": (8, {**{m: SECTIONED for m in (
        "zeros", "item", "clear", "getConstant", "copy", "sum", "getValue")},
        "shape": (LINE, SHAPE_TEXT), "ndim": (LINE, NDIM_TEXT),
        "size": (LINE, SIZE_TEXT)}),
    "MQuadExpr": (8, {**{m: SECTIONED for m in (
        "item", "zeros", "copy", "sum", "getValue", "clear")},
        "shape": (LINE, SHAPE_TEXT), "ndim": (LINE, NDIM_TEXT),
        "size": (LINE, SIZE_TEXT)}),
    "MConstr": (8, _MCONSTR),
    "MQConstr": (8, _MCONSTR),
}


def _members(cls):
    """(name, kind, docstring) of every function member in the class body."""
    for name, value in vars(cls).items():
        if isinstance(value, property):
            yield name, "property", value.__doc__
        elif isinstance(value, (staticmethod, classmethod)):
            yield name, "method", value.__func__.__doc__
        elif callable(value):
            yield name, "method", value.__doc__


MEMBER_CASES = [
    pytest.param(clsname, name, kind, doc, id=f"{clsname}.{name}")
    for clsname in DOCUMENTED
    for name, kind, doc in _members(getattr(pm, clsname))
]


def _check_sectioned(doc, indent, name, kind):
    pad = " " * indent
    first = "PROPERTY" if kind == "property" else "ROUTINE"
    assert doc.startswith("\n" + pad + first + ":\n")
    assert doc.endswith("\n" + pad) and not doc.endswith("\n\n" + pad)
    lines = doc.split("\n")[1:-1]
    found = []
    for i, line in enumerate(lines):
        heading = line[len(pad):-1] if line.startswith(pad) else None
        if heading in HEADINGS and line == pad + heading + ":":
            found.append(heading)
            assert i == 0 or lines[i - 1] == "", f"no blank line before {heading}"
            assert lines[i + 1].startswith(pad + "  "), f"empty section {heading}"
        else:
            assert line == "" or line.startswith(pad + "  "), repr(line)
            assert not line.endswith(" "), repr(line)
    assert found == sorted(set(found), key=HEADINGS.index), found
    assert "PURPOSE" in found and "EXAMPLE" in found
    # The first section names the member itself: the call or the property.
    call = lines[1].strip()
    assert call == name if kind == "property" else call.startswith(name + "(")


@pytest.mark.parametrize("clsname, name, kind, doc", MEMBER_CASES)
def test_member_docstring_layout(clsname, name, kind, doc):
    indent, documented = DOCUMENTED[clsname]
    expected = documented.get(name)
    if expected is None:
        assert doc is None
        return
    layout, exact = expected if isinstance(expected, tuple) else (expected, None)
    assert isinstance(doc, str) and doc
    if layout == SECTIONED:
        _check_sectioned(doc, indent, name, kind)
    else:
        lines = doc.split("\n")
        assert len(lines) == (2 if layout == TWO_LINES else 1)
        assert lines[0] == lines[0].strip()
        assert all(l.strip() and not l.endswith(" ") for l in lines)
        if exact is not None:
            assert doc == exact


def test_every_documented_member_exists():
    for clsname, (_, documented) in DOCUMENTED.items():
        names = {name for name, _, _ in _members(getattr(pm, clsname))}
        assert set(documented) <= names, clsname


# class name -> (text before the first sentence, first sentence, ending,
#                exact length or None)
CLASS_DOCS = {
    "Var": ("\n  ", "Pelmora variable object.", "\n  ", None),
    "Constr": ("\n  ", "Pelmora constraint object.", "\n  ", None),
    "SOS": ("\n  ", "Pelmora SOS object.", "\n  ", None),
    "QConstr": ("\n  ", "Pelmora quadratic constraint object.", "\n  ", None),
    "GenConstr": ("\n  ", "Pelmora GenConstr object.", "\n  ", None),
    "MVar": ("\n    ",
             "Matrix variable handle, acting as an array of Var objects.",
             "\n    ", 367),
    "MLinExpr": ("\n    ", "Matrix linear expression handle, acting as an "
                 "array of LinExpr objects.", "\n    ", 500),
    "MQuadExpr": ("\n    ", "Matrix quadratic expression handle, acting as an "
                  "array of QuadExpr objects.", "\n    ", None),
    "MConstr": ("", "Matrix constraint handle, acting as an array of Constr "
                "objects.", "\n    ", None),
    "MQConstr": ("", "Matrix quadratic constraint handle, acting as an array "
                 "of QConstr objects.", "\n    ", None),
}


@pytest.mark.parametrize("clsname", list(CLASS_DOCS))
def test_class_docstring(clsname):
    lead, sentence, end, length = CLASS_DOCS[clsname]
    doc = getattr(pm, clsname).__doc__
    assert doc.startswith(lead + sentence + "\n")
    assert doc.endswith(end) and not doc.endswith("\n" + end)
    if length is not None:
        assert len(doc) == length
    # Every further line is indented like the first one (or deeper), empty
    # lines stay empty.
    pad = end[1:]
    for line in doc.split("\n")[2 if lead else 1:-1]:
        assert line == "" or (line.startswith(pad) and not line.endswith(" ")), \
            repr(line)
