/*
 * Holds the numbers and texts of a progress display and tells a subclass about changes through
 * Changed(). Setters store their value, clamp the position into min_..max_ where it is affected,
 * and then call Changed(). GetPercent derives the bar's fill from position, range and phase at
 * each call, so no stored percent can go stale. A subclass handles events in Pump(), which
 * ProcessMessages runs before it reports whether to go on.
 */
#include "platform/host/progressstate.h"

#include <algorithm>

namespace qwt::host {

void TProgressState::GetItemText(std::int32_t index, std::string& out) {
    // An index out of range, negative ones included, gives an empty text.
    out = (index >= 0 && static_cast<std::size_t>(index) < texts_.size()) ? texts_[static_cast<std::size_t>(index)]
                                                                          : std::string();
}

void TProgressState::GetPhaseText(std::int32_t index, std::string& out) {
    out = (index >= 0 && static_cast<std::size_t>(index) < phases_.size()) ? phases_[static_cast<std::size_t>(index)]
                                                                           : std::string();
}

// std::clamp needs its lower bound not above its upper one, so a max_ below min_ counts as min_:
// with min_ 10 and max_ 5 every position becomes 10.
std::int32_t TProgressState::clampPos(std::int32_t p) const { return std::clamp(p, min_, std::max(min_, max_)); }

std::int32_t TProgressState::GetPercent() {
    const std::int64_t span = static_cast<std::int64_t>(max_) - min_;
    // Computed in 64 bits, as a large position times 100 would overflow 32. An empty or reversed
    // range gives 0 instead of a division by zero.
    std::int64_t pct = span <= 0 ? 0 : (static_cast<std::int64_t>(position_) - min_) * 100 / span;
    pct = std::clamp<std::int64_t>(pct, 0, 100);
    if (!inPhase_) return static_cast<std::int32_t>(pct);
    // In a phase from 20 to 60, a position halfway through its range gives 20 + 40 * 50 / 100 =
    // 40.
    return static_cast<std::int32_t>(phaseFrom_ + (static_cast<std::int64_t>(phaseTo_) - phaseFrom_) * pct / 100);
}

// Resets numbers, phase and the cancel flag, but leaves texts, caption, visibility, the cancel
// button's state and both histories.
void TProgressState::Prepare() {
    position_ = min_ = 0;
    max_ = 100;
    step_ = 1;
    cancelled_ = false;
    inPhase_ = false;
    phaseFrom_ = 0;
    phaseTo_ = 100;
    subPosition_ = subMax_ = 0;
    Changed();
}

void TProgressState::Start(const std::string& text, std::int32_t max, const std::string& caption) {
    Prepare();
    max_ = max;
    // Prepare and SetText each call Changed() too, so an override runs before the new caption and
    // visibility are set.
    SetText(text);
    caption_ = caption;
    visible_ = true;
    Changed();
}

void TProgressState::SetPosition(std::int32_t position) {
    position_ = clampPos(position);
    Changed();
}
void TProgressState::SetMax(std::int32_t max) {
    max_ = max;
    position_ = clampPos(position_);
    Changed();
}
void TProgressState::SetMin(std::int32_t min) {
    min_ = min;
    position_ = clampPos(position_);
    Changed();
}
void TProgressState::SetText(const std::string& text) {
    text_ = text;
    if (texts_.empty() || texts_.back() != text) {
        // Dropping the older half at once (2048 of 4096) spares a shift of the whole list at each
        // new text. Indexes for GetItemText move down by as many.
        if (texts_.size() >= kMaxHistory) texts_.erase(texts_.begin(), texts_.begin() + kMaxHistory / 2);
        texts_.push_back(text);
    }
    Changed();
}
void TProgressState::SetCaption(const std::string& caption) {
    caption_ = caption;
    Changed();
}
void TProgressState::SetStep(std::int32_t step) { step_ = step; }
void TProgressState::StepIt() {
    position_ = clampPos(position_ + step_);
    Changed();
}
void TProgressState::BeginPhase(std::int32_t from, std::int32_t to) {
    phaseFrom_ = std::clamp(from, 0, 100);
    // An end below the start is raised to it: from 60 to 30 becomes 60 to 60, and the bar stands
    // still at 60.
    phaseTo_ = std::clamp(to, phaseFrom_, 100);
    inPhase_ = true;
    if (phases_.size() >= kMaxHistory) phases_.erase(phases_.begin(), phases_.begin() + kMaxHistory / 2);
    // The phase is recorded under the current text, so SetText has to come before BeginPhase.
    phases_.push_back(text_);
    position_ = min_;
    Changed();
}
void TProgressState::EndPhase() {
    inPhase_ = false;
    position_ = min_;
    Changed();
}
void TProgressState::SetSubPosition(std::int32_t position) {
    // SetSubMax has to come first: while subMax_ is 0, every sub position becomes 0.
    subPosition_ = std::clamp(position, 0, std::max(0, subMax_));
    Changed();
}
void TProgressState::SetSubMax(std::int32_t max) {
    subMax_ = std::max(0, max);
    subPosition_ = std::min(subPosition_, subMax_);
    Changed();
}
void TProgressState::Show() {
    visible_ = true;
    Changed();
}
void TProgressState::Hide() {
    visible_ = false;
    Changed();
}
void TProgressState::ShowProgress(const std::string& text, std::int32_t max, const std::string& caption) {
    Start(text, max, caption);
}
void TProgressState::Cancel() {
    cancelled_ = true;
    Changed();
}
bool TProgressState::ProcessMessages() {
    // Pump runs first, so that a Cancel made while it handles events already counts in this
    // answer.
    Pump();
    return !cancelled_;
}
void TProgressState::SetCancelEnabled(bool enabled) {
    cancelEnabled_ = enabled;
    Changed();
}
void TProgressState::Finish() {
    position_ = clampPos(max_);
    visible_ = false;
    Changed();
}
void TProgressState::SetProgress(std::int32_t position, std::int32_t max) {
    // The new maximum is set first, as the position is clamped against it.
    max_ = max;
    position_ = clampPos(position);
    Changed();
}
void TProgressState::HideProgress() { Hide(); }

}  // namespace qwt::host
