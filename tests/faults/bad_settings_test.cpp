// Bad settings through pylorak-cli: a settings file that is garbled, lacks its section, is
// missing or cannot be read, values longer than the 99 characters a setting holds, paths naming
// folders that do not exist or cannot be written, and settings that would have a command write
// over another file of the settings. Each command that cannot run says why, naming the
// setting or the file, exits with status 1 and writes nothing where it should not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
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
                                 << "\n"
                                 << run.err;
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
      ExpectFailedWith(run, std::string(c.name) + ", " + command,
                       {ini.string(), "InputFileRaReg", "\"ra.dat\""});
      EXPECT_EQ(TempDir::Read(ini), c.content) << c.name;
      EXPECT_EQ(ExportScene::Names(scene.Root()), Set({"db", "export", "pylorak.ini", "runs", "towers"}))
          << c.name;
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

// Values longer than the 99 characters a setting holds are refused at reading, naming the
// setting: nothing would be found, or a database would be written under the cut name.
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
      const ChildRun run =
          std::string(command) == "import" ? scene.Run({"import", "--yes"}) : scene.Run({"update"});
      ExpectFailedWith(run, command, {"InputFileRaReg", "120 characters", "at most 99"});
      EXPECT_TRUE(ExportScene::Names(scene.Databases()).empty()) << command;
    }
  }
  {
    ExportScene scene = SmallScene("long-db");
    const std::string folder = scene.Databases().string() + "/";
    const std::string full = folder + std::string(120 - folder.size() - 4, 'q') + ".mdb";
    ASSERT_EQ(full.size(), 120u);
    scene.WriteSettings({{"OutputFile", full}});
    ExpectFailedWith(scene.Run({"import", "--yes"}), "import",
                     {"OutputFile", "120 characters", "at most 99"});
    EXPECT_TRUE(ExportScene::Names(scene.Databases()).empty());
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
      std::filesystem::permissions(folder,
                                   std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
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
    if (disk_ != nullptr)
      disk_->SetReadOnly(true);
    else
      std::filesystem::permissions(folder_,
                                   std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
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
    ExpectFailedWith(run, "registration database", {target.string(), "cannot be written"});
    EXPECT_TRUE(ExportScene::Names(scene.Root() / "locked").empty());
    EXPECT_EQ(ExportScene::Names(scene.Export()), Set(kExportFiles));
  }
  {
    // The export folder: the line repair could not write its temporary file there. The import
    // is refused before it deletes the databases of the run before, and the export files are
    // as they were.
    ExportScene scene = SmallScene("ro-export");
    ASSERT_TRUE(scene.Run({"import", "--yes"}).end.Exited(0));
    const std::string registration = TempDir::Read(scene.Registration());
    std::string why;
    ReadOnlyFolder folder(scene.Root() / "locked", why);
    if (!folder.Made()) GTEST_SKIP() << why;
    folder.Seal(scene.Export());
    scene.WriteSettings({{"InputFileRaReg", (scene.Root() / "locked" / "ra.dat").string()}});
    const ChildRun run = scene.Run({"import", "--yes"});
    ExpectFailedWith(
        run, "export folder",
        {(scene.Root() / "locked").string(), "cannot be written", "no database has been deleted"});
    EXPECT_EQ(ExportScene::Names(scene.Root() / "locked"), Set(kExportFiles));
    for (const std::string& name : kExportFiles) {
      EXPECT_EQ(TempDir::Read(scene.Root() / "locked" / name), TempDir::Read(scene.Export() / name)) << name;
    }
    EXPECT_EQ(TempDir::Read(scene.Registration()), registration);
    ExpectOpensEverywhere(scene.OwnerSite());
  }
}

// Every file under folder (the runs' own output left out): its bytes, where a link points, or
// that it is a folder.
std::map<std::string, std::string> Snapshot(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = fs::relative(it->path(), folder).string();
    if (name == "runs") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink())
      files[name] = "link to " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      files[name] = "folder";
    else if (it->is_regular_file())
      files[name] = TempDir::Read(it->path());
    else
      files[name] = "other";
  }
  return files;
}

