/*
 * Turns signature text into a Signature and uses it to place call arguments into slots.
 * parse_signature() reads the text with one moving cursor and stores names in slot order:
 * positional, keyword-only, *args, **kwargs. bind_arguments() relies on that order and fills slots
 * in steps: positional values, containers for extras, keywords, then defaults for whatever is
 * still null. Parsing errors throw PythonError, while binding errors return false with the Python
 * error set.
 */
#include "module/signature.h"

#include "module/constants.h"

#include <cctype>
#include <cstring>
#include <string>

namespace rv {

namespace {

// A cursor over null-terminated text that the caller keeps alive. `where` serves only to name the
// signature in errors.
struct Parser {
  const char* p;
  const char* where;

  // Does not return, so callers need no check after it; `p` shows the rest of the text from the
  // point of failure.
  [[noreturn]] void fail(const char* what) {
    PyErr_Format(PyExc_SystemError, "bad signature of %s: %s at '%s'", where, what, p);
    throw PythonError{};
  }
  void skip_ws() {
    while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
  }
  // Skips white space even when the character does not match, but consumes the character only on a
  // match.
  bool accept(char c) {
    skip_ws();
    if (*p == c) {
      ++p;
      return true;
    }
    return false;
  }
  std::string identifier() {
    skip_ws();
    const char* s = p;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') ++p;
    if (p == s) fail("identifier expected");
    return std::string(s, p);
  }
  // A literal default value: new reference.
  PyObject* literal() {
    skip_ws();
    if (*p == '\'' || *p == '"') {
      char q = *p++;
      std::string text;
      while (*p && *p != q) {
        // The backslash is dropped and the next character is taken as it stands, so an escaped
        // quote does not end the text and an escaped n gives the letter n.
        if (*p == '\\' && p[1]) ++p;
        text.push_back(*p++);
      }
      if (*p != q) fail("unterminated text");
      ++p;
      return shared_text(text);
    }
    if (*p == '[') {
      ++p;
      if (!accept(']')) fail("only [] is supported as a list default");
      // A list can be changed, so it is made anew and not shared like the other literals.
      return checked(PyList_New(0)).release().ptr();
    }
    if (std::isalpha(static_cast<unsigned char>(*p))) {
      std::string word = identifier();
      if (word == "None") return Py_NewRef(Py_None);
      if (word == "True") return Py_NewRef(Py_True);
      if (word == "False") return Py_NewRef(Py_False);
      fail("unknown literal");
    }
    const char* s = p;
    if (*p == '-' || *p == '+') ++p;
    bool is_float = false;
    // A sign inside the number is taken only straight after an exponent letter, so "1e+100" is
    // read whole. A dot or an "e" makes it a float: "1e5" is a float, "5" an integer, which must
    // fit in a C long.
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '.' ||
           ((*p == '-' || *p == '+') && (p[-1] == 'e' || p[-1] == 'E'))) {
      if (*p == '.' || *p == 'e' || *p == 'E') is_float = true;
      ++p;
    }
    if (p == s) fail("literal expected");
    std::string number(s, p);
    return is_float ? shared_float(std::stod(number)) : shared_int(std::stol(number));
  }
};

}  // namespace

