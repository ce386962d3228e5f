/*
 * Turns numbers and characters into message text and folds ASCII case, without regard to the
 * locale.
 */
#include "core/text.h"

#include <charconv>
#include <cmath>


namespace pelmora {

std::string number_text(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buf[32];
  // Gives the shortest digits that read back as the same double, 24 characters at most, and no
  // terminating null.
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string char_text(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 0x20 && u < 0x7f) return std::string(1, c);
  return cat("\\x", static_cast<int>(u));
}

}  // namespace pelmora
