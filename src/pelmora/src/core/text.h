// Text helpers: message building without format strings, case folding, numbers.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>

namespace pelmora {

std::string number_text(double value);
inline void append_part(std::string& out, std::string_view part) { out.append(part); }
inline void append_part(std::string& out, const char* part) { out.append(part ? part : "(null)"); }
inline void append_part(std::string& out, const std::string& part) { out.append(part); }
inline void append_part(std::string& out, char part) { out.push_back(part); }
template <class T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, char>, int> = 0>
void append_part(std::string& out, T part) {
  out.append(std::to_string(part));
}
inline void append_part(std::string& out, double part) { out.append(number_text(part)); }

// Concatenates texts and numbers into one message.
template <class... Parts>
std::string cat(const Parts&... parts) {
  std::string out;
  (append_part(out, parts), ...);
  return out;
}

// ASCII lower case, for case-insensitive names.
std::string lower_ascii(std::string_view text);

// A printable form of a byte value: the character itself or its code.
std::string char_text(char c);

}  // namespace pelmora
