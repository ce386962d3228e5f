// Reading and writing files plain, gzip- or bzip2-compressed, all in-process
// through zlib and libbz2. Failures throw PMR_ERROR_FILE_READ or
// PMR_ERROR_FILE_WRITE with a message naming the file.
#pragma once

#include <string>
#include <string_view>

#include "files/file_kind.h"

namespace pelmora::files {

// The whole (decompressed) content of a file, without a leading UTF-8
// byte-order mark.
std::string read_file_text(const std::string& path, Compression compression);

// A file being written, through a buffer; close() reports errors of the last
// writes. A file that is not closed is closed without reporting.
class OutputFile {
 public:
  OutputFile(const std::string& path, Compression compression);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= kFlushSize) flush();
  }
  OutputFile& operator<<(std::string_view text) {
    write(text);
    return *this;
  }
  void close();

 private:
  static constexpr size_t kFlushSize = 1 << 16;
  void flush();
  [[noreturn]] void write_failed();
  void release();

  std::string path_;
  Compression compression_;
  std::string buffer_;
  void* file_ = nullptr;   // FILE* for plain and bzip2 output, gzFile for gzip
  void* bzip_ = nullptr;   // BZFILE* on top of file_
};

}  // namespace pelmora::files
