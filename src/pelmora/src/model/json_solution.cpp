// The JSON text of the current solution: solution information, then the
// variables (and constraints where the solve gave their values).
#include <cmath>

#include "model/attr_common.h"
#include "model/model.h"

namespace pelmora {
namespace {

// Builds JSON text piece by piece and places the commas itself. Callers write key, then
// value_start or open, then the value; text and number add no separator of their own.
class JsonWriter {
 public:
  void text(std::string_view s) {
    out_.push_back('"');
    for (char c : s) {
      // Plain char may be signed, and UTF-8 bytes would then be negative and be taken for control
      // characters below.
      unsigned char u = static_cast<unsigned char>(c);
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\n': out_ += "\\n"; break;
        case '\r': out_ += "\\r"; break;
        case '\t': out_ += "\\t"; break;
        case '\b': out_ += "\\b"; break;
        case '\f': out_ += "\\f"; break;
        default:
          if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out_ += "\\u00";
            out_.push_back(hex[u >> 4]);
            out_.push_back(hex[u & 15]);
          } else {
            out_.push_back(c);  // UTF-8 passes through unchanged
          }
      }
    }
    out_.push_back('"');
  }
  // JSON has no infinities or NaN: those are written as null.
  void number(double v) { out_ += std::isfinite(v) ? number_text(v) : std::string("null"); }
  void key(std::string_view k) {
    separator();
    text(k);
    out_.push_back(':');
    first_ = true;  // the value follows without a comma
    after_key_ = true;
  }
  void open(char c) {
    separator();
    out_.push_back(c);
    first_ = true;
  }
  // No stack of levels is needed: once a container closes, its parent holds at least one element,
  // so the next sibling takes a comma.
  void close(char c) {
    out_.push_back(c);
    first_ = false;
  }
  void value_start() { separator(); }
  std::string& str() { return out_; }

 private:
  void separator() {
    // For two members a and b, key a writes no comma, its value clears after_key_ and leaves
    // first_ false, and key b then writes the comma.
    if (after_key_) {
      after_key_ = false;
      first_ = false;  // the next key after this value takes a comma
      return;
    }
    if (!first_) out_.push_back(',');
    first_ = false;
  }
  std::string out_;
  bool first_ = true, after_key_ = false;
};

}  // namespace

// Fails without a solution object in either case; the flag only admits a solve that found no
// solution.
std::string Model::json_solution(bool info_without_values) const {
  const Solution* s = solution_.get();
  if (!s || (s->solution_count <= 0 && !info_without_values))
    fail(PMR_ERROR_DATA_NOT_AVAILABLE, "No solution available");
  bool all = env_->params.get_int(P_JSONSolDetail) != 0;
  JsonWriter w;
  w.open('{');
  w.key("SolutionInfo");
  w.open('{');
  w.key("Status");
  w.value_start();
  w.number(s->status);
  static const int kInfo[] = {A_Runtime, A_Work,     A_ObjVal,     A_ObjBound,  A_ObjBoundC,   A_MIPGap,
                              A_IterCount, A_NodeCount, A_BarIterCount, A_IntVio, A_BoundVio, A_ConstrVio};
  for (int attr : kInfo) {
    auto d = s->model_number.find(attr);
    auto i = s->model_integer.find(attr);
    // An attribute the solve recorded in neither map is left out, not written as null.
    if (d == s->model_number.end() && i == s->model_integer.end()) continue;
    w.key(attr_spec(attr).name);
    w.value_start();
    w.number(d != s->model_number.end() ? d->second : i->second);
  }
  w.key("SolCount");
  w.value_start();
  w.number(s->solution_count);
  w.close('}');

  auto x = s->element_number.find(A_X);
  // The array is written even when there are no values, so readers always find the key.
  w.key("Vars");
  w.open('[');
  if (x != s->element_number.end()) {
    const std::vector<double>& values = x->second;
    // Bounded by both sizes, so neither the model nor the value vector is read past its end.
    for (int j = 0; j < num_vars() && j < static_cast<int>(values.size()); ++j) {
      // Without full detail, only values exactly equal to zero are dropped; 1e-12 is still
      // written.
      if (!all && values[j] == 0.0) continue;
      w.open('{');
      w.key("VarName");
      w.value_start();
      w.text(var_name(j));
      std::string tag = element_str(A_VTag, j);
      if (!tag.empty()) {
        w.key("VTag");
        w.value_start();
        w.text(tag);
      }
      w.key("X");
      w.value_start();
      w.number(values[j]);
      w.close('}');
    }
  }
  w.close(']');
  auto slack = s->element_number.find(A_Slack);
  auto pi = s->element_number.find(A_Pi);
  // Constraints need both full detail and slack values; Pi is added only for rows that have one.
  if (all && slack != s->element_number.end()) {
    w.key("Constrs");
    w.open('[');
    for (int i = 0; i < num_rows() && i < static_cast<int>(slack->second.size()); ++i) {
      w.open('{');
      w.key("ConstrName");
      w.value_start();
      w.text(constr_name(i));
      w.key("Slack");
      w.value_start();
      w.number(slack->second[i]);
      if (pi != s->element_number.end() && i < static_cast<int>(pi->second.size())) {
        w.key("Pi");
        w.value_start();
        w.number(pi->second[i]);
      }
      w.close('}');
    }
    w.close(']');
  }
  w.close('}');
  return std::move(w.str());
}

}  // namespace pelmora
