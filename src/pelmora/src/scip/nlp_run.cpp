/*
 * Hands a stated NlpProblem to Ipopt through SCIP's NLP interface and copies the outcome into an
 * NlpRun. The calls build on one another: the problem is created with the options file in place,
 * then takes its variables, constraints and objective, and only then is solved and read.
 * Constraints and objective name variables by their position in the variable arrays, so those go
 * in first. Two holder classes release what SCIP allocated, also when a failed check throws
 * midway.
 */
#include "scip/nlp_run.h"

#include <algorithm>
#include <string>

#include "scip/ipopt_options.h"

namespace pelmora::scip {
namespace {

constexpr const char* kIpopt = "ipopt";

// An NLPI problem, freed with its session's SCIP.
class HeldProblem {
 public:
  HeldProblem(ScipSession& s, Nlpi* nlpi, bool matching) : s_(s), nlpi_(nlpi) {
    // Has to stand before the creation below, which is when the file is read; it is removed as the
    // constructor ends. A failure here throws while there is no problem to free yet.
    IpoptOptions options(s, matching, true);
    s.check(s.api.SCIPcreateNlpiProblem(s.get(), nlpi, &problem_, "pelmora"), "SCIPcreateNlpiProblem");
  }
  ~HeldProblem() {
    if (problem_) s_.api.SCIPfreeNlpiProblem(s_.get(), nlpi_, &problem_);
  }
  HeldProblem(const HeldProblem&) = delete;
  HeldProblem& operator=(const HeldProblem&) = delete;
  NlpiProblem* get() const { return problem_; }

 private:
  ScipSession& s_;
  Nlpi* nlpi_;
  NlpiProblem* problem_ = nullptr;
};

// Expressions made for one call, released after it (SCIP keeps its own
// references to those it took).
class HeldExpressions {
 public:
  explicit HeldExpressions(ScipSession& s) : s_(s) {}
  ~HeldExpressions() {
    for (Expr*& e : made_) s_.api.SCIPreleaseExpr(s_.get(), &e);
  }
  HeldExpressions(const HeldExpressions&) = delete;
  HeldExpressions& operator=(const HeldExpressions&) = delete;

  // sum coef v^2 + cross y z, or null for no terms.
  Expr* terms(const NlpTerms& t) {
    // Linear constraints end here, and their null tells SCIP that there is no nonlinear part.
    if (t.empty()) return nullptr;
    std::vector<Expr*> children;
    std::vector<double> coefficients;
    for (const auto& [v, c] : t.squares) {
      children.push_back(power(variable(v), 2.0));
      coefficients.push_back(c);
    }
    if (t.y >= 0) {
      // With y == z the term is a square of one variable: cross = -4 on y = z = 3 gives -4 v3^2,
      // not a product of v3 with itself.
      children.push_back(t.y == t.z ? power(variable(t.y), 2.0) : product(variable(t.y), variable(t.z)));
      coefficients.push_back(t.cross);
    }
    Expr* sum = nullptr;
    s_.check(s_.api.SCIPcreateExprSum(s_.get(), &sum, static_cast<int>(children.size()), children.data(),
                                      coefficients.data(), t.constant, nullptr, nullptr),
             "SCIPcreateExprSum");
    keep(sum);
    // The constant is already inside the sum, so it is divided too: squares {(3, 2.0)}, constant 1
    // and divisor 7 give (2 v3^2 + 1) * v7^-1.
    return t.divisor >= 0 ? product(sum, power(variable(t.divisor), -1.0)) : sum;
  }

 private:
  Expr* keep(Expr* e) {
    // Each expression is recorded as soon as it is made, so that a later creation that throws
    // still leaves it to the destructor.
    made_.push_back(e);
    return e;
  }
  Expr* variable(int index) {
    Expr* e = nullptr;
    s_.check(s_.api.SCIPcreateExprVaridx(s_.get(), &e, index, nullptr, nullptr), "SCIPcreateExprVaridx");
    return keep(e);
  }
  Expr* power(Expr* child, double exponent) {
    Expr* e = nullptr;
    s_.check(s_.api.SCIPcreateExprPow(s_.get(), &e, child, exponent, nullptr, nullptr), "SCIPcreateExprPow");
    return keep(e);
  }
  Expr* product(Expr* a, Expr* b) {
    Expr* e = nullptr;
    Expr* children[2] = {a, b};
    s_.check(s_.api.SCIPcreateExprProduct(s_.get(), &e, 2, children, 1.0, nullptr, nullptr), "SCIPcreateExprProduct");
    return keep(e);
  }