// For "(self, lb=0.0, *args, order='C', **kw)" the names become self, lb, order, args, kw, with
// npos 2 and nkwonly 1. The defaults are (0.0,) and {'order': 'C'}, *args gets slot 3 and **kw
// slot 4.
Signature parse_signature(const char* text, const char* where) {
  Signature sig;
  Parser ps{text, where};
  if (!ps.accept('(')) ps.fail("'(' expected");
  std::vector<std::string> pos, kwonly;
  std::string varargs_name, varkw_name;
  std::vector<py::object> pos_defaults;
  py::dict kwdefaults;
  bool any_kwdefault = false;
  bool after_star = false;
  if (!ps.accept(')')) {
    do {
      ps.skip_ws();
      if (ps.accept('*')) {
        if (ps.accept('*')) {
          varkw_name = ps.identifier();
          // In a do-while loop this jumps to the condition, so the comma after the parameter is
          // still consumed.
          continue;
        }
        after_star = true;
        ps.skip_ws();
        // A bare "*" leaves the name empty: "(a, *, b)" makes b keyword-only without adding a slot
        // for extra values.
        if (*ps.p != ',' && *ps.p != ')') varargs_name = ps.identifier();
        continue;
      }
      std::string name = ps.identifier();
      py::object dflt;
      if (ps.accept('=')) dflt = py::reinterpret_steal<py::object>(ps.literal());
      if (after_star) {
        kwonly.push_back(name);
        if (dflt) {
          kwdefaults[py::str(name)] = dflt;
          any_kwdefault = true;
        }
      } else {
        pos.push_back(name);
        if (dflt) {
          pos_defaults.push_back(dflt);
        } else if (!pos_defaults.empty()) {
          // Defaults must be the trailing ones, because bind_arguments() matches the tuple to the
          // last positional parameters.
          ps.fail("parameter without default after one with default");
        }
      }
    } while (ps.accept(','));
    if (!ps.accept(')')) ps.fail("')' expected");
  }
  auto add_name = [&](const std::string& n) {
    // Interned so that find_keyword() can usually match by pointer.
    PyObject* s = PyUnicode_InternFromString(n.c_str());
    if (!s) throw PythonError{};
    sig.names.push_back(s);  // kept for the life of the process
  };
  for (auto& n : pos) add_name(n);
  for (auto& n : kwonly) add_name(n);
  if (!varargs_name.empty()) add_name(varargs_name);
  if (!varkw_name.empty()) add_name(varkw_name);
  sig.npos = static_cast<int>(pos.size());
  sig.nkwonly = static_cast<int>(kwonly.size());
  sig.varargs = !varargs_name.empty();
  sig.varkw = !varkw_name.empty();
  sig.one_arg = sig.npos == 1 && sig.nkwonly == 0 && !sig.varargs && !sig.varkw &&
                pos_defaults.empty();
  if (pos_defaults.empty()) {
    // None stands for no defaults, as in a function's __defaults__; bind_arguments() counts
    // anything but a tuple as zero.
    sig.defaults = py::none();
  } else {
    py::tuple t(pos_defaults.size());
    for (size_t i = 0; i < pos_defaults.size(); ++i) t[i] = pos_defaults[i];
    sig.defaults = t;
  }
  sig.kwdefaults = any_kwdefault ? py::object(kwdefaults) : py::object(py::none());
  return sig;
}

namespace {

const char* plural(Py_ssize_t n) { return n == 1 ? "" : "s"; }

// For "(a, b=1)" the limits are 1 and 2: none given reads "at least 1 positional argument (0
// given)", three given reads "at most 2 positional arguments (3 given)".
void too_many_or_few(const char* funcname, const Signature& sig, Py_ssize_t ndefaults,
                     Py_ssize_t given) {
  Py_ssize_t min = sig.npos - ndefaults;
  Py_ssize_t max = sig.npos;
  const char* more_or_less;
  Py_ssize_t expected;
  if (min == max) {
    more_or_less = "exactly";
    expected = max;
  } else if (given < min) {
    more_or_less = "at least";
    expected = min;
  } else {
    more_or_less = "at most";
    expected = max;
  }
  PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)",
               funcname, more_or_less, expected, plural(expected), given);
}

// Finds the slot of keyword `key` among the named parameters, or -1.
int find_keyword(const Signature& sig, PyObject* key) {
  // The names of *args and **kwargs lie past this range, so a keyword spelled like one of them is
  // not matched to its slot.
  int n = sig.npos + sig.nkwonly;
  for (int i = 0; i < n; ++i)
    if (sig.names[i] == key) return i;
  // A keyword built at run time may be an equal but different object, so the text is compared when
  // no pointer matches.
  for (int i = 0; i < n; ++i) {
    int eq = PyUnicode_Compare(sig.names[i], key);
    if (eq == 0) return i;
  }
  return -1;
}

}  // namespace

