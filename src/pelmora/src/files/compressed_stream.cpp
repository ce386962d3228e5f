#include "files/compressed_stream.h"

#include <bzlib.h>
#include <zlib.h>

#include <cstdio>
#include <memory>

#include "core/errors.h"
#include "files/text_format.h"

namespace pelmora::files {
namespace {

constexpr size_t kChunk = 1 << 16;
// Longer lines are refused: no text format needs them, and a file without
// line ends (a device, a binary file) is not read into memory whole.
constexpr size_t kMaxLineBytes = size_t{64} << 20;

// Checks text as it is read, chunk by chunk: UTF-8 only (what the names and
// texts of every format must be), no NUL characters (which no name can
// hold) and lines of bounded length. A failure names the file and the line.
class TextCheck {
 public:
  explicit TextCheck(const std::string& path) : path_(path) {}

  void append(std::string& text, const char* chunk, size_t n) {
    for (size_t k = 0; k < n; ++k) take(static_cast<unsigned char>(chunk[k]));
    text.append(chunk, n);
  }
  // The end of the text: no character may be cut short there.
  void finish() const {
    if (pending_ > 0) invalid();
  }

 private:
  void take(unsigned char b) {
    if (pending_ > 0) {
      if (b < lo_ || b > hi_) invalid();
      lo_ = 0x80;
      hi_ = 0xBF;
      --pending_;
    } else if (b == '\n') {
      ++line_;
      length_ = 0;
      return;
    } else if (b == 0) {
      syntax_error(path_, line_, "NUL character in the text");
    } else if (b >= 0x80) {
      start(b);
    }
    if (++length_ > kMaxLineBytes) syntax_error(path_, line_, "line longer than ", kMaxLineBytes, " bytes");
  }
  // The first byte of a character of two to four bytes: how many follow, and
  // the range of the next one (no overlong forms, surrogates or values
  // beyond U+10FFFF).
  void start(unsigned char b) {
    lo_ = 0x80;
    hi_ = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      pending_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      pending_ = 2;
      if (b == 0xE0) lo_ = 0xA0;
      if (b == 0xED) hi_ = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      pending_ = 3;
      if (b == 0xF0) lo_ = 0x90;
      if (b == 0xF4) hi_ = 0x8F;
    } else {
      invalid();
    }
  }
  [[noreturn]] void invalid() const { syntax_error(path_, line_, "text that is not valid UTF-8"); }

  const std::string& path_;
  int line_ = 1;
  size_t length_ = 0;
  int pending_ = 0;  // bytes still to come of the current character
  unsigned char lo_ = 0x80, hi_ = 0xBF;
};

[[noreturn]] void cannot_open(const std::string& path) {
  fail(PMR_ERROR_FILE_READ, "Unable to open file '", path, "' for reading");
}

[[noreturn]] void damaged(const std::string& path) {
  fail(PMR_ERROR_FILE_READ, "Unable to read file '", path, "': it is truncated or damaged");
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

struct GzipCloser {
  void operator()(gzFile_s* f) const { gzclose(f); }
};

struct Bzip2Closer {
  void operator()(BZFILE* bz) const {
    int ignored;
    BZ2_bzReadClose(&ignored, bz);
  }
};

std::string read_plain(const std::string& path) {
  OpenFile f(std::fopen(path.c_str(), "rb"));
  if (!f) cannot_open(path);
  std::string text;
  TextCheck check(path);
  char chunk[kChunk];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f.get())) > 0) check.append(text, chunk, n);
  if (std::ferror(f.get())) fail(PMR_ERROR_FILE_READ, "Unable to read file '", path, "'");
  check.finish();
  return text;
}

std::string read_gzip(const std::string& path) {
  std::unique_ptr<gzFile_s, GzipCloser> f(gzopen(path.c_str(), "rb"));
  if (!f) cannot_open(path);
  std::string text;
  TextCheck check(path);
  char chunk[kChunk];
  int n;
  while ((n = gzread(f.get(), chunk, sizeof chunk)) > 0) check.append(text, chunk, static_cast<size_t>(n));
  int status = Z_OK;
  gzerror(f.get(), &status);
  // A stream cut short reads as far as it goes and then reports Z_BUF_ERROR.
  if (n < 0 || (status != Z_OK && status != Z_STREAM_END)) damaged(path);
  check.finish();
  return text;
}

