// A model: the committed data, the changes waiting for the next update, its own
// environment and the results of its last solve. Knows nothing of the C ABI.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/errors.h"
#include "env/environment.h"
#include "model/pending.h"
#include "model/solution.h"
#include "model/solve_hooks.h"
#include "model/store.h"
#include "model/terms.h"
#include "model/warm_start.h"
#include "tune/tune_result.h"

namespace pelmora {

// Input of one general constraint, as the add calls pass it.
struct GeneralConstraintInput {
  int type;
  const char* name;
  int var1 = -1, var2 = -1, ival = 0;
  char sense = 0;
  double dval = 0;
  int n = 0;
  const int* cols = nullptr;       // operand variables or indicator terms
  const double* coef = nullptr;    // indicator coefficients, PWL x, polynomial coefficients
  const double* coef2 = nullptr;   // PWL y
  const char* options = nullptr;
};

// Output of one general-constraint query; null pointers are skipped.
struct GeneralConstraintOutput {
  int* var1 = nullptr;
  int* var2 = nullptr;
  int* ival = nullptr;
  int* n = nullptr;
  int* cols = nullptr;
  double* coef = nullptr;
  double* coef2 = nullptr;
  char* sense = nullptr;
  double* dval = nullptr;
};

// Values of one attribute write; exactly one array matches the attribute's type.
struct AttrValues {
  const char* chars = nullptr;
  const int* ints = nullptr;
  const double* numbers = nullptr;
  const char* const* texts = nullptr;
};

class Model {
 public:
  Model(const Environment& creator, const char* name);
  std::unique_ptr<Model> clone() const;  // pending changes included, results not

  Environment& env() { return *env_; }
  const Environment& env() const { return *env_; }
  ErrorText error;  // last error text
  mutable std::deque<std::string> text_results;  // texts handed out by the last string query

  // ---- sizes: committed, and committed plus pending (the index space of changes)
  int num_vars() const { return data_.vars.size(); }
  int num_rows() const { return data_.rows.size(); }
  int num_qconstrs() const { return data_.qconstrs.size(); }
  int num_sos() const { return data_.sos.size(); }
  int num_gen() const { return data_.gen.size(); }
  int var_space() const { return data_.vars.size() + pending_.vars.size(); }
  int row_space() const { return data_.rows.size() + pending_.rows.size(); }
  int qconstr_space() const { return data_.qconstrs.size() + pending_.qconstrs.size(); }
  int sos_space() const { return data_.sos.size() + pending_.sos.size(); }
  int gen_space() const { return data_.gen.size() + pending_.gen.size(); }
  const ModelData& data() const { return data_; }
  const PendingChanges& pending() const { return pending_; }  // what the next update applies

  // ---- building (model/build.cpp, model/genconstr.cpp); all checks come before any change
  void add_vars(int n, int nnz, const int* beg, const int* ind, const double* val, const double* obj,
                const double* lb, const double* ub, const char* type, const char* const* names);
  void add_constr(int nnz, const int* ind, const double* val, char sense, double rhs, const char* name);
  void add_constrs(int n, int nnz, const int* beg, const int* ind, const double* val, const char* sense,
                   const double* rhs, const char* const* names);
  void add_range(int nnz, const int* ind, const double* val, double lower, double upper, const char* name);
  void add_qconstr(int lnz, const int* lind, const double* lval, int qnz, const int* qrow, const int* qcol,
                   const double* qval, char sense, double rhs, const char* name);
  void add_sos(int numsos, int nummembers, const int* types, const int* beg, const int* ind, const double* weight);
  void add_general(const GeneralConstraintInput& in);
  void change_coefs(int n, const int* rows, const int* cols, const double* vals);
  void mark_deleted(Kind kind, int n, const int* ind);
  void set_objective(int sense, double constant, int lnz, const int* lind, const double* lval, int qnz,
                     const int* qrow, const int* qcol, const double* qval);
  void set_objective_n(int index, int priority, double weight, double abstol, double reltol, const char* name,
                       double constant, int lnz, const int* lind, const double* lval);
  void set_piecewise_objective(int var, int n, const double* x, const double* y);

  // ---- update (model/update.cpp)
  void update();
  bool has_pending() const { return !pending_.empty(); }

  // ---- whole-model replacements (model/model.cpp)
  // A new model whose committed model is `data`, on a copy of this model's
  // environment, without pending changes or results (derived models).
  std::unique_ptr<Model> derive(ModelData data) const;
  // Replaces the committed model by `data` (the model has been updated);
  // results, warm start and name lookups go with the old data.
  void replace_data(ModelData data);

