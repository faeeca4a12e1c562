#pragma once
// Message boxes. There is no one to click them on a headless machine: each box
// is written to stderr and answered from a script (tests, or the environment
// variable MORVANE_MESSAGE_ANSWERS for whole runs), else with the answer that
// lets the program go on without looping: OK, Cancel or No.

#include <string>
#include <string_view>
#include <vector>

namespace os {

enum class MessageIcon { None, Error, Warning, Question, Information };
enum class MessageButtons { Ok, OkCancel, RetryCancel, YesNo };
enum class MessageAnswer { Ok, Cancel, Retry, Yes, No };

// Shows the box and returns the button chosen.
MessageAnswer ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                          MessageButtons buttons);

struct ShownMessage {
    std::string text;
    std::string caption;
    MessageIcon icon;
    MessageButtons buttons;
    MessageAnswer answer;
};

// Answers for the next boxes, in order, before those of the environment. An
// answer that is not one of the box's buttons gives the box's usual answer.
void ScriptMessageAnswers(std::vector<MessageAnswer> answers);
// The boxes shown since the last call; starts a fresh record.
std::vector<ShownMessage> TakeShownMessages();
// Whether boxes are written to stderr (on by default).
void SetMessageEcho(bool echo);
// Forgets scripted answers and the record, and reads the environment's
// answers again at the next box, as at process start (tests).
void ResetMessageBoxes();

// "ok", "cancel", "retry", "yes", "no" (any case); false for anything else.
bool ParseMessageAnswer(std::string_view word, MessageAnswer &answer);
std::string_view MessageAnswerName(MessageAnswer answer);

} // namespace os
