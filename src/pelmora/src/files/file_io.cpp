/*
 * Routes each file call to the reader or writer that fits the kind its name denotes. Reading
 * decompresses the whole file into one string and parses that, so the parsers see plain text
 * whatever the compression. Writing either streams a model through an OutputFile or has the whole
 * text formatted first and passes it to write_text. A kind that a call refuses is refused before
 * the file is read or created.
 */
#include "files/file_io.h"

#include "files/attr_files.h"
#include "files/compressed_stream.h"
#include "files/iis_file.h"
#include "files/model_files.h"
#include "files/model_loader.h"
#include "files/param_files.h"

namespace pelmora::files {
namespace {

[[noreturn]] void unknown_type(const std::string& path) {
  fail(PMR_ERROR_INVALID_ARGUMENT, "Unknown file type for file '", path, "'");
}

// The caller's text is complete before the file is created, so a failure while formatting it comes
// before the output is touched.
void write_text(const std::string& path, Compression compression, const std::string& text) {
  OutputFile out(path, compression);
  out.write(text);
  out.close();
}

}  // namespace

std::unique_ptr<Model> read_model_file(const Environment& env, const std::string& path) {
  FileType type = file_type(path);
  if (!is_model_file(type.kind))
    fail(PMR_ERROR_INVALID_ARGUMENT, "File '", path,
         "' is not a model file (the name must end in .mps, .rew, .lp or .rlp, optionally followed by .gz or .bz2)");
  std::string text = read_file_text(path, type.compression);
  // Generic names matter only in writing; a .rew file is parsed just as an .mps file is, and .rlp
  // as .lp.
  bool mps = type.kind == FileKind::Mps || type.kind == FileKind::MpsGeneric;
  ModelData data = mps ? read_mps(text, path) : read_lp(text, path);
  // The temporary takes over the buffer and frees it at the end of this statement, so the file's
  // text and the built model are not held in memory together. A clear() could keep the memory.
  std::string().swap(text);
  // Failures of the parsers above pass through unchanged; only those of build_model get the file
  // name and the read error code here.
  try {
    return build_model(env, data);
  } catch (const Failure& f) {
    // What the building calls refuse is an error in the file.
    fail(PMR_ERROR_FILE_READ, "File '", path, "': ", f.message());
  }
}

void read_into_model(Model& model, const std::string& path) {
  FileType type = file_type(path);
  if (is_model_file(type.kind))
    fail(PMR_ERROR_INVALID_ARGUMENT, "Unable to read model file '", path,
         "' into an existing model; read it as a new model");
  // The last branch below takes every kind that is left for an attribute file, so a new kind that
  // cannot be read this way needs its own refusal before it.
  if (type.kind == FileKind::Unknown) unknown_type(path);
  if (type.kind == FileKind::Iis) fail(PMR_ERROR_INVALID_ARGUMENT, "File '", path, "' holds an IIS; it is written only");
  std::string text = read_file_text(path, type.compression);
  if (type.kind == FileKind::Parameters) read_param_file(model.env(), text, path);
  else read_attribute_file(model, type.kind, text, path);
}

void write_from_model(Model& model, const std::string& path) {
  FileType type = file_type(path);
  if (is_model_file(type.kind)) {
    bool generic = type.kind == FileKind::MpsGeneric || type.kind == FileKind::LpGeneric;
    bool mps = type.kind == FileKind::Mps || type.kind == FileKind::MpsGeneric;
    // Names are settled and the notice is logged before the output is created, so a failure here
    // leaves no partly written file.
    WrittenNames names = written_names(model, generic, mps ? NameSyntax::Mps : NameSyntax::Lp, path);
    std::string notice = replaced_names_notice(names, path);
    if (!notice.empty()) model.env().log(notice);
    OutputFile out(path, type.compression);
    if (mps) write_mps(model, names, out);
    else write_lp(model, names, out);
    out.close();
  } else if (type.kind == FileKind::Iis) {
    write_iis(model, path, type.compression);
  } else if (type.kind == FileKind::Parameters) {
    write_text(path, type.compression, param_file_text(model.env(), path));
  } else if (is_attribute_file(type.kind)) {
    write_text(path, type.compression, attribute_file_text(model, type.kind, path));
  } else {
    unknown_type(path);
  }
}

// The name is not examined, and x goes on as a bare pointer without its length, so the caller must
// size it for the model.
void write_solution_point(const Model& model, const std::string& path, const std::vector<double>& x,
                          double objective) {
  write_text(path, Compression::None, solution_file_text(model, x.data(), &objective));
}

// Only the compression is taken from the name; the kind is not checked. A file named
// settings.txt.gz is decompressed and parsed as parameters.
void read_params(Environment& env, const std::string& path) {
  FileType type = file_type(path);
  read_param_file(env, read_file_text(path, type.compression), path);
}

void write_params(const Environment& env, const std::string& path) {
  FileType type = file_type(path);
  write_text(path, type.compression, param_file_text(env, path));
}

}  // namespace pelmora::files
