// Ipopt's options beyond SCIP's NLP parameters, in a file that SCIP's Ipopt
// interface reads (its parameter nlpi/ipopt/optfile) as each NLP problem is
// made: by the interior-point solve, and by SCIP's own search, whose NLP
// heuristics and relaxations make problems all through it.
#pragma once

#include <string>

#include "scip/session.h"

namespace pelmora::scip {

class IpoptOptions {
 public:
  // `matching`: MUMPS pairs rows by a weighted matching before ordering, as
  // Ipopt does by default. `required`: a file that cannot be written, or a
  // libscip without Ipopt's parameter, raises ScipFailure; otherwise SCIP's
  // Ipopt (if any) runs with its defaults.
  IpoptOptions(ScipSession& s, bool matching, bool required);
  ~IpoptOptions();  // removes the file (problems made already keep what they read)
  IpoptOptions(const IpoptOptions&) = delete;
  IpoptOptions& operator=(const IpoptOptions&) = delete;

 private:
  void remove();
  std::string path_;
};

}  // namespace pelmora::scip
