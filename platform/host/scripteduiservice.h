#pragma once
// A scripted IUIService for tests of any folder: answers come from a queue in order, every call
// is recorded. No window is ever shown, so it needs no Qt.
//
//   auto ui = makeCom<TScriptedUIService>();
//   ui->answer(2);                      // MessageDlg -> 2
//   ui->answer(false);                  // Confirm -> no
//   ui->answerFile("/tmp/out.xlsx");    // SaveFileDialog -> chosen
//   ... code under test ...
//   EXPECT_EQ(ui->calls()[0].op, "MessageDlg");
//
// With the queue empty, questions take the defaults (Confirm yes, AskYesNo 1, MessageDlg and the
// viewers the first shown button: 1, or 2 for ";确定;", ConfirmWithCheck yes unchecked, file
// dialogs cancelled).
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/uiservice.h"
#include "platform/host/progressstate.h"

namespace qwt::host {

// The double's progress view: records like the host's, and runs a test's hook at every change,
// where the host's progress window processes events and the views behind it repaint.
class TScriptedProgress : public TProgressState {
public:
    std::function<void()> onChange;

protected:
    void Changed() override {
        if (onChange) onChange();
    }
};

class TScriptedUIService : public ComObject<IUIService> {
public:
    struct Call {
        std::string op;
        std::vector<std::string> args;
        std::string answer;  // what the double answered ("" for boxes without an answer)
    };
    struct Answer {
        std::int32_t value = 1;  // button index; 1/0 for yes/no
        std::string text;        // file or folder chosen
        bool checked = false;    // check box state
    };

    // Queue answers, taken by the next question in order.
    void answer(std::int32_t buttonIndex) { queue_.push_back({buttonIndex, {}, false}); }
    void answer(bool yes) { queue_.push_back({yes ? 1 : 0, {}, false}); }
    void answerChecked(bool yes, bool checked) { queue_.push_back({yes ? 1 : 0, {}, checked}); }
    void answerFile(const std::string& path) { queue_.push_back({1, path, false}); }
    void answerCancel() { queue_.push_back({0, {}, false}); }
    std::size_t pendingAnswers() const { return queue_.size(); }
    void clearAnswers() { queue_.clear(); }

    const std::vector<Call>& calls() const { return calls_; }
    // Ops of the recorded calls, e.g. {"ShowInfo", "Confirm"}.
    std::vector<std::string> ops() const;
    // Texts of every box shown (first argument of the message operations).
    std::vector<std::string> messages() const;
    void clear() { calls_.clear(); }
    // The progress view handed out (one per service; kept so tests can read its state).
    TProgressState& progress() { return *progress_; }
    // Runs hook at every change of the progress view until another hook (or none) replaces it.
    void onProgress(std::function<void()> hook) { progress_->onChange = std::move(hook); }

    void ShowInfo(const std::string& text, std::int32_t flags) override;
    void ShowWarning(const std::string& text) override;
    void ShowError(const std::string& text, std::int32_t flags = 0) override;
    bool Confirm(const std::string& text, std::int32_t flags) override;
    std::int32_t AskYesNo(const std::string& text) override;
    std::int32_t MessageDlg(const std::string& title, const std::string& text, const std::string& buttons) override;
    bool ConfirmWithCheck(const std::string& text, const std::string& checkCaption, const std::string& checkWarning,
                          bool& checked) override;
    bool ShowNoticeOnce(const std::string& text, const std::string& checkCaption) override;
    void ShowLongNotice(const std::string& title, const std::string& text, const std::string& buttonCaption) override;
    std::int32_t ShowResultText(const std::string& text, const std::string& buttons, const std::string& title) override;
    bool OpenFileDialog(std::string& fileName, const std::string& title, const std::string& initialDir,
                        const std::string& filter) override;
    bool SaveFileDialog(std::string& fileName, const std::string& title, const std::string& defaultExt,
                        const std::string& filter) override;
    bool SelectDirectory(std::string& folder, const std::string& caption) override;
    void GetTextFileViewer(ComPtr<ITextFileViewer>& out) override;
    void GetBusyHint(ComPtr<IBusyHint>& out) override;
    void GetProgressView(ComPtr<IProgressView>& out) override;
    // The script answers both alike: it drives no window.
    void GetBackgroundProgressView(ComPtr<IProgressView>& out) override { GetProgressView(out); }

    // Used by the double's viewer and hint.
    void record(std::string op, std::vector<std::string> args, std::string answer = {});
    Answer next(Answer fallback);
    // The answer of the first button a list shows (its place, empty pieces counted); 1 for none.
    static std::int32_t FirstButton(const std::string& buttons);

private:
    std::deque<Answer> queue_;
    std::vector<Call> calls_;
    ComPtr<TScriptedProgress> progress_ = makeCom<TScriptedProgress>();
};

}  // namespace qwt::host
