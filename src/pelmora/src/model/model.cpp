/*
 * Builds, copies and resets models and finds their variables and rows by name. Each model works on
 * its own copy of an environment, so models made from one another share no settings object. Name
 * lookups see the committed names only and are indexed on first use, so code that changes those
 * names must also drop the ready flags, as replace_data does. Replacing the data and resetting
 * both stop with an error while a solve runs.
 */
#include "model/model.h"

#include "attrs/attr_table.h"

namespace pelmora {

Model::Model(const Environment& creator, const char* name) : env_(Environment::copy_of(creator)) {
  data_.name = checked_name(name, Kind::Var);
}

// Members not listed start at their defaults, so a copy has no solution, warm start or extra
// environments and rebuilds its lookups when asked.
Model::Model(const Model& other)
    : error(),
      env_(Environment::copy_of(*other.env_)),
      data_(other.data_),
      pending_(other.pending_) {}

std::unique_ptr<Model> Model::clone() const { return std::unique_ptr<Model>(new Model(*this)); }

std::unique_ptr<Model> Model::derive(ModelData data) const {
  auto made = std::make_unique<Model>(*env_, nullptr);
  made->data_ = std::move(data);
  return made;
}

void Model::replace_data(ModelData data) {
  check_not_solving();
  data_ = std::move(data);
  // The indexes and the column view are derived from the old data; kept, they would answer with
  // positions of the replaced model.
  var_index_ready_ = row_index_ready_ = false;
  var_index_.clear();
  row_index_.clear();
  column_view_.reset();
  solution_.reset();
  warm_start_.clear();
}

Environment* Model::extra_env(std::vector<std::unique_ptr<Environment>>& envs, int num) {
  if (num < 0) fail(PMR_ERROR_INVALID_ARGUMENT, "Environment number must be non-negative");
  // The list is filled up to num, so asking for 2 on an empty list creates 0, 1 and 2; this cap
  // bounds that growth.
  if (num >= PMR_MAX_CONCURRENT) fail(PMR_ERROR_INVALID_ARGUMENT, "Environment number ", num, " is too large");
  while (envs.size() <= static_cast<size_t>(num)) envs.push_back(Environment::copy_of(*env_));
  return envs[num].get();
}

void Model::reset(bool clear_all) {
  check_not_solving();
  solution_.reset();
  warm_start_.clear();
  if (!clear_all) return;
  // Starts, hints, priorities, lazy flags and partitions go, in the model and
  // among the writes that wait for the next update.
  static const int kCleared[] = {A_Start, A_VarHintVal, A_VarHintPri, A_BranchPriority, A_Lazy, A_Partition};
  data_.starts.clear();
  for (int attr : kCleared) {
    data_.var_extra.clear(attr);
    data_.row_extra.clear(attr);
    // Entries are marked, not erased, so the log keeps its order and still counts as pending.
    for (Change& c : pending_.changes)
      if (c.kind == ChangeKind::AttrWrite && c.attr == attr) c.kind = ChangeKind::Cancelled;
  }
}

namespace {

// Lowest index of each explicit name; unnamed elements are found by their
// generated name (prefix + index) when no element carries it explicitly.
int lookup(const NameList& names, std::unordered_map<std::string, int>& index, bool& ready, const char* name,
           const char* prefix) {
  if (!ready) {
    index.clear();
    // Only a list with some name has entries for the index.
    size_t named = names.any() ? names.size() : 0;
    index.reserve(named);
    // emplace ignores a key already present, so the lowest index wins among duplicates.
    for (size_t i = 0; i < named; ++i)
      if (!names[i].empty()) index.emplace(names[i], static_cast<int>(i));
    ready = true;
  }
  auto it = index.find(name);
  if (it != index.end()) return it->second;
  std::string_view text(name), head(prefix);
  if (text.size() <= head.size() || text.substr(0, head.size()) != head) return -1;
  long long i = 0;
  for (char c : text.substr(head.size())) {
    // Testing i before it is multiplied prevents overflow: with 5 names, "C12345" stops at the 3,
    // when i is 12.
    if (c < '0' || c > '9' || i > static_cast<long long>(names.size())) return -1;
    i = i * 10 + (c - '0');
  }
  if (text.size() > head.size() + 1 && text[head.size()] == '0') return -1;  // no leading zeros
  // An element with its own name is not found by its generated one.
  return i < static_cast<long long>(names.size()) && names[i].empty() ? static_cast<int>(i) : -1;
}

}  // namespace

int Model::var_by_name(const char* name) const {
  return lookup(data_.vars.name, var_index_, var_index_ready_, name, "C");
}

int Model::constr_by_name(const char* name) const {
  return lookup(data_.rows.name, row_index_, row_index_ready_, name, "R");
}

}  // namespace pelmora
