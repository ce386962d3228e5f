// Parameter files: one "name value" pair a line; a line beginning with "#" is
// a comment. A file is applied only when every line of it is valid. Written
// files list the parameters that differ from their defaults, never a secret.
#pragma once

#include <string>
#include <string_view>

#include "env/environment.h"

namespace pelmora::files {

void read_param_file(Environment& env, std::string_view text, const std::string& file);
std::string param_file_text(const Environment& env, const std::string& file);

}  // namespace pelmora::files
