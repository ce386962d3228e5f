/*
 * Settles how finely one function constraint is approximated by layering three sources, where a
 * later one overrides an earlier one: the model's parameters, the constraint's own options text,
 * then its per-constraint attributes. The options text is kept as text and parsed again on each
 * call, by the same strict parser for the full settings and for the maximum value alone. A text
 * the parser refuses therefore fails either call.
 */
#include "reformulate/function_settings.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

#include "attrs/attr_table.h"
#include "core/errors.h"
#include "model/attr_common.h"

namespace pelmora::reformulate {
namespace {

constexpr int kOptionParams[] = {P_FuncPieces, P_FuncPieceError, P_FuncPieceLength, P_FuncPieceRatio, P_FuncMaxVal};

bool separator(char c) { return c == ' ' || c == '\t' || c == ','; }

int option_param(std::string_view name) {
  for (int id : kOptionParams)
    if (lower_ascii(name) == lower_ascii(param_spec(id).name)) return id;
  return -1;
}

// The per-constraint value of an attribute, or `fallback` where it holds
// its default, which leaves the choice to the parameter.
template <class T>
T attribute_or(const std::map<int, std::vector<T>>& values, int attr, int gc, T fallback, T unset) {
  // A missing entry and a vector too short to reach gc both count as unset, so attribute storage
  // need not cover each constraint.
  auto it = values.find(attr);
  if (it == values.end() || static_cast<size_t>(gc) >= it->second.size() || it->second[gc] == unset) return fallback;
  return it->second[gc];
}

}  // namespace

double stored_max_value(const ModelData& d, int gc) {
  double value = -1.0;
  // The loop runs to the end, so the last of several entries wins: "FuncMaxVal=10 FuncMaxVal=50"
  // gives 50.
  for (const FunctionOption& o : parse_function_options(d.gen.options[gc].c_str()))
    if (o.param == P_FuncMaxVal) value = o.value;
  return value;
}

std::vector<FunctionOption> parse_function_options(const char* options) {
  std::vector<FunctionOption> out;
  if (!options) return out;
  std::string_view text(options);
  if (text.size() > kMaxOptionsLength)
    fail(PMR_ERROR_INVALID_ARGUMENT, "Options text of a function constraint longer than ", kMaxOptionsLength,
         " characters");
  size_t p = 0;
  while (p < text.size()) {
    while (p < text.size() && separator(text[p])) ++p;
    size_t q = p;
    while (q < text.size() && !separator(text[q])) ++q;
    // Trailing separators leave an empty item here, which ends the scan instead of being refused
    // as an unknown option.
    if (q == p) break;
    std::string item(text.substr(p, q - p));
    p = q;
    size_t eq = item.find('=');
    // An item without '=' gets -1 and is refused below, before eq + 1 is used to cut out the
    // value.
    int param = eq == std::string::npos ? -1 : option_param(std::string_view(item).substr(0, eq));
    if (param < 0) fail(PMR_ERROR_INVALID_ARGUMENT, "Unknown option '", item, "' for a function constraint");
    const ParamSpec& spec = param_spec(param);
    std::string value = item.substr(eq + 1);
    char* end = nullptr;
    double v = std::strtod(value.c_str(), &end);
    bool integral = spec.type == ParamType::Int;
    // For an empty value strtod stops at the terminator, so that case needs its own test. strtod
    // also accepts "inf" and "nan", which isfinite refuses, and "FuncPieces=2.5" fails the
    // integral test.
    if (value.empty() || *end != '\0' || !std::isfinite(v) || v < spec.minimum || v > spec.maximum ||
        (integral && v != std::floor(v)))
      fail(PMR_ERROR_INVALID_ARGUMENT, "Invalid value in option '", item, "'");
    out.push_back({param, v});
  }
  return out;
}

FunctionSettings function_settings(const ModelData& d, const ParamValues& p, int gc) {
  FunctionSettings s{p.get_int(P_FuncPieces), p.get_dbl(P_FuncPieceError), p.get_dbl(P_FuncPieceLength),
                     p.get_dbl(P_FuncPieceRatio), p.get_dbl(P_FuncMaxVal)};
  // The options text first (FuncMaxVal lives there alone), then the
  // attributes, which the other options set when the constraint was added
  // and which may have been changed since.
  for (const FunctionOption& o : parse_function_options(d.gen.options[gc].c_str())) {
    switch (o.param) {
      case P_FuncPieces: s.pieces = static_cast<int>(o.value); break;
      case P_FuncPieceError: s.error = o.value; break;
      case P_FuncPieceLength: s.length = o.value; break;
      case P_FuncPieceRatio: s.ratio = o.value; break;
      case P_FuncMaxVal: s.max_value = o.value; break;
    }
  }
  const ElementExtras& x = d.gen_extra;
  // The fallback is the value settled so far, so an attribute at its default keeps what the
  // options text or the parameter gave.
  s.pieces = attribute_or(x.integer, A_FuncPieces, gc, s.pieces, extra_default_integer(A_FuncPieces));
  for (auto [attr, value] : {std::pair{A_FuncPieceError, &s.error}, std::pair{A_FuncPieceLength, &s.length},
                             std::pair{A_FuncPieceRatio, &s.ratio}})
    *value = attribute_or(x.number, attr, gc, *value, extra_default_number(attr));
  return s;
}

}  // namespace pelmora::reformulate
