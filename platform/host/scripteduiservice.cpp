/*
 * Plays the user's part in tests: questions take their answer from a queue or fall back to a
 * default, and the call is recorded with what was answered. The viewer and the busy hint are small
 * objects that write into the service's same record and, for the viewer, draw on the same queue.
 * So the order in which a test queues answers has to match the order in which the code asks,
 * across all of these objects. The progress view is one shared object and its changes are not
 * recorded as calls.
 */
#include "platform/host/scripteduiservice.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace qwt::host {

namespace {

// Reads the file for real, so that a test can check the contents the user would have seen.
class TScriptedViewer : public ComObject<ITextFileViewer> {
public:
    explicit TScriptedViewer(TScriptedUIService* owner) : owner_(owner) {}
    std::int32_t ShowFile(const std::string& fileName, const std::string& buttons, const std::string& title) override {
        std::ifstream in(fileName, std::ios::binary);
        if (!in) {
            // A file that cannot be opened takes no answer from the queue: the queued one stays
            // for the next question.
            owner_->record("TextFileViewer.ShowFile", {fileName, buttons, title, ""}, "-1");
            return -1;
        }
        std::ostringstream ss;
        ss << in.rdbuf();
        auto a = owner_->next({TScriptedUIService::FirstButton(buttons), {}, false});
        owner_->record("TextFileViewer.ShowFile", {fileName, buttons, title, ss.str()}, std::to_string(a.value));
        return a.value;
    }
    std::int32_t ShowText(const std::string& text, const std::string& buttons, const std::string& title) override {
        auto a = owner_->next({TScriptedUIService::FirstButton(buttons), {}, false});
        owner_->record("TextFileViewer.ShowText", {text, buttons, title}, std::to_string(a.value));
        return a.value;
    }

private:
    TScriptedUIService* owner_;  // kept alive by keep_
    // Declared after owner_, from which it is initialised: members are set up in the order of
    // their declaration.
    ComPtr<IUIService> keep_{owner_};
};

// Asks nothing, so it takes no answers; showing_ belongs to this one hint and not to the service.
class TScriptedBusyHint : public ComObject<IBusyHint> {
public:
    explicit TScriptedBusyHint(TScriptedUIService* owner) : owner_(owner) {}
    void ShowHint(const std::string& text) override {
        showing_ = true;
        owner_->record("BusyHint.Show", {text});
    }
    void CloseHint() override {
        showing_ = false;
        owner_->record("BusyHint.Close", {});
    }
    bool IsShowing() override { return showing_; }

private:
    TScriptedUIService* owner_;  // kept alive by keep_
    ComPtr<IUIService> keep_{owner_};
    bool showing_ = false;
};

}  // namespace

void TScriptedUIService::record(std::string op, std::vector<std::string> args, std::string answer) {
    calls_.push_back({std::move(op), std::move(args), std::move(answer)});
}

// A queued answer is not checked against the kind of question. One queued with answerFile, for
// example, has the value 1 and counts as yes when a Confirm takes it.
TScriptedUIService::Answer TScriptedUIService::next(Answer fallback) {
    if (queue_.empty()) return fallback;
    Answer a = queue_.front();
    queue_.pop_front();
    return a;
}

// For ";确定;" the first piece is empty (end 0, start 0), so place becomes 2 and start 1; the next
// piece has text and 2 is returned.
std::int32_t TScriptedUIService::FirstButton(const std::string& buttons) {
    std::int32_t place = 1;
    std::size_t start = 0;
    // With <= the empty piece after a last separator is visited too; an empty list runs once,
    // finds nothing and gives 1.
    while (start <= buttons.size()) {
        // Without a further separator find gives npos, which min turns into the end of the list.
        const std::size_t end = std::min(buttons.find(';', start), buttons.size());
        if (end > start) return place;
        ++place;
        start = end + 1;
    }
    return 1;
}

std::vector<std::string> TScriptedUIService::ops() const {
    std::vector<std::string> r;
    for (const auto& c : calls_) r.push_back(c.op);
    return r;
}

std::vector<std::string> TScriptedUIService::messages() const {
    std::vector<std::string> r;
    for (const auto& c : calls_) {
        // These two record the title first, so their text is the second argument.
        if (c.op == "MessageDlg" || c.op == "ShowLongNotice") {
            // Viewer, hint and file dialog calls are left out, as their first argument is no
            // message; the other calls carry their text first.
            r.push_back(c.args.size() > 1 ? c.args[1] : std::string());
        } else if (c.op.rfind("TextFileViewer", 0) != 0 && c.op.rfind("BusyHint", 0) != 0 && c.op != "OpenFileDialog" &&
                   c.op != "SaveFileDialog" && c.op != "SelectDirectory" && !c.args.empty()) {
            r.push_back(c.args[0]);
        }
    }
    return r;
}

