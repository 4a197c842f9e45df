/*
 * Shows one month's tax vouchers in a grid and downloads them on demand, as the base of dialogs
 * that add their own buttons and loading rule. Showing the form starts a short timer, which calls
 * the derived LoadCurrentMonth. Download takes a month as "yyyyMM", queries the manager and keeps
 * the result in vouchers_, from which the grid rows are filled. SetMonth and ChosenMonth convert
 * between that form and the text of the month box.
 */
#include "pay/views/jspzlist.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "kernel/getters.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "pay/views/payservices.h"
#include "pay/views/widgets/paygrid.h"
#include "pay/views/widgets/paytexts.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"

namespace qwt::pay::views {

// The name serves both as the Qt object name and as ModuleCode. Derived dialogs differ in title
// and number caption, while the column property names stay the same, since the text callback below
// depends on them.
TJSPZListDialog::TJSPZListDialog(const char* name, const char* title, const char* numberCaption, QWidget* parent)
    : viewfw::Tfrm_CustomedDlg(parent) {
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(QString::fromUtf8(title));
    ModuleCode = name;
    lblSysTitle->setText(QString::fromUtf8(title));
    resize(952, 505);
    manager_ = Require(GetTaxPayK7Manager(), svctext::TaxPayK7Manager);

    dtSkssyf = new QComboBox(ClientArea());
    dtSkssyf->setObjectName(QStringLiteral("dtSkssyf"));
    dtSkssyf->setEditable(true);
    dtSkssyf->setPlaceholderText(QStringLiteral("请选择日期"));
    btnQuery = new QPushButton(QStringLiteral("查询"), ClientArea());
    btnQuery->setObjectName(QStringLiteral("btnQuery"));
    auto* pnlList = new QWidget(ClientArea());
    // Created without a parent; addLayout below hands it to the form's layout. Buttons that a
    // derived dialog adds land left of the stretch, with the month box and query button on the
    // right.
    actions_ = new QHBoxLayout();
    auto* tools = new QHBoxLayout();
    tools->addLayout(actions_);
    tools->addStretch();
    tools->addWidget(PlainLabel(ClientArea(), "税款所属月份："));
    tools->addWidget(dtSkssyf);
    tools->addWidget(btnQuery);
    auto* body = new QVBoxLayout(ClientArea());
    body->addLayout(tools);
    body->addWidget(pnlList, 1);

    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlList);
    grid::TVstUtils::InitVst(grid_.get(), false, false);
    grid_->Options().SetSortable(false);
    widgets::AddColumns(grid_.get(), {{"序号", "XH", 60},
                                      {"申报种类", "BBMC", 270},
                                      {numberCaption, "DZSPHM", 170},
                                      {"缴税期限", "XJQX", 100},
                                      {"合计金额", "SJZJE", 140, 1},
                                      {"开具日期", "KJRQ", 90},
                                      {"缴款状态", "JKZT", 70}});
    grid_->Events().SetOnGetText([this](grid::RowObject, grid::RowObject row, int, grid::TVSTColumn* column,
                                        std::string& cell) {
        auto v = row ? queryAs<ITaxPayJSPZItem>(row) : ComPtr<ITaxPayJSPZItem>();
        if (!v || !column) return;
        const std::string& p = column->PropName;
        // The running number is not stored but found from the row's place in the data list: the
        // third row is at distance 2 and shows 3.
        if (p == "XH") {
            const auto& rows = grid_->DataList();
            cell = std::to_string(std::find(rows.begin(), rows.end(), row) - rows.begin() + 1);
        } else if (p == "BBMC") v->GetBBMC(cell);
        else if (p == "DZSPHM") v->GetDZSPHM(cell);
        else if (p == "XJQX") v->GetXJQX(cell);
        else if (p == "SJZJE") cell = widgets::AmountText(v->GetSJZJE());
        else if (p == "KJRQ") v->GetKJRQ(cell);
        else if (p == "JKZT") v->GetJKZTMC(cell);
    });
    grid_->BuildGrid();
    grid_->MainTree()->setObjectName(QStringLiteral("VSTJKList"));

