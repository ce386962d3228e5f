// Readers and writers of model files. Readers collect the model into a
// ModelData (built into a model by build_model, files/model_loader.h);
// writers write the committed model under names checked beforehand
// (files/written_names.h). The formats are described in docs/file-formats.md.
#pragma once

#include <string>
#include <string_view>

#include "files/compressed_stream.h"
#include "files/written_names.h"
#include "model/model.h"

namespace pelmora::files {

ModelData read_mps(std::string_view text, const std::string& file);
void write_mps(const Model& model, const WrittenNames& names, OutputFile& out);

ModelData read_lp(std::string_view text, const std::string& file);
void write_lp(const Model& model, const WrittenNames& names, OutputFile& out);

}  // namespace pelmora::files
