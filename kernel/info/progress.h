/*
 * Answers the whole progress interface without keeping any state: setters drop their arguments,
 * and getters give 0, false or empty text whatever was set before. As nothing is remembered, the
 * calls need no order, and a phase may be ended without having begun. ProcessMessages is the one
 * method that gives true.
 */
#pragma once
// The do-nothing progress view that an operation puts in place of a missing one, so that its
// reporting code need not test for none.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

namespace qwt {

class TDefaultProgressView : public ComObject<IProgressView> {
public:
    std::int32_t GetPosition() override { return 0; }
    // Cleared rather than left alone, so that a string the caller reuses does not keep older text.
    void GetText(std::string& out) override { out.clear(); }
    // Both ends of the range are 0, so a caller that divides by GetMax() - GetMin() has to test
    // for zero first.
    std::int32_t GetMax() override { return 0; }
    std::int32_t GetMin() override { return 0; }
    std::int32_t GetStep() override { return 0; }
    bool IsVisible() override { return false; }
    // Stays false even after Cancel, which does nothing here, so an operation cannot be stopped
    // through this view.
    bool IsCancelled() override { return false; }
    std::int32_t GetPhaseFrom() override { return 0; }
    std::int32_t GetPhaseTo() override { return 0; }
    std::intptr_t GetHandle() override { return 0; }
    void GetItemText(std::int32_t, std::string& out) override { out.clear(); }
    void GetPhaseText(std::int32_t, std::string& out) override { out.clear(); }
    void GetCaption(std::string& out) override { out.clear(); }
    std::int32_t GetPercent() override { return 0; }
    std::int32_t GetSubPosition() override { return 0; }
    std::int32_t GetSubMax() override { return 0; }
    void Prepare() override {}
    void Start(const std::string&, std::int32_t, const std::string&) override {}
    void SetPosition(std::int32_t) override {}
    void SetMax(std::int32_t) override {}
    void SetMin(std::int32_t) override {}
    void SetText(const std::string&) override {}
    void SetCaption(const std::string&) override {}
    void SetStep(std::int32_t) override {}
    void StepIt() override {}
    void BeginPhase(std::int32_t, std::int32_t) override {}
    void EndPhase() override {}
    void SetSubPosition(std::int32_t) override {}
    void SetSubMax(std::int32_t) override {}
    void Show() override {}
    void Hide() override {}
    void ShowProgress(const std::string&, std::int32_t, const std::string&) override {}
    void Cancel() override {}
    // True: the operation goes on.
    bool ProcessMessages() override { return true; }
    void SetCancelEnabled(bool) override {}
    void Finish() override {}
    void SetProgress(std::int32_t, std::int32_t) override {}
    void HideProgress() override {}
};

// A new do-nothing view.
ComPtr<IProgressView> DefaultProgressView();

}  // namespace qwt
