// The command line's ports: how message boxes are printed and answered, and what the progress
// output and the timings look like when standard error is not a terminal.
#include "cli/terminal_ports.h"
#include "ports/default_answer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace pylorak {
namespace {

// Drives TerminalPorts with temporary files in place of standard error and standard input, so its
// output can be read back as text and typed answers can be prepared. As neither file is a
// terminal, the tests state through TerminalOptions whether to ask. One test covers message boxes
// and their answers, the other the progress lines and timings of a run.
struct File {
  // The deleter closes the file, and a file from tmpfile() disappears when it is closed, so
  // nothing needs cleaning up.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f{std::tmpfile(), &std::fclose};
  std::FILE* get() { return f.get(); }
  // Flushing and rewinding are needed before reading a stream that was just written. The character
  // is kept in an int so that EOF stays distinct from every byte value.
  std::string Text() {
    std::fflush(get());
    std::rewind(get());
    std::string out;
    for (int c; (c = std::fgetc(get())) != EOF;) out += static_cast<char>(c);
    return out;
  }
};

// Button 2 of Yes/No is the default, so an unanswered box means No. In the box below it is button
// 3, Cancel.
const MessageBoxSpec kConfirm{
    "Sure ?\r\n\r\nReally ?", "Initilize x.mdb ?", Buttons::YesNo, Icon::Critical, 2, {}};
const MessageBoxSpec kExit{"Exit ?", "Pylorak", Buttons::YesNoCancel, Icon::Critical, 3, {}};

TEST(TerminalPorts, BoxesAreAnsweredWithTheirDefaultUnlessToldOtherwise) {
  struct Case {
    TerminalOptions options;
    const char* typed;
    MessageBoxSpec box;
    Answer answer;
  } cases[] = {
      {{false, false, false}, "", kConfirm, Answer::No},
      {{true, false, false}, "", kConfirm, Answer::Yes},     // --yes
      {{true, false, false}, "", kExit, Answer::Cancel},     // --yes is for Yes/No questions only
      {{false, true, false}, "y\n", kConfirm, Answer::Yes},  // asked on a terminal
      {{false, true, false}, "NO\n", kConfirm, Answer::No},
      {{false, true, false}, "\n", kConfirm, Answer::No},  // Enter: the default
      {{false, true, false}, "", kConfirm, Answer::No},    // end of input
  };
  for (const Case& c : cases) {
    File err, in;
    std::fputs(c.typed, in.get());
    // The typed text was written through the same stream, so it must go back to the start or the
    // ports would read only the end of input.
    std::rewind(in.get());
    TerminalPorts ports(c.options, err.get(), in.get());
    EXPECT_EQ(ports.Ask(c.box), c.answer) << c.typed;
    const std::string text = err.Text();
    EXPECT_NE(text.find(c.box.title + ": "), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.find(std::string("-> ") + AnswerName(c.answer)), std::string::npos) << text;
  }
  File err, in;
  TerminalPorts(TerminalOptions{}, err.get(), in.get()).Ask(kConfirm);
  // Each line break in the message becomes a newline and four blanks, also for the empty line in
  // the middle.
  EXPECT_NE(err.Text().find("Sure ?\n    \n    Really ?  [Yes/No, default No]"), std::string::npos);
}

TEST(TerminalPorts, PlainProgressLinesAtEveryTenthAndTimingsAtTheEnd) {
  File err, in;
  TerminalPorts ports(TerminalOptions{}, err.get(), in.get());
  ports.Show("frmStatus");
  ports.SetCaption("frmStatus", "lblStepTotal", "6");
  ports.SetCaption("frmStatus", "lblStepCurrent", " 3");
  ports.SetCaption("frmStatus", "lblRecordCount", "");
  const struct {
    const char* count;
    float percent;
  } updates[] = {{"100", 5.0f}, {"200", 9.9f}, {"300", 15.0f}, {"400", 16.0f}, {"1,234", 100.0f}};
  for (const auto& u : updates) {
    // The count is set before the percentage, so the line printed for a percentage carries the
    // count that belongs to it.
    ports.SetCaption("frmStatus", "lblRecordCount", u.count);
    ports.SetProgress("frmStatus", u.percent);
  }
  ports.SetCaption("frmStatus", "lblStatus", "FINISHED processing 'HS' data !");
  ports.Hide("frmStatus");
  ports.Finish(true);
  const std::string text = err.Text();
  EXPECT_NE(text.find("[step 3/6] 100 records   5.0%"), std::string::npos) << text;
  EXPECT_EQ(text.find("200 records"), std::string::npos) << text;  // same tenth as 5.0
  EXPECT_NE(text.find("[step 3/6] 300 records   15.0%"), std::string::npos) << text;
  EXPECT_EQ(text.find("400 records"), std::string::npos) << text;
  EXPECT_NE(text.find("[step 3/6] 1,234 records   100.0%"), std::string::npos) << text;
  EXPECT_NE(text.find("\nFINISHED processing 'HS' data !\n"), std::string::npos) << text;
  EXPECT_NE(text.find("timing: step 3 "), std::string::npos) << text;
  EXPECT_NE(text.find("timing: total "), std::string::npos) << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos);  // no terminal codes in a file
}

}  // namespace
}  // namespace pylorak
