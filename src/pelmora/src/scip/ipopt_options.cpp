#include "scip/ipopt_options.h"

#include <unistd.h>

#include <cstdio>

#include "pelmora_c.h"

namespace pelmora::scip {
namespace {

// MUMPS orders its matrices by approximate minimum degree with quasi-dense
// rows apart (0.65 s less than plain AMD on a ball of 50,000 squares), not
// by the METIS that libscip holds, which corrupts the heap: it did so
// ordering the KKT system of a ball of 10,000 squares in chunks, and in
// SCIP's own search of 2,000 rotated cones, whose NLP heuristic ended the
// process (PORD crashed there too). The bounds hold as given, not relaxed by
// Ipopt.
constexpr const char* kOptions =
    "mumps_pivot_order 6\n"
    "bound_relax_factor 0\n";
// Without the matching, the KKT system of a cone of 50,000 squares in
// chunks took no dense fronts: 0.05 s an iteration against 2.7 s, and
// robust LPs of 11,000 columns 10 s against 16. Rotated cones in their
// perspective form keep it: without it Ipopt left the optimum of 16,667 of
// them for its restoration phase.
constexpr const char* kMatchingOff = "mumps_permuting_scaling 0\n";

}  // namespace

IpoptOptions::IpoptOptions(ScipSession& s, bool matching, bool required) {
  std::string text = std::string(kOptions) + (matching ? "" : kMatchingOff);
  char name[] = "/tmp/pelmora-ipopt-XXXXXX";
  int fd = mkstemp(name);
  if (fd >= 0) {
    bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    if (written) path_ = name;
    else unlink(name);
  }
  if (path_.empty()) {
    if (required) throw ScipFailure(PMR_ERROR_INTERNAL, "Ipopt's options could not be written to /tmp");
    return;
  }
  Retcode code = s.api.SCIPsetStringParam(s.get(), "nlpi/ipopt/optfile", path_.c_str());
  if (code == kOkay) return;
  remove();
  if (required) s.check(code, "SCIPsetStringParam");
}

IpoptOptions::~IpoptOptions() { remove(); }

void IpoptOptions::remove() {
  if (!path_.empty()) unlink(path_.c_str());
  path_.clear();
}

}  // namespace pelmora::scip