void TScriptedUIService::ShowInfo(const std::string& text, std::int32_t flags) {
    // A plain message takes nothing from the queue, so a test queues no answer for it.
    record("ShowInfo", {text, std::to_string(flags)});
}
void TScriptedUIService::ShowWarning(const std::string& text) { record("ShowWarning", {text}); }
void TScriptedUIService::ShowError(const std::string& text, std::int32_t flags) {
    record("ShowError", {text, std::to_string(flags)});
}

bool TScriptedUIService::Confirm(const std::string& text, std::int32_t flags) {
    // Any value other than 0 is a yes, so a queued button index of 2 confirms as well.
    bool yes = next({1, {}, false}).value != 0;
    record("Confirm", {text, std::to_string(flags)}, yes ? "1" : "0");
    return yes;
}

std::int32_t TScriptedUIService::AskYesNo(const std::string& text) {
    // Brought down to 1 or 0, so a queued 2 is both returned and recorded as 1.
    std::int32_t v = next({1, {}, false}).value != 0 ? 1 : 0;
    record("AskYesNo", {text}, std::to_string(v));
    return v;
}

std::int32_t TScriptedUIService::MessageDlg(const std::string& title, const std::string& text,
                                            const std::string& buttons) {
    // The value goes back as queued, without a check that the list has such a button.
    std::int32_t v = next({FirstButton(buttons), {}, false}).value;
    record("MessageDlg", {title, text, buttons}, std::to_string(v));
    return v;
}

bool TScriptedUIService::ConfirmWithCheck(const std::string& text, const std::string& checkCaption,
                                          const std::string& checkWarning, bool& checked) {
    auto a = next({1, {}, false});
    // Overwritten whatever the answer is: with an empty queue the caller's earlier state becomes
    // false.
    checked = a.checked;
    record("ConfirmWithCheck", {text, checkCaption, checkWarning}, a.value ? "1" : "0");
    return a.value != 0;
}

bool TScriptedUIService::ShowNoticeOnce(const std::string& text, const std::string& checkCaption) {
    // Takes an answer though the box is only a notice, and just its check state counts:
    // answer(true) still returns false, answerChecked(true, true) returns true.
    auto a = next({1, {}, false});
    record("ShowNoticeOnce", {text, checkCaption}, a.checked ? "1" : "0");
    return a.checked;
}

void TScriptedUIService::ShowLongNotice(const std::string& title, const std::string& text,
                                        const std::string& buttonCaption) {
    // Takes no answer, unlike ShowResultText, which returns a button.
    record("ShowLongNotice", {title, text, buttonCaption});
}

std::int32_t TScriptedUIService::ShowResultText(const std::string& text, const std::string& buttons,
                                                const std::string& title) {
    std::int32_t v = next({FirstButton(buttons), {}, false}).value;
    record("ShowResultText", {text, buttons, title}, std::to_string(v));
    return v;
}

bool TScriptedUIService::OpenFileDialog(std::string& fileName, const std::string& title,
                                        const std::string& initialDir, const std::string& filter) {
    auto a = next({0, {}, false});
    // Recorded before fileName is overwritten, so the arguments show the name the caller proposed
    // and the answer shows the chosen one.
    record("OpenFileDialog", {fileName, title, initialDir, filter}, a.value ? a.text : "");
    // On cancel, which is also the default, the caller's name stays untouched.
    if (!a.value) return false;
    fileName = a.text;
    return true;
}

bool TScriptedUIService::SaveFileDialog(std::string& fileName, const std::string& title,
                                        const std::string& defaultExt, const std::string& filter) {
    auto a = next({0, {}, false});
    record("SaveFileDialog", {fileName, title, defaultExt, filter}, a.value ? a.text : "");
    if (!a.value) return false;
    // The text is taken as queued: a plain answer(true) carries none and so leaves an empty name.
    // answerFile gives both the yes and the path.
    fileName = a.text;
    return true;
}

bool TScriptedUIService::SelectDirectory(std::string& folder, const std::string& caption) {
    auto a = next({0, {}, false});
    // As with the file dialogs, a cancel is recorded with an empty answer.
    record("SelectDirectory", {folder, caption}, a.value ? a.text : "");
    if (!a.value) return false;
    folder = a.text;
    return true;
}

// Each call makes a new viewer, and likewise a new hint, whereas the progress view below is the
// same object each time.
void TScriptedUIService::GetTextFileViewer(ComPtr<ITextFileViewer>& out) { out = makeCom<TScriptedViewer>(this); }
void TScriptedUIService::GetBusyHint(ComPtr<IBusyHint>& out) { out = makeCom<TScriptedBusyHint>(this); }
void TScriptedUIService::GetProgressView(ComPtr<IProgressView>& out) { out = progress_; }

}  // namespace qwt::host
