/*
 * Keeps the host's three lasting module records (view, dialog, run state) together with trace
 * lines, dialog registrations, context values and counters that the host reads back. Callers fetch
 * a record, fill in its code, window and buttons, then call RefreshCurrentModule or Publish to
 * count a publication. The tracker's mutex covers its own lists and counters, while the records
 * have no lock. A record's code has to be set before its items and buttons are registered, because
 * a changed code discards them.
 */
#include "platform/host/sharedata.h"

#include "kernel/rtl/text.h"

namespace qwt::host {

namespace {

class TModuleItem : public ComObject<IModuleItem> {
public:
    explicit TModuleItem(std::string code) : code_(std::move(code)) {}
    void GetCode(std::string& out) override { out = code_; }
    void GetValue(std::string& out) override { out = value_; }
    void SetValue(const std::string& value) override { value_ = value; }

private:
    std::string code_;
    std::string value_;
};

// Has getters only, so a changed caption or position means a new object, which AddFunctionButton
// puts in the old one's place.
class TFunctionButton : public ComObject<IFunctionButton> {
public:
    TFunctionButton(std::string code, void* control, std::int32_t kind, std::string caption, std::int32_t l,
                    std::int32_t t, std::int32_t w, std::int32_t h)
        : code_(std::move(code)), control_(control), kind_(kind), caption_(std::move(caption)), l_(l), t_(t), w_(w),
          h_(h) {}
    void GetCode(std::string& out) override { out = code_; }
    void* GetControl() override { return control_; }
    std::int32_t GetKind() override { return kind_; }
    void GetCaption(std::string& out) override { out = caption_; }
    std::int32_t GetLeft() override { return l_; }
    std::int32_t GetTop() override { return t_; }
    std::int32_t GetWidth() override { return w_; }
    std::int32_t GetHeight() override { return h_; }

private:
    std::string code_;
    void* control_;  // not owned: the view's control
    std::int32_t kind_;
    std::string caption_;
    std::int32_t l_, t_, w_, h_;
};

}  // namespace

// One record; used from the UI thread only (the tracker's own lock guards the tracker's lists).
class TModuleRecord : public ComObject<IModuleRecord> {
public:
    void GetCode(std::string& out) override { out = code_; }
    // The comparison has to come before the assignment, or no change would be seen. Setting the
    // same code again keeps items, buttons and text list; the caption, window handle, form, state,
    // bounds and commit count stay in either case.
    void SetCode(const std::string& code) override {
        // A new module takes the record: what the previous one registered goes.
        if (code != code_) ClearFunctions();
        code_ = code;
    }
    void GetCaption(std::string& out) override { out = caption_; }
    void SetCaption(const std::string& caption) override { caption_ = caption; }
    std::intptr_t GetWindowHandle() override { return handle_; }
    void SetWindowHandle(std::intptr_t handle) override { handle_ = handle; }
    void* GetForm() override { return form_; }
    void SetForm(void* form) override { form_ = form; }
    std::uint8_t GetKind() override { return kind_; }
    void SetKind(std::uint8_t kind) override { kind_ = kind; }
    bool GetActive() override { return active_; }
    void SetActive(bool active) override { active_ = active; }
    std::int32_t GetState() override { return state_; }
    void SetState(std::int32_t state) override { state_ = state; }
    void SetBounds(std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h) override {
        l_ = l;
        t_ = t;
        w_ = w;
        h_ = h;
    }
    void GetBounds(std::int32_t& l, std::int32_t& t, std::int32_t& w, std::int32_t& h) override {
        l = l_;
        t = t_;
        w = w_;
        h = h_;
    }
    // Only counts: the setters have already taken effect by the time this is called.
    void Commit() override { ++commits_; }
    std::int32_t GetCommitCount() override { return commits_; }
    // Finds or creates, so out is not empty on return and a mere lookup can grow the list. On a
    // record without items, asking for "A" makes GetItemCount 1, and asking for "A" again returns
    // that same object.
    void GetItem(const std::string& code, ComPtr<IModuleItem>& out) override {
        for (auto& it : items_) {
            std::string c;
            it->GetCode(c);
            if (sameText(c, code)) {
                out = it;
                return;
            }
        }
        out = makeCom<TModuleItem>(code);
        items_.push_back(out);
    }
    void SetItemValue(const std::string& code, const std::string& value) override {
        ComPtr<IModuleItem> item;
        GetItem(code, item);
        item->SetValue(value);
    }
    std::int32_t GetItemCount() override { return static_cast<std::int32_t>(items_.size()); }
    // A code already registered keeps its index and the count stays the same, with the new button
    // in its slot. Codes must match exactly here, while GetItem compares through sameText.
    void AddFunctionButton(const std::string& code, void* control, std::int32_t kind, const std::string& caption,
                           std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height,
                           ComPtr<IFunctionButton>& out) override {
        out = makeCom<TFunctionButton>(code, control, kind, caption, left, top, width, height);
        for (auto& b : buttons_) {
            std::string c;
            b->GetCode(c);
            if (c == code) {
                b = out;
                return;
            }
        }
        buttons_.push_back(out);
    }
    std::int32_t GetButtonCount() override { return static_cast<std::int32_t>(buttons_.size()); }
    // The range is checked before the cast because a negative index would become a huge
    // std::size_t. With two buttons, 0 and 1 give a button; -1 and 2 give an empty pointer.
    void GetButton(std::int32_t index, ComPtr<IFunctionButton>& out) override {
        out = (index >= 0 && index < GetButtonCount()) ? buttons_[static_cast<std::size_t>(index)]
                                                       : ComPtr<IFunctionButton>();
    }
    void ClearFunctions() override {
        items_.clear();
        buttons_.clear();
        textList_.clear();
    }
    void SetTextList(const std::string& text) override { textList_ = text; }
    void GetTextList(std::string& out) override { out = textList_; }

private:
    std::string code_;
    std::string caption_;
    std::intptr_t handle_ = 0;
    void* form_ = nullptr;  // not owned
    std::uint8_t kind_ = 0;
    bool active_ = false;
    std::int32_t state_ = 0;
    std::int32_t l_ = 0, t_ = 0, w_ = 0, h_ = 0;
    std::int32_t commits_ = 0;
    std::vector<ComPtr<IModuleItem>> items_;
    std::vector<ComPtr<IFunctionButton>> buttons_;
    std::string textList_;
};

// The three records are created once and never replaced, which is why the getters below hand them
// out without taking the mutex.
TShareData::TShareData()
    : view_(makeCom<TModuleRecord>()), dialog_(makeCom<TModuleRecord>()), runState_(makeCom<TModuleRecord>()) {}

TShareData::~TShareData() = default;

bool TShareData::IsTrackingOff() {
    std::lock_guard<std::mutex> lock(mutex_);
    return trackingOff_;
}

void TShareData::GetCurrentViewModule(ComPtr<IModuleRecord>& out) { out = view_; }
void TShareData::GetCurrentDialogModule(ComPtr<IModuleRecord>& out) { out = dialog_; }
void TShareData::GetRunStateModule(ComPtr<IModuleRecord>& out) { out = runState_; }

// The view's code is read before the lock, since the mutex does not guard the record's fields;
// call this from the UI thread. With tracking off, neither the published code nor the count
// changes.
bool TShareData::RefreshCurrentModule(bool force) {
    std::string code;
    view_->GetCode(code);
    std::lock_guard<std::mutex> lock(mutex_);
    if (trackingOff_) return false;
    publishedViewCode_ = code;
    ++publications_;
    return true;
}

void TShareData::WriteTrace(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Drops half at once so that the costly shift of the vector happens once per 1000 lines, not
    // on each call. At 2000 lines the oldest 1000 go and the new one makes 1001.
    if (traces_.size() >= kMaxTraceLines) traces_.erase(traces_.begin(), traces_.begin() + kMaxTraceLines / 2);
    traces_.push_back(line);
}

void TShareData::NotifyModalLoop() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++modalNotifications_;
}

