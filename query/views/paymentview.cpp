/*
 * Lists tax payment records for a span of months and obtains a tax certificate for a selected one.
 * The first show sets both date edits to the current month and starts a one-shot timer; the timer
 * and the search button both lead to Query. There the query manager's answer text becomes records,
 * each record becomes a business object kept in items_, and the grid receives plain pointers to
 * those objects. items_, total_ and the grid's data list describe one answer, so they are emptied
 * and refilled together. The certificate path reads its row back by property name, the same names
 * the columns use.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>


#include "kernel/bo/businessobject.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/keyvalues.h"
#include "kernel/rtl/text.h"
#include "platform/win/winmsg.h"
#include "query/core/persondata.h"
#include "query/core/queryactions.h"
#include "query/views/queryviews.h"
#include "viewfw/controls/dateedit.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"

namespace qwt::query::views {

namespace payment_view {

// A payment record as the view lists it; every property a text.
class TJkjlcxItem : public TBusinessObject {
    // These registered names are the contract with the rest of the view: kColumns and
    // ApplyCertificate look values up by them, so renaming one means changing it there too.
    QWT_PROPERTIES(TJkjlcxItem, TBusinessObject,
        qwt::prop("SBXH", &TJkjlcxItem::SBXH), qwt::prop("SDYF", &TJkjlcxItem::SDYF),
        qwt::prop("BBLX", &TJkjlcxItem::BBLX), qwt::prop("DZSPHM", &TJkjlcxItem::DZSPHM),
        qwt::prop("JKJE", &TJkjlcxItem::JKJE), qwt::prop("JKRQ", &TJkjlcxItem::JKRQ),
        qwt::prop("SKZL", &TJkjlcxItem::SKZL), qwt::prop("SKZLDM", &TJkjlcxItem::SKZLDM),
        qwt::prop("JKFS", &TJkjlcxItem::JKFS), qwt::prop("YZPZZLDM", &TJkjlcxItem::YZPZZLDM))

public:
    std::string SBXH, SDYF, BBLX, DZSPHM, JKJE, JKRQ, SKZL, SKZLDM, JKFS, YZPZZLDM;
};

struct Column {
    const char* caption;
    const char* prop;
    int width;
};
// The order here is the order on screen. Each prop has to match a name registered in TJkjlcxItem,
// and the constructor singles out "JKJE" by that text.
constexpr Column kColumns[] = {{"税款所属月份", "SDYF", 200}, {"报表类型", "BBLX", 260}, {"电子税票号", "DZSPHM", 200},
                               {"缴税金额", "JKJE", 120},     {"缴税日期", "JKRQ", 160}, {"税款种类", "SKZL", 100},
                               {"缴税方式", "JKFS", 200}};

// Gives an empty string when there is no manager or no error object, so callers can place the
// result in a message without testing it.
std::string managerError(IQWT_QueryManager* m) {
    ComPtr<IErrorInfo> e;
    if (m) m->GetErrorInfo(e);
    std::string text;
    if (e) e->GetErrorMsg(text);
    return text;
}

}  // namespace payment_view

using namespace payment_view;

// Flattens a record into the grid's text properties. The amount is the one value converted on the
// way, through toString(2), so the row carries it as text and not as a number.
ComPtr<IBusinessObject> PaymentItemOf(const PaymentRecord& record) {
    auto item = makeCom<TJkjlcxItem>();
    item->SDYF = record.SDYF;
    item->YZPZZLDM = record.YZPZZLDM;
    item->SBXH = record.SBXH;
    item->BBLX = record.BBLX;
    item->DZSPHM = record.DZSPHM;
    item->JKJE = record.JKJE.toString(2);
    item->JKRQ = record.JKRQ;
    item->SKZL = record.SKZL;
    item->JKFS = record.JKFS;
    return item;
}

// Parses the answer with two lookups that turn codes into names. Both lambdas hold references to
// the locals here, so they must not be kept beyond this call. If a service is unavailable, its
// lookup yields an empty name instead of failing.
PaymentRecords PaymentRecordsShown(const std::string& answer) {
    auto manager = GetQWTQueryManager();
    auto kinds = GetCodeDict(&ICodeDictService::GetSKZLCodeDict);
    PaymentNames names;
    names.formName = [&manager](const std::string& code) {
        std::string name;
        if (manager) manager->GetBblxName(code, name);
        return name;
    };
    names.kindName = [&kinds](const std::string& code) {
        std::string name;
        if (kinds) kinds->GetNameByCode(code, name);
        return name;
    };
    return PaymentRecordsOf(answer, names);
}

// Builds the controls and the grid and wires the events, but asks for no data; that waits for the
// first show. Columns and their footers are set up before BuildGrid is called.
Tfrm_Jsjlcx::Tfrm_Jsjlcx(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    setObjectName(QStringLiteral("Tfrm_Jsjlcx"));
    setWindowTitle(QStringLiteral("缴税记录查询"));
    ModuleCode = "11-04-00-00";
    deStart = kit::NewMonthEdit(this, "deStart");
    deEnd = kit::NewMonthEdit(this, "deEnd");
    btnSearch = viewfw::NamedButton(this, "btnSearch", "查询");
    btnWSZMKJ = viewfw::NamedButton(this, "btnWSZMKJ", "完税证明开具");
    btnWSZMKJ->setMinimumWidth(110);
    auto* bar = new QHBoxLayout();
    bar->addWidget(new QLabel(QStringLiteral("缴税日期"), this));
    bar->addWidget(deStart);
    bar->addWidget(new QLabel(QStringLiteral("至"), this));
    bar->addWidget(deEnd);
    bar->addWidget(btnSearch);
    bar->addStretch();
    bar->addWidget(btnWSZMKJ);
    auto* pnlClient = new QWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(pnlClient, 1);
    grid_ = std::make_unique<grid::TVSTGridViewer>(pnlClient);
    grid::TVstUtils::InitVst(grid_.get(), false, true);
    grid_->Options().SetSortable(false);
    for (const auto& c : kColumns) {
        grid::TVSTColumn* col = grid_->Columns().Add();
        col->Caption = c.caption;
        col->PropName = c.prop;
        col->FieldName = c.prop;
        col->Width = c.width;
        // The amount column alone gets a footer, formatted with thousands separators and two
        // decimals: 1234.5 reads 1,234.50.
        if (std::string(c.prop) == "JKJE") {
            col->Alignment = 1;
            col->Footer().SummaryType = grid::stSum;
            col->Footer().DisplayFormat = "#,##0.00;-#,##0.00";
            col->Footer().Alignment = 1;
        }
    }
    // The footer shows the total the answer was checked for: the tax and late-fee lines together.
    grid_->Events().OnSummaryValue = [this](grid::TVSTFooterColumn& footer, grid::GridValue& value, bool& handled) {
        // For another column the handler returns with handled untouched, leaving that footer to
        // the grid. For the amount it supplies total_, which Query must therefore set before it
        // refreshes the grid.
        if (footer.Column()->PropName != "JKJE") return;
        value = total_;
        handled = true;
    };
    grid_->BuildGrid();
    grid_->MainTree()->setObjectName(QStringLiteral("gridPayments"));
    // The first query runs half a second after the window is shown. It calls Query directly,
    // without the span check in Search, because showEvent has just set the dates itself. The
    // button stays disabled meanwhile; Query handles standard exceptions itself, so the line
    // enabling it again is still reached after such a failure.
    tmrInitLoad.setSingleShot(true);
    tmrInitLoad.setInterval(500);
    connect(&tmrInitLoad, &QTimer::timeout, this, [this] {
        btnSearch->setEnabled(false);
        Query();
        btnSearch->setEnabled(true);
    });
    connect(btnSearch, &QPushButton::clicked, this, &Tfrm_Jsjlcx::Search);
    connect(btnWSZMKJ, &QPushButton::clicked, this, &Tfrm_Jsjlcx::ApplyCertificate);
}

// The row pointers are dropped first, then the grid, while items_ and the panel the grid was built
// on still exist.
Tfrm_Jsjlcx::~Tfrm_Jsjlcx() {
    grid_->DataList().clear();
    grid_.reset();
}

void Tfrm_Jsjlcx::showEvent(QShowEvent* e) {
    viewfw::Tfrm_CustomedViewer::showEvent(e);
    // Qt sends a show event each time the window reappears; without this flag the user's dates
    // would be reset and the query repeated.
    if (shownOnce_) return;
    shownOnce_ = true;
    const DateParts now = decodeDateTime(today());
    deStart->SetDate(encodeDate(now.year, now.month, 1));
    // The last day comes from the calendar, so a February in a leap year gives the 1st to the
    // 29th.
    deEnd->SetDate(encodeDate(now.year, now.month, daysInMonth(now.year, now.month)));
    tmrInitLoad.start();
}

void Tfrm_Jsjlcx::Search() {
    // An empty refusal means the span is accepted. Otherwise the text is shown and Query is not
    // called, so the rows of the previous search stay on screen.
    const std::string refusal = PaymentSpanRefusal(deStart->Text().trimmed().isEmpty(), deStart->Date(),
                                                   deEnd->Text().trimmed().isEmpty(), deEnd->Date(), today());
    if (!refusal.empty()) {
        GetUIService()->ShowInfo(refusal, 0);
        return;
    }
    Query();
}

void Tfrm_Jsjlcx::Query() {
    try {
        // The grid's list is emptied before items_, so it never points at objects already
        // released. Resetting everything up front also means that a failed query leaves an empty
        // grid and a zero total, not the previous answer.
        grid_->DataList().clear();
        items_.clear();
        total_ = Currency();
        grid_->RefreshData();
        auto manager = GetQWTQueryManager();
        if (!manager) throw std::runtime_error("创建查询管理接口失败！");
        ComPtr<IProgressView> progress;
        GetUIService()->GetProgressView(progress);
        std::string answer;
        // The day is dropped and just the month is sent, so a start in March 2024 goes out as
        // 202403. A non-zero result means failure, with the reason held by the manager.
        if (manager->QueryPaymentRecords(formatDateTime("yyyymm", deStart->Date()), formatDateTime("yyyymm", deEnd->Date()),
                                         progress.get(), answer) != 0) {
            GetUIService()->ShowInfo("查询失败，【" + managerError(manager.get()) + "】", 0);
            return;
        }
        PaymentRecords records;
        // A refused answer has a message meant for the user, so it is logged and shown as it
        // stands; the outer handler would report it as a general failure of the action.
        try {
            records = PaymentRecordsShown(answer);
        } catch (const AnswerRefused& e) {
            LogError(std::string("[Tfrm_Jsjlcx.btnSearchClick]") + e.what());
            GetUIService()->ShowInfo(e.what(), 0);
            return;
        }
        if (records.Records.empty()) {
            GetUIService()->ShowInfo("未查询到缴税记录。", 0);
            return;
        }
        // items_ holds the reference that keeps each row alive while the grid works with the plain
        // pointers. The total is in place before RefreshData, since the footer reads it.
        for (const auto& r : records.Records) items_.push_back(PaymentItemOf(r));
        total_ = records.Total;
        for (const auto& i : items_) grid_->DataList().push_back(i.get());
        grid_->RefreshData();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("查询", "Tfrm_Jsjlcx.btnSearchClick", e);
    }
}

void Tfrm_Jsjlcx::ApplyCertificate() {
    try {
        const auto& selected = grid_->GetSelectedList();
        if (selected.empty()) {
            GetUIService()->ShowInfo("请选择待开具的数据。", 0);
            return;
        }
        if (!GetUIService()->Confirm("确认需要对选中的记录开具完税证明吗？", 0)) return;
        // The first entry of the selection is the one processed.
        auto item = queryAs<IBusinessObject>(selected.front());
        if (!item) {
            GetUIService()->ShowInfo("系统异常，请联系主管税务机关。", 0);
            return;
        }
        auto manager = GetQWTQueryManager();
        if (!manager) throw std::runtime_error("创建查询管理接口失败！");
        std::string dzsphm, sdyf, bblx, certificate;
        item->GetPropValueByName("DZSPHM", dzsphm);
        item->GetPropValueByName("SDYF", sdyf);
        item->GetPropValueByName("BBLX", bblx);
        if (manager->ApplyTaxCertificate(dzsphm, certificate) != 0) {
            GetUIService()->ShowInfo(managerError(manager.get()), 0);
            return;
        }
        std::string folder;
        // The application has already gone through at this point; cancelling the folder dialog
        // ends the action quietly with nothing saved.
        if (!GetUIService()->SelectDirectory(folder, "选择目录")) return;
        ComPtr<IExportInfo> info;
        NewExportInfo(info);
        if (!info) throw std::runtime_error("创建导出信息失败！");
        // The chosen directory goes in as the file name, while the name of the document travels
        // separately in the export text under ExportName. With SDYF "A" and BBLX "B" that name is
        // 【A】_【B】_完税证明.
        info->SetFileName(folder);
        info->SetExportText(WithKeyValue("", "ExportName", "【" + sdyf + "】_【" + bblx + "】_完税证明"));
        ComPtr<IProgressView> progress;
        GetUIService()->GetProgressView(progress);
        if (manager->SaveTaxCertificate(info.get(), certificate, progress.get()) != 0) {
            GetUIService()->ShowInfo(managerError(manager.get()), 0);
            return;
        }
        GetUIService()->ShowInfo("完税证明已保存到指定目录，请自行获取。", 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("开具完税证明", "TFrm_QueryReport.btnWSZMKJClick", e);
    }
}

// Creates the window without a parent and returns its native handle. A standard exception is
// reported here and becomes -1, so it does not reach the caller.
std::intptr_t ShowJsjlcxView() {
    TraceScope trace("ShowJsjlcxView");
    try {
        return win::HandleOf(new Tfrm_Jsjlcx(nullptr));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowJsjlcxView", e);
        return -1;
    }
}

}  // namespace qwt::query::views
