// Bad settings through pylorak-cli: a settings file that is garbled, lacks its section or is
// missing, values longer than the 99 characters that are read back, and paths naming folders
// that do not exist or cannot be written. Each command that cannot run says why, naming the
// setting or the file, exits with status 1 and writes nothing where it should not.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "faults_fixture.h"
#include "support/fault_files.h"
#include "support/temp_dir.h"

namespace pylorak::faults {
namespace {

std::string Garbled(unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(3000, '\0');
  for (char& c : bytes) c = static_cast<char>(random() % 256);
  return bytes;
}

void ExpectFailedWith(const ChildRun& run, const std::string& what, const std::vector<std::string>& says) {
  EXPECT_TRUE(run.end.Exited(1)) << what << ": signal " << run.end.signal << " status " << run.end.exitStatus
                                 << "\n" << run.err;
  for (const std::string& piece : says) {
    EXPECT_NE(run.err.find(piece), std::string::npos) << what << ": no \"" << piece << "\" in\n" << run.err;
  }
}

// Settings files that name no RA file: the commands that read the export refuse before they
// touch anything, and the file is left as it was.
TEST(BadSettings, UnreadableSettingsRefuseTheCommandsThatNeedThem) {
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"random bytes", Garbled(7)},
      {"random bytes after the section line", "[DataFiles]\r\n" + Garbled(8)},
      {"the keys under another section", "[Files]\r\nInputFileRaReg=/x/ra.dat\r\nOutputFile=/x/q.mdb\r\n"},
      {"a section line without its bracket", "[DataFiles\r\nInputFileRaReg=/x/ra.dat\r\n"},
      {"only NUL bytes", std::string(500, '\0')},
  };
  for (const Case& c : cases) {
    for (const char* command : {"import", "update"}) {
      ExportScene scene = SmallScene("bad-ini");
      const std::filesystem::path ini = scene.Ini();
      {
        std::ofstream out(ini, std::ios::binary | std::ios::trunc);
        out.write(c.content.data(), static_cast<std::streamsize>(c.content.size()));
      }
      ChildOptions here;
      here.workingDir = scene.Root();  // "NONE" and the default names are relative to it
      const ChildRun run = std::string(command) == "import" ? scene.Run({"import", "--yes"}, here)
                                                            : scene.Run({"update"}, here);
      ExpectFailedWith(run, std::string(c.name) + ", " + command, {ini.string(), "InputFileRaReg", "\"ra.dat\""});
      EXPECT_EQ(TempDir::Read(ini), c.content) << c.name;
      EXPECT_EQ(ExportScene::Names(scene.Root()), Set({"db", "export", "pylorak.ini", "runs", "towers"})) << c.name;
      EXPECT_TRUE(ExportScene::Names(scene.Databases()).empty()) << c.name;
      EXPECT_EQ(ExportScene::Names(scene.Export()), Set(kExportFiles)) << c.name;
    }
  }
}

// A missing settings file is created with the default names (relative to the current folder);
// an update then finds no registration database there and says which file it looked for.
TEST(BadSettings, AMissingSettingsFileIsCreatedAndTheUpdateNamesWhatIsMissing) {
  ExportScene scene = SmallScene("no-ini");
  std::filesystem::remove(scene.Ini());
  ChildOptions here;
  here.workingDir = scene.Root();
  const ChildRun run = scene.Run({"update"}, here);
  ExpectFailedWith(run, "update", {"INI file not found, creating !", "qeldb.mdb", "Could not find file"});
  EXPECT_NE(TempDir::Read(scene.Ini()).find("InputFileRaReg=ra.dat"), std::string::npos);
  EXPECT_EQ(ExportScene::Names(scene.Root()), Set({"db", "export", "pylorak.ini", "runs", "towers"}));
}

// Values are read back cut to their first 99 characters. An RA path whose "ra.dat" lies past
// that is refused; a database path cut short names a file of the first 99 characters, and
// nothing appears under the full name.
TEST(BadSettings, ValuesOfAHundredAndTwentyCharacters) {
  {
    ExportScene scene = SmallScene("long-ra");
    const std::string folder = scene.Export().string() + "/";
    const std::filesystem::path deep = scene.Export() / std::string(113 - folder.size(), 'd');
    std::filesystem::create_directory(deep);
    const std::string ra = (deep / "ra.dat").string();
    ASSERT_EQ(ra.size(), 120u);
    faults::CopyFiles(scene.Export(), deep);
    scene.WriteSettings({{"InputFileRaReg", ra}});
    for (const char* command : {"import", "update"}) {
      const ChildRun run = std::string(command) == "import" ? scene.Run({"import", "--yes"}) : scene.Run({"update"});
      ExpectFailedWith(run, command, {"InputFileRaReg", ra.substr(0, 99) + "\"", "\"ra.dat\""});
      EXPECT_TRUE(ExportScene::Names(scene.Databases()).empty()) << command;
    }
  }
  {
    ExportScene scene = SmallScene("long-db");
    const std::string folder = scene.Databases().string() + "/";
    const std::string full = folder + std::string(120 - folder.size() - 4, 'q') + ".mdb";
    ASSERT_EQ(full.size(), 120u);
    scene.WriteSettings({{"OutputFile", full}});
    const ChildRun run = scene.Run({"import", "--yes"});
    ASSERT_TRUE(run.end.Exited(0)) << run.err;
    EXPECT_FALSE(std::filesystem::exists(full));
    const std::filesystem::path cut = full.substr(0, 99);
    EXPECT_EQ(ExportScene::Names(scene.Databases()), Set({cut.filename().string(), "pylorak.mdb"}));
    const census::RowCounts rows = ExpectOpensEverywhere(cut);
    EXPECT_GT(rows.at("RegRa"), 0u);
  }
}

