"""Every parameter keeps its word. The parameter table (src/pelmora/tables/
params.def) marks each parameter READ (the library or the module acts on it)
or NO_EFFECT (stored and validated only); the help texts follow the mark, the
sources name exactly the parameters marked READ, and the README names the
others. The tests read the checkout, as CI runs them on one."""
import pathlib
import re

import pytest

ROOT = pathlib.Path(__file__).resolve().parents[1]
SRC = ROOT / "src"
ROW = re.compile(r'^PMR_(?:INT|DBL|STR)_PARAM\((\w+), .*, (READ|NO_EFFECT), "(.*)"\)$', re.M)
# Files that list every parameter by name without acting on any: the table,
# the PMR.Param constants, the help texts and the overview of all parameters.
LISTINGS = {SRC / "pelmora/tables/params.def", SRC / "rivovivir/module/paramconst.cpp",
            SRC / "rivovivir/core/param_help_texts.def", SRC / "rivovivir/core/param_overview.cpp"}
SOURCES = {".cpp", ".h", ".def", ".py"}


def table():
    """name -> (mark, one-line meaning), in the table's order."""
    rows = ROW.findall((SRC / "pelmora/tables/params.def").read_text())
    return {name: (mark, meaning) for name, mark, meaning in rows}


def named_in_sources():
    """The names the sources use as P_<Name> or as the text "<Name>"."""
    named = set()
    for path in SRC.rglob("*"):
        if path.suffix in SOURCES and path not in LISTINGS:
            text = path.read_text(errors="replace")
            named.update(re.findall(r"\bP_(\w+)\b", text))
            named.update(re.findall(r'"(\w+)"', text))
    return named


def flat(text):
    """The words of a text on one line, in lower case."""
    return " ".join(text.split()).lower()


def test_the_table_marks_every_parameter_of_the_library(pm):
    env = pm.Env(empty=True)
    assert list(table()) == env._paramlist("*")
    env.dispose()


def test_each_help_names_the_effect_or_says_no_effect(pm, capsys, no_default_env):
    wrong = []
    for name, (mark, meaning) in table().items():
        texts = [meaning]
        try:
            pm.paramHelp(name)
            texts.append(capsys.readouterr().out)
        except pm.PelmoraError:  # DistributedMIPJobs, CloudHost and JobID have no help text
            pass
        says = ["no effect" in flat(t) for t in texts]
        if says != [mark == "NO_EFFECT"] * len(texts):
            wrong.append((name, mark, says))
    assert wrong == []


def test_the_sources_act_on_the_parameters_marked_read():
    named = named_in_sources()
    marks = table()
    read = {name for name, (mark, _) in marks.items() if mark == "READ"}
    unread = sorted(read - named)
    assert not unread, "marked READ, yet named nowhere in src/: %s" % unread
    used = sorted((set(marks) - read) & named)
    assert not used, "marked NO_EFFECT, yet named in src/: %s" % used


def test_the_readme_names_each_parameter_without_effect():
    readme = (ROOT / "README.md").read_text()
    section = readme[readme.index("## What it does not do"):]
    bullet = section[section.index("parameters have no effect"):]
    bullet = bullet[:bullet.index("\n- ")]
    listed = re.findall(r"`(\w+)`", bullet)
    without = [name for name, (mark, _) in table().items() if mark == "NO_EFFECT"]
    assert sorted(set(listed) - {"paramHelp", "Presolve", "THManager", "ServerTimeout", "PelmoraError"}) == sorted(without)
    assert ("%d parameters have no effect" % len(without)) in section


def test_the_readme_names_the_parameters_without_help(pm, capsys, no_default_env):
    readme = " ".join((ROOT / "README.md").read_text().split())
    said = re.search(r"except for ((?:`\w+`,? )+and `\w+`), which have no help at all: the overview has no row "
                     r"for them, and `paramHelp` raises `PelmoraError` \(code 0\) \"No help found for parameter (\w+)\"",
                     readme)
    assert said, "the README names no parameter without help"
    named = re.findall(r"`(\w+)`", said.group(1))
    refused = {}
    for name in table():
        try:
            pm.paramHelp(name)
        except pm.PelmoraError as e:
            refused[name] = (e.errno, str(e))
    capsys.readouterr()
    assert sorted(refused) == sorted(named) and said.group(2) in named
    assert refused[said.group(2)] == (0, "No help found for parameter " + said.group(2))
    overview = type(pm.PMR.Param).__doc__
    assert [name for name in named if re.search(r"\b%s\b" % name, overview)] == []
