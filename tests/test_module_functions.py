"""The module functions: help texts, parameter functions on the default
environment, read, models and system."""
import math
import re

import pytest

SHELL_HELP = """
  Pelmora shell.  Available top-level commands are:
    read(): Read a model from a file (e.g., m = read("junk.mps")
            typically followed by m.optimize())
    models(): Provide a list of the currently loaded models.
    setParam(): Change a parameter setting (e.g., setParam("NodeLimit", 10)).
    readParams(): Read parameter settings from a file.
    resetParams(): Reset parameters to their default values.
    paramHelp(): Get help on a parameter (e.g., paramHelp("NodeLimit")).
    writeParams(): Write current parameter settings to a file.
    system(): Perform a shell command (e.g., system("ls")).

  Additional help on each of these commands may be obtained by typing
  "help(command)" (e.g., help(setParam)).

  Additional commands are also available for the basic objects that are
  created and manipulated within the Pelmora optimizer.  More help on these
  commands can be obtained by typing:
    help(Model)     : the Pelmora model object
    help(Var)       : the Pelmora variable object
    help(Constr)    : the Pelmora constraint object
    help(Batch)     : the Pelmora batch object
    help(PMR.attr)  : Pelmora attributes
    help(PMR.param) : Pelmora parameters
  """

HELP_TEXTS = {
    "NodeLimit": """
  PARAMETER NAME:
    NodeLimit

  TYPE:
    Double

  PURPOSE:
    Terminate after the specified number of nodes have been explored in a
    branch-and-cut search, counted over every level of a model with several
    objectives (set in the multi-objective environment of a level, over that
    level alone).

  VALUES:
    Minimum : 0
    Maximum : 1e100
    Default : 1e100
  """,
    "Cuts": """
  PARAMETER NAME:
    Cuts

  TYPE:
    Integer

  PURPOSE:
    Meant to set the aggressiveness of overall cut generation.  It has no
    effect in this library: HiGHS chooses its cuts itself.

  VALUES:
    Minimum : -1
    Maximum :  3
    Default : -1

  NOTES:
    Values -1 to 3 are accepted and stored only: HiGHS's cut generation is
    the same for all of them.  The individual cut parameters (e.g.,
    CliqueCuts) have no effect either.
  """,
    "NodefileDir": """
  PARAMETER NAME:
    NodefileDir

  TYPE:
    String

  PURPOSE:
    Meant to choose the directory in which MIP node files are stored.  It has
    no effect in this library: the search tree stays in memory and no node
    file is written.

  VALUES:
    Default : "."
  """,
}

UNDOCUMENTED = {"DistributedMIPJobs", "CloudHost", "JobID"}
CUTS_GROUP = ["Cuts", "BQPCuts", "CliqueCuts", "CoverCuts", "CutAggPasses", "CutPasses",
              "FlowCoverCuts", "FlowPathCuts", "GomoryPasses", "GUBCoverCuts", "ImpliedCuts",
              "InfProofCuts", "MIPSepCuts", "MIRCuts", "ModKCuts", "NetworkAlg", "NetworkCuts",
              "ProjImpliedCuts", "PSDCuts", "LiftProjectCuts", "RelaxLiftCuts", "RLTCuts",
              "StrongCGCuts", "SubMIPCuts", "ZeroHalfCuts"]


def printed(capsys, call):
    assert call() is None
    return capsys.readouterr().out


def test_help(pm, capsys):
    assert printed(capsys, pm.help) == SHELL_HELP + "\n"
    assert printed(capsys, lambda: pm.help(pm.setParam)) == pm.setParam.__doc__ + "\n"
    assert printed(capsys, lambda: pm.help("setParam")) == str.__doc__ + "\n"
    assert printed(capsys, lambda: pm.help(argument=pm.pelmora)) == "None\n"


@pytest.mark.parametrize("name", sorted(HELP_TEXTS))
def test_param_help_texts_given_in_full(pm, capsys, no_default_env, name):
    assert printed(capsys, lambda: pm.paramHelp(name)) == HELP_TEXTS[name] + "\n"


def test_param_help_of_a_pattern_with_one_match(pm, capsys, no_default_env):
    out = printed(capsys, lambda: pm.paramHelp("Heu*"))
    assert out.startswith("\n  PARAMETER NAME:\n    Heuristics\n\n  TYPE:\n    Double\n")


