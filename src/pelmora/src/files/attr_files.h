// Attribute files: solutions (.sol), MIP starts (.mst), hints (.hnt),
// branching priorities (.ord), bases (.bas), attribute values (.attr) and the
// JSON solution (.json). A file is read whole and checked before the model
// changes: a file with any bad line changes nothing. What is read becomes
// attribute writes, applied at the next update like any other.
#pragma once

#include <string>
#include <string_view>

#include "files/file_kind.h"
#include "model/model.h"

namespace pelmora::files {

void read_attribute_file(Model& model, FileKind kind, std::string_view text, const std::string& file);
// The text of an attribute file; fails (PMR_ERROR_DATA_NOT_AVAILABLE) when
// the model has nothing of that kind to write.
std::string attribute_file_text(const Model& model, FileKind kind, const std::string& file);

// The text of a solution file for the point x (one value per variable),
// with its objective value when given.
std::string solution_file_text(const Model& model, const double* x, const double* objective);

// Bases in the MPS basis layout (files/basis_file.cpp).
void read_basis_file(Model& model, std::string_view text, const std::string& file);
std::string basis_file_text(const Model& model, const std::string& file);

// Attribute writes gathered from a file: each is checked as it is added (a
// failure names the file and the line), and all are queued together at the end.
class AttrWrites {
 public:
  AttrWrites(const Model& model, const std::string& file) : model_(model), file_(file) {}
  // T is double, int, char or std::string, as the attribute's type asks.
  template <class T>
  void add(int attr, int element, T value, int line);
  // Queues the writes in file order.
  void apply(Model& model) const;

 private:
  struct Run {  // consecutive writes of one attribute
    int attr;
    std::vector<int> ind;
    std::vector<double> numbers;
    std::vector<int> ints;
    std::vector<char> chars;
    std::vector<std::string> texts;
  };
  Run& run(int attr);
  void check(int attr, int element, const AttrValues& value, int line) const;
  const Model& model_;
  const std::string& file_;
  std::vector<Run> runs_;
};

}  // namespace pelmora::files
