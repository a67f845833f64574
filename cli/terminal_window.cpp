/*
 * Adapts the dialog's window interface to a terminal. Control texts live in the ControlStore base,
 * except the log pane, which is kept in log_ and written to standard output in increments by
 * FlushLog. Changes to the two read-outs or the status text mark the progress line for redraw,
 * which DrawProgress builds from the dialog's ProgressReadout. Message boxes become printed lines
 * or prompts. Each question box is built as a Question with its choices, a safe answer and
 * possibly a preset taken from the command-line options, and Pose resolves it.
 */
#include "cli/terminal_window.h"

#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/algorithm/string/trim.hpp>

#include "base/path_text.h"
#include "cli/interrupt.h"
#include "control/site.h"

namespace {

// The log pane's lines as a terminal takes them.
std::string TerminalText(const std::wstring& text) {
    // Line ends become LF only after the conversion to UTF-8.
    return boost::algorithm::replace_all_copy(WideToUtf8(text), "\r\n", "\n");
}

}  // namespace

TerminalWindow::TerminalWindow(Console& console, const CliOptions& options)
    : console_(console), options_(options) {}

std::wstring TerminalWindow::GetControlText(ControlId id) {
    if (id == ControlId::LogEdit) {
        return log_;
    }
    return ControlStore::GetControlText(id);
}

void TerminalWindow::SetControlText(ControlId id, const std::wstring& text) {
    if (id == ControlId::LogEdit) {
        // A pane that is replaced by another text is written again whole.
        if (text.compare(0, logWritten_, log_, 0, logWritten_) != 0) {
            logWritten_ = 0;
        }
        log_ = text;
        return;
    }
    if (id == ControlId::CopiedText || id == ControlId::SpeedText) {
        // The progress line is drawn from these read-outs, so a change makes it stale.
        readoutsChanged_ = true;
    }
    ControlStore::SetControlText(id, text);
}

std::wstring TerminalWindow::GetCaption() {
    return kMainWindowCaption;
}

void TerminalWindow::FlushLog() {
    if (logWritten_ < log_.size()) {
        console_.Out(TerminalText(log_.substr(logWritten_)));
        logWritten_ = log_.size();
    }
}

void TerminalWindow::DrawProgress(const CBrevelDialog::ProgressReadout& progress) {
    // Called every tick; without a change since the last draw the line on screen stays as it is.
    if (!readoutsChanged_) {
        return;
    }
    readoutsChanged_ = false;
    // The flag is already cleared, so an empty speed waits for the next change before any line is
    // drawn.
    if (progress.speed.empty()) {
        return;  // no second measured yet
    }
    // As pv shows it: 42%  1.10 GB of 2.15 GB  35.2 MB/s  3:10 left
    std::string line;
    if (!progress.phase.empty()) {
        line = WideToUtf8(progress.phase) + ": ";
    }
    // -1 means the percentage is not yet known and is left out.
    if (progress.percent >= 0) {
        line += std::to_string(progress.percent) + "%  ";
    }
    line += WideToUtf8(progress.copied);
    if (!progress.total.empty()) {
        line += " of " + WideToUtf8(progress.total);
    }
    line += "  " + WideToUtf8(progress.speed);
    if (!progress.timeLeft.empty()) {
        line += "  " + WideToUtf8(progress.timeLeft) + " left";
    }
    console_.DrawProgress(line);
}

BoxResult TerminalWindow::ShowMessageBox(const std::wstring& text, const std::wstring& caption,
                                         BoxStyle style) {
    // What the box is about comes first.
    FlushLog();
    const std::string message = WideToUtf8(caption) + ": " + WideToUtf8(text);
    switch (ButtonsOf(style)) {
        case BoxStyle::Ok:
            // An error icon sends caption and text to standard error. Any other Ok box prints only
            // its text to standard output, unless log_ already ends with that text plus two
            // characters, such as "Done." followed by CRLF.
            if (IconOf(style) == BoxStyle::IconError) {
                console_.Err(message + "\n");
            } else if (log_.size() < text.size() + 2 ||
                       log_.compare(log_.size() - text.size() - 2, text.size(), text) != 0) {
                // The job's closing message, unless the log's last line said it.
                console_.Out(WideToUtf8(text) + "\n");
            }
            return BoxResult::Ok;
        case BoxStyle::OkCancel:
            return AskYesOrNo(message, style, BoxResult::Ok, BoxResult::Cancel);
        case BoxStyle::YesNo:
            return AskYesOrNo(message, style, BoxResult::Yes, BoxResult::No);
        case BoxStyle::AbortRetryIgnore:
            return AskAbortRetryIgnore(message + " Abort, retry or ignore?", style);
        default:
            // RetryCancel and any other button set land here and answer Cancel.
            Answered(message + " ", "cancel", "not a question a terminal answers");
            return BoxResult::Cancel;
    }
}

