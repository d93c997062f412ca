// The answer of a message box whose default button is pressed: what Enter does in a window, and
// what the command line answers when no flag says otherwise.
#pragma once

#include "ports/ports.h"

namespace pylorak {

Answer DefaultAnswer(const MessageBoxSpec& box);

// The buttons of a box in the order they are listed ("Yes", "No", "Cancel").
int ButtonCount(Buttons buttons);
Answer ButtonAnswer(Buttons buttons, int oneBasedIndex);
const char* AnswerName(Answer answer);

}  // namespace pylorak
