#pragma once
// A progress view for tests that records what an operation reports: each start, every position
// and text set, the maxima and how often it was finished and let messages be processed.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/info/progress.h"

namespace qwt::testsupport {

class RecordingProgressView : public TDefaultProgressView {
public:
    struct StartCall {
        std::string text;
        std::int32_t max = 0;
        std::string caption;
    };

    std::vector<StartCall> starts;
    std::vector<std::int32_t> positions;  // every SetPosition, in order
    std::vector<std::string> texts;       // every SetText, in order
    std::vector<std::int32_t> maxima;     // every SetMax, in order
    int finishes = 0;
    int messageCalls = 0;  // ProcessMessages
    // Finish calls made while no start was open (a view finished twice, or never started).
    int strayFinishes = 0;

    std::int32_t GetPosition() override { return position_; }
    void GetText(std::string& out) override { out = text_; }
    std::int32_t GetMax() override { return max_; }
    void GetCaption(std::string& out) override { out = caption_; }

    void Start(const std::string& text, std::int32_t max, const std::string& caption) override;
    void ShowProgress(const std::string& text, std::int32_t max, const std::string& caption) override {
        Start(text, max, caption);
    }
    void SetPosition(std::int32_t position) override;
    void SetMax(std::int32_t max) override;
    void SetText(const std::string& text) override;
    void SetCaption(const std::string& caption) override { caption_ = caption; }
    bool ProcessMessages() override {
        ++messageCalls;
        return true;
    }
    void Finish() override;

    // Whether every start was followed by a finish.
    bool balanced() const { return open_ == 0 && strayFinishes == 0; }
    void clear();

private:
    std::int32_t position_ = 0;
    std::int32_t max_ = 0;
    std::string text_;
    std::string caption_;
    int open_ = 0;
};

}  // namespace qwt::testsupport