// Settings that would have a command destroy a file, or that cannot be read: each is refused
// before any file is touched, with a message naming the settings (or the file) involved. The
// scene holds the databases of a complete import and tower command, and a registration
// database named "NONE" in the current folder.
TEST(BadSettings, SettingsThatWouldDestroyAFileAreRefusedBeforeAnyFileIsTouched) {
  namespace fs = std::filesystem;
  using Keys = std::map<std::string, std::string>;
  struct Case {
    const char* name;
    std::vector<std::string> command;
    Keys (*keys)(const ExportScene&);  // settings that replace the scene's own
    void (*make)(const ExportScene&);  // more to set up, or nullptr
    std::vector<std::string> says;     // all in the message
  };
  const Case cases[] = {
      {"OutputFile is an export file",
       {"import", "--yes"},
       [](const ExportScene& s) {
         return Keys{{"OutputFile", (s.Export() / "ra.dat").string()}};
       },
       nullptr,
       {"The setting OutputFile", "which is the export file ra.dat"}},
      {"OutputFile is the settings file",
       {"import", "--yes"},
       [](const ExportScene& s) {
         return Keys{{"OutputFile", s.Ini().string()}};
       },
       nullptr,
       {"The setting OutputFile", "which is the settings file"}},
      {"OutputFile is tower site database A",
       {"import", "--yes"},
       [](const ExportScene& s) {
         return Keys{{"OutputFile", s.Tower('A').string()}};
       },
       nullptr,
       {"OutputFile", "TwrLocMdbFileA"}},
      {"OutputFile names the owner and site database",
       {"import", "--yes"},
       [](const ExportScene& s) {
         return Keys{{"OutputFile", s.OwnerSite().string()}};
       },
       nullptr,
       {"The setting OutputFile", "the owner and site database kept beside OutputFile"}},
      {"OutputFile is the compaction copy",
       {"import", "--yes"},
       [](const ExportScene& s) {
         return Keys{{"OutputFile", (s.Export() / "tmpQel.mdb").string()}};
       },
       nullptr,
       {"The setting OutputFile", "the import's temporary file tmpQel.mdb"}},
      {"TwrLocMdbFileA is an export file",
       {"towers"},
       [](const ExportScene& s) {
         return Keys{{"TwrLocMdbFileA", (s.Export() / "ra.dat").string()}};
       },
       nullptr,
       {"The setting TwrLocMdbFileA", "which is the export file ra.dat"}},
      {"TwrLocMdbFileA is an export file not there yet",
       {"towers"},
       [](const ExportScene& s) {
         return Keys{{"TwrLocMdbFileA", (s.Export() / "re.dat").string()}};
       },
       [](const ExportScene& s) { fs::remove(s.Export() / "re.dat"); },
       {"The setting TwrLocMdbFileA", "which is the export file re.dat"}},
      {"TwrLocMdbFileB is the settings file",
       {"towers"},
       [](const ExportScene& s) {
         return Keys{{"TwrLocMdbFileB", s.Ini().string()}};
       },
       nullptr,
       {"The setting TwrLocMdbFileB", "which is the settings file"}},
      {"TwrLocMdbFileA is OutputFile",
       {"towers"},
       [](const ExportScene& s) {
         return Keys{{"TwrLocMdbFileA", s.Registration().string()}};
       },
       nullptr,
       {"The setting TwrLocMdbFileA", "which the setting OutputFile names too"}},
      {"TwrLocMdbFileE is OutputFile, spelt another way",
       {"towers"},
       [](const ExportScene& s) {
         return Keys{{"TwrLocMdbFileE", (s.Databases() / ".." / "db" / "." / "qeldb.mdb").string()}};
       },
       nullptr,
       {"The setting TwrLocMdbFileE", "which the setting OutputFile names too"}},
      {"TwrLocMdbFileA is the owner and site database",
       {"towers"},
       [](const ExportScene& s) {
         return Keys{{"TwrLocMdbFileA", s.OwnerSite().string()}};
       },
       nullptr,
       {"The setting TwrLocMdbFileA", "which is the owner and site database kept beside OutputFile"}},
      {"TwrLocMdbFileA and TwrLocMdbFileB name one file",
       {"towers"},
       [](const ExportScene& s) {
         return Keys{{"TwrLocMdbFileB", s.Tower('A').string()}};
       },
       nullptr,
       {"The setting TwrLocMdbFileA", "which the setting TwrLocMdbFileB names too"}},
      {"TwrLocMdbFileC and TwrLocMdbFileD name one new file",
       {"towers"},
       [](const ExportScene& s) {
         return Keys{{"TwrLocMdbFileC", (s.Towers() / "new.mdb").string()},
                     {"TwrLocMdbFileD", (s.Towers() / "new.mdb").string()}};
       },
       nullptr,
       {"The setting TwrLocMdbFileC", "which the setting TwrLocMdbFileD names too"}},
      {"TwrLocMdbFileB is a link to database A",
       {"towers"},
       [](const ExportScene& s) {
         return Keys{{"TwrLocMdbFileB", (s.Towers() / "link.mdb").string()}};
       },
       [](const ExportScene& s) { fs::create_symlink(s.Tower('A'), s.Towers() / "link.mdb"); },
       {"TwrLocMdbFileA", "TwrLocMdbFileB"}},
      {"OutputFile is a second name of ra.dat",
       {"import", "--yes"},
       [](const ExportScene& s) {
         return Keys{{"OutputFile", (s.Databases() / "second.mdb").string()}};
       },
       [](const ExportScene& s) {
         fs::create_hard_link(s.Export() / "ra.dat", s.Databases() / "second.mdb");
       },
       {"The setting OutputFile", "which is the export file ra.dat"}},
      {"TwrLocMdbFileA is the registration database, update",
       {"update"},
       [](const ExportScene& s) {
         return Keys{{"TwrLocMdbFileA", s.Registration().string()}};
       },
       nullptr,
       {"TwrLocMdbFileA", "OutputFile"}},
      {"TwrLocMdbFileC missing",
       {"towers"},
       [](const ExportScene&) {
         return Keys{{"TwrLocMdbFileC", ""}};
       },
       nullptr,
       {"The setting TwrLocMdbFileC is missing from", "\"NONE\""}},
      {"OutputFile missing",
       {"import", "--yes"},
       [](const ExportScene&) {
         return Keys{{"OutputFile", ""}};
       },
       nullptr,
       {"The setting OutputFile is missing from", "\"NONE\""}},
      {"TwrLocMdbFileA missing, update",
       {"update"},
       [](const ExportScene&) {
         return Keys{{"TwrLocMdbFileA", ""}};
       },
       nullptr,
       {"The setting TwrLocMdbFileA is missing from"}},
      {"OutputFile of 120 characters",
       {"import", "--yes"},
       [](const ExportScene& s) {
         const std::string folder = s.Databases().string() + "/";
         return Keys{{"OutputFile", folder + std::string(116 - folder.size(), 'q') + ".mdb"}};
       },
       nullptr,
       {"The setting OutputFile", "120 characters", "at most 99"}},
      {"TwrLocMdbFileD of 120 characters",
       {"towers"},
       [](const ExportScene& s) {
         const std::string folder = s.Towers().string() + "/";
         return Keys{{"TwrLocMdbFileD", folder + std::string(116 - folder.size(), 'd') + ".mdb"}};
       },
       nullptr,
       {"The setting TwrLocMdbFileD", "120 characters"}},
      {"a folder in place of the settings file, towers",
       {"towers"},
       [](const ExportScene&) { return Keys{}; },
       [](const ExportScene& s) {
         fs::remove(s.Ini());
         fs::create_directory(s.Ini());
       },
       {"cannot be read: it is a folder"}},
      {"a folder in place of the settings file, settings",
       {"settings"},
       [](const ExportScene&) { return Keys{}; },
       [](const ExportScene& s) {
         fs::remove(s.Ini());
         fs::create_directory(s.Ini());
       },
       {"cannot be read: it is a folder"}},
      {"a pipe in place of the settings file, settings",
       {"settings"},
       [](const ExportScene&) { return Keys{}; },
       [](const ExportScene& s) {
         fs::remove(s.Ini());
         ASSERT_EQ(::mkfifo(s.Ini().c_str(), 0600), 0);
       },
       {"cannot be read: it is not a plain file"}},
  };
  ExportScene scene = SmallScene("guard");
  for (const auto& args : {std::vector<std::string>{"import", "--yes"}, {"towers"}}) {
    ASSERT_TRUE(scene.Run(args).end.Exited(0));
  }
  fs::copy_file(scene.Registration(), scene.Root() / "NONE");
  const std::string root = scene.Root().string();
  const std::string saved = root + "-saved";
  fs::copy(root, saved, fs::copy_options::recursive);
  ChildOptions here;
  here.workingDir = scene.Root();  // where "NONE" is
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    fs::copy(saved, root, fs::copy_options::recursive);
    scene.WriteSettings(c.keys(scene));
    if (c.make != nullptr) c.make(scene);
    const std::map<std::string, std::string> before = Snapshot(scene.Root());
    const ChildRun run = scene.Run(c.command, here);
    EXPECT_TRUE(run.end.Exited(1)) << "status " << run.end.exitStatus << "\n" << run.err;
    for (const std::string& piece : c.says) {
      EXPECT_NE(run.err.find(piece), std::string::npos) << "no \"" << piece << "\" in\n" << run.err;
    }
    EXPECT_NE(run.err.find(scene.Ini().string()), std::string::npos) << run.err;
    EXPECT_EQ(Snapshot(scene.Root()), before);
  }
  fs::remove_all(saved);
}

// A settings file that is a link: `settings --set` writes the file it points to, and the link
// stays a link.
TEST(BadSettings, SetWritesThroughALinkedSettingsFile) {
  namespace fs = std::filesystem;
  ExportScene scene = SmallScene("linked-ini");
  const fs::path real = scene.Root() / "real.ini";
  fs::rename(scene.Ini(), real);
  fs::create_symlink("real.ini", scene.Ini());
  const ChildRun run =
      scene.Run({"settings", "--set", "OutputFile=" + (scene.Databases() / "other.mdb").string()});
  ASSERT_TRUE(run.end.Exited(0)) << run.err;
  EXPECT_TRUE(fs::is_symlink(scene.Ini()));
  EXPECT_NE(TempDir::Read(real).find("OutputFile=" + (scene.Databases() / "other.mdb").string()),
            std::string::npos);
  EXPECT_FALSE(fs::exists(scene.Root() / "real.ini.new"));
}

}  // namespace
}  // namespace pylorak::faults
