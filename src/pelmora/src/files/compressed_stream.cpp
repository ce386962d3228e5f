#include "files/compressed_stream.h"

#include <bzlib.h>
#include <zlib.h>

#include <cstdio>

#include "core/errors.h"

namespace pelmora::files {
namespace {

constexpr size_t kChunk = 1 << 16;

[[noreturn]] void cannot_open(const std::string& path) {
  fail(PMR_ERROR_FILE_READ, "Unable to open file '", path, "' for reading");
}

[[noreturn]] void damaged(const std::string& path) {
  fail(PMR_ERROR_FILE_READ, "Unable to read file '", path, "': it is truncated or damaged");
}

std::string read_plain(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) cannot_open(path);
  std::string text;
  char chunk[kChunk];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
  bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) fail(PMR_ERROR_FILE_READ, "Unable to read file '", path, "'");
  return text;
}

std::string read_gzip(const std::string& path) {
  gzFile f = gzopen(path.c_str(), "rb");
  if (!f) cannot_open(path);
  std::string text;
  char chunk[kChunk];
  int n;
  while ((n = gzread(f, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
  int status = Z_OK;
  gzerror(f, &status);
  gzclose(f);
  // A stream cut short reads as far as it goes and then reports Z_BUF_ERROR.
  if (n < 0 || (status != Z_OK && status != Z_STREAM_END)) damaged(path);
  return text;
}

// A bzip2 file may hold several streams one after the other (as parallel
// compressors write them); each is read in turn.
std::string read_bzip2(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) cannot_open(path);
  std::string text;
  char chunk[kChunk];
  std::string unused;  // bytes read past the end of the last stream
  bool ok = true;
  while (ok) {
    int status = BZ_OK;
    BZFILE* bz = BZ2_bzReadOpen(&status, f, 0, 0, unused.empty() ? nullptr : unused.data(),
                                static_cast<int>(unused.size()));
    if (status != BZ_OK) {
      ok = false;
      break;
    }
    while (status == BZ_OK) {
      int n = BZ2_bzRead(&status, bz, chunk, sizeof chunk);
      if ((status == BZ_OK || status == BZ_STREAM_END) && n > 0) text.append(chunk, static_cast<size_t>(n));
    }
    ok = status == BZ_STREAM_END;
    if (ok) {
      void* rest = nullptr;
      int nrest = 0;
      BZ2_bzReadGetUnused(&status, bz, &rest, &nrest);
      unused.assign(static_cast<const char*>(rest), static_cast<size_t>(nrest));
    }
    int ignored;
    BZ2_bzReadClose(&ignored, bz);
    if (ok && unused.empty()) {
      int c = std::fgetc(f);  // another stream, or the end of the file
      if (c == EOF) break;
      unused.push_back(static_cast<char>(c));
    }
  }
  std::fclose(f);
  if (!ok) damaged(path);
  return text;
}

}  // namespace

std::string read_file_text(const std::string& path, Compression compression) {
  switch (compression) {
    case Compression::Gzip: return read_gzip(path);
    case Compression::Bzip2: return read_bzip2(path);
    case Compression::None: break;
  }
  return read_plain(path);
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
