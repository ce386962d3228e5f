"""Docstrings of Model and Batch: which members carry one, and their layout.

A documented member has the sectioned help text (headings at four blanks,
their text at six, one blank line between sections, ending in a line break
and four blanks), except three special forms of Model: close (only the call
and one sentence) and addVars and addConstrs (the call form, then prose).
"""
import pytest

import rivovivir as pm

HEADINGS = ["ROUTINE", "PURPOSE", "ARGUMENTS", "RETURN VALUE", "EXAMPLE",
            "NOTES"]

# Members (namespace keys) that carry no docstring; every other function
# member of the class body has one.
UNDOCUMENTED = {
    "Model": {
        "__init__", "__dir__", "__del__", "_typename", "_typeenum",
        "__enter__", "__exit__", "__repr__", "_Model__indexname",
        "_Model__genexpr_key", "_splitlongmessage", "display", "__getattr__",
        "__setattr__", "_Model__setup", "_Model__getVar", "_Model__getConstr",
        "_Model__getSOS", "_Model__getQConstr", "_Model__getGenConstr",
        "_owns", "_Model__isAttrAvailable", "_removeone", "fixTuneParam",
        "prefetchAttr", "_Model__feasrelax", "_getConstrName",
        "_Model__addConstr", "_addNDConstr", "_addNDQConstr", "_createX",
        "_nd_indexed_names", "getQ", "_v811_setMObjective", "cbGet",
        "_map_coldata_to_vars", "cbGetNodeRel", "cbGetSolution",
        "cbSetSolution", "cbUseSolution", "cbCut", "cbLazy",
        "_Model__cbCutOrLazy", "_Model__getupdatemode", "__copy__", "__deepcopy__",
    },
    "Batch": {
        "__init__", "__getattr__", "__setattr__", "__del__", "__enter__",
        "__exit__", "__eq__", "__repr__", "__dir__", "__copy__", "__deepcopy__",
    },
    "Model._Model__listify": {"__init__", "flatten", "listify"},
}

CLOSE_DOC = "\n    ROUTINE:\n      close()\n\n    Synonymous to Model.dispose().\n    "
PROSE = {"addVars": "addVars(*indexes, ", "addConstrs": "addConstrs(constrs, name="}


def _class(path):
    cls = pm
    for part in path.split("."):
        cls = getattr(cls, part)
    return cls


def _functions(cls):
    """(namespace key, function object) of every function member."""
    for key, value in vars(cls).items():
        if isinstance(value, property):
            yield key, value.fget
        elif isinstance(value, staticmethod):
            yield key, value.__func__
        elif callable(value) and not isinstance(value, type):
            yield key, value


CASES = [pytest.param(path, key, func, id=f"{path}.{key}")
         for path in UNDOCUMENTED for key, func in _functions(_class(path))]


def _sections(doc):
    """Checks the sectioned layout line by line; returns {heading: lines}."""
    assert doc.startswith("\n    ROUTINE:\n"), doc[:40]
    assert doc.endswith("\n    ") and not doc.endswith("\n\n    ")
    lines = doc.split("\n")[1:-1]
    sections, current = {}, None
    for i, line in enumerate(lines):
        if line.startswith("    ") and line[4:-1] in HEADINGS and line.endswith(":"):
            current = line[4:-1]
            assert current not in sections, f"{current} twice"
            assert i == 0 or lines[i - 1] == "", f"no blank line before {current}"
            sections[current] = []
        else:
            assert line == "" or line.startswith("      "), repr(line)
            assert not line.endswith(" "), repr(line)
            sections[current].append(line[6:])
    order = list(sections)
    assert order == [h for h in HEADINGS if h in sections], order
    for heading, body in sections.items():
        while body and not body[-1]:
            body.pop()
        assert body and body[0], f"empty section {heading}"
    return sections


@pytest.mark.parametrize("path, key, func", CASES)
def test_member_docstring(path, key, func):
    doc = func.__doc__
    if key in UNDOCUMENTED[path]:
        assert doc is None
        return
    name = func.__name__
    code = func.__code__
    params = code.co_varnames[:code.co_argcount]
    if path == "Model" and name == "close":
        assert doc == CLOSE_DOC
    elif path == "Model" and name in PROSE:
        assert doc.startswith("\n    " + PROSE[name])
        assert doc.endswith("\n    ") and not doc.endswith("\n\n    ")
        assert all(not l.endswith(" ") for l in doc.split("\n")[:-1])
    else:
        sections = _sections(doc)
        assert set(HEADINGS[:5]) <= set(sections)
        # ROUTINE is the call with the member's own argument names.
        call = sections["ROUTINE"][0]
        assert call.startswith(name + "(") and call.endswith(")")
        inner = call[len(name) + 1:-1]
        args = [a.split("=")[0].strip() for a in inner.split(",")] if inner else []
        assert args == list(params[1:])
        if params == ("self",):
            assert sections["ARGUMENTS"] == ["None."]


def test_counts_and_class_docstrings():
    documented = {path: [k for k, f in _functions(_class(path)) if f.__doc__]
                  for path in UNDOCUMENTED}
    assert len(documented["Model"]) == 106
    assert len(documented["Batch"]) == 8
    assert documented["Model._Model__listify"] == []
    with_notes = [k for k in documented["Model"]
                  if "\n    NOTES:\n" in getattr(pm.Model, k).__doc__]
    assert len(with_notes) == 10, with_notes

    for cls, first in ((pm.Model, "Pelmora model object."),
                       (pm.Batch, "Pelmora batch object.")):
        doc = cls.__doc__
        assert doc.startswith("\n  " + first)
        assert doc.endswith("\n  ") and not doc.endswith("\n\n  ")
        for line in doc.split("\n")[1:-1]:
            assert line == "" or (line.startswith("  ") and not line.endswith(" ")), line
    # Four blocks, the third naming the 34 further methods.
    blocks = pm.Model.__doc__.strip("\n ").split("\n\n")
    assert len(blocks) == 4
    assert blocks[2].count("()") == 34 and "help(Model.optimize)" in blocks[3]
