/*
 * Reads parameter settings from text into an environment and writes the settings that differ from
 * the defaults back as text. Reading fills a copy of the parameter values line by line, sets the
 * log file on the environment itself, and only then replaces the environment's values. Writing
 * goes through the parameter table by id, so its order does not depend on the order of a file read
 * before.
 */
#include "files/param_files.h"

#include "files/text_format.h"
#include "files/written_names.h"

namespace pelmora::files {

void read_param_file(Environment& env, std::string_view text, const std::string& file) {
  // Every line is tried on a copy first; the environment changes only at the end.
  ParamValues values = env.params;
  int log_file_line = 0;
  for_each_data_line(text, '#', [&](std::string_view line, const std::vector<std::string_view>& tok, int n) {
    int id = find_param(tok[0]);
    if (id < 0) syntax_error(file, n, "unknown parameter '", tok[0], "'");
    const ParamSpec& spec = param_spec(id);
    // A string value is the rest of the line and may hold blanks; numbers must be a single token.
    std::string_view value = rest_of_line(line, tok[0]);
    if (spec.type != ParamType::String && tok.size() != 2)
      syntax_error(file, n, "expected one value for parameter ", spec.name);
    try {
      if (spec.type == ParamType::Int) {
        int v;
        if (!parse_int(value, v)) syntax_error(file, n, "invalid value '", value, "' for parameter ", spec.name);
        values.set_int(id, v);
      } else if (spec.type == ParamType::Double) {
        double v;
        if (!parse_number(value, v)) syntax_error(file, n, "invalid value '", value, "' for parameter ", spec.name);
        values.set_dbl(id, v);
      } else {
        values.set_str(id, std::string(value));
        // When the parameter is given more than once, the last line counts, for the value as for
        // the error position.
        if (id == P_LogFile) log_file_line = n;
      }
    } catch (const Failure& f) {
      // Errors with the file-read code, such as those raised just above, pass on as they are;
      // others, as from a setter, gain the file and line here.
      if (f.code() == PMR_ERROR_FILE_READ) throw;
      syntax_error(file, n, f.message());
    }
  });
  // The log file is the one value that can still fail (it must be writable).
  if (log_file_line) {
    try {
      env.set_str_param(P_LogFile, values.get_str(P_LogFile));
    } catch (const Failure& f) {
      syntax_error(file, log_file_line, f.message());
    }
  }
  env.params = std::move(values);
}

std::string param_file_text(const Environment& env, const std::string& file) {
  std::string out = "# Parameter settings that differ from the defaults\n";
  for (int id = 0; id < P_COUNT; ++id) {
    const ParamSpec& s = param_spec(id);
    if (s.flags & PMR_PARAMFLAG_OPAQUE) continue;  // a secret is never written
    std::string value;
    if (s.type == ParamType::String) {
      const std::string& text = env.params.get_str(id);
      if (text == s.default_text) continue;
      check_line_text(text, s.name, file);
      value = text;
    } else {
      // Integer parameters are compared as doubles too, but written as integers.
      double v = env.params.get_dbl(id);
      if (v == s.default_number) continue;
      value = s.type == ParamType::Int ? std::to_string(env.params.get_int(id)) : format_number(v);
    }
    out += cat(s.name, " ", value, "\n");
  }
  return out;
}

}  // namespace pelmora::files