  // ---- attributes (model/attr_read.cpp, model/attr_write.cpp, model/model_stats.cpp)
  int model_int(int attr) const;
  double model_dbl(int attr) const;
  std::string model_str(int attr) const;
  char element_char(int attr, int i) const;
  int element_int(int attr, int i) const;
  double element_dbl(int attr, int i) const;
  // element_dbl for a list of elements, with one dispatch for the whole list.
  void element_dbl_list(int attr, int len, const int* ind, double* out) const;
  std::string element_str(int attr, int i) const;
  bool available(int attr) const;
  // Queues writes to n elements (ind) or, with ind null and n == 1, to the model.
  void write_attr(int attr, int n, const int* ind, const AttrValues& values);
  // The checks of write_attr alone: throws what write_attr would, changes nothing.
  void check_attr_write(int attr, int n, const int* ind, const AttrValues& values) const;
  // Checks that attr can be read or written here: its type and its owner kind.
  void check_access(int attr, int type, bool element) const;
  int element_count(int owner) const;       // committed elements of an owner kind
  int element_space(int owner) const;       // committed plus pending

  // ---- queries (model/query.cpp, model/genconstr.cpp)
  double coefficient(int row, int col) const;
  template <class Count>
  void rows_compressed(int start, int len, Count* nnz, Count* beg, int* ind, double* val) const;
  template <class Count>
  void cols_compressed(int start, int len, Count* nnz, Count* beg, int* ind, double* val) const;
  void quadratic_objective(int* nnz, int* row, int* col, double* val) const;
  void quadratic_constraint(int qc, int* lnz, int* lind, double* lval, int* qnz, int* qrow, int* qcol,
                            double* qval) const;
  void sos_members(int start, int len, int* nnz, int* type, int* beg, int* ind, double* weight) const;
  void piecewise_objective(int var, int* n, double* x, double* y) const;
  void general_constraint(int gc, int type, const GeneralConstraintOutput& out) const;
  // The general constraints that the next update deletes, ascending: the
  // marked ones and those that cannot stand without a variable marked for
  // deletion (model/deletion_cascade.cpp). Indices count pending ones too.
  std::vector<int> deleted_general_constraints() const;
  int var_by_name(const char* name) const;
  int constr_by_name(const char* name) const;
  std::string var_name(int j) const;
  std::string constr_name(int i) const;

  // ---- what the next solve starts from (model/warm_start.h); solve/warm_start.cpp reads and fills it
  WarmStart& warm_start() { return warm_start_; }
  const WarmStart& warm_start() const { return warm_start_; }

  // ---- results
  const Solution* solution() const { return solution_.get(); }
  void set_solution(std::unique_ptr<Solution> s) { solution_ = std::move(s); }
  void reset(bool clear_all);
  // The JSON text of the solution (model/json_solution.cpp). Without
  // values, "data not available" unless `info_without_values`, which gives
  // the solution information and no variables (a batch job that found none).
  std::string json_solution(bool info_without_values = false) const;
  std::atomic<bool> terminate_requested{false};
  // A model solved on behalf of another model's solve (a subsystem tested
  // while computing an IIS, a tuning trial, the penalty problem of a
  // feasibility relaxation) stops whenever that one is asked to.
  const Model* stops_with = nullptr;
  // A running solve stops at its next chance: terminate or abandonment.
  bool stop_requested() const {
    return terminate_requested.load() || solve_hooks.abandoned.load() || (stops_with && stops_with->stop_requested());
  }
  std::vector<TuneResult> tune_results;  // of the last tune, best first (not copied)

  // ---- solving (solve/): the solver callback and the state of a running solve
  SolveHooks solve_hooks;
  // Refuses changes while the model is being solved (PMR_ERROR_OPTIMIZATION_IN_PROGRESS).
  void check_not_solving() const {
    if (solve_hooks.solving())
      fail(PMR_ERROR_OPTIMIZATION_IN_PROGRESS, "The model is being solved; it cannot be changed until the solve ends");
  }

  // ---- extra environments kept with the model
  Environment* concurrent_env(int num) { return extra_env(concurrent_envs_, num); }
  Environment* multiobj_env(int num) { return extra_env(multiobj_envs_, num); }
  std::vector<std::unique_ptr<Environment>>& concurrent_envs() { return concurrent_envs_; }
  std::vector<std::unique_ptr<Environment>>& multiobj_envs() { return multiobj_envs_; }

  void set_log_callback(PMRlogcallback cb, void* usrdata) { env_->set_log_callback(cb, usrdata); }

 private:
  Model(const Model& other);
  Environment* extra_env(std::vector<std::unique_ptr<Environment>>& envs, int num);
  // update steps (model/update.cpp)
  void append_pending(std::vector<char>& changed_rows);
  void apply_coefficient_edits(std::vector<char>& touched);
  void apply_changes();
  void apply_deletions();
  // attribute writes (model/attr_write.cpp)
  void apply_attr_write(const Change& c);
  std::string checked_name(const char* name, Kind kind) const;

  std::unique_ptr<Environment> env_;
  ModelData data_;
  PendingChanges pending_;
  std::unique_ptr<Solution> solution_;
  WarmStart warm_start_;
  std::vector<std::unique_ptr<Environment>> concurrent_envs_, multiobj_envs_;
  mutable TermMerger merger_;
  mutable std::unordered_map<std::string, int> var_index_, row_index_;  // built on first lookup
  mutable bool var_index_ready_ = false, row_index_ready_ = false;
  mutable std::shared_ptr<const struct ColumnView> column_view_;        // built on first column query

  friend struct UpdateAccess;
};

}  // namespace pelmora
