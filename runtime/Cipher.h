#pragma once
#include <string>
#include <string_view>

namespace rt {

// The reversible byte cipher of stored passwords (operators' passwords, the web-service
// password). For a text t of n bytes and a key k of m bytes:
//   c[j] = rotl(t[j] XOR (n mod 256), j mod 8) XOR k[j mod m]
// and deciphering undoes it. Existing operator tables hold passwords in this form, so the
// bytes must stay exactly these. An empty key leaves the key step out (there is nothing to
// combine with) instead of dividing by zero.
std::string encipher(std::string_view text, std::string_view key);
std::string decipher(std::string_view data, std::string_view key);

}  // namespace rt
