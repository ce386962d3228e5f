/*
 * Derives a file's kind and compression from the end of its name alone, without opening the file.
 * At most one compression suffix is stripped before the rest is looked up in the suffix table, and
 * the two predicates group the resulting kinds for callers.
 */
#include "files/file_kind.h"

#include "core/text.h"

namespace pelmora::files {
namespace {

// The size test comes first because the subtraction would wrap around for a text shorter than the
// tail.
bool ends_with(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

}  // namespace

FileType file_type(std::string_view name) {
  struct Suffix {
    const char* text;
    FileKind kind;
  };
  static const Suffix kSuffixes[] = {
      // ".rlp" and ".ilp" before ".lp", which they end with.
      {".mps", FileKind::Mps},          {".rew", FileKind::MpsGeneric},    {".rlp", FileKind::LpGeneric},
      {".ilp", FileKind::Iis},
      {".lp", FileKind::Lp},            {".sol", FileKind::Solution},      {".mst", FileKind::MipStart},
      {".hnt", FileKind::Hints},        {".bas", FileKind::Basis},         {".ord", FileKind::Priorities},
      {".attr", FileKind::Attributes},  {".json", FileKind::JsonSolution}, {".prm", FileKind::Parameters},
  };
  std::string lower = lower_ascii(name);
  // A view into lower, shortened without copying. "Plan.MPS.GZ" leaves "plan.mps" and gives Mps
  // with Gzip; "plan.gz" leaves "plan" and gives Unknown with Gzip.
  std::string_view rest(lower);
  FileType type;
  if (ends_with(rest, ".gz")) {
    type.compression = Compression::Gzip;
    rest.remove_suffix(3);
  } else if (ends_with(rest, ".bz2")) {
    type.compression = Compression::Bzip2;
    rest.remove_suffix(4);
  }
  for (const Suffix& s : kSuffixes)
    if (ends_with(rest, s.text)) {
      type.kind = s.kind;
      break;
    }
  return type;
}

bool is_model_file(FileKind kind) {
  return kind == FileKind::Mps || kind == FileKind::MpsGeneric || kind == FileKind::Lp || kind == FileKind::LpGeneric;
}

// A kind added to the enum counts as no attribute file until it is listed here.
bool is_attribute_file(FileKind kind) {
  switch (kind) {
    case FileKind::Solution:
    case FileKind::MipStart:
    case FileKind::Hints:
    case FileKind::Basis:
    case FileKind::Priorities:
    case FileKind::Attributes:
    case FileKind::JsonSolution: return true;
    default: return false;
  }
}

}  // namespace pelmora::files
