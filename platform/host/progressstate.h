#pragma once
// A progress view that keeps its state without showing anything: the model behind the Qt
// progress window and the recording view of the scripted UI double. Changed() runs after every
// change; a window overrides it to repaint.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

namespace qwt::host {

class TProgressState : public ComObject<IProgressView> {
public:
    std::int32_t GetPosition() override { return position_; }
    void GetText(std::string& out) override { out = text_; }
    std::int32_t GetMax() override { return max_; }
    std::int32_t GetMin() override { return min_; }
    std::int32_t GetStep() override { return step_; }
    bool IsVisible() override { return visible_; }
    bool IsCancelled() override { return cancelled_; }
    std::int32_t GetPhaseFrom() override { return phaseFrom_; }
    std::int32_t GetPhaseTo() override { return phaseTo_; }
    std::intptr_t GetHandle() override { return 0; }
    void GetItemText(std::int32_t index, std::string& out) override;
    void GetPhaseText(std::int32_t index, std::string& out) override;
    void GetCaption(std::string& out) override { out = caption_; }
    // Whole-bar percent 0..100; inside a phase the position fills the phase's sub-range.
    std::int32_t GetPercent() override;
    std::int32_t GetSubPosition() override { return subPosition_; }
    std::int32_t GetSubMax() override { return subMax_; }
    void Prepare() override;
    void Start(const std::string& text, std::int32_t max, const std::string& caption) override;
    void SetPosition(std::int32_t position) override;
    void SetMax(std::int32_t max) override;
    void SetMin(std::int32_t min) override;
    void SetText(const std::string& text) override;
    void SetCaption(const std::string& caption) override;
    void SetStep(std::int32_t step) override;
    void StepIt() override;
    void BeginPhase(std::int32_t from, std::int32_t to) override;
    void EndPhase() override;
    void SetSubPosition(std::int32_t position) override;
    void SetSubMax(std::int32_t max) override;
    void Show() override;
    void Hide() override;
    void ShowProgress(const std::string& text, std::int32_t max, const std::string& caption) override;
    void Cancel() override;
    bool ProcessMessages() override;
    void SetCancelEnabled(bool enabled) override;
    void Finish() override;
    void SetProgress(std::int32_t position, std::int32_t max) override;
    void HideProgress() override;

    bool cancelEnabled() const { return cancelEnabled_; }
    // Every text shown, in order (for tests and the item list).
    const std::vector<std::string>& texts() const { return texts_; }

protected:
    virtual void Changed() {}
    virtual void Pump() {}

private:
    std::int32_t clampPos(std::int32_t p) const;

    std::int32_t position_ = 0;
    std::int32_t min_ = 0;
    std::int32_t max_ = 100;
    std::int32_t step_ = 1;
    std::string text_;
    std::string caption_;
    bool visible_ = false;
    bool cancelled_ = false;
    bool cancelEnabled_ = false;
    std::int32_t phaseFrom_ = 0;
    std::int32_t phaseTo_ = 100;
    bool inPhase_ = false;
    std::int32_t subPosition_ = 0;
    std::int32_t subMax_ = 0;
    // Histories for the tests' eyes; a long run with a text per row keeps only the latest.
    static constexpr std::size_t kMaxHistory = 4096;
    std::vector<std::string> texts_;
    std::vector<std::string> phases_;
};

}  // namespace qwt::host
