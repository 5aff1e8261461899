#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace kelo::test {

// What a terminal shows after the given output: its rows, for the few
// controls the live board writes (CR, LF as the terminal's output takes it,
// ESC[2K, ESC[K, ESC[nA). Any other escape sequence leaves understood()
// false. Columns count bytes: the tests' lines are erased before they are
// written, never overwritten in part.
class TerminalScreen {
 public:
  explicit TerminalScreen(std::string_view output) {
    for (std::size_t i = 0; i < output.size(); ++i) {
      const char c = output[i];
      if (c == '\r') {
        column_ = 0;
      } else if (c == '\n') {
        ++row_;
        column_ = 0;
      } else if (c == '\x1B') {
        i = control(output, i);
      } else {
        put(c);
      }
    }
    while (!rows_.empty() && rows_.back().empty()) rows_.pop_back();
  }

  const std::vector<std::string>& rows() const { return rows_; }
  bool understood() const { return understood_; }

 private:
  // The sequence at `start`; answers where it ends.
  std::size_t control(std::string_view output, std::size_t start) {
    std::size_t i = start + 1;
    if (i >= output.size() || output[i] != '[') {
      understood_ = false;
      return start;
    }
    std::string number;
    while (++i < output.size() && output[i] >= '0' && output[i] <= '9') number += output[i];
    if (i >= output.size()) {
      understood_ = false;
      return i;
    }
    line();
    if (output[i] == 'K' && (number.empty() || number == "0")) {
      rows_[row_].resize(std::min(rows_[row_].size(), column_));
    } else if (output[i] == 'K' && number == "2") {
      rows_[row_].clear();
    } else if (output[i] == 'A' && !number.empty() && number != "0") {
      row_ -= std::min(row_, static_cast<std::size_t>(std::stoul(number)));
    } else {
      understood_ = false;
    }
    return i;
  }

  std::string& line() {
    if (rows_.size() <= row_) rows_.resize(row_ + 1);
    return rows_[row_];
  }

  void put(char c) {
    auto& text = line();
    if (text.size() < column_) text.resize(column_, ' ');
    if (column_ < text.size()) {
      text[column_] = c;
    } else {
      text.push_back(c);
    }
    ++column_;
  }

  std::vector<std::string> rows_;
  std::size_t row_ = 0;
  std::size_t column_ = 0;
  bool understood_ = true;
};

}  // namespace kelo::test