void TerminalWindow::Answered(const std::string& question, const std::string& answer,
                              const std::string& reason) {
    console_.Err(question + answer + " (" + reason + ")\n");
}

BoxResult TerminalWindow::Pose(const Question& question) {
    // An interrupt is the user's wish to stop: it beats every preset answer.
    if (Interrupted()) {
        Answered(question.prompt, question.safe.word, "interrupted");
        return question.safe.result;
    }
    if (question.preset) {
        Answered(question.prompt, question.preset->word, question.preset->reason);
        return question.preset->result;
    }
    if (!console_.Interactive()) {
        Answered(question.prompt, question.safe.word, question.safe.reason);
        return question.safe.result;
    }
    for (;;) {
        console_.Err(question.prompt);
        std::string line;
        // End of input and an interrupt both take the safe result without printing an answer; the
        // newline closes the prompt line.
        if (console_.ReadLine(line) != Console::Reply::Line) {
            console_.Err("\n");
            return question.safe.result;  // no more input, or interrupted
        }
        // " Y " becomes "y", which matches "yes" by its first letter; an empty line matches the
        // default choice, and an answer matching nothing asks again.
        const std::string answer =
            boost::algorithm::to_lower_copy(boost::algorithm::trim_copy(line));
        for (const Question::Choice& choice : question.choices) {
            if ((answer.empty() && choice.isDefault) || answer == choice.word ||
                answer == choice.word.substr(0, 1)) {
                return choice.result;
            }
        }
    }
}

BoxResult TerminalWindow::AskYesOrNo(const std::string& text, BoxStyle style, BoxResult yes,
                                     BoxResult no) {
    // Index 0 makes the first button (Ok or Yes) the default; DefaultButton2 gives 1, and the
    // prompt shows [y/N].
    const bool yesIsDefault = DefaultButtonIndexOf(style) == 0;
    Question question;
    question.prompt = text + (yesIsDefault ? " [Y/n] " : " [y/N] ");
    question.choices = {{"yes", yes, yesIsDefault}, {"no", no, !yesIsDefault}};
    question.safe = {"n", no, "no terminal to ask; --yes answers y"};
    // A confirmed cancel answers yes ahead of the interrupt check, --yes and the terminal.
    if (cancelConfirmed_) {
        Answered(question.prompt, "y", "interrupted");
        return yes;
    }
    if (options_.yes) {
        question.preset = Question::Preset{"y", yes, "--yes"};
    }
    return Pose(question);
}

BoxResult TerminalWindow::AskAbortRetryIgnore(const std::string& text, BoxStyle style) {
    // DefaultButton3 gives 2; both default bits together give 3, clamped to 2.
    const std::size_t defaultIndex = std::min(DefaultButtonIndexOf(style), 2);
    Question question;
    question.choices = {{"abort", BoxResult::Abort, false},
                        {"retry", BoxResult::Retry, false},
                        {"ignore", BoxResult::Ignore, false}};
    question.choices[defaultIndex].isDefault = true;
    std::string keys;
    // The default's letter is upper-case: with retry as default the keys read "a/R/i".
    for (const Question::Choice& choice : question.choices) {
        keys += (keys.empty() ? "" : "/") +
                std::string(1, choice.isDefault ? std::toupper(choice.word[0]) : choice.word[0]);
    }
    question.prompt = text + " [" + keys + "] ";
    question.safe = {"abort", BoxResult::Abort, "no terminal to ask; see --on-read-error"};
    const ReadErrorPolicy policies[] = {ReadErrorPolicy::Abort, ReadErrorPolicy::Retry,
                                        ReadErrorPolicy::Ignore};
    // A preset is set only when onReadError is one of the three listed policies.
    for (std::size_t i = 0; i < 3; ++i) {
        if (options_.onReadError == policies[i]) {
            const std::string& word = question.choices[i].word;
            question.preset =
                Question::Preset{word, question.choices[i].result, "--on-read-error " + word};
        }
    }
    if (options_.onReadError == ReadErrorPolicy::Retry) {
        // The count restarts at 1 when the block differs from the last one retried. At one
        // position, calls 1 to 3 keep the Retry preset; the fourth exceeds kPresetRetries, so Pose
        // asks on a terminal or answers Abort with this reason.
        presetRetries_ = copyPosition_ == retriedPosition_ ? presetRetries_ + 1 : 1;
        retriedPosition_ = copyPosition_;
        if (presetRetries_ > kPresetRetries) {
            // A block that never reads must not hold the copy for ever.
            question.preset.reset();
            question.safe.reason = "--on-read-error retry: " + std::to_string(kPresetRetries) +
                                   " retries of this block failed";
        }
    }
    return Pose(question);
}
