/*
 * Rebuilds a model from the dict made by job_input. The constructor starts a quiet environment,
 * loads the model bytes through a scratch file, makes room for the MIP starts, then replays the
 * attribute entries and after them the parameter entries. The order matters, because writing Start
 * values moves StartNumber. Element counts come from the rebuilt model, and value lists that do
 * not match them are refused before the library reads them.
 */
#include "cluster/job_model.h"

#include "cluster/cluster_failure.h"
#include "cluster/job_input.h"

#include <cstring>
#include <numeric>
#include <string>
#include <vector>

namespace rv::cluster {
namespace {

// The n values of an attribute entry: `values` holds one for all, or all
// of them packed.
template <class T>
std::vector<T> unpacked(const py::handle& values, size_t n, T (*one)(const py::handle&)) {
  // A 1-tuple stands for n equal values: (2.5,) with n = 3 gives 2.5 three times. `one` converts
  // the single value to T.
  if (py::isinstance<py::tuple>(values)) return std::vector<T>(n, one(values[py::int_(0)]));
  char* data = nullptr;
  Py_ssize_t size = 0;
  check(PyBytes_AsStringAndSize(values.ptr(), &data, &size));
  // The copy below relies on this exact match: three doubles need 24 bytes, no more and no fewer.
  if (static_cast<size_t>(size) != n * sizeof(T))
    fail(PMR_ERROR_INVALID_ARGUMENT, "The batch job holds a damaged attribute");
  std::vector<T> v(n);
  std::memcpy(v.data(), data, static_cast<size_t>(size));
  return v;
}

double as_double(const py::handle& h) { return h.cast<double>(); }
int as_int(const py::handle& h) { return h.cast<int>(); }
// at(0) throws on an empty text instead of reading past it.
char as_char(const py::handle& h) { return h.cast<std::string>().at(0); }

}  // namespace

JobModel::JobModel(const py::object& job) {
  int major, minor, technical;
  PMRversion(&major, &minor, &technical);
  int rc = PMRemptyenvadvinternal(&env_, 0, major, minor, technical, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr);
  // A call that reports success but leaves no environment counts as out of memory, so that the
  // failure never carries code 0.
  if (rc || !env_) fail(rc ? rc : PMR_ERROR_OUT_OF_MEMORY, PMRgeterrormsg(env_));
  // OutputFlag is cleared before the environment starts, so that the start itself prints nothing.
  if ((rc = PMRsetintparam(env_, "OutputFlag", 0)) || (rc = PMRstartenv(env_))) fail(rc, PMRgeterrormsg(env_));
  {
    ScratchDir scratch;
    std::string path = scratch.file("model.rew");
    py::bytes text = job["model"];
    char* data = nullptr;
    Py_ssize_t size = 0;
    // The rv:: is needed: inside this class a plain check would find the member, which takes a
    // library return code.
    rv::check(PyBytes_AsStringAndSize(text.ptr(), &data, &size));
    write_file(path, data, static_cast<size_t>(size));
    Py_BEGIN_ALLOW_THREADS
    rc = PMRreadmodel(env_, path.c_str(), &model_);
    Py_END_ALLOW_THREADS
    if (rc) fail(rc, PMRgeterrormsg(env_));
  }
  PMRenv* menv = PMRgetenv(model_);
  check(PMRsetintparam(menv, "OutputFlag", 0));
  int numstart = job["numstart"].cast<int>();
  // The MIP starts have to exist before Start entries can choose one by number; the update below
  // brings the new count in.
  if (numstart > 0) check(PMRsetintattr(model_, "NumStart", numstart));
  check(PMRupdatemodel(model_));
  // Attributes go before parameters: set_attribute changes StartNumber, which would overwrite a
  // value of it carried among the parameters.
  for (py::handle entry : job["attrs"]) set_attribute(entry);
  for (py::handle entry : job["params"]) set_parameter(entry);
  // Cleared again after the job's parameters, so that the model stays quiet whatever they held.
  check(PMRsetintparam(menv, "OutputFlag", 0));
  // Brings in the attributes written without a MIP start, for which set_attribute makes no update
  // of its own.
  check(PMRupdatemodel(model_));
}

JobModel::~JobModel() {
  // The model goes first, since it was read on env_. Either pointer is null if it was never made.
  if (model_) PMRfreemodel(model_);
  if (env_) PMRfreeenv(env_);
}

// Reads the message from model_, so it is for calls made once the model is loaded; the constructor
// reports earlier failures from env_.
void JobModel::check(int rc) const {
  if (rc) fail(rc, PMRgetmerrormsg(model_));
}

void JobModel::set_attribute(const py::handle& entry) {
  std::string name = entry[py::int_(0)].cast<std::string>();
  int start = entry[py::int_(1)].cast<int>();
  int type = entry[py::int_(2)].cast<int>();
  py::handle values = entry[py::int_(3)];
  int owner = 0;
  // The entry does not carry the owner of the attribute, so the library is asked for it by name.
  check(PMRgetattrinfo(model_, name.c_str(), nullptr, &owner, nullptr));
  static const char* const kCounts[] = {nullptr, "NumVars", "NumConstrs", "NumSOS", "NumQConstrs", "NumGenConstrs"};
  // Keeps the index within kCounts and off its null slot 0.
  if (owner < 1 || owner > 5) fail(PMR_ERROR_INVALID_ARGUMENT, "The batch job holds a damaged attribute");
  int count = 0;
  check(PMRgetintattr(model_, kCounts[owner], &count));
  std::vector<int> ind(static_cast<size_t>(count));
  std::iota(ind.begin(), ind.end(), 0);
  // A Start entry belongs to its MIP start: written while StartNumber
  // chooses it, and brought in before the next one is chosen.
  if (start >= 0) check(PMRsetintparam(PMRgetenv(model_), "StartNumber", start));
  const char* a = name.c_str();
  switch (type) {
    case PMR_TYPE_DOUBLE: {
      std::vector<double> v = unpacked<double>(values, ind.size(), as_double);
      check(PMRsetdblattrlist(model_, a, count, ind.data(), v.data()));
      break;
    }
    case PMR_TYPE_INT: {
      std::vector<int> v = unpacked<int>(values, ind.size(), as_int);
      check(PMRsetintattrlist(model_, a, count, ind.data(), v.data()));
      break;
    }
    case PMR_TYPE_CHAR: {
      std::vector<char> v = unpacked<char>(values, ind.size(), as_char);
      check(PMRsetcharattrlist(model_, a, count, ind.data(), v.data()));
      break;
    }
    case PMR_TYPE_STRING: {
      std::vector<std::string> texts;
      // As in unpacked, a tuple means one text for every element; otherwise there is one text per
      // element, in order.
      if (py::isinstance<py::tuple>(values))
        texts.assign(ind.size(), values[py::int_(0)].cast<std::string>());
      else
        for (py::handle t : values) texts.push_back(t.cast<std::string>());
      // The library call reads `count` pointers, so a shorter list must not reach it.
      if (texts.size() != ind.size()) fail(PMR_ERROR_INVALID_ARGUMENT, "The batch job holds a damaged attribute");
      std::vector<const char*> v;
      // These pointers lead into the strings of `texts`, which must stay unchanged until the call
      // below returns.
      for (const std::string& t : texts) v.push_back(t.c_str());
      check(PMRsetstrattrlist(model_, a, count, ind.data(), v.data()));
      break;
    }
    default:
      fail(PMR_ERROR_INVALID_ARGUMENT, "The batch job holds a damaged attribute");
  }
  if (start >= 0) check(PMRupdatemodel(model_));
}

void JobModel::set_parameter(const py::handle& entry) {
  std::string name = entry[py::int_(0)].cast<std::string>();
  py::handle value = entry[py::int_(1)];
  PMRenv* menv = PMRgetenv(model_);
  int rc;
  // The Python type chooses the setter, matching what changed_parameters packs: bytes for texts,
  // float for doubles, and int for the rest.
  if (py::isinstance<py::bytes>(value))
    rc = PMRsetstrparam(menv, name.c_str(), value.cast<std::string>().c_str());
  else if (py::isinstance<py::float_>(value))
    rc = PMRsetdblparam(menv, name.c_str(), value.cast<double>());
  else
    rc = PMRsetintparam(menv, name.c_str(), value.cast<int>());
  // The setters work on the environment, so the message is read from there and not through check,
  // which asks the model.
  if (rc) fail(rc, PMRgeterrormsg(menv));
}

}  // namespace rv::cluster
