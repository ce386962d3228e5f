/*
 * Turns a model into the Python dict that a batch job carries. job_input works on a quiet copy: it
 * writes the copy to a scratch file, reads the bytes back, then adds the element attributes that
 * the file leaves out and the parameters that differ from their defaults. The attribute pass moves
 * StartNumber on the copy, so parameters are read from the submitted model instead. ScratchDir and
 * the two file helpers also serve JobModel, which reads this dict back, so a change to the layout
 * of an entry has to be made on both sides.
 */
#include "cluster/job_input.h"

#include "cluster/cluster_failure.h"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <set>
#include <vector>

namespace rv::cluster {
namespace {

// Element attributes that the model file carries.
const std::set<std::string> kInModelFile = {
    "LB",      "UB",      "Obj",      "VType",    "Sense",          "RHS",
    "QCSense", "QCRHS",   "ObjN",     "ScenNLB",  "ScenNUB",        "ScenNObj",
    "ScenNRHS", "FuncPieceError", "FuncPieceLength", "FuncPieceRatio", "FuncPieces"};

// Parameters a worker must not take: it writes no log, and it solves the
// job itself instead of handing it on to a batch manager.
const std::set<std::string> kNotForWorkers = {"LogFile", "OutputFlag", "THManager"};

// A copy of the model that logs nothing, freed with the object.
class SilentCopy {
 public:
  explicit SilentCopy(PMRmodel* model) : copy_(PMRcopymodel(model)) {
    // With no copy there is no object to ask for the message, so it comes from the source model.
    if (!copy_) fail(PMR_ERROR_OUT_OF_MEMORY, PMRgetmerrormsg(model));
    PMRsetlogcallbackfunc(copy_, nullptr, nullptr);
    PMRsetintparam(PMRgetenv(copy_), "OutputFlag", 0);
  }
  ~SilentCopy() { PMRfreemodel(copy_); }
  SilentCopy(const SilentCopy&) = delete;
  SilentCopy& operator=(const SilentCopy&) = delete;
  PMRmodel* get() const { return copy_; }

