// The six import steps of module Code, each the one import step run with its own parameters.
#include "common/code.h"
#include "import/import_step.h"
#include "import/import_step_table.h"

namespace pylorak {

void Code::ImportCoData() { ImportStep(*this, g_, status_, prompt_, pump_, kCoStep).Run(); }
void Code::ImportEnData() { ImportStep(*this, g_, status_, prompt_, pump_, kEnStep).Run(); }
void Code::ImportHsData() { ImportStep(*this, g_, status_, prompt_, pump_, kHsStep).Run(); }
void Code::ImportRaData() { ImportStep(*this, g_, status_, prompt_, pump_, kRaStep).Run(); }
void Code::ImportReData() { ImportStep(*this, g_, status_, prompt_, pump_, kReStep).Run(); }
void Code::ImportScData() { ImportStep(*this, g_, status_, prompt_, pump_, kScStep).Run(); }

}  // namespace pylorak