  ScipSession& s_;
  std::vector<Expr*> made_;
};

void add_constraints(ScipSession& s, Nlpi* nlpi, NlpiProblem* problem, const NlpProblem& p) {
  size_t m = p.constraints.size();
  if (m == 0) return;
  // Has to outlive the call that adds the constraints, since exprs holds bare pointers to what it
  // made.
  HeldExpressions made(s);
  std::vector<double> lhs(m), rhs(m);
  std::vector<int> counts(m);
  std::vector<int*> indices(m);
  std::vector<double*> values(m);
  std::vector<Expr*> exprs(m);
  // Copies, because SCIP's call takes pointers to mutable arrays and p is const. Both are sized
  // before the loop, so the data() pointers taken in it stay valid until the call.
  std::vector<std::vector<int>> index(m);
  std::vector<std::vector<double>> value(m);
  for (size_t i = 0; i < m; ++i) {
    const NlpConstraint& c = p.constraints[i];
    lhs[i] = c.lhs;
    rhs[i] = c.rhs;
    index[i] = c.index;
    value[i] = c.value;
    counts[i] = static_cast<int>(c.index.size());
    indices[i] = index[i].data();
    values[i] = value[i].data();
    exprs[i] = made.terms(c.terms);
  }
  s.check(s.api.SCIPaddNlpiConstraints(s.get(), nlpi, problem, static_cast<int>(m), lhs.data(), rhs.data(),
                                       counts.data(), indices.data(), values.data(), exprs.data(), nullptr),
          "SCIPaddNlpiConstraints");
}

std::vector<double> copied(const double* values, size_t count) {
  // A null array becomes an empty vector, which a reader can tell from a solution by its size.
  return values ? std::vector<double>(values, values + count) : std::vector<double>();
}

}  // namespace

NlpRun run_ipopt(ScipSession& s, const NlpProblem& p, const NlpParam& param) {
  NlpRun out;
  Nlpi* nlpi = s.api.SCIPfindNlpi(s.get(), kIpopt);
  // Without an Ipopt interface in SCIP the result goes back before ran is set; that is no
  // exception.
  if (!nlpi) return out;
  out.ran = true;
  // The perspective flag decides the matching: a problem without perspective constraints gets the
  // options that switch it off.
  HeldProblem problem(s, nlpi, p.perspective);
  s.check(s.api.SCIPaddNlpiVars(s.get(), nlpi, problem.get(), p.columns(), p.lb.data(), p.ub.data(), nullptr),
          "SCIPaddNlpiVars");
  add_constraints(s, nlpi, problem.get(), p);
  {
    HeldExpressions made(s);
    s.check(s.api.SCIPsetNlpiObjective(s.get(), nlpi, problem.get(), static_cast<int>(p.objective_index.size()),
                                       p.objective_index.data(), p.objective_value.data(),
                                       made.terms(p.objective_terms), 0.0),
            "SCIPsetNlpiObjective");
  }
  // The check catches a failed call only; how the solve itself ended is read from the two statuses
  // below.
  s.check(s.api.SCIPsolveNlpiParam(s.get(), nlpi, problem.get(), param), "SCIPsolveNlpiParam");
  out.solution_status = s.api.SCIPgetNlpiSolstat(s.get(), nlpi, problem.get());
  out.termination = s.api.SCIPgetNlpiTermstat(s.get(), nlpi, problem.get());
  NlpStatistics statistics;
  // Statistics are optional: a failure here leaves the iteration count as it was and keeps the
  // solution.
  if (s.api.SCIPgetNlpiStatistics(s.get(), nlpi, problem.get(), &statistics) == kOkay)
    out.iterations = statistics.iterations;
  double* primal = nullptr;
  double* duals = nullptr;
  double* lower = nullptr;
  double* upper = nullptr;
  double objective = 0.0;
  s.check(s.api.SCIPgetNlpiSolution(s.get(), nlpi, problem.get(), &primal, &duals, &lower, &upper, &objective),
          "SCIPgetNlpiSolution");
  size_t n = static_cast<size_t>(p.columns());
  // Copied because the arrays stay with the problem, which is freed on return. Values are in p's
  // units (x = unit * x'), and the duals follow the order of p.constraints.
  out.primal = copied(primal, n);
  out.constraint_duals = copied(duals, p.constraints.size());
  if (lower && upper) {
    out.lower_duals = copied(lower, n);
    out.upper_duals = copied(upper, n);
  }
  return out;
}

}  // namespace pelmora::scip
