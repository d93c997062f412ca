/*
 * Checks reading and writing of ini files: lookup in any letter case, the cut to a buffer size,
 * and edits that leave the rest of the file alone. Reads compare single values, while writes
 * compare the whole file byte by byte, so that changed line ends, comments or order show up. Each
 * test has its own temporary folder.
 */
#include "common/settings_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace pylorak {
namespace {

// Holds one trap for each rule: the same key in an earlier section, a section and key in other
// capitals, blanks and quotes around values, an empty value and a key inside a comment.
constexpr std::string_view kFile =
    "; kept comment\r\n"
    "[Other]\r\n"
    "InputFileRaReg=not this one\r\n"
    "\r\n"
    "[datafiles]\r\n"
    "inputfilerareg = C:\\Data\\RA.DAT \r\n"
    "OutputFile=\"quoted.mdb\"\r\n"
    "Empty=\r\n"
    "; TwrLocMdbFileA=commented out\r\n"
    "[Last]\r\n"
    "x=1\r\n";

// An entry that exists but is empty gives an empty string; the default is only for a missing key,
// section or file.
TEST(ProfileRead, FindsKeysIgnoringCaseAndGivesTheDefaultOtherwise) {
  TempDir dir;
  const std::string path = dir.Write("p.ini", kFile).string();
  struct Case {
    std::string_view section, key, expected;
  } cases[] = {
      {"DataFiles", "InputFileRaReg", "C:\\Data\\RA.DAT"},  // blanks around the value go
      {"DATAFILES", "INPUTFILERAREG", "C:\\Data\\RA.DAT"},
      {"DataFiles", "OutputFile", "quoted.mdb"},
      {"DataFiles", "Empty", ""},
      {"DataFiles", "TwrLocMdbFileA", "NONE"},  // a comment is no entry
      {"DataFiles", "x", "NONE"},               // key of another section
      {"Missing", "InputFileRaReg", "NONE"},
      {"Other", "InputFileRaReg", "not this one"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetProfileString(c.section, c.key, "NONE", 100, path), c.expected) << c.section << "/" << c.key;
  EXPECT_EQ(GetProfileString("DataFiles", "x", "NONE", 100, (dir / "absent.ini").string()), "NONE");
}

// The size counts a closing null, so 100 leaves 99 characters: 120 are cut to 99, and 99 stay
// whole. The default is cut as well, so NONE with size 3 becomes NO.
TEST(ProfileRead, CutsValuesToTheBufferLessOne) {
  TempDir dir;
  const std::string long120(120, 'a');
  const std::string path =
      dir.Write("p.ini", "[S]\nk=" + long120 + "\nj=" + std::string(99, 'b') + "\n").string();
  EXPECT_EQ(GetProfileString("S", "k", "NONE", 100, path), std::string(99, 'a'));
  EXPECT_EQ(GetProfileString("S", "j", "NONE", 100, path), std::string(99, 'b'));
  EXPECT_EQ(GetProfileString("S", "none", "NONE", 3, path), "NO");
}

TEST(ProfileWrite, CreatesTheFileWithKeysInTheOrderWritten) {
  TempDir dir;
  const std::string path = (dir / "new.ini").string();
  ASSERT_TRUE(WriteProfileString("DataFiles", "B", "2", path));
  ASSERT_TRUE(WriteProfileString("DataFiles", "A", "1", path));
  // The entry is replaced where it stands, so b=3 stays ahead of A, and the key takes the spelling
  // of the latest write.
  ASSERT_TRUE(WriteProfileString("DataFiles", "b", "3", path));  // same key, other case
#ifdef _WIN32
  EXPECT_EQ(TempDir::Read(path), "[DataFiles]\r\nb=3\r\nA=1\r\n");  // a new file: Windows line ends
#else
  EXPECT_EQ(TempDir::Read(path), "[DataFiles]\nb=3\nA=1\n");
#endif
}

// A changed key is rewritten on its own line, without the old blanks, while the section header
// keeps its spelling. A new key goes after the last entry of its section, ahead of the comment
// that follows, and a new section goes to the end after an empty line.
TEST(ProfileWrite, UpdatesInPlaceKeepingEverythingElse) {
  TempDir dir;
  const std::string path = dir.Write("p.ini", kFile).string();
  ASSERT_TRUE(WriteProfileString("DataFiles", "InputFileRaReg", "d:\\new\\ra.dat", path));
  ASSERT_TRUE(WriteProfileString("DataFiles", "TwrLocMdbFileA", "a.mdb", path));
  ASSERT_TRUE(WriteProfileString("New", "k", "v", path));
  EXPECT_EQ(TempDir::Read(path),
            "; kept comment\r\n"
            "[Other]\r\n"
            "InputFileRaReg=not this one\r\n"
            "\r\n"
            "[datafiles]\r\n"
            "InputFileRaReg=d:\\new\\ra.dat\r\n"
            "OutputFile=\"quoted.mdb\"\r\n"
            "Empty=\r\n"
            "TwrLocMdbFileA=a.mdb\r\n"
            "; TwrLocMdbFileA=commented out\r\n"
            "[Last]\r\n"
            "x=1\r\n"
            "\r\n"
            "[New]\r\n"
            "k=v\r\n");
}

TEST(ProfileWrite, RefusesWhatWouldBreakTheFile) {
  TempDir dir;
  const std::string path = dir.Write("p.ini", "[S]\nk=old\n").string();
  // A line break in the value would start a new line in the file, and a key with an equals sign
  // would be read back as k with the value x=v.
  EXPECT_FALSE(WriteProfileString("S", "k", "two\nlines", path));
  EXPECT_FALSE(WriteProfileString("S", "k=x", "v", path));
  EXPECT_FALSE(WriteProfileString("S", "k", "v", (dir / "no-such-folder" / "p.ini").string()));
  // Refusing must leave the old content untouched, not half written.
  EXPECT_EQ(TempDir::Read(path), "[S]\nk=old\n");
}

}  // namespace
}  // namespace pylorak