def test_param_help_of_a_pattern_with_several_matches(pm, capsys, no_default_env):
    out = printed(capsys, lambda: pm.paramHelp(paramname="Pre*Encoding"))
    assert out == "Matching parameters: ['PreSOS1Encoding', 'PreSOS2Encoding']\n"


@pytest.mark.parametrize("name", ["NoSuchParam", "JobID", "nodelimit", "Zzz*"])
def test_param_help_without_a_text(pm, no_default_env, name):
    with pytest.raises(pm.PelmoraError) as info:
        pm.paramHelp(name)
    assert (info.value.errno, info.value.message) == (0, "No help found for parameter " + name)


def test_param_help_of_a_number(pm, no_default_env):
    with pytest.raises(TypeError):
        pm.paramHelp(5)


def test_param_help_overview_creates_the_default_env(pm, capsys, no_default_env):
    out = printed(capsys, pm.paramHelp)
    assert out == str(pm.ParamConstClass.__doc__) + "\n"
    assert pm.pelmora._getdefaultenv(False) is not None


def parse_help(text):
    sections = dict(re.findall(r"\n  ([A-Z ]+):\n((?:    .*\n|\n)*?)(?=\n  [A-Z ]+:\n|  $)",
                               text))
    return {k: [l.strip() for l in v.splitlines() if l.strip()] for k, v in sections.items()}


def as_number(text, kind):
    v = float(text)
    if kind is float and abs(v) >= 1e100:
        return math.copysign(math.inf, v)
    return kind(v)


def test_every_documented_parameter_has_a_text_that_matches_the_library(
        pm, capsys, no_default_env):
    env = pm.pelmora._getdefaultenv()
    names = env._paramlist("*")
    documented = [n for n in names if n not in UNDOCUMENTED]
    assert len(documented) == 169
    with_notes = []
    for name in documented:
        text = printed(capsys, lambda: pm.paramHelp(name))[:-1]
        assert text.startswith("\n  PARAMETER NAME:\n") and text.endswith("\n  "), name
        s = parse_help(text)
        assert s["PARAMETER NAME"] == [name] and s["PURPOSE"], name
        if "NOTES" in s:
            with_notes.append(name)
        info = env._getParamInfo(name)
        kind = info[1]
        assert s["TYPE"] == [{int: "Integer", float: "Double", str: "String"}[kind]], name
        values = dict(line.split(" : ") for line in s["VALUES"])
        if kind is str:
            assert values == {"Default": '"%s"' % info[5]}, name
        else:
            assert [as_number(values[k].strip(), kind) for k in ("Minimum", "Maximum", "Default")] \
                == [info[3], info[4], info[5]], name
    assert sorted(with_notes) == sorted(CUTS_GROUP + ["OBBT"])
    for name in UNDOCUMENTED:
        with pytest.raises(pm.PelmoraError):
            pm.paramHelp(name)


@pytest.mark.parametrize("name, expected", [
    ("NodeLimit", ("NodeLimit", float, math.inf, 0.0, math.inf, math.inf)),
    ("threads", ("threads", int, 0, 0, 1024, 0)),
    ("timelim*", ("TimeLimit", float, math.inf, 0.0, math.inf, math.inf)),
])
def test_get_param_info(pm, no_default_env, name, expected):
    assert pm.getParamInfo(name) == expected


@pytest.mark.parametrize("name", ["*Limit", "NoSuchParam", "PELM_PAR_Hidden", 5, None])
def test_get_param_info_without_one_parameter(pm, no_default_env, name):
    with pytest.raises(pm.PelmoraError) as info:
        pm.getParamInfo(name)
    assert (info.value.errno, info.value.message) == (0, "Unknown parameter %s" % name)


def test_parameter_functions_use_the_default_env(pm, capsys, no_default_env):
    assert pm.setParam(paramname="TimeLimit", newvalue=12) is None
    env = pm.pelmora._getdefaultenv(False)
    assert env is not None and env._getParamInfo("TimeLimit")[2] == 12.0
    assert pm.fixTuneParam("TimeLimit") is None
    assert pm.resetParams() is None
    assert env._getParamInfo("TimeLimit")[2] == math.inf
    # Notices go to the library's log, which echoes them on standard output.
    assert capsys.readouterr().out.endswith("Reset all parameters to their default values\n")