// Paths into folders that do not exist: the command stops at the first file it cannot make or
// open, names it, and creates no folder and no file there.
TEST(BadSettings, FoldersThatDoNotExist) {
  struct Case {
    const char* name;
    const char* key;
    std::vector<std::string> command;
    const char* file;  // under the missing folder
  } cases[] = {
      {"the registration database, import", "OutputFile", {"import", "--yes"}, "qeldb.mdb"},
      {"the registration database, update", "OutputFile", {"update"}, "qeldb.mdb"},
      {"tower site database A, towers", "TwrLocMdbFileA", {"towers"}, "AntSite_A.mdb"},
      {"tower site database A, update", "TwrLocMdbFileA", {"update"}, "AntSite_A.mdb"},
  };
  for (const Case& c : cases) {
    ExportScene scene = SmallScene("no-folder");
    for (const auto& args : {std::vector<std::string>{"import", "--yes"}, {"towers"}}) {
      ASSERT_TRUE(scene.Run(args).end.Exited(0)) << c.name;
    }
    const std::filesystem::path missing = scene.Root() / "missing" / "deeper";
    scene.WriteSettings({{c.key, (missing / c.file).string()}});
    const auto before = ExportScene::Names(scene.Root());
    const ChildRun run = scene.Run(c.command);
    ExpectFailedWith(run, c.name, {(missing / c.file).string()});
    EXPECT_FALSE(std::filesystem::exists(scene.Root() / "missing")) << c.name;
    EXPECT_EQ(ExportScene::Names(scene.Root()), before) << c.name;
    EXPECT_EQ(ExportScene::Names(scene.Export()), Set(kExportFiles)) << c.name;
  }
}

// Folders that cannot be written: a read-only file system (a small tmpfs of the test's own),
// or, when not root, a folder without write permission.
class ReadOnlyFolder {
 public:
  ReadOnlyFolder(const std::filesystem::path& folder, std::string& why) : folder_(folder) {
    if (::geteuid() != 0) {
      std::filesystem::create_directories(folder);
      std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
      made_ = true;
      return;
    }
    disk_ = faults::SmallDisk::Mount(folder, 4 << 20, why);
    made_ = disk_ != nullptr;
  }
  ~ReadOnlyFolder() {
    if (made_ && disk_ == nullptr) std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
  }
  bool Made() const { return made_; }
  // Fills the folder first (files copied in), then makes it read-only.
  void Seal(const std::filesystem::path& copyFrom = {}) {
    if (!copyFrom.empty()) {
      if (disk_ == nullptr) std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
      faults::CopyFiles(copyFrom, folder_);
    }
    if (disk_ != nullptr) disk_->SetReadOnly(true);
    else std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  }

 private:
  std::filesystem::path folder_;
  std::unique_ptr<faults::SmallDisk> disk_;
  bool made_ = false;
};

TEST(BadSettings, FoldersThatCannotBeWritten) {
  {
    ExportScene scene = SmallScene("ro-db");
    std::string why;
    ReadOnlyFolder folder(scene.Root() / "locked", why);
    if (!folder.Made()) GTEST_SKIP() << why;
    folder.Seal();
    const std::filesystem::path target = scene.Root() / "locked" / "qeldb.mdb";
    scene.WriteSettings({{"OutputFile", target.string()}});
    const ChildRun run = scene.Run({"import", "--yes"});
    ExpectFailedWith(run, "registration database", {target.string(), "Error in MkQelDbS"});
    EXPECT_TRUE(ExportScene::Names(scene.Root() / "locked").empty());
    EXPECT_EQ(ExportScene::Names(scene.Export()), Set(kExportFiles));
  }
  {
    // The export folder: the line repair cannot write its temporary file. The databases made
    // before that open in every reader, and the export files are as they were.
    ExportScene scene = SmallScene("ro-export");
    std::string why;
    ReadOnlyFolder folder(scene.Root() / "locked", why);
    if (!folder.Made()) GTEST_SKIP() << why;
    folder.Seal(scene.Export());
    scene.WriteSettings({{"InputFileRaReg", (scene.Root() / "locked" / "ra.dat").string()}});
    const ChildRun run = scene.Run({"import", "--yes"});
    ExpectFailedWith(run, "export folder", {(scene.Root() / "locked" / "datafile.tmp").string()});
    EXPECT_EQ(ExportScene::Names(scene.Root() / "locked"), Set(kExportFiles));
    for (const std::string& name : kExportFiles) {
      EXPECT_EQ(TempDir::Read(scene.Root() / "locked" / name), TempDir::Read(scene.Export() / name)) << name;
    }
    ExpectOpensEverywhere(scene.Registration());
    ExpectOpensEverywhere(scene.OwnerSite());
  }
}

}  // namespace
}  // namespace pylorak::faults
