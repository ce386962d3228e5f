// Solves a table of conic programs with known answers through
// pelmora::conic::solve_conic and prints status, iterations, time and error.
// Build by hand (see the path of the staged Eigen headers in a build folder):
//   g++ -O2 -std=c++17 -I src/pelmora/src -isystem build-dev/staged/proxqp
//       tools/conic_driver.cpp src/pelmora/src/conic/{cones,equilibrate,ipm,kkt,ldl}.cpp
//       src/pelmora/src/solve/kernels/{dense_quasidefinite,panel_update}.cpp -lpthread -o conic_driver
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "conic/problem.h"
#include "solve/kernels/kernels.h"

// The library chooses the build of its kernels when it runs; the driver has
// the one it is compiled with.
const pelmora::solve::Kernels& pelmora::solve::kernels() {
  static const Kernels table = [] {
    Kernels own{};
    own.dense_end_ldl = dense_end_ldl;
    return own;
  }();
  return table;
}

using namespace pelmora::conic;

namespace {

// Rows are added cone by cone: the zero rows first, then the nonnegative
// ones, then each second-order cone.
struct Builder {
  int n;
  std::vector<std::map<int, double>> rows;
  std::vector<double> b;
  std::map<std::pair<int, int>, double> p;
  std::vector<double> q;
  int zero = 0, nonneg = 0;
  std::vector<int> soc;
  explicit Builder(int n) : n(n), q(n, 0.0) {}
  void row(std::map<int, double> a, double bi) {
    rows.push_back(std::move(a));
    b.push_back(bi);
  }
  // a'x = bi
  void equal(std::map<int, double> a, double bi) { row(std::move(a), bi), ++zero; }
  // a'x <= bi
  void at_most(std::map<int, double> a, double bi) { row(std::move(a), bi), ++nonneg; }
  // |(x_k)_{k>0} - (c_k)| <= x_0 - c_0 over the given affine rows: each entry
  // (a, c) stands for the row s = a'x - c.
  void cone(const std::vector<std::pair<std::map<int, double>, double>>& parts) {
    for (auto& [a, c] : parts) {
      std::map<int, double> minus;
      for (auto& [j, v] : a) minus[j] = -v;
      row(minus, -c);
    }
    soc.push_back(static_cast<int>(parts.size()));
  }
  ConicProblem build() const {
    ConicProblem out;
    int m = static_cast<int>(rows.size());
    out.A.rows = m;
    out.A.cols = n;
    std::vector<std::vector<std::pair<int, double>>> cols(n);
    for (int i = 0; i < m; ++i)
      for (auto& [j, v] : rows[i]) cols[j].emplace_back(i, v);
    for (int j = 0; j < n; ++j) {
      for (auto& [i, v] : cols[j]) out.A.index.push_back(i), out.A.value.push_back(v);
      out.A.start.push_back(static_cast<int>(out.A.index.size()));
    }
    out.P.rows = out.P.cols = n;
    std::vector<std::vector<std::pair<int, double>>> pc(n);
    for (auto& [ij, v] : p) pc[ij.second].emplace_back(ij.first, v);
    for (int j = 0; j < n; ++j) {
      for (auto& [i, v] : pc[j]) out.P.index.push_back(i), out.P.value.push_back(v);
      out.P.start.push_back(static_cast<int>(out.P.index.size()));
    }
    out.q = q;
    out.b = b;
    out.zero = zero;
    out.nonneg = nonneg;
    out.soc = soc;
    return out;
  }
};

const char* name_of(ConicStatus s) {
  switch (s) {
    case ConicStatus::Solved: return "Solved";
    case ConicStatus::PrimalInfeasible: return "PrimalInfeasible";
    case ConicStatus::DualInfeasible: return "DualInfeasible";
    case ConicStatus::IterationLimit: return "IterationLimit";
    case ConicStatus::TimeLimit: return "TimeLimit";
    case ConicStatus::Interrupted: return "Interrupted";
    case ConicStatus::NumericalError: return "NumericalError";
  }
  return "?";
}

// The residuals of the result on the caller's problem: primal, dual, gap, and the
// cones' worst violation by s and z.
struct Check {
  double primal = 0, dual = 0, gap = 0, cone = 0;
};

Check check(const ConicProblem& p, const ConicResult& r) {
  Check c;
  int n = p.n(), m = p.m();
  if ((int)r.x.size() != n || (int)r.s.size() != m || (int)r.z.size() != m) return {NAN, NAN, NAN, NAN};
  std::vector<double> ax(m, 0.0), atz(n, 0.0), px(n, 0.0);
  for (int j = 0; j < n; ++j)
    for (int t = p.A.start[j]; t < p.A.start[j + 1]; ++t) {
      ax[p.A.index[t]] += p.A.value[t] * r.x[j];
      atz[j] += p.A.value[t] * r.z[p.A.index[t]];
    }
  for (int j = 0; j < n; ++j)
    for (int t = p.P.start[j]; t < p.P.start[j + 1]; ++t) {
      int i = p.P.index[t];
      px[i] += p.P.value[t] * r.x[j];
      if (i != j) px[j] += p.P.value[t] * r.x[i];
    }
  double bn = 0, qn = 0;
  for (double v : p.b) bn = std::max(bn, std::abs(v));
  for (double v : p.q) qn = std::max(qn, std::abs(v));
  double xpx = 0, qx = 0, bz = 0;
  for (int i = 0; i < m; ++i) {
    c.primal = std::max(c.primal, std::abs(ax[i] + r.s[i] - p.b[i]) / (1 + bn));
    bz += p.b[i] * r.z[i];
  }
  for (int j = 0; j < n; ++j) {
    c.dual = std::max(c.dual, std::abs(px[j] + p.q[j] + atz[j]) / (1 + qn));
    xpx += px[j] * r.x[j];
    qx += p.q[j] * r.x[j];
  }
  c.gap = std::abs(xpx + qx + bz) / (1 + std::abs(qx) + std::abs(bz));
  for (int i = 0; i < p.zero; ++i) c.cone = std::max(c.cone, std::abs(r.s[i]));
  for (int i = p.zero; i < p.zero + p.nonneg; ++i) c.cone = std::max({c.cone, -r.s[i], -r.z[i]});
  int row = p.zero + p.nonneg;
  for (int k : p.soc) {
    for (const std::vector<double>* v : {&r.s, &r.z}) {
      double t = 0;
      for (int i = 1; i < k; ++i) t += (*v)[row + i] * (*v)[row + i];
      c.cone = std::max(c.cone, std::sqrt(t) - (*v)[row]);
    }
    row += k;
  }
  return c;
}

struct Case {
  std::string name;
  ConicProblem problem;
  ConicStatus expected;
  double objective;  // NAN: checked by the residuals alone
};

void run(const Case& c, bool verbose) {
  ConicSettings settings;
  if (verbose) settings.log = [](const std::string& line) { std::printf("    %s\n", line.c_str()); };
  ConicResult r = solve_conic(c.problem, settings);
  // Time the solve again without the log, best of a few runs.
  double best = r.seconds;
  settings.log = nullptr;
  for (int i = 0; i < 5 && best < 0.05; ++i) best = std::min(best, solve_conic(c.problem, settings).seconds);
  double error = NAN;
  std::string extra;
  if (r.status == ConicStatus::Solved) {
    Check k = check(c.problem, r);
    if (!std::isnan(c.objective))
      error = std::abs(r.primal_objective - c.objective) / (1 + std::abs(c.objective));
    char buf[160];
    std::snprintf(buf, sizeof buf, "res %.1e %.1e gap %.1e cone %.1e", k.primal, k.dual, k.gap, k.cone);
    extra = buf;
  }
  bool ok = r.status == c.expected && (std::isnan(c.objective) || r.status != ConicStatus::Solved || error < 1e-6);
  std::printf("%-4s %-28s %-16s it %3d  %9.3f ms  obj %+.10e  err %.1e  %s\n", ok ? "ok" : "FAIL", c.name.c_str(),
              name_of(r.status), r.iterations, best * 1e3, r.primal_objective, error, extra.c_str());
}

std::vector<Case> table() {
  std::vector<Case> cases;
  double inf = NAN;
  {  // max x1 + x2, x1 + 2 x2 <= 4, 3 x1 + x2 <= 6, x >= 0: (8/5, 6/5)
    Builder b(2);
    b.q = {-1, -1};
    b.at_most({{0, 1}, {1, 2}}, 4);
    b.at_most({{0, 3}, {1, 1}}, 6);
    b.at_most({{0, -1}}, 0);
    b.at_most({{1, -1}}, 0);
    cases.push_back({"lp", b.build(), ConicStatus::Solved, -2.8});
    // The same in dollars: costs of 1e9, rows of 1e6 and 1e-6.
    Builder d(2);
    d.q = {-1e9, -1e9};
    d.at_most({{0, 1e6}, {1, 2e6}}, 4e6);
    d.at_most({{0, 3e-6}, {1, 1e-6}}, 6e-6);
    d.at_most({{0, -1}}, 0);
    d.at_most({{1, -1}}, 0);
    cases.push_back({"lp dollars", d.build(), ConicStatus::Solved, -2.8e9});
  }
  {  // x >= 1, x <= 0
    Builder b(1);
    b.q = {1};
    b.at_most({{0, -1}}, -1);
    b.at_most({{0, 1}}, 0);
    cases.push_back({"infeasible lp", b.build(), ConicStatus::PrimalInfeasible, inf});
  }
  {  // min -x, x >= 0
    Builder b(2);
    b.q = {-1, 1};
    b.at_most({{0, -1}}, 0);
    b.at_most({{1, -1}}, 0);
    cases.push_back({"unbounded lp", b.build(), ConicStatus::DualInfeasible, inf});
  }
  {  // |x| <= 1 and x1 >= 2
    Builder b(2);
    b.q = {1, 1};
    b.at_most({{0, -1}}, -2);
    b.cone({{{}, -1}, {{{0, 1}}, 0}, {{{1, 1}}, 0}});
    cases.push_back({"infeasible cone", b.build(), ConicStatus::PrimalInfeasible, inf});
    // min -t, |x| <= t
    Builder u(3);
    u.q = {-1, 0, 0};
    u.cone({{{{0, 1}}, 0}, {{{1, 1}}, 0}, {{{2, 1}}, 0}});
    cases.push_back({"unbounded cone", u.build(), ConicStatus::DualInfeasible, inf});
    // No columns: 0 >= -1 holds, 0 >= 1 does not.
    Builder f(0), g(0);
    f.at_most({}, 1);
    cases.push_back({"no columns", f.build(), ConicStatus::Solved, 0});
    g.at_most({}, -1);
    cases.push_back({"no columns, infeasible", g.build(), ConicStatus::PrimalInfeasible, inf});
  }
  {  // min 1/2 |x|^2 - x1 - x2, x1 + x2 = 1
    Builder b(2);
    b.p[{0, 0}] = 1;
    b.p[{1, 1}] = 1;
    b.q = {-1, -1};
    b.equal({{0, 1}, {1, 1}}, 1);
    cases.push_back({"qp", b.build(), ConicStatus::Solved, -0.75});
  }
  {  // min 1/2 (x - 3)^2 - 4.5 + y with y fixed at 2, x free
    Builder b(2);
    b.p[{0, 0}] = 1;
    b.q = {-3, 1};
    b.equal({{1, 1}}, 2);
    cases.push_back({"free and fixed", b.build(), ConicStatus::Solved, -2.5});
    Builder u(2);
    u.p[{0, 0}] = 2;
    u.p[{0, 1}] = 1;
    u.p[{1, 1}] = 2;
    u.q = {-3, 0};
    cases.push_back({"unconstrained qp", u.build(), ConicStatus::Solved, -3.0});
  }
  for (double scale : {1.0, 1e6}) {  // min c'x, |x| <= r: -r |c|
    int n = 5;
    Builder b(n);
    std::vector<std::pair<std::map<int, double>, double>> parts{{{}, -3.0 * scale}};
    double norm = 0;
    for (int j = 0; j < n; ++j) {
      b.q[j] = (j + 1) * 1e3;
      norm += b.q[j] * b.q[j];
      parts.push_back({{{j, 1}}, 0});
    }
    b.cone(parts);
    cases.push_back({scale == 1 ? "ball" : "ball 1e6, costs 1e3", b.build(), ConicStatus::Solved,
                     -3.0 * scale * std::sqrt(norm)});
  }
  {  // min t, |(x1 - 3, x2 - 4)| <= t, x = 0: 5
    Builder b(3);
    b.q = {1, 0, 0};
    b.equal({{1, 1}}, 0);
    b.equal({{2, 1}}, 0);
    b.cone({{{{0, 1}}, 0}, {{{1, 1}}, 3}, {{{2, 1}}, 4}});
    cases.push_back({"cone with t", b.build(), ConicStatus::Solved, 5});
  }
  {  // min a + b, u^2 <= 2ab, u = 2: 2 sqrt 2
    Builder b(3);
    double r = 1 / std::sqrt(2.0);
    b.q = {1, 1, 0};
    b.equal({{2, 1}}, 2);
    b.cone({{{{0, r}, {1, r}}, 0}, {{{2, 1}}, 0}, {{{0, r}, {1, -r}}, 0}});
    cases.push_back({"rotated cone", b.build(), ConicStatus::Solved, 2 * std::sqrt(2.0)});
  }
  {  // min t, |x| <= t: the apex
    Builder b(3);
    b.q = {1, 0, 0};
    b.cone({{{{0, 1}}, 0}, {{{1, 1}}, 0}, {{{2, 1}}, 0}});
    cases.push_back({"apex", b.build(), ConicStatus::Solved, 0});
  }
  {  // a row twice: x1 + x2 = 1, min x1 + 2 x2, x >= 0
    Builder b(2);
    b.q = {1, 2};
    b.equal({{0, 1}, {1, 1}}, 1);
    b.equal({{0, 1}, {1, 1}}, 1);
    b.at_most({{0, -1}}, 0);
    b.at_most({{1, -1}}, 0);
    b.at_most({{0, 1}, {1, 1}}, 1);
    cases.push_back({"repeated rows", b.build(), ConicStatus::Solved, 1});
  }
  {  // cones of one and two rows: x >= 3 and y >= |5|
    Builder b(2);
    b.q = {1, 1};
    b.cone({{{{0, 1}}, 3}});
    b.cone({{{{1, 1}}, 0}, {{}, -5}});
    cases.push_back({"cones of 1 and 2 rows", b.build(), ConicStatus::Solved, 8});
  }
  for (int n : {10, 100}) {  // a ball of n columns: one cone of n + 1 rows, a budget row, bounds
    Builder b(n);
    std::map<int, double> budget;
    for (int j = 0; j < n; ++j) {
      b.q[j] = -(1.0 + 0.1 * j);
      budget[j] = 1;
    }
    b.at_most(budget, 2.0);
    for (int j = 0; j < n; ++j) b.at_most({{j, -1}}, 0);
    std::vector<std::pair<std::map<int, double>, double>> parts{{{}, -1.0}};
    for (int j = 0; j < n; ++j) parts.push_back({{{j, 1}}, 0});
    b.cone(parts);
    cases.push_back({"ball of " + std::to_string(n) + " with budget", b.build(), ConicStatus::Solved, inf});
  }
  {  // 1,000 rotated cones: min sum a_i + b_i, u_i^2 <= 2 a_i b_i, sum u >= 1000: 1000 sqrt 2
    int k = 1000;
    Builder b(3 * k);
    double r = 1 / std::sqrt(2.0);
    std::map<int, double> total;
    for (int i = 0; i < k; ++i) total[3 * i + 2] = -1;
    b.at_most(total, -1000);
    for (int i = 0; i < k; ++i) {
      int a = 3 * i, c = 3 * i + 1, u = 3 * i + 2;
      b.q[a] = b.q[c] = 1;
      b.cone({{{{a, r}, {c, r}}, 0}, {{{u, 1}}, 0}, {{{a, r}, {c, -r}}, 0}});
    }
    cases.push_back({"1000 rotated cones", b.build(), ConicStatus::Solved, 1000 * std::sqrt(2.0)});
  }
  {  // a cone of 50,001 rows: min c'x, |x| <= 1
    int n = 50000;
    Builder b(n);
    std::vector<std::pair<std::map<int, double>, double>> parts{{{}, -1.0}};
    double norm = 0;
    for (int j = 0; j < n; ++j) {
      b.q[j] = std::sin(j + 1.0);
      norm += b.q[j] * b.q[j];
      parts.push_back({{{j, 1}}, 0});
    }
    b.cone(parts);
    cases.push_back({"cone of 50001 rows", b.build(), ConicStatus::Solved, -std::sqrt(norm)});
  }
  // Random feasible and bounded programs: b = A x0 + s0 and q = -P x0 - A'z0
  // with s0, z0 inside the cones.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int size : {50, 300, 2000}) {
    int n = size / 2;
    Builder b(n);
    std::vector<double> x0(n);
    for (double& v : x0) v = u(rng);
    std::vector<double> z;
    auto random_row = [&]() {
      std::map<int, double> a;
      for (int t = 0; t < 4; ++t) a[rng() % n] = u(rng);
      return a;
    };
    auto value = [&](const std::map<int, double>& a) {
      double t = 0;
      for (auto& [j, v] : a) t += v * x0[j];
      return t;
    };
    for (int i = 0; i < size / 10; ++i) {
      auto a = random_row();
      b.equal(a, value(a));
      z.push_back(u(rng));
    }
    for (int i = 0; i < size / 5; ++i) {
      auto a = random_row();
      bool active = i % 2;
      b.at_most(a, value(a) + (active ? 0 : 1));
      z.push_back(active ? 1 : 0);
    }
    int row = static_cast<int>(b.rows.size());
    while (row < size) {
      // Mostly short cones, now and then one long enough to be expanded.
      int k = std::min<int>(size - row, rng() % 8 == 0 ? 17 + rng() % 40 : 1 + rng() % 12);
      std::vector<std::pair<std::map<int, double>, double>> parts;
      std::vector<double> zc(k);
      double tail = 0;
      for (int t = 0; t < k; ++t) {
        auto a = random_row();
        zc[t] = u(rng);
        if (t > 0) tail += zc[t] * zc[t];
        // s = a'x - c with s0 = e * 2 (inside the cone)
        parts.push_back({a, value(a) - (t == 0 ? 2.0 : 0.0)});
      }
      zc[0] = std::sqrt(tail) + 0.5;
      b.cone(parts);
      for (double v : zc) z.push_back(v);
      row += k;
    }
    for (int j = 0; j < n; j += 3) b.p[{j, j}] = 1 + u(rng);
    ConicProblem p = b.build();
    // q = -P x0 - A'z
    std::vector<double> q(n, 0.0);
    for (auto& [ij, v] : b.p) q[ij.first] -= v * x0[ij.first];
    for (int j = 0; j < n; ++j)
      for (int t = p.A.start[j]; t < p.A.start[j + 1]; ++t) q[j] -= p.A.value[t] * z[p.A.index[t]];
    p.q = q;
    cases.push_back({"random socp " + std::to_string(size) + " rows", p, ConicStatus::Solved, inf});
    if (size > 300) continue;
    // The same program in other units: columns and cones scaled by powers of
    // ten from 1e-3 to 1e4.5, so that its entries span 1e-6 to 1e9; its
    // optimum is the same.
    std::uniform_real_distribution<double> power(-3.0, 4.5);
    std::vector<double> d(n), e(p.m());
    for (double& v : d) v = std::pow(10.0, power(rng));
    int at = 0;
    for (; at < p.zero + p.nonneg; ++at) e[at] = std::pow(10.0, power(rng));
    for (int k : p.soc) {
      double f = std::pow(10.0, power(rng));
      for (int i = 0; i < k; ++i) e[at++] = f;
    }
    ConicProblem scaled = p;
    for (int j = 0; j < n; ++j) {
      scaled.q[j] *= d[j];
      for (int t = p.A.start[j]; t < p.A.start[j + 1]; ++t) scaled.A.value[t] *= e[p.A.index[t]] * d[j];
      for (int t = p.P.start[j]; t < p.P.start[j + 1]; ++t) scaled.P.value[t] *= d[p.P.index[t]] * d[j];
    }
    for (int i = 0; i < p.m(); ++i) scaled.b[i] *= e[i];
    ConicResult reference = solve_conic(p, ConicSettings());
    cases.push_back({"random socp " + std::to_string(size) + " in units", scaled, ConicStatus::Solved,
                     reference.primal_objective});
  }
  return cases;
}

}  // namespace