void TShareData::NotifyModalEnd() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++modalEnds_;
}

// Handle 0 matches no earlier entry, so such registrations pile up until the cap. At 256 entries
// the oldest goes, whether or not it has a window, and the new one brings the size back to 256.
void TShareData::RegisterDialogWindow(std::intptr_t handle, const std::string& moduleCode, std::int32_t kind,
                                      const std::string& caption) {
    std::lock_guard<std::mutex> lock(mutex_);
    // One entry per window: a dialog shown again replaces its earlier registration.
    for (auto& d : dialogs_) {
        if (d.handle == handle && handle != 0) {
            d = {handle, moduleCode, kind, caption};
            return;
        }
    }
    // Registrations without a window cannot be withdrawn: keep the list bounded.
    if (dialogs_.size() >= kMaxDialogs) dialogs_.erase(dialogs_.begin());
    dialogs_.push_back({handle, moduleCode, kind, caption});
}

void TShareData::UnregisterDialogWindow(std::intptr_t handle) {
    // Windowless registrations share handle 0, so erasing by it would remove them all.
    if (handle == 0) return;
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(dialogs_, [handle](const DialogRegistration& d) { return d.handle == handle; });
}

// The last value wins; calls do not nest. Two callers setting 1 and one of them setting 0 leaves
// 0.
void TShareData::SetBusyState(std::int32_t state) {
    std::lock_guard<std::mutex> lock(mutex_);
    busyState_ = state;
}

std::int32_t TShareData::GetBusyState() {
    std::lock_guard<std::mutex> lock(mutex_);
    return busyState_;
}

void TShareData::SetContextValue(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    context_[key] = value;
}

void TShareData::GetContextValue(const std::string& key, std::string& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Uses find because operator[] would add an empty entry for an unknown key. An unknown key and
    // a stored empty value look the same to the caller.
    auto it = context_.find(key);
    out = it == context_.end() ? std::string() : it->second;
}

bool TShareData::Publish(std::int32_t flags) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (trackingOff_) return false;
    ++publications_;
    return true;
}

void* TShareData::FindControl(void* form, const std::string& name) {
    // The finder is copied under the lock and called after its release. std::mutex is not
    // recursive, so a finder that calls back into the tracker would otherwise deadlock.
    ControlFinder finder;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finder = finder_;
    }
    return (finder && form) ? finder(form, name) : nullptr;
}

// Stops RefreshCurrentModule and Publish only; traces, dialogs, context values and modal counts go
// on being recorded.
void TShareData::setTrackingOff(bool off) {
    std::lock_guard<std::mutex> lock(mutex_);
    trackingOff_ = off;
}

void TShareData::setControlFinder(ControlFinder finder) {
    std::lock_guard<std::mutex> lock(mutex_);
    finder_ = std::move(finder);
}

// Returns a copy made under the lock, so the caller can walk it while other threads add lines.
std::vector<std::string> TShareData::traceLines() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return traces_;
}
int TShareData::modalNotifications() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return modalNotifications_;
}
int TShareData::modalEnds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return modalEnds_;
}
std::vector<DialogRegistration> TShareData::dialogs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return dialogs_;
}
int TShareData::publications() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return publications_;
}
std::string TShareData::publishedViewCode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return publishedViewCode_;
}

}  // namespace qwt::host