// Expects every slot of `out` to start null, since null marks a parameter not yet given. Values
// taken from `args` and the defaults are borrowed, so the caller must keep those alive while the
// slots are used. After a failure the slots may be partly filled.
bool bind_arguments(const Signature& sig, PyObject* defaults, PyObject* kwdefaults,
                    const char* funcname, PyObject* const* args, Py_ssize_t nargs,
                    PyObject* kwnames, BoundArgs& out) {
  Py_ssize_t nkw = kwnames ? PyTuple_GET_SIZE(kwnames) : 0;
  PyObject** slots = out.slots;

  if (sig.one_arg) {
    if (nkw) {
      PyErr_Format(PyExc_TypeError, "%s() takes no keyword arguments", funcname);
      return false;
    }
    if (nargs != 1) {
      PyErr_Format(PyExc_TypeError, "%.200s() takes exactly one argument (%zd given)", funcname,
                   nargs);
      return false;
    }
    slots[0] = args[0];
    return true;
  }

  Py_ssize_t ndefaults =
      (defaults && PyTuple_Check(defaults)) ? PyTuple_GET_SIZE(defaults) : 0;
  // The cap keeps first_default below from going negative when the tuple is longer than the
  // parameter list.
  if (ndefaults > sig.npos) ndefaults = sig.npos;

  Py_ssize_t npositional = nargs < sig.npos ? nargs : sig.npos;
  for (Py_ssize_t i = 0; i < npositional; ++i) slots[i] = args[i];
  if (nargs > sig.npos) {
    if (!sig.varargs) {
      too_many_or_few(funcname, sig, ndefaults, nargs);
      return false;
    }
    PyObject* rest = PyTuple_New(nargs - sig.npos);
    if (!rest) return false;
    for (Py_ssize_t i = sig.npos; i < nargs; ++i)
      PyTuple_SET_ITEM(rest, i - sig.npos, Py_NewRef(args[i]));
    // The slot holds a bare pointer; `owned` keeps the tuple alive as long as `out`. With npos 2
    // and five values, it holds the last three.
    out.owned.push_back(py::reinterpret_steal<py::object>(rest));
    slots[sig.varargs_slot()] = rest;
  } else if (sig.varargs) {
    // The body gets an empty tuple, not null, when there are no extra values.
    PyObject* empty = PyTuple_New(0);
    if (!empty) return false;
    out.owned.push_back(py::reinterpret_steal<py::object>(empty));
    slots[sig.varargs_slot()] = empty;
  }

  PyObject* kwdict = nullptr;
  if (sig.varkw) {
    kwdict = PyDict_New();
    if (!kwdict) return false;
    out.owned.push_back(py::reinterpret_steal<py::object>(kwdict));
    slots[sig.varkw_slot()] = kwdict;
  }

  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject* key = PyTuple_GET_ITEM(kwnames, k);
    // Keyword values follow the positional ones in the same array: with nargs 2 the first is
    // args[2].
    PyObject* value = args[nargs + k];
    if (!PyUnicode_Check(key)) {
      PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", funcname);
      return false;
    }
    int slot = find_keyword(sig, key);
    if (slot < 0) {
      if (kwdict) {
        if (PyDict_SetItem(kwdict, key, value) < 0) return false;
        continue;
      }
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", funcname, key);
      return false;
    }
    // Already filled by a positional value or an earlier keyword.
    if (slots[slot]) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for keyword argument '%U'", funcname,
                   key);
      return false;
    }
    slots[slot] = value;
  }

  for (int i = 0; i < sig.npos; ++i) {
    if (slots[i]) continue;
    Py_ssize_t first_default = sig.npos - ndefaults;
    if (i >= first_default) {
      // Defaults align to the right: with npos 3 and one default, first_default is 2, so slot 2
      // takes item 0.
      slots[i] = PyTuple_GET_ITEM(defaults, i - first_default);
      continue;
    }
    // Required parameters come before those with defaults, so no default has been filled in yet
    // and this counts only what the caller passed, by position or keyword.
    Py_ssize_t given = 0;
    for (int j = 0; j < sig.npos; ++j)
      if (slots[j]) ++given;
    too_many_or_few(funcname, sig, ndefaults, given);
    return false;
  }
  for (int i = sig.npos; i < sig.npos + sig.nkwonly; ++i) {
    if (slots[i]) continue;
    PyObject* dflt = (kwdefaults && PyDict_Check(kwdefaults))
                         ? PyDict_GetItemWithError(kwdefaults, sig.names[i])
                         : nullptr;
    if (!dflt) {
      // Null means either no such default or a failed lookup; in the second case the error already
      // set is kept.
      if (!PyErr_Occurred())
        PyErr_Format(PyExc_TypeError, "%s() needs keyword-only argument %U", funcname,
                     sig.names[i]);
      return false;
    }
    slots[i] = dflt;
  }
  return true;
}

}  // namespace rv
