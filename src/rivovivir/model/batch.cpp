// Batch: a batch optimisation request followed by its ID.
#include "module/api.h"
#include "module/registry.h"

namespace rv {
namespace {

const ClassDef kBatchClass{
    "Batch",
    nullptr,
    {"object"},
    nullptr,
    {
        {Binding::Method, "__init__"},
        {Binding::Method, "__getattr__"},
        {Binding::Method, "__setattr__"},
        {Binding::Method, "__del__"},
        {Binding::Method, "dispose"},
        {Binding::Method, "close"},
        {Binding::Method, "__enter__"},
        {Binding::Method, "__exit__"},
        {Binding::Method, "__eq__"},
        {Binding::Method, "__repr__"},
        {Binding::Method, "__dir__"},
        {Binding::Method, "abort"},
        {Binding::Method, "retry"},
        {Binding::Method, "discard"},
        {Binding::Method, "update"},
        {Binding::Method, "getJSONSolution"},
        {Binding::Method, "writeJSONSolution"},
    },
};
const ClassRegistration kRegistration(kBatchClass);

// TODO(doc)
const char* const kDoc_dispose = nullptr;

// TODO(doc)
const char* const kDoc_close = nullptr;

// TODO(doc)
const char* const kDoc_abort = nullptr;

// TODO(doc)
const char* const kDoc_retry = nullptr;

// TODO(doc)
const char* const kDoc_discard = nullptr;

// TODO(doc)
const char* const kDoc_update = nullptr;

// TODO(doc)
const char* const kDoc_getJSONSolution = nullptr;

// TODO(doc)
const char* const kDoc_writeJSONSolution = nullptr;

RV_MEMBER(batch_dunder_init, "Batch.__init__", "(self, batchID, env=None)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__init__");
}

RV_MEMBER(batch_dunder_getattr, "Batch.__getattr__", "(self, name)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__getattr__");
}

RV_MEMBER(batch_dunder_setattr, "Batch.__setattr__", "(self, name, value)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__setattr__");
}

RV_MEMBER(batch_dunder_del, "Batch.__del__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__del__");
}

RV_MEMBER(batch_dispose, "Batch.dispose", "(self)", kDoc_dispose) {
  raise(PyExc_NotImplementedError, "Batch.dispose");
}

RV_MEMBER(batch_close, "Batch.close", "(self)", kDoc_close) {
  raise(PyExc_NotImplementedError, "Batch.close");
}

RV_MEMBER(batch_dunder_enter, "Batch.__enter__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__enter__");
}

RV_MEMBER(batch_dunder_exit, "Batch.__exit__", "(self, exc_type, exc_value, traceback)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__exit__");
}

RV_MEMBER(batch_dunder_eq, "Batch.__eq__", "(self, other)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__eq__");
}

RV_MEMBER(batch_dunder_repr, "Batch.__repr__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__repr__");
}

RV_MEMBER(batch_dunder_dir, "Batch.__dir__", "(self)", nullptr) {
  raise(PyExc_NotImplementedError, "Batch.__dir__");
}

RV_MEMBER(batch_abort, "Batch.abort", "(self)", kDoc_abort) {
  raise(PyExc_NotImplementedError, "Batch.abort");
}

RV_MEMBER(batch_retry, "Batch.retry", "(self)", kDoc_retry) {
  raise(PyExc_NotImplementedError, "Batch.retry");
}

RV_MEMBER(batch_discard, "Batch.discard", "(self)", kDoc_discard) {
  raise(PyExc_NotImplementedError, "Batch.discard");
}

RV_MEMBER(batch_update, "Batch.update", "(self)", kDoc_update) {
  raise(PyExc_NotImplementedError, "Batch.update");
}

RV_MEMBER(batch_getJSONSolution, "Batch.getJSONSolution", "(self)", kDoc_getJSONSolution) {
  raise(PyExc_NotImplementedError, "Batch.getJSONSolution");
}

RV_MEMBER(batch_writeJSONSolution, "Batch.writeJSONSolution", "(self, filename)", kDoc_writeJSONSolution) {
  raise(PyExc_NotImplementedError, "Batch.writeJSONSolution");
}

}  // namespace
}  // namespace rv