@pytest.mark.parametrize("call", [
    lambda pm, path: pm.readParams(path),
    lambda pm, path: pm.writeParams(path),
])
def test_parameter_files_the_library_refuses(pm, no_default_env, tmp_path, call):
    with pytest.raises(pm.PelmoraError) as info:
        call(pm, str(tmp_path / "missing" / "p.prm"))
    assert info.value.errno != 0 and info.value.message


@pytest.mark.parametrize("call", [
    lambda pm: pm.getParamInfo(paramname="TimeLimit"),
    lambda pm: pm.fixTuneParam(paramname="TimeLimit"),
    lambda pm: pm.readParams(filename="x"),
    lambda pm: pm.writeParams(filename="x"),
    lambda pm: pm.system(command="true"),
    lambda pm: pm.setParam("TimeLimit"),
])
def test_calling_forms(pm, call):
    with pytest.raises(TypeError):
        call(pm)


def test_system(pm):
    assert pm.system("exit 3") is None
    assert pm.system("true") is None


def test_read_of_a_wildcard_matching_nothing(pm, capsys, no_default_env, tmp_path):
    pattern = str(tmp_path / "*.mps")
    with pytest.raises(pm.PelmoraError) as info:
        pm.read(pattern)
    assert (info.value.errno, info.value.message) == (0, "Unable to read model")
    assert capsys.readouterr().out == "No file matching '%s' found\n" % pattern
    assert pm.pelmora._getdefaultenv(False) is None


def test_read_failure_prints_the_library_message(pm, capsys, no_default_env, tmp_path):
    with pytest.raises(pm.PelmoraError) as info:
        pm.read(filename=str(tmp_path / "missing.mps"))
    assert (info.value.errno, info.value.message) == (0, "Unable to read model")
    env = pm.pelmora._getdefaultenv(False)
    assert env is not None
    library_text = pm.PelmoraError(0, env).message  # the environment's last error
    assert library_text and capsys.readouterr().out == library_text + "\n"


def test_read_takes_the_first_match_in_name_order(pm, capsys, no_default_env, tmp_path):
    for name in ["b.lp", "a.lp", "c.lp"]:
        (tmp_path / name).write_text("not a model\n")
    with pytest.raises(pm.PelmoraError, match="Unable to read model"):
        pm.read(str(tmp_path / "?.lp"))
    out = capsys.readouterr().out
    assert str(tmp_path / "a.lp") in out and "b.lp" not in out and "c.lp" not in out


def test_read_params_of_the_default_env(pm, no_default_env, tmp_path):
    path = tmp_path / "pelmora.prm"
    path.write_text("# List of changed parameters\nTimeLimit      100\nIterationLimit 1000\n")
    pm.readParams(str(path))
    assert pm.getParamInfo("TimeLimit")[2] == 100.0
    assert pm.getParamInfo("IterationLimit")[2] == 1000.0


def test_read_with_a_disposed_env(pm, tmp_path):
    env = pm.Env()
    env.dispose()
    with pytest.raises(pm.PelmoraError, match="Invalid Environment"):
        pm.read(str(tmp_path / "model.mps"), env)


def test_models_and_dispose_never_create_the_default_env(pm, capsys, no_default_env):
    assert pm.models() is None and pm.disposeDefaultEnv() is None
    assert capsys.readouterr().out == "No models currently loaded\n"
    assert pm.pelmora._getdefaultenv(False) is None


@pytest.mark.parametrize("name", ["paramHelp", "system", "read", "models", "disposeDefaultEnv",
                                  "getParamInfo", "fixTuneParam", "setParam", "resetParams",
                                  "readParams", "writeParams"])
def test_function_docstring_layout(pm, name):
    doc = getattr(pm, name).__doc__
    assert doc.startswith("\n  ROUTINE:\n    %s(" % name) and doc.endswith("\n  ")
    for line in doc[1:-3].splitlines():
        assert line == "" or re.match(r"  [A-Z ]+:$", line) or line.startswith("    ")
