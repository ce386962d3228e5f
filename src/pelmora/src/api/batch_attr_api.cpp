// Names of the batch attributes (the batch requests themselves come later).
#include "api/handles.h"
#include "attrs/attr_table.h"

using namespace pelmora;
using namespace pelmora::api;

extern "C" {

int PMRgetnumbatchattributes(PMRenv* env) {
  int n = 0;
  on_env(env, [&](Environment&) { n = BA_COUNT; });
  return n;
}

int PMRgetbatchattrname(PMRenv* env, int i, const char** attrnameP) {
  return on_env(env, [&](Environment&) {
    if (!attrnameP) fail(PMR_ERROR_NULL_ARGUMENT, "NULL name pointer");
    if (i < 0 || i >= BA_COUNT) fail(PMR_ERROR_INDEX_OUT_OF_RANGE, "Index ", i, " out of range for batch attributes");
    *attrnameP = batch_attr_spec(i).name;
  });
}

}  // extern "C"
