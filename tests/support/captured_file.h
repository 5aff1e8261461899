/*
 * Backs a FILE* with an unnamed temporary file that vanishes on close, so output printed to a
 * stream can be compared as a string.
 */
#pragma once

#include <cstdio>
#include <string>

namespace kelo::test {

// Everything written to a FILE*, read back when done.
class CapturedFile {
 public:
  CapturedFile() : file_(std::tmpfile()) {}
  ~CapturedFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  CapturedFile(const CapturedFile&) = delete;
  CapturedFile& operator=(const CapturedFile&) = delete;
  std::FILE* file() const { return file_; }
  std::string text() const {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    for (int c = std::fgetc(file_); c != EOF; c = std::fgetc(file_)) text.push_back(static_cast<char>(c));
    // Leaves the position at the end, so later writes append and another call returns old and new
    // output together.
    std::fseek(file_, 0, SEEK_END);
    return text;
  }

 private:
  std::FILE* file_;
};

}  // namespace kelo::test
