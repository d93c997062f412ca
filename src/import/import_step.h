// One import step: finds its input file, has line repair rewrite it, reads the result line by
// line (blank lines and immediate repeats skipped, lines split on "|": the reading, splitting and
// encoding of rows run ahead of storing, in the engine's bulk append, see line_preparer.h), stores
// each line through the step's StepRowWriter in a transaction of its own, shows progress on
// "frmStatus" and logs the step. Everything that differs between the six steps comes from its
// ImportStepParams.
//
// A failing line ends the step with a RunError naming the step's heading, the input file, the
// line, the field and the value (and, for a line that fits no layout of its file, its pieces and
// the layouts known); before throwing, the step rolls back the open transaction,
// closes its files, recordsets and database (keeping every row committed before) and removes
// the repaired temporary file.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "common/global.h"
#include "engine/bulk_append.h"
#include "import/import_step_table.h"
#include "import/line_preparer.h"
#include "import/line_reader.h"
#include "import/step_row_writer.h"
#include "ports/ports.h"

namespace pylorak {

class Code;

class ImportStep {
 public:
  ImportStep(Code& code, Global& g, StatusWindow& status, Prompt& prompt, Pump& pump,
             const ImportStepParams& params)
      : code_(code),
        g_(g),
        status_(status),
        prompt_(prompt),
        pump_(pump),
        params_(params),
        writer_(g, params),
        converters_{StepLineConverter(params), StepLineConverter(params)} {}

  void Run();

 private:
  // The step's lines, read and prepared ahead by the engine's bulk append.
  void OpenLines(std::unique_ptr<InputStream> stream, const std::string& path);
  void OpenDatabase();
  void ReadLines();
  void StoreLine();
  void Finish();
  void CleanUp() noexcept;

  std::int64_t SourceLineNumber() const;
  [[noreturn]] void Fail(int number, const std::string& description, const std::string& field,
                         std::string_view value);
  std::int32_t Checked(std::int64_t value);
  // What a failure report adds about a line whose number of pieces fits no layout of its file.
  std::string LayoutNote() const;

  Code& code_;
  Global& g_;
  StatusWindow& status_;
  Prompt& prompt_;
  Pump& pump_;
  const ImportStepParams& params_;
  StepRowWriter writer_;
  // Lines are converted (and their rows prepared) on two of the engine's threads, one
  // converter each.
  std::array<StepLineConverter, 2> converters_;
  std::string sourcePath_;              // the step's own input file, as found (reports name it)
  bool repaired_ = false;               // the file being read is the repaired temporary file
  std::unique_ptr<ImportLines> lines_;  // the lines read, prepared ahead and appended
  dao::BulkRecord line_;                // the line being stored
};

}  // namespace pylorak
