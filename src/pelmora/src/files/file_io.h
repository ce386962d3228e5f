// What the file calls of the library do, by the kind of file a name denotes:
// model files are read into new models and written from the committed model;
// attribute and parameter files are read into and written from a model.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/model.h"

namespace pelmora::files {

std::unique_ptr<Model> read_model_file(const Environment& env, const std::string& path);
void read_into_model(Model& model, const std::string& path);
void write_from_model(Model& model, const std::string& path);
// A solution file (uncompressed) holding the point x and its objective value.
void write_solution_point(const Model& model, const std::string& path, const std::vector<double>& x,
                          double objective);
void read_params(Environment& env, const std::string& path);
void write_params(const Environment& env, const std::string& path);

}  // namespace pelmora::files