// A bzip2 file may hold several streams one after the other (as parallel
// compressors write them); each is read in turn.
std::string read_bzip2(const std::string& path) {
  OpenFile f(std::fopen(path.c_str(), "rb"));
  if (!f) cannot_open(path);
  std::string text;
  TextCheck check(path);
  char chunk[kChunk];
  std::string unused;  // bytes read past the end of the last stream
  bool ok = true;
  while (ok) {
    int status = BZ_OK;
    std::unique_ptr<BZFILE, Bzip2Closer> bz(BZ2_bzReadOpen(&status, f.get(), 0, 0,
                                                           unused.empty() ? nullptr : unused.data(),
                                                           static_cast<int>(unused.size())));
    if (status != BZ_OK) {
      ok = false;
      break;
    }
    while (status == BZ_OK) {
      int n = BZ2_bzRead(&status, bz.get(), chunk, sizeof chunk);
      if ((status == BZ_OK || status == BZ_STREAM_END) && n > 0) check.append(text, chunk, static_cast<size_t>(n));
    }
    ok = status == BZ_STREAM_END;
    if (ok) {
      void* rest = nullptr;
      int nrest = 0;
      BZ2_bzReadGetUnused(&status, bz.get(), &rest, &nrest);
      unused.assign(static_cast<const char*>(rest), static_cast<size_t>(nrest));
    }
    bz.reset();
    if (ok && unused.empty()) {
      int c = std::fgetc(f.get());  // another stream, or the end of the file
      if (c == EOF) break;
      unused.push_back(static_cast<char>(c));
    }
  }
  if (!ok) damaged(path);
  check.finish();
  return text;
}

}  // namespace

std::string read_file_text(const std::string& path, Compression compression) {
  std::string text;
  switch (compression) {
    case Compression::Gzip: text = read_gzip(path); break;
    case Compression::Bzip2: text = read_bzip2(path); break;
    case Compression::None: text = read_plain(path); break;
  }
  // Editors on some systems begin UTF-8 text with a byte-order mark; it is
  // no part of the text of any format.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  if (std::string_view(text).substr(0, kByteOrderMark.size()) == kByteOrderMark) text.erase(0, kByteOrderMark.size());
  return text;
}

OutputFile::OutputFile(const std::string& path, Compression compression) : path_(path), compression_(compression) {
  if (compression == Compression::Gzip) {
    file_ = gzopen(path.c_str(), "wb");
  } else {
    file_ = std::fopen(path.c_str(), "wb");
  }
  if (!file_) fail(PMR_ERROR_FILE_WRITE, "Unable to open file '", path, "' for writing");
  if (compression == Compression::Bzip2) {
    int status = BZ_OK;
    bzip_ = BZ2_bzWriteOpen(&status, static_cast<std::FILE*>(file_), 9, 0, 0);
    if (status != BZ_OK) {
      release();
      write_failed();
    }
  }
  buffer_.reserve(kFlushSize * 2);
}

OutputFile::~OutputFile() { release(); }

void OutputFile::flush() {
  if (buffer_.empty()) return;
  bool ok = true;
  switch (compression_) {
    case Compression::Gzip:
      ok = gzwrite(static_cast<gzFile>(file_), buffer_.data(), static_cast<unsigned>(buffer_.size())) ==
           static_cast<int>(buffer_.size());
      break;
    case Compression::Bzip2: {
      int status = BZ_OK;
      BZ2_bzWrite(&status, bzip_, buffer_.data(), static_cast<int>(buffer_.size()));
      ok = status == BZ_OK;
      break;
    }
    case Compression::None:
      ok = std::fwrite(buffer_.data(), 1, buffer_.size(), static_cast<std::FILE*>(file_)) == buffer_.size();
      break;
  }
  buffer_.clear();
  if (!ok) write_failed();
}

void OutputFile::close() {
  flush();
  bool ok = true;
  if (bzip_) {
    int status = BZ_OK;
    BZ2_bzWriteClose(&status, bzip_, 0, nullptr, nullptr);
    bzip_ = nullptr;
    ok = status == BZ_OK;
  }
  if (file_) {
    int rc = compression_ == Compression::Gzip ? gzclose(static_cast<gzFile>(file_))
                                               : std::fclose(static_cast<std::FILE*>(file_));
    file_ = nullptr;
    ok = ok && rc == 0;
  }
  if (!ok) write_failed();
}

void OutputFile::write_failed() {
  release();
  fail(PMR_ERROR_FILE_WRITE, "Unable to write file '", path_, "'");
}

void OutputFile::release() {
  if (bzip_) {
    int ignored;
    BZ2_bzWriteClose(&ignored, bzip_, 1, nullptr, nullptr);
    bzip_ = nullptr;
  }
  if (file_) {
    if (compression_ == Compression::Gzip) gzclose(static_cast<gzFile>(file_));
    else std::fclose(static_cast<std::FILE*>(file_));
    file_ = nullptr;
  }
}

}  // namespace pelmora::files
