// Attributes: metadata, and typed reads and writes of one model value, one
// element value or a list of element values.
#include "api/handles.h"
#include "model/attr_common.h"

using namespace pelmora;
using namespace pelmora::api;

namespace {

// A metadata call answers without a model too; a model given must be live,
// but may be being solved on another thread (the tables never change).
template <class Body>
int on_optional_model(PMRmodel* handle, Body&& body) {
  // Without a handle there is no model to hold the message, so a failure goes to the calling
  // thread's own error text and the body still runs.
  if (!handle) return guarded(thread_error(), body);
  Model* model = lookup(handle);
  // A handle that is given but not found is an error, not the same as no handle: the body does not
  // run.
  if (!model) return handle_failure(handle);
  // The model's error text is used directly only when the solve hooks are usable from this thread.
  // Otherwise the failure text goes through keep_here, so a metadata call made during a solve on
  // another thread takes a separate path for its message.
  if (model->solve_hooks.usable_here()) return guarded(model->error, body);
  return guarded_by([&](std::string text) { model->error.keep_here(std::move(text)); }, body);
}

// Resolves the name, then checks type and access with the element flag set to true; model_attr
// below is the same check with false. Callers use the returned id without testing it, because a
// bad name or type leaves through fail.
int element_attr(Model& m, const char* name, int type) {
  int attr = require_attr(name);
  m.check_access(attr, type, true);
  return attr;
}

int model_attr(Model& m, const char* name, int type) {
  int attr = require_attr(name);
  m.check_access(attr, type, false);
  return attr;
}

// Reads attribute `name` for len elements: out[k] = read(model, attr, ind[k]).
// The checks of a list read: a count that is not negative, arrays given,
// every index in range.
template <class T>
void check_list_args(const Model& m, int attr, int len, const int* ind, const T* out) {
  // A length of zero passes here and in the next test, so an empty list may come with NULL arrays
  // and reads nothing.
  if (len < 0) fail(PMR_ERROR_INVALID_ARGUMENT, "Negative number of elements ", len);
  if (len > 0 && (!ind || !out)) fail(PMR_ERROR_NULL_ARGUMENT, "NULL index or value array");
  // The count is looked up once; an index out of range is reported as a
  // single-element read reports it, an element that waits for the update as pending.
  int owner = attr_spec(attr).owner;
  // Indexes from 0 to count - 1 pass on the comparison alone; check_committed is called just for
  // the others. With count 5 and ind {0, 4, 5}, 0 and 4 pass and 5 goes to check_committed, which
  // also gets the element space so that it can tell a pending element from one that does not
  // exist.
  long long count = m.element_count(owner);
  for (int k = 0; k < len; ++k)
    if (ind[k] < 0 || ind[k] >= count) check_committed(ind[k], count, m.element_space(owner), owner_kind(owner));
}

// Common path of the element and list getters. The single-element calls pass len 1 and the address
// of their element argument, and `read` picks the Model accessor that fits the type.
template <class T, class Read>
int read_list(PMRmodel* handle, const char* name, int type, int len, const int* ind, T* out, Read read) {
  return on_model(handle, [&](Model& m) {
    int attr = element_attr(m, name, type);
    // The whole list is checked before the first value is stored, so a bad index in the last place
    // leaves the caller's array untouched.
    check_list_args(m, attr, len, ind, out);
    for (int k = 0; k < len; ++k) out[k] = read(m, attr, ind[k]);
  });
}

// Common path of the element and list setters. The name, type and access check runs first, as it
// is an argument of write_attr; len, ind and values are then passed on as given, since
// check_list_args serves reads only. The caller must have filled the member of `values` that
// matches `type`.
int write_list(PMRmodel* handle, const char* name, int type, int len, const int* ind, const AttrValues& values) {
  return on_model(handle, [&](Model& m) { m.write_attr(element_attr(m, name, type), len, ind, values); });
}

int write_scalar(PMRmodel* handle, const char* name, int type, const AttrValues& values) {
  // A model attribute is written as a list of one value with no index array; the NULL index goes
  // with an attribute that model_attr has accepted as belonging to the model.
  return on_model(handle, [&](Model& m) { m.write_attr(model_attr(m, name, type), 1, nullptr, values); });
}

// Keeps the texts of one string query alive until the next one on the model.
const char* hand_out(const Model& m, std::string text, bool first) {
  // `first` is true for the first text of a query and ends the life of the pointers given out by
  // the previous one. The later texts of a list must pass false, or they would drop their
  // predecessors.
  if (first) m.text_results.clear();
  // Pointers returned earlier in the same query have to outlive this append, so text_results must
  // be a container that leaves its elements in place as it grows. Moving a short string can change
  // the address of its characters.
  m.text_results.push_back(std::move(text));
  return m.text_results.back().c_str();
}

}  // namespace

