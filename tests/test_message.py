"""Model.message and Model._splitlongmessage: lines in the model's log."""
import pytest


@pytest.fixture
def m(pm):
    model = pm.Model()
    yield model
    model.dispose()


@pytest.fixture
def log(m, tmp_path):
    """The text the model has logged since the fixture was made."""
    path = tmp_path / "model.log"
    m.setParam("LogFile", str(path))
    return lambda: path.read_bytes().decode("utf-8") if path.exists() else ""


def test_message_adds_one_newline(m, log):
    assert m.message("abc") is None
    m.message("")
    m.message("größer ✓")
    assert log() == "abc\n\ngrößer ✓\n"


@pytest.mark.parametrize("bad", [5, None, b"bytes"])
def test_message_takes_text(m, log, bad):
    with pytest.raises(TypeError):
        m.message(bad)
    assert log() == ""


def lines_of(m, log, *args):
    m._splitlongmessage(*args)
    return log().splitlines()


@pytest.mark.parametrize("text, expected", [
    ("", []),
    ("x" * 90, ["x" * 90]),                                     # at most one width: unchanged
    ("   short   ", ["   short   "]),
    ("  " + "a" * 80 + " " + "b" * 8, ["a" * 80, " " + "b" * 8]),  # 91: cut at the last blank
    # Later windows begin at the blank they were cut at; stripping drops it,
    # but the last piece goes out as it is.
    ("word " * 40, ["word " * 17 + "word", "word " * 16 + "word", " word" * 5 + " "]),
])
def test_split_at_blanks(m, log, text, expected):
    assert lines_of(m, log, text) == expected


def test_split_with_several_separators(m, log):
    text = " ".join("%s %d x%d" % ("-" if i % 3 else "+", i, i) for i in range(40))
    lines = lines_of(m, log, text, "+-")
    assert len(lines) > 2 and all(len(line) <= 90 for line in lines)
    assert all(line[0] in "+-" for line in lines[1:])  # cut before the last sign of each window
    assert "".join(lines).replace(" ", "") == text.replace(" ", "")


def test_long_runs_without_a_separator_are_cut_hard(m, log):
    word = "".join(chr(ord("a") + i % 26) for i in range(200))
    text = "start " + word + " end"
    lines = lines_of(m, log, text)
    assert all(len(line) <= 90 for line in lines)
    assert "".join(lines).replace(" ", "") == text.replace(" ", "")  # everything, in order
    assert lines_of(m, log, "y" * 181, " ", 60)[-4:] == ["y" * 60] * 3 + ["y"]


def test_split_argument_errors(m, log):
    with pytest.raises(ValueError):
        m._splitlongmessage("a" * 100, "")
    m._splitlongmessage("a" * 10, "")  # short texts need no separator
    with pytest.raises(ValueError):
        m._splitlongmessage("a b", " ", 0)
    assert log() == "a" * 10 + "\n"


def test_split_sends_through_message(pm, m):
    class Recording(pm.Model):
        def message(self, msg):
            self._lines.append(msg)
    r = Recording()
    r._lines = []
    r._splitlongmessage("aa " * 40, " ", 30)
    assert r._lines == ["aa " * 9 + "aa"] + ["aa " * 8 + "aa"] * 3 + [" aa" * 3 + " "]
    r.dispose()


def test_disposed_model(pm, m):
    m.dispose()
    for call in (lambda: m.message("x"), lambda: m._splitlongmessage("x")):
        with pytest.raises(pm.PelmoraError) as info:
            call()
        assert (info.value.errno, str(info.value)) == (0, "Model has already been freed")


def test_lines_reach_stdout_and_the_logger(m, capsys, caplog):
    caplog.set_level("INFO", logger="rivovivir")
    m.message("first line")
    m._splitlongmessage("w " * 60)
    assert capsys.readouterr().out.splitlines() == ["first line", ("w " * 45).strip(), " w" * 15 + " "]
    assert [r.getMessage() for r in caplog.records if r.name == "rivovivir"] == \
        ["first line", ("w " * 45).strip(), " w" * 15 + " "]
