// The income month of the home page: the field, the picker and the rules of a switch.
#include <QDate>
#include <QFile>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "shell/home/homepage.h"
#include "shell/home/monthpicker.h"
#include "viewfw/failurereport.h"

namespace qwt::shell::home {

namespace homemonth_impl {

constexpr const char* kFirstMonth = "201901";
constexpr const char* kOlderVersionCode = "93";
constexpr const char* kOlderVersionMarker = "AppComs/Main/DUVODAppComs.app";

// Gives an empty string when the service is missing, which InitMonthField reports as a failed
// start.
std::string CurrentSDYF() {
    std::string sdyf;
    if (auto business = GetGlobalSystemBusinessInfo()) business->GetSDYF(sdyf);
    return sdyf;
}

}  // namespace homemonth_impl

using namespace homemonth_impl;

// Also serves to take back a refused choice. A month that gives no valid date leaves the field
// unchanged.
void Tfrm_QWTHomePage::ShowMonth(const std::string& month) {
    dtSDYF->setDisplayFormat(QString::fromUtf8("yyyy年MM月"));
    const QDate d = FirstDayOfMonth(month);
    if (d.isValid()) dtSDYF->setDate(d);
}

// Uses the same form as the stored month, so the two can be compared as text: May 2024 gives
// "202405".
std::string Tfrm_QWTHomePage::ShownMonth() const { return dtSDYF->date().toString("yyyyMM").toStdString(); }

void Tfrm_QWTHomePage::InitMonthField() {
    dtSDYF->setDisplayFormat(QString::fromUtf8("yyyy年MM月"));
    const std::string sdyf = CurrentSDYF();
    if (!sdyf.empty()) {
        ShowMonth(sdyf);
        return;
    }
    if (auto ui = GetGlobalUIService()) ui->ShowInfo("当前所得月份初始化失败。", 0);
}

void Tfrm_QWTHomePage::imgSDYFClick() {
    // The field's lower left corner is converted to page coordinates, since the field may lie
    // inside nested panels.
    const QPoint corner = dtSDYF->mapTo(this, QPoint(0, dtSDYF->height()));
    pnlSDYFSelect->move(corner - QPoint(2, 2));
    pnlSDYFSelect->raise();
    pnlSDYFSelect->setVisible(!pnlSDYFSelect->isVisible());
    picker_->SetPopupVisible(true);
}

// Null labels stand for the current month; otherwise the label texts are read as numbers. The date
// must be set before dtSDYFCloseUp, which takes the choice from the field. Texts that form no
// valid date leave the field as it was.
void Tfrm_QWTHomePage::OnMonthPicked(QLabel* year, QLabel* month) {
    if (!year || !month) {
        const QDate d = FirstDayOfMonth(MappedCurrentMonth());
        if (d.isValid()) dtSDYF->setDate(d);
        dtSDYFCloseUp();
        picker_->SetPopupVisible(false);
    } else {
        const int y = year->text().trimmed().toInt();
        const int m = month->text().trimmed().toInt();
        const QDate d(y, m, 1);
        if (d.isValid()) dtSDYF->setDate(d);
        picker_->SetPopupVisible(false);
        dtSDYFCloseUp();
        // If the picker was left on a future year, its year label goes back to the current one
        // once the popup is closed.
        if (!picker_->PopupVisible() && QDate::currentDate().year() < picker_->lblNF->text().toInt())
            picker_->lblNF->setText(QString::number(QDate::currentDate().year()));
    }
    dtSDYF->setDisplayFormat(QString::fromUtf8("yyyy年MM月"));
}

// Treats the month in the field as a proposal: months before 2019 and those too far ahead are
// refused, others are passed to the business service. A refusal puts the old month back. An
// unchanged month skips the rules but still refreshes the page.
void Tfrm_QWTHomePage::dtSDYFCloseUp() {
    TraceScope trace("Tfrm_QWTHomePage.dtSDYFCloseUp");
    try {
        const std::string sdyf = CurrentSDYF();
        const std::string picked = ShownMonth();
        if (picked != sdyf) {
            auto ui = GetGlobalUIService();
            if (dtSDYF->date() < FirstDayOfMonth(kFirstMonth)) {
                std::string dozaPath;
                if (auto app = GetGlobalSubAppInfo()) app->GetDOZAPath(dozaPath);
                // The old month is restored before the question appears, so the field does not
                // show an unsupported month behind the dialog.
                ShowMonth(sdyf);
                // Switching to the older version is offered only if its marker file exists;
                // otherwise there is just a notice.
                if (!dozaPath.empty() && QFile::exists(QString::fromStdString(dozaPath + kOlderVersionMarker))) {
                    if (ui && ui->Confirm("系统已不支持往年业务的在线办理，只能进行本地查看和操作，如有需要，请前往办税服务厅处理", 0)) {
                        std::string company;
                        if (auto agent = GetGlobalKjywrInfo()) agent->GetKJYWRBM(company);
                        if (auto platform = GetGlobalPlatformManager()) platform->SwitchVersion(kOlderVersionCode, company);
                    } else {
                        ShowMonth(sdyf);
                    }
                } else if (ui) {
                    ui->ShowInfo("当前版面只用于办理2019年及之后的业务，不支持2018年及之前的业务办理", 0);
                }
            } else {
                std::string dqyf;
                if (auto business = GetGlobalSystemBusinessInfo()) business->GetDQYF(dqyf);
                long long year = 0;
                tryParseInt(dqyf.substr(0, 4), year);
                const long long limit = year + 2;
                // Only years are compared, as text, which works because both have four digits.
                // With dqyf "202405" the limit is 2026: "202512" is accepted, "202601" refused.
                if (picked.substr(0, 4) < std::to_string(limit)) {
                    ComPtr<IProgressView> progress;
                    if (ui) ui->GetProgressView(progress);
                    auto business = GetGlobalSystemBusinessInfo();
                    // A missing service counts as a refused switch, so the field returns to the
                    // month still in force.
                    if (business && business->SwitchSDYF(picked, progress.get())) {
                        PostToSelf(win::msg::Shell1044);
                    } else {
                        ShowMonth(sdyf);
                        picker_->SetPopupVisible(false);
                    }
                } else {
                    ShowMonth(sdyf);
                    if (ui)
                        ui->ShowInfo("最多只能提前一个年度办理业务，不支持" + std::to_string(limit) + "年及之后的业务办理。", 0);
                }
            }
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("切换所属月份", "Tfrm_QWTHomePage.dtSDYFCloseUp", e);
    }
    // Stands outside the try block, so the page is refreshed after a switch, a refusal or a
    // reported exception alike.
    updateBaseInfo();
    ShowUndeclareTips();
}

}  // namespace qwt::shell::home
