/*
 * Maps a box's button set and 1-based default to an Answer, so YesNoCancel with default 3 yields
 * Cancel.
 */
#include "ports/default_answer.h"

namespace pylorak {

int ButtonCount(Buttons buttons) {
  switch (buttons) {
    case Buttons::OK: return 1;
    case Buttons::YesNo: return 2;
    case Buttons::YesNoCancel: return 3;
  }
  return 1;
}

Answer ButtonAnswer(Buttons buttons, int oneBasedIndex) {
  static constexpr Answer kOrder[] = {Answer::Yes, Answer::No, Answer::Cancel};
  if (buttons == Buttons::OK) return Answer::OK;
  const int count = ButtonCount(buttons);
  // An index outside 1..count falls back to the first button: YesNo with 3 becomes 1 and answers
  // Yes. This also keeps the read of kOrder within its three entries.
  const int index = oneBasedIndex >= 1 && oneBasedIndex <= count ? oneBasedIndex : 1;
  return kOrder[index - 1];
}

Answer DefaultAnswer(const MessageBoxSpec& box) { return ButtonAnswer(box.buttons, box.defaultButton); }

const char* AnswerName(Answer answer) {
  switch (answer) {
    case Answer::OK: return "OK";
    case Answer::Yes: return "Yes";
    case Answer::No: return "No";
    case Answer::Cancel: return "Cancel";
  }
  return "OK";
}

}  // namespace pylorak
