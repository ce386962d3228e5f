// A basis handed to HiGHS as a file, read at the start of its next run (its
// option read_basis_file). Highs_setBasis factorises the basis it is given
// before it takes it; a basis read from a file is taken as it stands. HiGHS's
// QP solver starting from the answer of a hierarchy's earlier level
// (qp/again.h) factorises its active set anyway: where that level left many
// dense rows tight at its vertex, the factorisation in Highs_setBasis doubled
// the level's time (0.72 s of 1.45 s on 2,000 columns, 821 such rows).
#pragma once

#include <string>

#include "solve/highs_instance.h"

namespace pelmora::solve {

class BasisFile {
 public:
  explicit BasisFile(HighsInstance& highs) : highs_(highs) {}
  BasisFile(const BasisFile&) = delete;
  BasisFile& operator=(const BasisFile&) = delete;
  ~BasisFile();  // forgets the file and removes it

  // Writes the statuses (kHighsBasisStatus values) of HiGHS's `num_col`
  // columns and `num_row` rows to a new file in the system's temporary
  // folder, which HiGHS's next run reads; false where that fails (nothing is
  // left behind then). HiGHS reads the statuses in order where its model has
  // no names, as the forms passed to it have none.
  bool write(const int* col_status, int num_col, const int* row_status, int num_row);
  // Once read: the runs after the next do not read it again. (A run of a QP
  // from a given start forgets it after its first slice, qp/slices.cpp.)
  static void forget(HighsInstance& highs);

 private:
  HighsInstance& highs_;
  std::string path_;
};

}  // namespace pelmora::solve
