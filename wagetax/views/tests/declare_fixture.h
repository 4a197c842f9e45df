#pragma once
// The declaration view's tests: a month the declaration workflow handles, its declaration record
// stored as a test sets it, the view opened in the container with its automatic feedback held
// back, a month of two reported payees' wages calculated so that the view may send it to the
// tax-server stand-in, and the feedback wait answered through its buttons.
#include <QPointer>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "kernel/intf/ykyj.h"
#include "kernel/intf/zxfjkc.h"
#include "wagetax/views/declareview.h"
#include "wagetax/views/tests/viewsfixture.h"

namespace qwt::wagetax::views::test {

// The host's special-deduction service as the tests set it: its report-status check answers
// result, with message as its finding.
class TestDeductionService : public ComObject<IQWT_ZXFJKC_CategoryManager> {
public:
    std::int32_t result = 0;
    std::string message;
    int checks = 0;
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override;
    bool HasDeductionData(const std::string&) override { return false; }
    std::int32_t CheckReportStatus(const std::string&, IProgressView*) override {
        ++checks;
        return result;
    }
};

class DeclareViewTest : public ViewsTest {
protected:
    static constexpr const char* kMonth = "201910";

    void SetUp() override;
    void TearDown() override;

    // The month's declaration record as edit leaves it, stored.
    void storeRecord(const std::function<void(IQWT_DeclareInfo*)>& edit);
    // The view in the container, its feedback timer stopped; none when it could not be made.
    Tfrm_YKYJReportDeclare* openView();
    // Captions of the operation row, left to right (the export pop-up's text first).
    static std::vector<std::string> actionCaptions(Tfrm_YKYJReportDeclare* view);
    // Clicks a button of the operation row by its extra tag; false when there is none.
    static bool clickAction(Tfrm_YKYJReportDeclare* view, const std::string& tag);
    // Two payees reported to the servers with wages of 10000.00 each, calculated.
    void fillMonth();
    // That month opened, sent and its feedback fetched at once from the servers that accept it;
    // none when the view could not be made or the send found no button.
    Tfrm_YKYJReportDeclare* openSentMonth();
    // When the feedback wait shows, presses "立即获取" (fetchNow) or "取消"; the watch ends with
    // the test, so that a wait that never showed is not answered in a later one.
    void answerFeedbackWait(bool fetchNow);
    // Texts of the information boxes shown since the test began (or the last clear).
    std::vector<std::string> infoTexts() const;
    IYKYJDeclareManager* declareManager();
    TestDeductionService& deductions() { return *deductions_; }

private:
    ComPtr<IYKYJDeclareManager> manager_;
    ComPtr<TestDeductionService> deductions_;
    QPointer<QTimer> feedbackPoll_;
};

}  // namespace qwt::wagetax::views::test