// The stops and the refusals: a stop asked at once, an iteration limit, a
// time limit already spent, and malformed problems.
void run_stops(const ConicProblem& p) {
  auto line = [](const char* name, const ConicResult& r, ConicStatus expected) {
    std::printf("%-4s %-28s %-16s it %3d\n", r.status == expected ? "ok" : "FAIL", name, name_of(r.status),
                r.iterations);
  };
  ConicSettings s;
  s.stop = [] { return true; };
  line("stop at once", solve_conic(p, s), ConicStatus::Interrupted);
  s = ConicSettings();
  s.iteration_limit = 2;
  line("iteration limit 2", solve_conic(p, s), ConicStatus::IterationLimit);
  s = ConicSettings();
  s.time_limit = 0.0;
  line("time limit 0", solve_conic(p, s), ConicStatus::TimeLimit);
  ConicProblem bad = p;
  bad.A.index[0] = p.m();
  line("row index out of range", solve_conic(bad, ConicSettings()), ConicStatus::NumericalError);
  bad = p;
  bad.soc.push_back(1);
  line("cones past A's rows", solve_conic(bad, ConicSettings()), ConicStatus::NumericalError);
  bad = p;
  bad.q[0] = NAN;
  line("q not finite", solve_conic(bad, ConicSettings()), ConicStatus::NumericalError);
}

// conic_driver [name [repeats]]: the cases whose name holds `name`, with
// their logs; with `repeats`, each solved that many times more (for a
// profiler) and the mean time printed.
int main(int argc, char** argv) {
  std::string only = argc > 1 ? argv[1] : "";
  int repeats = argc > 2 ? std::atoi(argv[2]) : 0;
  std::vector<Case> cases = table();
  if (only.empty()) run_stops(cases.front().problem);
  for (const Case& c : cases) {
    if (!only.empty() && c.name.find(only) == std::string::npos) continue;
    if (repeats > 0) {
      double total = 0;
      for (int i = 0; i < repeats; ++i) total += solve_conic(c.problem, ConicSettings()).seconds;
      std::printf("%-28s mean %.4f ms over %d solves\n", c.name.c_str(), total / repeats * 1e3, repeats);
    } else {
      run(c, !only.empty());
    }
  }
}