extern "C" {

// Each output pointer may be NULL when the caller does not want that value. An unknown name fails
// before any of them is written.
int PMRgetattrinfo(PMRmodel* model, const char* attrname, int* datatypeP, int* ownerP, int* settableP) {
  return on_optional_model(model, [&] {
    const AttrSpec& s = attr_spec(require_attr(attrname));
    if (datatypeP) *datatypeP = s.type;
    if (ownerP) *ownerP = s.owner;
    if (settableP) *settableP = s.settable ? 1 : 0;
  });
}

// Returns the count itself, not an error code. A handle that is not live gives 0, because the body
// is then skipped and the status is dropped.
int PMRgetnumattributes(PMRmodel* model) {
  int n = 0;
  on_optional_model(model, [&] { n = A_COUNT; });
  return n;
}

// Valid indexes run from 0 to PMRgetnumattributes() - 1. The name handed out belongs to the
// attribute table and not to text_results, so later string queries do not end its life.
int PMRgetattrname(PMRmodel* model, int i, const char** attrnameP) {
  return on_optional_model(model, [&] {
    if (!attrnameP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL name pointer");
    if (i < 0 || i >= A_COUNT) fail(PMR_ERROR_INDEX_OUT_OF_RANGE, "Index ", i, " out of range for attributes");
    *attrnameP = attr_spec(i).name;
  });
}

// Needs a live model, unlike the metadata calls above. The answer 0 covers both an attribute that
// is not available and a failure such as an unknown name; the status of on_model is not returned.
int PMRisattravailable(PMRmodel* model, const char* attrname) {
  int yes = 0;
  on_model(model, [&](Model& m) { yes = m.available(require_attr(attrname)) ? 1 : 0; });
  return yes;
}

int PMRprefetchattr(PMRmodel* model, const char* attrname) {
  // Every value is at hand already; only the name is checked.
  return on_model(model, [&](Model&) { require_attr(attrname); });
}

int PMRgetintattr(PMRmodel* model, const char* attrname, int* valueP) {
  return on_model(model, [&](Model& m) {
    // The name and type are checked before the value pointer, so a call that has both wrong
    // reports the attribute.
    int attr = model_attr(m, attrname, PMR_TYPE_INT);
    if (!valueP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL value pointer");
    *valueP = m.model_int(attr);
  });
}

int PMRsetintattr(PMRmodel* model, const char* attrname, int value) {
  AttrValues v;
  // The setters for one value point AttrValues at their own parameter. That address is good only
  // until this function returns, so nothing may keep v beyond the write.
  v.ints = &value;
  return write_scalar(model, attrname, PMR_TYPE_INT, v);
}

int PMRgetdblattr(PMRmodel* model, const char* attrname, double* valueP) {
  return on_model(model, [&](Model& m) {
    int attr = model_attr(m, attrname, PMR_TYPE_DOUBLE);
    if (!valueP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL value pointer");
    *valueP = m.model_dbl(attr);
  });
}

int PMRsetdblattr(PMRmodel* model, const char* attrname, double value) {
  AttrValues v;
  v.numbers = &value;
  return write_scalar(model, attrname, PMR_TYPE_DOUBLE, v);
}

// The text stays readable until the next string query on the same model, whether for a model
// attribute, an element or a list; a caller that needs it longer must copy it.
int PMRgetstrattr(PMRmodel* model, const char* attrname, const char** valueP) {
  return on_model(model, [&](Model& m) {
    int attr = model_attr(m, attrname, PMR_TYPE_STRING);
    if (!valueP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL value pointer");
    *valueP = hand_out(m, m.model_str(attr), true);
  });
}

int PMRsetstrattr(PMRmodel* model, const char* attrname, const char* value) {
  AttrValues v;
  // `texts` is an array of strings, so the address of the parameter makes an array with one entry.
  // A NULL value arrives as a NULL entry, not as a missing array.
  v.texts = &value;
  return write_scalar(model, attrname, PMR_TYPE_STRING, v);
}

int PMRgetcharattrelement(PMRmodel* model, const char* attrname, int element, char* valueP) {
  // The element argument serves as a one-entry index array. A NULL valueP is caught by
  // check_list_args with the same message as for a list.
  return read_list(model, attrname, PMR_TYPE_CHAR, 1, &element, valueP,
                   [](Model& m, int a, int i) { return m.element_char(a, i); });
}

int PMRsetcharattrelement(PMRmodel* model, const char* attrname, int element, char value) {
  AttrValues v;
  v.chars = &value;
  return write_list(model, attrname, PMR_TYPE_CHAR, 1, &element, v);
}

int PMRgetintattrelement(PMRmodel* model, const char* attrname, int element, int* valueP) {
  return read_list(model, attrname, PMR_TYPE_INT, 1, &element, valueP,
                   [](Model& m, int a, int i) { return m.element_int(a, i); });
}

int PMRsetintattrelement(PMRmodel* model, const char* attrname, int element, int value) {
  AttrValues v;
  v.ints = &value;
  return write_list(model, attrname, PMR_TYPE_INT, 1, &element, v);
}

int PMRgetdblattrelement(PMRmodel* model, const char* attrname, int element, double* valueP) {
  return read_list(model, attrname, PMR_TYPE_DOUBLE, 1, &element, valueP,
                   [](Model& m, int a, int i) { return m.element_dbl(a, i); });
}

int PMRsetdblattrelement(PMRmodel* model, const char* attrname, int element, double value) {
  AttrValues v;
  v.numbers = &value;
  return write_list(model, attrname, PMR_TYPE_DOUBLE, 1, &element, v);
}

int PMRgetstrattrelement(PMRmodel* model, const char* attrname, int element, const char** valueP) {
  // Goes through the list call so that the text is stored in the model in the same way; it
  // therefore also ends the life of the texts from the previous string query.
  return PMRgetstrattrlist(model, attrname, 1, &element, valueP);
}

int PMRsetstrattrelement(PMRmodel* model, const char* attrname, int element, const char* value) {
  AttrValues v;
  v.texts = &value;
  return write_list(model, attrname, PMR_TYPE_STRING, 1, &element, v);
}

int PMRgetcharattrlist(PMRmodel* model, const char* attrname, int len, const int* ind, char* values) {
  return read_list(model, attrname, PMR_TYPE_CHAR, len, ind, values,
                   [](Model& m, int a, int i) { return m.element_char(a, i); });
}

int PMRsetcharattrlist(PMRmodel* model, const char* attrname, int len, const int* ind, const char* values) {
  AttrValues v;
  v.chars = values;
  return write_list(model, attrname, PMR_TYPE_CHAR, len, ind, v);
}

int PMRgetintattrlist(PMRmodel* model, const char* attrname, int len, const int* ind, int* values) {
  return read_list(model, attrname, PMR_TYPE_INT, len, ind, values,
                   [](Model& m, int a, int i) { return m.element_int(a, i); });
}

int PMRsetintattrlist(PMRmodel* model, const char* attrname, int len, const int* ind, const int* values) {
  AttrValues v;
  v.ints = values;
  return write_list(model, attrname, PMR_TYPE_INT, len, ind, v);
}

// Runs the checks of read_list but then fetches the whole list with one Model call, where the
// other list getters call an accessor for each element. A change to the checks in read_list has to
// be repeated here.
int PMRgetdblattrlist(PMRmodel* model, const char* attrname, int len, const int* ind, double* values) {
  return on_model(model, [&](Model& m) {
    int attr = element_attr(m, attrname, PMR_TYPE_DOUBLE);
    check_list_args(m, attr, len, ind, values);
    m.element_dbl_list(attr, len, ind, values);
  });
}

int PMRsetdblattrlist(PMRmodel* model, const char* attrname, int len, const int* ind, const double* values) {
  AttrValues v;
  v.numbers = values;
  return write_list(model, attrname, PMR_TYPE_DOUBLE, len, ind, v);
}

int PMRgetstrattrlist(PMRmodel* model, const char* attrname, int len, const int* ind, const char** values) {
  // Makes the old texts go once for each call: for three elements, the first read clears and
  // stores, the next two just store, and all three pointers are valid together. With len 0 no read
  // happens, so the texts of the previous query stay.
  bool first = true;
  return read_list(model, attrname, PMR_TYPE_STRING, len, ind, values, [&](Model& m, int a, int i) {
    const char* text = hand_out(m, m.element_str(a, i), first);
    first = false;
    return text;
  });
}

int PMRsetstrattrlist(PMRmodel* model, const char* attrname, int len, const int* ind, const char* const* values) {
  AttrValues v;
  v.texts = values;
  return write_list(model, attrname, PMR_TYPE_STRING, len, ind, v);
}

}  // extern "C"
