/*
 * Runs the solve with a solution file writer attached, then writes the result file if one is
 * named.
 */
#include "solve/user_optimize.h"

#include "files/file_io.h"
#include "solve/optimize.h"
#include "solve/solution_files.h"

namespace pelmora::solve {

void optimize_for_user(Model& m) {
  const ParamValues& p = m.env().params;
  SolutionFiles solution_files(m, p.get_str(P_SolFiles));
  std::string result_file = p.get_str(P_ResultFile);
  optimize(m, &solution_files);
  if (!result_file.empty()) {
    try {
      files::write_from_model(m, result_file);
    } catch (const Failure& f) {
      fail(f.code(), "ResultFile: ", f.message());
    }
  }
  // Comes last, so a solution file's failure doesn't keep the result file from being written; if
  // both fail, the result file's error is the one thrown.
  solution_files.report_failure();
}

}  // namespace pelmora::solve
