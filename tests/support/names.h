// Readable names for the cases of a parameterised test: a case prints as
// words (its PrintTo, or GoogleTest's own printing of numbers and
// strings), and its test name is those words with every run of other
// characters than letters and digits made one '_'.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace testsupport {

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  bool gap = false;
  for (const char c : ::testing::PrintToString(info.param)) {
    const bool word = std::isalnum(static_cast<unsigned char>(c)) != 0;
    if (word && gap && !name.empty()) name += '_';
    if (word) name += c;
    gap = !word;
  }
  return name;
}

}  // namespace testsupport
