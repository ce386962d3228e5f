// The library calls these functions on the thread of its own caller, with
// or without the interpreter lock (optimizeBatch releases it): each takes
// the lock, and reports every failure through its code and errmsg, leaving
// no Python exception behind.
#include "cluster/service_table.h"

#include "cluster/cluster_failure.h"
#include "cluster/cluster_requests.h"
#include "model/solving/interpreter_lock.h"

#include <pelmora_c.h>

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>

namespace rv {
namespace {

// Copies text into a buffer of PMR_MAX_STRLEN bytes, cut at a character
// boundary where it does not fit (the module decodes the library's texts
// strictly).
void copy_text(char* out, const std::string& text) {
  size_t n = text.size();
  if (n >= PMR_MAX_STRLEN) {
    n = PMR_MAX_STRLEN - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// The interruption of this thread's last service call, until the module's
// batch call takes it (owned references; plain pointers, so that a thread
// that ends has nothing to free).
thread_local PyObject* interruption[3] = {nullptr, nullptr, nullptr};

// Inside a catch block: keeps the exception when it is an interruption
// (true); leaves anything else as it is (false).
bool keep_interruption() {
  try {
    throw;
  } catch (const abi::__forced_unwind&) {
    throw;
  } catch (py::error_already_set& e) {
    if (!cluster::is_interruption(e)) return false;
    e.restore();
  } catch (const PythonError&) {
    if (!PyErr_ExceptionMatches(PyExc_KeyboardInterrupt) && !PyErr_ExceptionMatches(PyExc_SystemExit))
      return false;
  } catch (...) {
    return false;
  }
  for (PyObject*& kept : interruption) Py_CLEAR(kept);
  PyErr_Fetch(&interruption[0], &interruption[1], &interruption[2]);
  return true;
}

template <class Body>
int serve(char* errmsg, Body body) {
  InterpreterLock lock;
  if (!lock) {
    copy_text(errmsg, "The batch manager cannot be reached while the interpreter shuts down");
    return PMR_ERROR_NOT_SUPPORTED;
  }
  try {
    body();
    return 0;
  } catch (...) {
    if (keep_interruption()) {
      copy_text(errmsg, "Interrupted");
      return PMR_ERROR_NETWORK;
    }
    cluster::Failure f = cluster::current_failure();
    copy_text(errmsg, f.message);
    return f.code ? f.code : PMR_ERROR_INTERNAL;
  }
}

int submit_stub(void*, PMRmodel* model, char* batchid, char* errmsg) {
  return serve(errmsg, [&] {
    std::string id = cluster::submit(model);
    if (id.size() >= PMR_MAX_STRLEN) cluster::fail(PMR_ERROR_INTERNAL, "The batch ID is too long");
    copy_text(batchid, id);
  });
}

int query_stub(void*, PMRenv* env, const char* batchid, int* statusP, int* errorcodeP, char* errortext, char* errmsg) {
  return serve(errmsg, [&] {
    cluster::RequestState s = cluster::query(env, batchid);
    *statusP = s.status;
    *errorcodeP = s.error_code;
    copy_text(errortext, s.error_message);
  });
}

int abort_stub(void*, PMRenv* env, const char* batchid, char* errmsg) {
  return serve(errmsg, [&] { cluster::abort(env, batchid); });
}

int retry_stub(void*, PMRenv* env, const char* batchid, char* errmsg) {
  return serve(errmsg, [&] { cluster::retry(env, batchid); });
}

int discard_stub(void*, PMRenv* env, const char* batchid, char* errmsg) {
  return serve(errmsg, [&] { cluster::discard(env, batchid); });
}

int solution_stub(void*, PMRenv* env, const char* batchid, char** jsonP, char* errmsg) {
  return serve(errmsg, [&] {
    std::string json = cluster::solution(env, batchid);
    char* text = static_cast<char*>(std::malloc(json.size() + 1));
    if (!text) throw std::bad_alloc();
    std::memcpy(text, json.c_str(), json.size() + 1);
    *jsonP = text;
  });
}

const PMRbatchservice kClusterService = {nullptr,      submit_stub,  query_stub,   abort_stub,
                                           retry_stub,   discard_stub, solution_stub};

}  // namespace

void raise_service_interruption() {
  if (!interruption[0]) return;
  PyErr_Restore(interruption[0], interruption[1], interruption[2]);
  interruption[0] = interruption[1] = interruption[2] = nullptr;
  throw PythonError{};
}

void register_cluster_batch_service() {
  // Registered again before each call: whoever else registered a table in
  // this process (or removed one) meanwhile does not leave the module's
  // batch calls without their service. Batch objects keep the one they were
  // made through.
  PMRsetbatchservice(&kClusterService);
}

}  // namespace rv
