/*
 * Answers message boxes without a user and keeps a record of them. ShowMessage takes the next
 * answer from one of two queues, the scripted one first, checks it against the box's buttons, and
 * falls back on a usual answer. The queues, the record and the echo setting share one state for
 * the whole process, which has no lock, so calls must not overlap between threads.
 */
#include "os/MessageBox.h"

#include "os/Paths.h"
#include "os/Text.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <utility>

namespace os {

namespace {

struct MessageState {
    std::deque<MessageAnswer> scripted;
    std::deque<MessageAnswer> fromEnvironment;
    // Set at the first box, even when the variable is missing, so the environment is read once
    // until ResetMessageBoxes clears this.
    bool environmentRead = false;
    std::vector<ShownMessage> shown;
    bool echo = true;
};

MessageState &State() {
    static MessageState state;
    return state;
}

// A comma- or space-separated list; unknown words are skipped.
void ReadEnvironmentAnswers(MessageState &state) {
    state.environmentRead = true;
    const char *list = std::getenv("MORVANE_MESSAGE_ANSWERS");
    if (!list)
        return;
    std::string_view rest(list);
    while (!rest.empty()) {
        // With "ok, no" the words are "ok", an empty one between the comma and the space, and
        // "no"; the empty word fails to parse and is skipped like an unknown one.
        std::size_t end = rest.find_first_of(", ");
        std::string_view word = rest.substr(0, end);
        MessageAnswer answer;
        if (ParseMessageAnswer(word, answer))
            state.fromEnvironment.push_back(answer);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
}

bool Offers(MessageButtons buttons, MessageAnswer answer) {
    switch (buttons) {
    case MessageButtons::Ok:
        return answer == MessageAnswer::Ok;
    case MessageButtons::OkCancel:
        return answer == MessageAnswer::Ok || answer == MessageAnswer::Cancel;
    case MessageButtons::RetryCancel:
        return answer == MessageAnswer::Retry || answer == MessageAnswer::Cancel;
    case MessageButtons::YesNo:
        return answer == MessageAnswer::Yes || answer == MessageAnswer::No;
    }
    return false;
}

// Each answer here must be one that Offers accepts for the same buttons, since ShowMessage returns
// it unchecked. A new button set needs a case in both.
MessageAnswer UsualAnswer(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::Ok:
        return MessageAnswer::Ok;
    case MessageButtons::OkCancel:
    case MessageButtons::RetryCancel:
        return MessageAnswer::Cancel;
    case MessageButtons::YesNo:
        return MessageAnswer::No;
    }
    return MessageAnswer::Ok;
}

std::string_view IconName(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Error:
        return "error";
    case MessageIcon::Warning:
        return "warning";
    case MessageIcon::Question:
        return "question";
    case MessageIcon::Information:
        return "information";
    case MessageIcon::None:
        break;
    }
    return "message";
}

} // namespace

MessageAnswer ShowMessage(std::string_view text, std::string_view caption, MessageIcon icon,
                          MessageButtons buttons) {
    MessageState &state = State();
    if (!state.environmentRead)
        ReadEnvironmentAnswers(state);
    // Chosen afresh for each box: the environment's answers wait untouched while scripted ones
    // remain. It is a reference so that the pop below shortens the real queue.
    std::deque<MessageAnswer> &source = !state.scripted.empty() ? state.scripted : state.fromEnvironment;
    MessageAnswer answer = UsualAnswer(buttons);
    if (!source.empty()) {
        if (Offers(buttons, source.front()))
            answer = source.front();
        // The answer is spent even when the box does not offer it. With "yes, cancel" queued, an
        // OK box gives OK and uses up "yes", and an OK/Cancel box after it gets Cancel.
        source.pop_front();
    }
    // Records the answer given, which may differ from the one queued.
    state.shown.push_back({std::string(text), std::string(caption), icon, buttons, answer});
    if (state.echo) {
        std::string line = "Message box (" + std::string(IconName(icon)) + ") [" + std::string(caption) +
                           "]: " + std::string(text) + " -> " + std::string(MessageAnswerName(answer)) + "\n";
        std::fputs(line.c_str(), stderr);
    }
    return answer;
}

// Replaces scripted answers not yet used instead of adding to them; an empty list hands the next
// box to the environment's answers.
void ScriptMessageAnswers(std::vector<MessageAnswer> answers) {
    State().scripted.assign(answers.begin(), answers.end());
}

std::vector<ShownMessage> TakeShownMessages() {
    return std::exchange(State().shown, {});
}

void SetMessageEcho(bool echo) {
    State().echo = echo;
}

// The echo setting is left as it is, so a test that turned it off must turn it on again itself.
void ResetMessageBoxes() {
    MessageState &state = State();
    state.scripted.clear();
    state.fromEnvironment.clear();
    state.environmentRead = false;
    state.shown.clear();
}

bool ParseMessageAnswer(std::string_view word, MessageAnswer &answer) {
    static constexpr std::pair<std::string_view, MessageAnswer> kNames[] = {
        {"ok", MessageAnswer::Ok},   {"cancel", MessageAnswer::Cancel}, {"retry", MessageAnswer::Retry},
        {"yes", MessageAnswer::Yes}, {"no", MessageAnswer::No},
    };
    for (const auto &[name, value] : kNames)
        if (EqualsNoCase(word, name)) {
            // Written only on a match: after false the caller's variable still holds its old
            // value.
            answer = value;
            return true;
        }
    return false;
}

std::string_view MessageAnswerName(MessageAnswer answer) {
    switch (answer) {
    case MessageAnswer::Ok:
        return "OK";
    case MessageAnswer::Cancel:
        return "Cancel";
    case MessageAnswer::Retry:
        return "Retry";
    case MessageAnswer::Yes:
        return "Yes";
    case MessageAnswer::No:
        return "No";
    }
    return "OK";
}

} // namespace os