 private:
  PMRmodel* copy_;
};

// Takes the model that the failed call was made on, because the message is read from that same
// model.
void check_copy(int rc, PMRmodel* copy) {
  if (rc) fail(rc, PMRgetmerrormsg(copy));
}

int model_int(PMRmodel* m, const char* name) {
  int value = 0;
  check_copy(PMRgetintattr(m, name, &value), m);
  return value;
}

// True for an empty vector, since the loop never reaches front(). A NaN equals nothing, itself
// included, so values with a NaN among them count as mixed and are packed one by one.
template <class T>
bool uniform(const std::vector<T>& v) {
  for (const T& x : v)
    if (!(x == v.front())) return false;
  return true;
}

// Copies the raw memory of the vector: three doubles become 24 bytes. No length or type is stored
// with them; the reader checks the size against its own element count.
template <class T>
py::object packed(const std::vector<T>& v) {
  return checked(PyBytes_FromStringAndSize(reinterpret_cast<const char*>(v.data()),
                                           static_cast<Py_ssize_t>(v.size() * sizeof(T))));
}

// The values of one element attribute: a 1-tuple when all are equal, else
// packed; null when the library has none to give (a basis that was never
// set, say).
py::object attribute_values(PMRmodel* m, const char* name, int type, int count) {
  // Needs count > 0, because the cases below take v.front(); element_attributes skips owners with
  // no elements. The indices run 0, 1, ..., count - 1, so values are in element order.
  std::vector<int> ind(static_cast<size_t>(count));
  std::iota(ind.begin(), ind.end(), 0);
  switch (type) {
    case PMR_TYPE_DOUBLE: {
      std::vector<double> v(ind.size());
      if (PMRgetdblattrlist(m, name, count, ind.data(), v.data())) return py::object();
      return uniform(v) ? py::make_tuple(v.front()) : packed(v);
    }
    case PMR_TYPE_INT: {
      std::vector<int> v(ind.size());
      if (PMRgetintattrlist(m, name, count, ind.data(), v.data())) return py::object();
      return uniform(v) ? py::make_tuple(v.front()) : packed(v);
    }
    case PMR_TYPE_CHAR: {
      std::vector<char> v(ind.size());
      if (PMRgetcharattrlist(m, name, count, ind.data(), v.data())) return py::object();
      // A char goes out as a bytes object of length one, so that it does not become a Python int:
      // 'A' everywhere gives (b'A',).
      return uniform(v) ? py::make_tuple(py::bytes(v.data(), 1)) : packed(v);
    }
    case PMR_TYPE_STRING: {
      std::vector<const char*> v(ind.size());
      if (PMRgetstrattrlist(m, name, count, ind.data(), v.data())) return py::object();
      bool same = true;
      // The library hands out pointers, so the texts are compared by content; equal texts may sit
      // at different addresses.
      for (const char* s : v) same = same && std::strcmp(s, v.front()) == 0;
      if (same) return py::make_tuple(py::bytes(v.front()));
      py::list texts(v.size());
      for (size_t k = 0; k < v.size(); ++k) texts[k] = py::bytes(v[k]);
      return std::move(texts);
    }
  }
  return py::object();
}

py::list element_attributes(PMRmodel* m, int numstart) {
  // Indexed by the owner code of an attribute, with slot 0 unused. JobModel::set_attribute keeps a
  // table in the same order, and the two must stay in step.
  const int counts[] = {0,
                        model_int(m, "NumVars"),
                        model_int(m, "NumConstrs"),
                        model_int(m, "NumSOS"),
                        model_int(m, "NumQConstrs"),
                        model_int(m, "NumGenConstrs")};
  py::list out;
  int n = PMRgetnumattributes(m);
  for (int i = 0; i < n; ++i) {
    const char* name = nullptr;
    int type = 0, owner = 0, settable = 0;
    // An attribute that cannot be described is passed over and does not fail the job.
    if (PMRgetattrname(m, i, &name) || !name || PMRgetattrinfo(m, name, &type, &owner, &settable)) continue;
    // What cannot be set would be of no use to the worker, and attributes of the model as a whole
    // are left out. The two owner bounds also keep counts[owner] inside the table.
    if (!settable || owner <= PMR_OWNER_MODEL || owner > PMR_OWNER_GENCONSTR || kInModelFile.count(name)) continue;
    int count = counts[owner];
    if (count == 0) continue;
    bool per_start = std::strcmp(name, "Start") == 0;
    // Start gets one pass for each MIP start, other attributes a single pass with start = -1. With
    // numstart 2, Start yields entries 0 and 1; with numstart 0 it yields none.
    for (int start = per_start ? 0 : -1; start < (per_start ? numstart : 0); ++start) {
      // StartNumber selects which MIP start the next read of Start refers to, so it is set before
      // the values are fetched.
      if (per_start) check_copy(PMRsetintparam(PMRgetenv(m), "StartNumber", start), m);
      py::object values = attribute_values(m, name, type, count);
      if (values) out.append(py::make_tuple(py::str(name), start, type, values));
    }
  }
  return out;
}

py::list changed_parameters(PMRenv* env) {
  py::list out;
  int n = PMRgetnumparams(env);
  for (int i = 0; i < n; ++i) {
    const char* name = nullptr;
    if (PMRgetparamname(env, i, &name) || !name || kNotForWorkers.count(name)) continue;
    // Secrets (keys and passwords of remote services) stay here: a worker
    // contacts no such service, and the job input is readable by every
    // client of the scheduler.
    unsigned int flags = 0;
    if (PMRgetparamflags(env, name, &flags) || (flags & PMR_PARAMFLAG_OPAQUE)) continue;
    switch (PMRgetparamtype(env, name)) {
      case 1: {
        int value = 0, def = 0;
        if (PMRgetintparaminfo(env, name, &value, nullptr, nullptr, &def) == 0 && value != def)
          out.append(py::make_tuple(py::str(name), value));
        break;
      }
      case 2: {
        double value = 0, def = 0;
        if (PMRgetdblparaminfo(env, name, &value, nullptr, nullptr, &def) == 0 && value != def)
          out.append(py::make_tuple(py::str(name), value));
        break;
      }
      case 3: {
        // The first read uses a fixed buffer and also reports the full length. The terminator
        // needs one char more, so a length equal to the buffer size already means the text was
        // cut.
        std::vector<char> def(PMR_MAX_STRLEN), value(PMR_MAX_STRLEN);
        int length = 0;
        if (PMRgetstrparaminfo(env, name, nullptr, def.data()) ||
            PMRgetlongstrparam(env, name, value.data(), static_cast<int>(value.size()), &length))
          break;
        if (length >= static_cast<int>(value.size())) {
          // Room for the whole text and its terminator, then a second read.
          value.resize(static_cast<size_t>(length) + 1);
          PMRgetlongstrparam(env, name, value.data(), static_cast<int>(value.size()), &length);
        }
        if (std::strcmp(value.data(), def.data()) != 0)
          out.append(py::make_tuple(py::str(name), py::bytes(value.data(), static_cast<size_t>(length))));
        break;
      }
    }
  }
  return out;
}

}  // namespace

// TMPDIR is used if set and not empty, else /tmp. mkdtemp replaces the six X in place with a
// unique suffix, so the pattern is copied into a writable, terminated buffer first.
ScratchDir::ScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/rivovivir-job-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (!mkdtemp(name.data()))
    fail(PMR_ERROR_FILE_WRITE, "Unable to make a scratch directory for the batch job: " +
                                   std::string(std::strerror(errno)));
  path_ = name.data();
}

