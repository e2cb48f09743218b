// UTF-8 encoding and decoding of single code points (terminal output, code-page
// conversion of texts written in the program's UTF-8 sources).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace st {

void appendUtf8(std::string& out, char32_t c);
// Length and value of a valid UTF-8 sequence at s[i]; 0 when it is not one
// (stray bytes, overlong forms, surrogates).
int decodeUtf8(std::string_view s, std::size_t i, char32_t* cp);

}  // namespace st
