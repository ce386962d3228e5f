// Which data a file holds follows from its name: the suffix before an optional
// compression suffix (.gz or .bz2), letter case ignored.
#pragma once

#include <string_view>

namespace pelmora::files {

enum class Compression { None, Gzip, Bzip2 };

enum class FileKind {
  Unknown,
  Mps,           // .mps
  MpsGeneric,    // .rew: MPS with generic names
  Lp,            // .lp
  LpGeneric,     // .rlp: LP with generic names
  Solution,      // .sol
  MipStart,      // .mst
  Hints,         // .hnt
  Basis,         // .bas
  Priorities,    // .ord
  Attributes,    // .attr
  JsonSolution,  // .json
  Parameters,    // .prm
  Iis,           // .ilp: the last IIS as an LP model, written only
};

struct FileType {
  FileKind kind = FileKind::Unknown;
  Compression compression = Compression::None;
};

FileType file_type(std::string_view name);
bool is_model_file(FileKind kind);
// Data files that describe the current model or its solution (all but parameters).
bool is_attribute_file(FileKind kind);

}  // namespace pelmora::files