// Removes plain files one level deep, then the directory. Errors are ignored, as a destructor has
// nobody to report them to; a subdirectory would make rmdir fail and stay behind, so put only
// files here.
ScratchDir::~ScratchDir() {
  if (DIR* dir = opendir(path_.c_str())) {
    while (dirent* entry = readdir(dir)) {
      if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
        unlink((path_ + "/" + entry->d_name).c_str());
    }
    closedir(dir);
  }
  rmdir(path_.c_str());
}

std::string read_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) fail(PMR_ERROR_FILE_READ, "Unable to open file '" + path + "' for reading");
  std::string text;
  char buffer[1 << 16];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
  // fread returns 0 both at the end and on an error; ferror tells them apart and must be asked
  // before fclose ends the stream.
  bool failed = std::ferror(f);
  std::fclose(f);
  if (failed) fail(PMR_ERROR_FILE_READ, "Unable to read file '" + path + "'");
  return text;
}

void write_file(const std::string& path, const char* data, size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) fail(PMR_ERROR_FILE_WRITE, "Unable to open file '" + path + "' for writing");
  bool failed = std::fwrite(data, 1, size, f) != size;
  // fclose flushes what is still buffered, so a full disk may show only here. It stands left of
  // the || so that the file is closed even when the write has already failed.
  failed = std::fclose(f) != 0 || failed;
  if (failed) fail(PMR_ERROR_FILE_WRITE, "Unable to write file '" + path + "'");
}

py::object job_input(PMRmodel* model) {
  SilentCopy copy(model);
  std::string text;
  {
    // The inner scope removes the directory as soon as the text is in memory.
    ScratchDir scratch;
    std::string path = scratch.file("model.rew");
    int rc;
    // Writing a large model can take long, so other Python threads may run meanwhile. The result
    // is checked only after the lock is held again.
    Py_BEGIN_ALLOW_THREADS
    rc = PMRwrite(copy.get(), path.c_str());
    Py_END_ALLOW_THREADS
    check_copy(rc, copy.get());
    text = read_file(path);
  }
  int numstart = model_int(copy.get(), "NumStart");
  py::dict job;
  job["model"] = py::bytes(text);
  // Frees the C++ copy now: the bytes object holds the model text, and a large model should not be
  // in memory twice while the attributes are gathered.
  std::string().swap(text);
  job["numstart"] = numstart;
  job["attrs"] = element_attributes(copy.get(), numstart);
  // Read from the submitted model: after element_attributes with three MIP starts, the copy has
  // StartNumber 2, which the caller never chose.
  job["params"] = changed_parameters(PMRgetenv(model));
  return std::move(job);
}

}  // namespace rv::cluster
