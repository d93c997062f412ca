/*
 * Runs the user's commands and turns whatever they throw into a CommandResult and a message. The
 * three data commands share one order inside Guarded: read the settings into g_, refuse unusable
 * ones, lock the folders, and only then create or fill databases. phase_ is set ahead of each
 * stage, because Heading builds the failure report from it after the body has been left. Message
 * text goes through g_.MessageText before it is shown.
 */
#include "core/commands.h"

#include <exception>

#include "common/code.h"
#include "common/run_error.h"
#include "common/settings.h"
#include "common/stop_request.h"
#include "core/command_checks.h"
#include "core/command_lock.h"
#include "core/startup.h"
#include "schema/new_registration_databases.h"
#include "schema/new_tower_databases.h"
#include "text/trim.h"

namespace pylorak {
namespace {

constexpr std::string_view kProcessing = "Processing QEL Registration Data !";

}  // namespace

void Commands::SetMainStatus(std::string_view text) {
  status_.SetCaption(kMainForm, main_window::kStatus, text);
  status_.Refresh(kMainForm);
}

// The caller sets ProcessSelector and phase_ first. When RunProcess throws, the lines after it are
// skipped, and the status window is hidden and unloaded by ReleaseRun instead.
void Commands::RunInStatusWindow(Code& code, std::string_view finished) {
  status_.Show(kStatusForm);
  status_.Refresh(kStatusForm);
  code.RunProcess();
  status_.Hide(kStatusForm);
  status_.Unload(kStatusForm);
  SetMainStatus(finished);
}

MessageBoxSpec Commands::Confirmation() const {
  return {
      "If you select YES, all data in this database will be lost !\r\n\r\n"
      "Do you wish to initilize this file ?",
      "Initilize " + std::string(txt::TrimSpaces(g_.RegistrationDbPath)) + " ?",
      Buttons::YesNo,
      Icon::Critical,
      2,
      {}};
}

// True means a message was shown and the command must end. Callers chain these with ||, so the
// user sees only the first refusal, and a later check runs only when the earlier ones passed.
bool Commands::Refuse(const std::string& message) {
  if (message.empty()) return false;
  g_.MessageText = message;
  prompt_.Ask({g_.MessageText, std::string(kProgramTitle), Buttons::OK, Icon::Exclamation, 1, {}});
  return true;
}

// The position is tested first, so with NamePosition above 0 no refusal text is built and nothing
// is shown.
bool Commands::RefuseWithoutRaFile() { return g_.NamePosition <= 0 && Refuse(RaPathRefusal(g_)); }

CommandResult Commands::CmdQelDb() {
  return Guarded([&] {
    phase_ = "Reading the settings file " + g_.IniPath;
    Code code(g_, status_, prompt_, pump_);
    code.ReadSettings();
    // Everything the run needs is checked before the databases are deleted.
    if (Refuse(g_.SettingsRefusal) || RefuseWithoutRaFile() ||
        Refuse(SettingsFilesRefusal(g_, CommandFiles::Import)) || Refuse(ImportNeedsRefusal(g_)))
      return CommandResult::Refused;
    phase_ = "Starting the command";
    // Held until the body returns or throws, so the folders stay locked while the confirmation box
    // waits. phase_ doubles as the heading of the error thrown when a folder is taken.
    const CommandLock lock(CommandLock::SettingsFiles(g_), phase_);
    SetMainStatus(kProcessing);
    status_.Unload(NewRegistrationDatabases::kForm);
    pump_.DoEvents();

    const MessageBoxSpec confirmation = Confirmation();
    g_.MessageText = confirmation.text;
    // Any answer but Yes ends here, before a database has been touched.
    if (prompt_.Ask(confirmation) != Answer::Yes) {
      g_.MessageText = "Initilize of this database has been aborted !";
      prompt_.Ask({g_.MessageText, confirmation.title, Buttons::OK, Icon::Information, 1, {}});
      return CommandResult::Declined;
    }

    StopPoint();  // a stop asked for by now keeps the databases as they are
    phase_ = "Creating the registration database " + g_.RegistrationDbPath;
    NewRegistrationDatabases(g_, status_, pump_)
        .Load();  // shows the form; its load event creates the databases
    pump_.DoEvents();
    if (status_.IsVisible(NewRegistrationDatabases::kForm)) {
      status_.Hide(NewRegistrationDatabases::kForm);
      pump_.DoEvents();
    }

    g_.ProcessSelector = 1;
    // Heading compares phase_ with this exact text; change both together, or failure reports lose
    // their step number.
    phase_ = "Importing the QEL registration data";
    RunInStatusWindow(code, "FINISHED creating QEL Raw Registration database !");
    return CommandResult::Done;
  });
}

CommandResult Commands::CmdTowers() {
  return Guarded([&] {
    phase_ = "Reading the settings file " + g_.IniPath;
    Code(g_, status_, prompt_, pump_).ReadSettings();
    if (Refuse(g_.SettingsRefusal) || Refuse(SettingsFilesRefusal(g_, CommandFiles::Towers)) ||
        Refuse(TowersNeedsRefusal(g_)))
      return CommandResult::Refused;
    phase_ = "Starting the command";
    const CommandLock lock(CommandLock::SettingsFiles(g_), phase_);
    // The databases are made on every command, not only the first: unloading the form first
    // runs its load event again when it is shown.
    StopPoint();  // a stop asked for by now keeps the databases as they are
    phase_ = "Creating the tower site databases";
    status_.Unload(NewTowerDatabases::kForm);
    NewTowerDatabases(g_, status_, pump_).Load();
    pump_.DoEvents();
    if (status_.IsVisible(NewTowerDatabases::kForm)) {
      status_.Hide(NewTowerDatabases::kForm);
      pump_.DoEvents();
    }
    SetMainStatus("FINISHED Populating Ant Site A  !");
    return CommandResult::Done;
  });
}

// Creates no databases and asks no confirmation: it works on the existing ones, so
// ImportNeedsRefusal is not consulted.
CommandResult Commands::CmdUpdateQelData() {
  return Guarded([&] {
    g_.ProcessSelector = 3;
    phase_ = "Reading the settings file " + g_.IniPath;
    Code code(g_, status_, prompt_, pump_);
    code.ReadSettings();
    if (Refuse(g_.SettingsRefusal) || RefuseWithoutRaFile() ||
        Refuse(SettingsFilesRefusal(g_, CommandFiles::Update)))
      return CommandResult::Refused;
    phase_ = "Starting the command";
    const CommandLock lock(CommandLock::SettingsFiles(g_), phase_);
    SetMainStatus(kProcessing);
    phase_ = "Populating Ant Site A";
    RunInStatusWindow(code, "FINISHED processing QEL Registration data !");
    return CommandResult::Done;
  });
}

// Takes no lock and drops the result of Guarded, so a failure reaches the user only through the
// message box and the main status.
void Commands::MnuSetupModifyFileLocation() {
  Guarded([&] {
    phase_ = "Reading the settings file " + g_.IniPath;
    Code(g_, status_, prompt_, pump_).ReadSettings();
    // The dialog still opens: it shows what was read and can set the values anew.
    Refuse(g_.SettingsRefusal);
    status_.SetCaption(file_locations_window::kForm, file_locations_window::kHeading, "QEL data set!");
    status_.Show(file_locations_window::kForm);
    return CommandResult::Done;
  });
}

bool Commands::AskExit() {
  g_.MessageText = "Do you wish to Exit the program ?";
  if (prompt_.Ask(
          {g_.MessageText, std::string(kProgramTitle), Buttons::YesNoCancel, Icon::Critical, 3, {}}) !=
      Answer::Yes)
    return false;
  status_.SetCaption(kMainForm, main_window::kStatus, "Exiting program . . . .");
  status_.Refresh(kMainForm);
  return true;
}

// With selector 1 and StepCounter 3 the import gives "Importing the QEL registration data, step 3
// of 6"; at 0 the phase stands alone. The phase is tested too because CmdTowers leaves
// ProcessSelector as an earlier import set it.
std::string Commands::Heading() const {
  std::string heading = phase_;
  if (g_.ProcessSelector == 1 && phase_ == "Importing the QEL registration data" && g_.StepCounter > 0)
    heading += ", step " + std::to_string(g_.StepCounter) + " of 6";
  return heading;
}

// The order of the handlers matters: RunStopped is a std::runtime_error, so below std::exception
// it would be reported as a failure. A RunError is shown by its own text, while the other two get
// Heading() in front.
template <class Body>
CommandResult Commands::Guarded(Body body) {
  try {
    return body();
  } catch (const RunStopped&) {
    ReleaseRun();
    SetMainStatus(kStoppedByUser);
    return CommandResult::Stopped;
  } catch (const RunError& e) {
    ReportFailure(e.what());
  } catch (const dao::EngineError& e) {
    ReportFailure(Heading() + "\r\n" + e.ReportWithContext());
  } catch (const std::exception& e) {
    ReportFailure(Heading() + "\r\n" + e.what());
  }
  return CommandResult::Failed;
}

// Runs inside the handlers of Guarded, so an error from the rollback is swallowed to let the first
// one be reported. The rollback comes before the handles are dropped. The two database forms are
// only hidden here; the next command that needs one unloads it first.
void Commands::ReleaseRun() {
  // Release what the failing step may have left open, so the next command starts clean.
  try {
    if (g_.DBEngine.InTransaction()) g_.DBEngine.Rollback();
  } catch (const std::exception&) {}
  g_.LogRecordset.reset();
  g_.TheDatabase.reset();
  g_.TheWorkspace = nullptr;
  for (std::string_view form : {kStatusForm, NewRegistrationDatabases::kForm, NewTowerDatabases::kForm}) {
    if (status_.IsVisible(form)) status_.Hide(form);
  }
  status_.Unload(kStatusForm);
}

// Releases before asking, so no transaction or handle of the run waits on the user's click. The
// report is already built by then, from state as the failure left it.
void Commands::ReportFailure(const std::string& report) {
  ReleaseRun();
  g_.MessageText = report;
  prompt_.Ask({g_.MessageText, std::string(kProgramTitle), Buttons::OK, Icon::Critical, 1, {}});
  SetMainStatus("Stopped by an error !");
}

}  // namespace pylorak
