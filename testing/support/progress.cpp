/*
 * Keeps two views of what an operation reports: lists of the calls in order, and the current
 * values that the getters answer. Start() and Finish() count open_ up and down, which balanced()
 * reads at the end.
 */
#include "testing/support/progress.h"

namespace qwt::testsupport {

void RecordingProgressView::Start(const std::string& text, std::int32_t max, const std::string& caption) {
    starts.push_back({text, max, caption});
    text_ = text;
    max_ = max;
    caption_ = caption;
    // Set directly, so the reset to 0 does not show up in positions.
    position_ = 0;
    ++open_;
}

void RecordingProgressView::SetPosition(std::int32_t position) {
    positions.push_back(position);
    position_ = position;
}

void RecordingProgressView::SetMax(std::int32_t max) {
    maxima.push_back(max);
    max_ = max;
}

void RecordingProgressView::SetText(const std::string& text) {
    texts.push_back(text);
    text_ = text;
}

void RecordingProgressView::Finish() {
    ++finishes;
    // open_ stops at zero: one start and two finishes leave open_ 0 but strayFinishes 1, so
    // balanced() is false.
    if (open_ > 0)
        --open_;
    else
        ++strayFinishes;
}

void RecordingProgressView::clear() {
    starts.clear();
    positions.clear();
    texts.clear();
    maxima.clear();
    finishes = 0;
    messageCalls = 0;
    strayFinishes = 0;
    open_ = 0;
    position_ = 0;
    max_ = 0;
    text_.clear();
    caption_.clear();
}

}  // namespace qwt::testsupport
