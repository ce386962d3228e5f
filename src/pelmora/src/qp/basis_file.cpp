#include "qp/basis_file.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "solve/highs_c.h"

namespace pelmora::solve {
namespace {

// A name of its own for each file: instances in several threads and
// processes write theirs at once.
std::string new_name(int attempt) {
  static std::atomic<unsigned long long> count{0};
  unsigned long long stamp =
      static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
  return "pelmora-basis-" + std::to_string(stamp) + "-" + std::to_string(count++) + "-" + std::to_string(attempt) +
         ".bas";
}

}  // namespace

BasisFile::~BasisFile() {
  if (path_.empty()) return;
  Highs_setStringOptionValue(highs_.get(), "read_basis_file", "");  // no throw here: a failure leaves a name
  std::error_code ignored;
  std::filesystem::remove(path_, ignored);
}

bool BasisFile::write(const int* col_status, int num_col, const int* row_status, int num_row) {
  if (!path_.empty()) return false;  // one basis a file
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) return false;
  std::FILE* file = nullptr;
  std::string path;
  for (int attempt = 0; attempt < 4 && !file; ++attempt) {
    path = (folder / new_name(attempt)).string();
    file = std::fopen(path.c_str(), "wx");  // never one that exists
  }
  if (!file) return false;
  // HiGHS's second form: a name before each status.
  bool written = std::fprintf(file, "HiGHS_basis_file v2\nValid\n# Columns %d\n", num_col) > 0;
  for (int j = 0; written && j < num_col; ++j) written = std::fprintf(file, "c%d %d\n", j, col_status[j]) > 0;
  written = written && std::fprintf(file, "# Rows %d\n", num_row) > 0;
  for (int i = 0; written && i < num_row; ++i) written = std::fprintf(file, "r%d %d\n", i, row_status[i]) > 0;
  written = std::fclose(file) == 0 && written;
  if (!written) {
    std::filesystem::remove(path, error);
    return false;
  }
  if (Highs_setStringOptionValue(highs_.get(), "read_basis_file", path.c_str()) == kHighsStatusError) {
    std::filesystem::remove(path, error);
    return false;
  }
  path_ = std::move(path);
  return true;
}

void BasisFile::forget(HighsInstance& highs) { highs.set_string("read_basis_file", ""); }

}  // namespace pelmora::solve