    // LoadCurrentMonth is pure virtual and cannot be called from this constructor. The timer is
    // started in FormShow, so loading runs from the event loop, on the finished derived object.
    tmInit = new QTimer(this);
    tmInit->setSingleShot(true);
    tmInit->setInterval(100);
    connect(tmInit, &QTimer::timeout, this, [this] {
        tmInit->stop();
        LoadCurrentMonth();
    });
}

TJSPZListDialog::~TJSPZListDialog() { grid_.reset(); }

void TJSPZListDialog::FormShow() {
    viewfw::Tfrm_CustomedDlg::FormShow();
    tmInit->start();
}

// "201909" becomes "2019.9" and "201912" becomes "2019.12", as stoi drops the leading zero. Text
// that is not six characters long is ignored and the box keeps its content; the last two
// characters must be digits, or stoi throws.
void TJSPZListDialog::SetMonth(const std::string& yyyymm) {
    if (yyyymm.size() != 6) return;
    dtSkssyf->setCurrentText(QString::fromStdString(yyyymm.substr(0, 4) + "." + std::to_string(std::stoi(yyyymm.substr(4)))));
}

// Reverses SetMonth: "2019.9" gives "201909" and "2019.12" gives "201912". The box is editable, so
// text without a dot after four characters is returned trimmed but otherwise unchanged, and
// Download decides whether it is a usable month.
std::string TJSPZListDialog::ChosenMonth() const {
    const std::string text = dtSkssyf->currentText().trimmed().toStdString();
    const auto dot = text.find('.');
    if (dot != 4) return text;
    const std::string m = text.substr(dot + 1);
    return text.substr(0, 4) + (m.size() == 1 ? "0" + m : m);
}

void TJSPZListDialog::Download(const std::string& month, const char* refusal, const std::string& paymentWay) {
    TraceScope trace(FormClassName(this) + ".QueryOrders");
    try {
        // The old rows and vouchers go first, so a refused month or a failed download leaves an
        // empty list, not the vouchers of an earlier month under the new one.
        grid_->DataList().clear();
        grid_->RefreshData();
        vouchers_ = nullptr;
        // Stands before the stoi calls below, which need a month made of digits.
        if (!widgets::IsQueryablePayMonth(month)) {
            GetUIService()->ShowInfo(refusal, 0);
            return;
        }
        ComPtr<ITaxPayK7PCQueryCondition> condition;
        manager_->CreatePCQueryCondition(condition);
        const TDateTime start = encodeDate(std::stoi(month.substr(0, 4)), std::stoi(month.substr(4, 2)), 1);
        condition->SetSDYF_Q(dateToStr(start));
        // The last day of the month is the first of the next month less one day. For "201912" the
        // start is 2019-12-01, a month later is 2020-01-01, and one day back gives 2019-12-31;
        // month lengths and leap years need no table.
        condition->SetSDYF_Z(dateToStr(TDateTime(incMonth(start, 1).value - 1)));
        condition->SetJKZT(1);
        if (!paymentWay.empty()) condition->SetSKJNFS(paymentWay);
        ComPtr<ITaxPayJSPZItems> list;
        // Anything but 0 is a failure: the manager's message is shown and vouchers_ stays null,
        // because the local list is taken over only after success.
        if (manager_->DownLoadJSPZItems(list, condition.get(), NewProgress().get()) != 0) {
            ShowInfoText(LastMessage(manager_.get()));
            return;
        }
        vouchers_ = list;
        FillRows<ITaxPayJSPZItem>(grid_.get(), vouchers_.get());
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("查询", FormClassName(this) + ".QueryOrders", e);
    }
}

// Two answers are needed because a focused row may still yield no voucher if it does not offer
// that interface. Then focused is true and the result is null, so callers test both.
ComPtr<ITaxPayJSPZItem> TJSPZListDialog::Focused(bool& focused) const {
    grid::RowObject row = grid_->GetFocusedData();
    focused = row != nullptr;
    return row ? queryAs<ITaxPayJSPZItem>(row) : ComPtr<ITaxPayJSPZItem>();
}

}  // namespace qwt::pay::views
