"""Parameter files: only changed parameters are written and never a secret;
a file is applied whole or not at all."""
import ctypes

import pytest

FILE_READ = 10012


def int_param(lib, env, name):
    v = ctypes.c_int()
    assert lib.PMRgetintparaminfo(env, name, ctypes.byref(v), None, None, None) == 0
    return v.value


def dbl_param(lib, env, name):
    v = ctypes.c_double()
    assert lib.PMRgetdblparaminfo(env, name, ctypes.byref(v), None, None, None) == 0
    return v.value


def str_param(lib, env, name):
    v = ctypes.create_string_buffer(512)
    assert lib.PMRgetstrparaminfo(env, name, v, None) == 0
    return v.value.decode()


@pytest.fixture
def other_env(new_env):
    return new_env()


@pytest.mark.parametrize("suffix", [".prm", ".prm.gz"])
def test_written_files_hold_changed_parameters_and_no_secret(lib, env, other_env, tmp_path, suffix):
    log = tmp_path / "run log.txt"
    assert lib.PMRsetintparam(env, b"Threads", 3) == 0
    assert lib.PMRsetdblparam(env, b"TimeLimit", 10.5) == 0
    assert lib.PMRsetdblparam(env, b"Cutoff", -1e100) == 0
    assert lib.PMRsetstrparam(env, b"LogFile", str(log).encode()) == 0
    assert lib.PMRsetstrparam(env, b"CloudSecretKey", b"s3cr3t") == 0
    assert lib.PMRsetstrparam(env, b"ServerPassword", b"hunter2") == 0
    path = tmp_path / ("settings" + suffix)
    assert lib.PMRwriteparams(env, str(path).encode()) == 0
    if suffix == ".prm":
        assert path.read_text().splitlines() == [
            "# Parameter settings that differ from the defaults", "Cutoff -inf", "TimeLimit 10.5", f"LogFile {log}",
            "Threads 3"]
    assert b"s3cr3t" not in path.read_bytes() and b"hunter2" not in path.read_bytes()
    assert lib.PMRreadparams(other_env, str(path).encode()) == 0
    assert (int_param(lib, other_env, b"Threads"), dbl_param(lib, other_env, b"TimeLimit"),
            dbl_param(lib, other_env, b"Cutoff"), str_param(lib, other_env, b"LogFile")) == (3, 10.5, -1e100, str(log))
    assert str_param(lib, other_env, b"CloudSecretKey") == ""


def test_comments_blank_lines_and_any_letter_case(lib, env, tmp_path):
    path = tmp_path / "p.prm"
    path.write_text("# tuned settings\n\n  threads   2\nMIPGAP 1e-3\n# TimeLimit 1\nBestObjStop -Infinity\n")
    assert lib.PMRreadparams(env, str(path).encode()) == 0
    assert (int_param(lib, env, b"Threads"), dbl_param(lib, env, b"MIPGap"), dbl_param(lib, env, b"TimeLimit"),
            dbl_param(lib, env, b"BestObjStop")) == (2, 1e-3, 1e100, -1e100)


@pytest.mark.parametrize("bad_line, problem", [
    ("Threads many", "invalid value 'many' for parameter Threads"),
    ("Threads 1.5", "invalid value '1.5' for parameter Threads"),
    ("NoSuchParameter 1", "unknown parameter 'NoSuchParameter'"),
    ("Threads 5000", "Value 5000 out of range for parameter Threads (minimum 0, maximum 1024)"),
    ("TimeLimit", "expected one value for parameter TimeLimit"),
    ("TimeLimit 1 2", "expected one value for parameter TimeLimit"),
    ("LogFile /no/such/dir/log.txt", "Unable to open log file '/no/such/dir/log.txt' for writing"),
])
def test_a_file_with_an_invalid_line_changes_nothing(lib, env, tmp_path, bad_line, problem):
    path = tmp_path / "p.prm"
    path.write_text(f"TimeLimit 5\n{bad_line}\nMIPGap 0.5\n")
    assert lib.PMRreadparams(env, str(path).encode()) == FILE_READ
    assert lib.PMRgeterrormsg(env).decode() == f"File '{path}', line 2: {problem}"
    assert (dbl_param(lib, env, b"TimeLimit"), dbl_param(lib, env, b"MIPGap")) == (1e100, 1e-4)


def test_missing_parameter_file(lib, env, tmp_path):
    path = tmp_path / "none.prm"
    assert lib.PMRreadparams(env, str(path).encode()) == FILE_READ
    assert lib.PMRgeterrormsg(env).decode() == f"Unable to open file '{path}' for reading"


def test_a_model_reads_and_writes_its_own_parameters(lib, env, model, tmp_path):
    path = tmp_path / "p.prm"
    path.write_text("Threads 7\n")
    assert lib.PMRread(model, str(path).encode()) == 0
    own = lib.PMRgetenv(model)
    assert (int_param(lib, own, b"Threads"), int_param(lib, env, b"Threads")) == (7, 0)
    out = tmp_path / "out.prm"
    assert lib.PMRwrite(model, str(out).encode()) == 0
    assert out.read_text().splitlines()[1:] == ["Threads 7"]
