// The relief and treaty schedule view of non-resident income.
#include "nonres/views/sched_jmsxmgr.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <filesystem>
#include <QVBoxLayout>
#include <exception>
#include <set>

#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "nonres/views/nraccess.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/views/sched_jmsxedit.h"
#include "nonres/views/sched_ssxdedit.h"
#include "nonres/views/schedviews.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/popmenu.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/exportfbinfo.h"
#include "viewfw/dialogs/pagedlist.h"
#include "viewfw/failurereport.h"
#include "viewfw/variants/nonresaccess.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"

namespace qwt::nonres::views {

namespace jmsxmgr_detail {

using viewfw::sched::q;
constexpr const char* kInvalidCleared = "减免附表本月存在无效数据，已经自动清除。";
constexpr const char* kAmountCaptions[3] = {"减免税额：", "免税收入：", "协定减免："};

kit::TQWTTabControl* tab(QWidget* parent, const char* name, const char* caption) {
    auto* t = new kit::TQWTTabControl(parent);
    t->setObjectName(QString::fromUtf8(name));
    t->SetCaption(QString::fromUtf8(caption));
    t->SetGroup(1);
    t->setFixedSize(100, 36);
    return t;
}

kit::TPopControl* popup(QWidget* parent, const char* name, const char* caption) {
    auto* p = new kit::TPopControl(parent);
    p->setObjectName(QString::fromUtf8(name));
    p->SetText(QString::fromUtf8(caption));
    p->setFixedSize(80, 32);
    return p;
}

template <class T>
ComPtr<T> rowOf(grid::TVSTNode* node) {
    return node && node->Data() ? ComPtr<IInterface>(node->Data()).as<T>() : ComPtr<T>();
}

template <class D>
std::string dictName(const ComPtr<D>& dict, const std::string& code) {
    std::string name;
    if (dict && !code.empty()) dict->GetNameByCode(code, name);
    return name;
}

}  // namespace jmsxmgr_detail

namespace jd = jmsxmgr_detail;
namespace fs = std::filesystem;
using viewfw::sched::q;

TfrmFJMJMSXMgr::TfrmFJMJMSXMgr(QWidget* parent) : viewfw::Tfrm_CustomedViewer(parent) {
    setObjectName(QStringLiteral("TfrmFJMJMSXMgr"));
    setWindowTitle(QStringLiteral("减免事项附表"));
    resize(1100, 700);
    manager_ = GetFJMJMXXManager();
    if (!manager_) throw std::runtime_error("创建减免事项附表管理接口失败！");
    if (auto declare = GetFJMDeclareManager()) {
        declare->GetSDYF(sdyf_);
        declared_ = declare->IsDeclared();
    }
    manager_->NewJMQueryCondition(query_);
    manager_->NewJMSummarys(summaries_);
    manager_->NewSSXDItems(treaties_);
    if (auto ui = GetUIService()) ui->GetProgressView(progress_);
    if (auto config = GetGlobalSysConfig()) msEnabled_ = config->GetMSEnabled();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    auto* heading = new QHBoxLayout;
    lblSDYF = viewfw::sched::NewViewLabel(this, "lblSDYF", q(viewfw::sched::MonthCaption(sdyf_)));
    heading->addWidget(lblSDYF);
    for (int m = 0; m < 3; ++m) {
        pnlTotal[m] = new QWidget(this);
        pnlTotal[m]->setObjectName(QStringLiteral("pnlTotal%1").arg(m));
        auto* row = new QHBoxLayout(pnlTotal[m]);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(new QLabel(QStringLiteral("填写人数："), pnlTotal[m]));
        lblCount[m] = viewfw::sched::NewViewLabel(pnlTotal[m], "lblCount", QStringLiteral("0"));
        row->addWidget(lblCount[m]);
        row->addWidget(new QLabel(QStringLiteral(" 人"), pnlTotal[m]));
        row->addSpacing(30);
        row->addWidget(new QLabel(QString::fromUtf8(jd::kAmountCaptions[m]), pnlTotal[m]));
        lblAmount[m] = viewfw::sched::NewViewLabel(pnlTotal[m], "lblAmount", QStringLiteral("0.00"));
        row->addWidget(lblAmount[m]);
        row->addWidget(new QLabel(QStringLiteral(" 元"), pnlTotal[m]));
        row->addStretch(1);
        pnlTotal[m]->setFixedWidth(600);
        heading->addWidget(pnlTotal[m]);
    }
    heading->addStretch(1);
    layout->addLayout(heading);

    auto* tools = new QHBoxLayout;
    tools->addStretch(1);
    pc_Import = jd::popup(this, "pc_Import", "导入");
    pc_Import->AddItem({QStringLiteral("导入文件"), QStringLiteral("N_Import"), true, true});
    pc_Import->AddItem({QStringLiteral("模板下载"), QStringLiteral("N_MBXZ"), true, true});
    pc_export = jd::popup(this, "pc_export", "导出");
    pc_export->AddItem({QStringLiteral("减免附表"), QStringLiteral("N_ExportJmsx"), true, true});
    pc_export->AddItem({QStringLiteral("税收协定报告表"), QStringLiteral("N_ExportSsxd"), true, true});
    btn_Find = viewfw::sched::NewViewButton(this, "btn_Find", "展开查询条件", 120);
    btnBack = viewfw::sched::NewViewButton(this, "btnBack", "返回");
    for (QWidget* w : std::initializer_list<QWidget*>{pc_Import, pc_export, btn_Find, btnBack}) tools->addWidget(w);
    layout->addLayout(tools);

    const viewfw::sched::TSearchPanel search =
        viewfw::sched::NewSearchPanel(this, {"全部", "未填写", "已填写", "填写不完整"}, "btnSearch", "btnClear");
    pnlSearch = search.Panel;
    edtEdtGH = search.GH;
    edtEdtXM = search.XM;
    edtEdtZZHM = search.ZZHM;
    cbxEdtTXZT = search.TXZT;
    btnSearch = search.Search;
    btnClear = search.Clear;
    layout->addWidget(pnlSearch);

    auto* tabs = new QHBoxLayout;
    btnMSSX = jd::tab(this, "btnMSSX", "免税收入");
    btnJSSX = jd::tab(this, "btnJSSX", "减免税额");
    btnSSXD = jd::tab(this, "btnSSXD", "税收协定");
    btnMSSX->setVisible(msEnabled_);
    for (auto* t : {btnMSSX, btnJSSX, btnSSXD}) tabs->addWidget(t);
    tabs->addStretch(1);
    layout->addLayout(tabs);

    using viewfw::sched::GridColumn;
    VSTJMSX = new grid::TVSTTree(this);
    VSTJMSX->setObjectName(QStringLiteral("VSTJMSX"));
    viewfw::sched::InitScheduleGrid(
        VSTJMSX, {GridColumn(QStringLiteral("工号"), 80), GridColumn(QStringLiteral("姓名"), 100),
                  GridColumn(QStringLiteral("证件类型"), 120), GridColumn(QStringLiteral("证件号码"), 160),
                  GridColumn(QStringLiteral("所得项目"), 180), GridColumn(QStringLiteral("减免税额"), 120, true),
                  GridColumn(QStringLiteral("填写状态"), 90), GridColumn(QStringLiteral("操作"), 80)});
    VSTJMSX->SetDefaultNodeHeight(38);
    VSTJMSX->OnInitNode = [this](grid::TVSTNode* node) {
        ComPtr<IQWT_YKYJ_JMSummary> row;
        summaries_->GetItem(node->Index(), row);
        node->SetData(row.get());
    };
    VSTJMSX->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) { SummaryText(node, column, text); };
    VSTJMSX->OnDblClick = [this] {
        if (grid::TVSTNode* node = VSTJMSX->FocusedNode()) EditRow(node->Index());
    };
    VSTJMSX->OnClick = [this] {
        grid::TVSTNode* node = VSTJMSX->FocusedNode();
        if (node && VSTJMSX->FocusedColumn() == 7) EditRow(node->Index());
    };
    VSTJMSX->OnMouseMove = [this](QMouseEvent* e) {
        int column = -1;
        grid::TVSTNode* node = VSTJMSX->HitTest(e->position().toPoint(), &column);
        VSTJMSX->viewport()->setCursor(node && column == 7 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    };
    VSTJMSX->OnPaintText = [](grid::TVSTNode*, int column, grid::TVSTPaintText& text) {
        if (column == 6) text.TextColor = kit::ToQColor(3355443);
        else if (column == 7) text.TextColor = kit::ToQColor(16024898);
    };
    VSTJMSX->OnHeaderClick = [this](int column, Qt::MouseButton button) {
        if (button == Qt::LeftButton) SortGrid(VSTJMSX, column, column == 5);
    };
    layout->addWidget(VSTJMSX, 1);

    VSTSSXD = new grid::TVSTTree(this);
    VSTSSXD->setObjectName(QStringLiteral("VSTSSXD"));
    viewfw::sched::InitScheduleGrid(
        VSTSSXD, {GridColumn(QStringLiteral("工号"), 80), GridColumn(QStringLiteral("姓名"), 100),
                  GridColumn(QStringLiteral("证件类型"), 110), GridColumn(QStringLiteral("证件号码"), 150),
                  GridColumn(QStringLiteral("所得项目"), 140), GridColumn(QStringLiteral("适用协定条款名称"), 140),
                  GridColumn(QStringLiteral("居民国（地区）"), 110), GridColumn(QStringLiteral("享受协定名称"), 180),
                  GridColumn(QStringLiteral("享受协定待遇减免税额"), 150, true), GridColumn(QStringLiteral("填写状态"), 90)});
    VSTSSXD->SetDefaultNodeHeight(30);
    VSTSSXD->OnInitNode = [this](grid::TVSTNode* node) {
        ComPtr<IQWT_FJM_SSXDItem> row;
        treaties_->GetItem(node->Index(), row);
        node->SetData(row.get());
    };
    VSTSSXD->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) { TreatyText(node, column, text); };
    VSTSSXD->OnDblClick = [this] {
        if (grid::TVSTNode* node = VSTSSXD->FocusedNode()) EditRow(node->Index());
    };
    VSTSSXD->OnPaintText = [](grid::TVSTNode*, int column, grid::TVSTPaintText& text) {
        if (column == 9) text.TextColor = kit::ToQColor(3355443);
    };
    VSTSSXD->OnHeaderClick = [this](int column, Qt::MouseButton button) {
        if (button == Qt::LeftButton) SortGrid(VSTSSXD, column, column == 8);
    };
    VSTSSXD->setVisible(false);
    layout->addWidget(VSTSSXD, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    QWTSpeedButton1 = viewfw::sched::NewViewButton(this, "QWTSpeedButton1", "下一步，申报表报送", 180);
    bottom->addWidget(QWTSpeedButton1);
    layout->addLayout(bottom);

    tmrInit = new QTimer(this);
    tmrInit->setSingleShot(true);
    tmrInit->setInterval(200);
    connect(tmrInit, &QTimer::timeout, this, &TfrmFJMJMSXMgr::tmrInitTimer);
    connect(btnJSSX, &kit::TQWTTabControl::clicked, this, [this] { ShowTab(kModeJS); });
    connect(btnMSSX, &kit::TQWTTabControl::clicked, this, [this] { ShowTab(kModeMS); });
    connect(btnSSXD, &kit::TQWTTabControl::clicked, this, [this] { ShowTab(kModeSSXD); });
    connect(btnSearch, &kit::TQWTSpeedButton::clicked, this, &TfrmFJMJMSXMgr::btnSearchClick);
    connect(btnClear, &kit::TQWTSpeedButton::clicked, this, &TfrmFJMJMSXMgr::btnClearClick);
    connect(btn_Find, &kit::TQWTSpeedButton::clicked, this, &TfrmFJMJMSXMgr::btnFindClick);
    connect(btnBack, &kit::TQWTSpeedButton::clicked, this, [this] { close(); });
    connect(QWTSpeedButton1, &kit::TQWTSpeedButton::clicked, this, &TfrmFJMJMSXMgr::btnNextClick);
    connect(pc_Import, &kit::TPopControl::popSelect, this, &TfrmFJMJMSXMgr::ImportSelect);
    connect(pc_export, &kit::TPopControl::popSelect, this, &TfrmFJMJMSXMgr::ExportSelect);
    tmrInit->start();
}

TfrmFJMJMSXMgr::~TfrmFJMJMSXMgr() {
    // The grids read the lists held here while they go: they go first.
    delete VSTJMSX;
    delete VSTSSXD;
    if (CallerHandle != 0) win::PostWinMessage(CallerHandle, win::msg::RefreshSchedules, 0, 0);
}

void TfrmFJMJMSXMgr::FormShow() { viewfw::Tfrm_CustomedViewer::FormShow(); }

std::string TfrmFJMJMSXMgr::ManagerError() const {
    ComPtr<IErrorInfo> error;
    manager_->GetErrorInfo(error);
    std::string text;
    if (error) error->GetErrorMsg(text);
    return text;
}

void TfrmFJMJMSXMgr::tmrInitTimer() {
    TraceScope trace("TfrmFJMJMSXMgr.tmrInitTimer");
    tmrInit->stop();
    try {
        if (manager_->Init(sdyf_, "FORCEUPDATE") != 0) {
            LogError("[TfrmFJMJMSXMgr.tmrInitTimer]" + ManagerError());
            return;
        }
        RefreshTotals();
        ComPtr<IQWT_FJM_JMSummarys> js, ms;
        ComPtr<IQWT_FJM_SSXDItems> xd;
        manager_->GetJSSummarys(js);
        manager_->GetMSSummarys(ms);
        manager_->GetSSXDItems(xd);
        const bool hasJS = js && js->GetCount() > 0, hasMS = ms && ms->GetCount() > 0, hasXD = xd && xd->Count() > 0;
        int first = msEnabled_ ? kModeMS : kModeJS;
        if (msEnabled_ && hasMS) first = kModeMS;
        else if (hasJS) first = kModeJS;
        else if (hasXD) first = kModeSSXD;
        ShowTab(first);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载数据", "[TfrmFJMJMSXMgr.tmrInitTimer]", e);
    }
}

void TfrmFJMJMSXMgr::RefreshTotals() {
    try {
        ComPtr<IQWT_FJM_JMSummarys> lists[2];
        manager_->GetJSSummarys(lists[kModeJS]);
        manager_->GetMSSummarys(lists[kModeMS]);
        for (int m : {kModeJS, kModeMS}) {
            std::set<std::string> payees;
            Currency amount;
            for (int i = 0; lists[m] && i < lists[m]->GetCount(); ++i) {
                ComPtr<IQWT_YKYJ_JMSummary> row;
                lists[m]->GetItem(i, row);
                if (!row || row->GetVerifyState() == kJMStateUnfilled) continue;
                std::string nsrid;
                row->GetNSRID(nsrid);
                payees.insert(nsrid);
                amount += row->GetJMJE();
            }
            counts_[m] = static_cast<std::int32_t>(payees.size());
            amounts_[m] = amount;
        }
        ComPtr<IQWT_FJM_SSXDItems> xd;
        manager_->GetSSXDItems(xd);
        std::set<std::string> payees;
        Currency amount;
        for (int i = 0; xd && i < xd->Count(); ++i) {
            ComPtr<IQWT_FJM_SSXDItem> item;
            xd->GetItem(i, item);
            if (!item || item->GetTXZT() == 1) continue;
            std::string nsrid;
            item->GetNSRID(nsrid);
            payees.insert(nsrid);
            amount += item->GetJMSE();
        }
        counts_[kModeSSXD] = static_cast<std::int32_t>(payees.size());
        amounts_[kModeSSXD] = amount;
        for (int m = 0; m < 3; ++m) {
            lblCount[m]->setText(QString::number(counts_[m]));
            lblAmount[m]->setText(q(viewfw::sched::AmountText(amounts_[m])));
            pnlTotal[m]->setVisible(m == mode_);
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TfrmFJMJMSXMgr.RefreshTSL]") + e.what());
    }
}

void TfrmFJMJMSXMgr::ShowTab(int mode) {
    btnJSSX->SetActive(mode == kModeJS);
    btnMSSX->SetActive(mode == kModeMS);
    btnSSXD->SetActive(mode == kModeSSXD);
    pc_Import->setVisible(mode != kModeSSXD);
    LoadMode(mode);
}

bool TfrmFJMJMSXMgr::LoadMode(int mode) {
    TraceScope trace("TfrmFJMJMSXMgr.LoadData");
    query_->SetJMFS(mode);
    bool ok = false;
    const int state = cbxEdtTXZT->currentData().toInt(&ok);
    query_->SetTXZT(ok ? state : -1);
    query_->SetGH(edtEdtGH->text().trimmed().toStdString());
    query_->SetXM(edtEdtXM->text().trimmed().toStdString());
    query_->SetZZHM(edtEdtZZHM->text().trimmed().toStdString());
    ComPtr<IQWT_FJM_JMSummarys> zeroJM;
    ComPtr<IQWT_FJM_SSXDItems> zeroXD;
    manager_->GetZeroJMSummarys(zeroJM);
    manager_->GetZeroSSXDItems(zeroXD);
    if ((zeroJM ? zeroJM->GetCount() : 0) + (zeroXD ? zeroXD->Count() : 0) > 0) {
        manager_->ClearZeroList();
        GetUIService()->ShowInfo(jd::kInvalidCleared, 0);
    }
    if (mode == kModeSSXD) {
        if (manager_->LoadSSXDObjects(query_.get(), treaties_, nullptr) == -1) {
            LogError("获取税收协定事项失败：" + ManagerError());
            return false;
        }
        treatiesLoaded_ = true;
    } else if (manager_->LoadObjects(query_.get(), summaries_, nullptr) == -1) {
        LogError("获取减免事项失败：" + ManagerError());
        return false;
    }
    mode_ = mode;
    grid::TVSTTree* shown = mode == kModeSSXD ? VSTSSXD : VSTJMSX;
    if (mode != kModeSSXD) {
        auto columns = VSTJMSX->Model()->Columns();
        columns[5].Text = mode == kModeMS ? QStringLiteral("免税收入") : QStringLiteral("减免税额");
        VSTJMSX->Model()->SetColumns(columns);
    }
    VSTJMSX->setVisible(mode != kModeSSXD);
    VSTSSXD->setVisible(mode == kModeSSXD);
    shown->BeginUpdate();
    shown->Clear();
    shown->SetRootNodeCount(mode == kModeSSXD ? treaties_->Count() : summaries_->GetCount());
    shown->EndUpdate();
    for (int m = 0; m < 3; ++m) pnlTotal[m]->setVisible(m == mode_);
    return true;
}

void TfrmFJMJMSXMgr::SummaryText(grid::TVSTNode* node, int column, QString& text) const {
    text.clear();
    auto row = jd::rowOf<IQWT_YKYJ_JMSummary>(node);
    if (!row) return;
    std::string value, code;
    if (column <= 3) {
        ComPtr<INsrItem> payee;
        row->GetNsrItem(payee);
        if (payee) viewfw::sched::PayeeColumnText(payee.get(), column, value);
    } else if (column == 4) {
        row->GetSDXM(code);
        value = jd::dictName(viewfw::GetSDXMCodeDict(), code);
    } else if (column == 5) {
        value = viewfw::sched::AmountText(row->GetJMJE());
    } else if (column == 6) {
        value = viewfw::GetFillStateText(row->GetVerifyState());
    } else if (column == 7) {
        value = declared_ || row->GetVerifyState() == kJMStateConsistent ? "查看" : "填写";
    }
    text = q(value);
}

void TfrmFJMJMSXMgr::TreatyText(grid::TVSTNode* node, int column, QString& text) const {
    text.clear();
    auto item = jd::rowOf<IQWT_FJM_SSXDItem>(node);
    if (!item) return;
    std::string value, code;
    if (column <= 3) {
        ComPtr<INsrItem> payee;
        item->GetNsrItem(payee);
        if (payee) viewfw::sched::PayeeColumnText(payee.get(), column, value);
    } else if (column == 4) {
        item->GetSDXM(code);
        value = jd::dictName(viewfw::GetSDXMCodeDict(), code);
    } else if (column == 5) {
        item->GetXDNR(code);
        if (auto dict = viewfw::nonres::GetJMXXCodeDict(); dict && !code.empty()) dict->GetXDNRMCByDM(code, value);
    } else if (column == 6) {
        item->GetJMG_DQ(code);
        if (code.empty()) item->GetXDGJDM(code);
        value = jd::dictName(viewfw::GetGJDQCodeDict(), code);
    } else if (column == 7) {
        item->GetSSXDMCJTK(value);
    } else if (column == 8) {
        value = viewfw::sched::AmountText(item->GetJMSE());
    } else if (column == 9) {
        value = viewfw::GetFillStateText(item->GetTXZT());
    }
    text = q(value);
}

void TfrmFJMJMSXMgr::SortGrid(grid::TVSTTree* tree, int column, bool amount) {
    const int g = tree == VSTSSXD ? 1 : 0;
    ascending_[g] = column == sortColumn_[g] ? !ascending_[g] : true;
    sortColumn_[g] = column;
    tree->Model()->SortTopLevel(
        [this, tree, column, amount](grid::TVSTNode* a, grid::TVSTNode* b) {
            QString x, y;
            if (tree == VSTSSXD && column == 6) {
                // The country column sorts by the payee's treaty country.
                std::string cx, cy;
                if (auto i = jd::rowOf<IQWT_FJM_SSXDItem>(a)) i->GetXDGJDM(cx);
                if (auto i = jd::rowOf<IQWT_FJM_SSXDItem>(b)) i->GetXDGJDM(cy);
                x = q(jd::dictName(viewfw::GetGJDQCodeDict(), cx));
                y = q(jd::dictName(viewfw::GetGJDQCodeDict(), cy));
            } else {
                tree->OnGetText(a, column, x);
                tree->OnGetText(b, column, y);
            }
            return viewfw::sched::CompareScheduleCells(x, y, amount);
        },
        ascending_[g]);
    tree->SetSortIndicator(column, ascending_[g] ? Qt::AscendingOrder : Qt::DescendingOrder, true);
}

void TfrmFJMJMSXMgr::btnClearClick() {
    edtEdtGH->clear();
    edtEdtXM->clear();
    edtEdtZZHM->clear();
    cbxEdtTXZT->setCurrentIndex(0);
}

void TfrmFJMJMSXMgr::btnFindClick() {
    const bool show = !pnlSearch->isVisible();
    pnlSearch->setVisible(show);
    btn_Find->SetCaption(show ? QStringLiteral("收折查询条件") : QStringLiteral("展开查询条件"));
}

void TfrmFJMJMSXMgr::btnNextClick() {
    if (CallerHandle != 0) win::SendWinMessage(CallerHandle, win::msg::GotoDeclareStep, 3, 0);
    close();
}

void TfrmFJMJMSXMgr::EditRow(int row) {
    TraceScope trace("TfrmFJMJMSXMgr.EditRow");
    try {
        if (mode_ == kModeSSXD) {
            ComPtr<IQWT_FJM_SSXDItem> item;
            treaties_->GetItem(row, item);
            if (item) ShowFJMSSXDMXEdit(item.get(), [this] { RefreshTotals(); });
            VSTSSXD->viewport()->update();
            return;
        }
        if (row < 0 || row >= summaries_->GetCount()) return;
        int index = row;
        ShowFJMJMSXEdit(mode_, summaries_.get(), index, [this] { RefreshTotals(); }, saved_);
        VSTJMSX->viewport()->update();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("填写", "[TfrmFJMJMSXMgr.EditRow]", e);
    }
}

void TfrmFJMJMSXMgr::ImportSelect(const kit::TPopRec& entry) {
    if (entry.Name == QStringLiteral("N_Import")) DoImport();
    else if (entry.Name == QStringLiteral("N_MBXZ")) DoDownloadTemplate();
}

void TfrmFJMJMSXMgr::ExportSelect(const kit::TPopRec& entry) {
    if (entry.Name == QStringLiteral("N_ExportJmsx")) DoExportSchedule();
    else if (entry.Name == QStringLiteral("N_ExportSsxd")) DoExportTreatyReports();
}

void TfrmFJMJMSXMgr::DoImport() {
    TraceScope trace("TfrmFJMJMSXMgr.N_ImportClick");
    try {
        auto ui = GetUIService();
        std::string file;
        if (!ui->OpenFileDialog(file, "打开", "", "导入文件（*.xls;*.xlsx）|*.xls;*.xlsx")) return;
        ComPtr<IQWT_FJM_JMSummarys> list;
        manager_->NewJMSummarys(list);
        list->CopyFrom(summaries_.get());
        if (manager_->ImportJMFromFile(file, list, progress_.get()) == -1) {
            ui->ShowInfo(ManagerError(), 0);
            return;
        }
        ComPtr<IErrorInfo> result;
        manager_->GetErrorInfo(result);
        if (!list || list->GetCount() == 0) {
            viewfw::ShowResultMessage("导入结果", result.get(), "关闭");
            return;
        }
        if (!viewfw::sched::ConfirmImportCheck(result.get())) return;
        if (manager_->SaveObjects(list.get(), 0, progress_.get()) != 0) {
            ui->ShowInfo("导入失败", 0);
            return;
        }
        const std::string notice = ManagerError();
        if (!notice.empty()) ui->ShowResultText(notice, "保存;关闭", "结果");
        else ui->ShowInfo("导入成功", 0);
        ReloadAfterImport();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导入", "[TfrmFJMJMSXMgr.N_ImportClick]", e);
    }
}

void TfrmFJMJMSXMgr::ReloadAfterImport() {
    if (manager_->Init(sdyf_, "") != 0) {
        GetUIService()->ShowInfo(ManagerError(), 0);
        return;
    }
    RefreshTotals();
    ComPtr<IQWT_FJM_JMSummarys> zero;
    manager_->GetZeroJMSummarys(zero);
    if (zero && zero->GetCount() > 0) {
        // The lines whose income amount is gone are removed, as the schedule may not keep them.
        if (manager_->SaveObjects(zero.get(), 1, progress_.get()) != 0) {
            ComPtr<IErrorInfo> error;
            manager_->GetErrorInfo(error);
            viewfw::ShowResultMessage("清除失败", error.get(), "关闭");
            return;
        }
        GetUIService()->ShowInfo(jd::kInvalidCleared, 0);
        zero->Clear();
    }
    LoadMode(mode_);
}

void TfrmFJMJMSXMgr::DoDownloadTemplate() {
    TraceScope trace("TfrmJMSXMgr.N_MBXZClick");
    try {
        auto ui = GetUIService();
        std::string chosen = "非居民所得减免事项附表导入模板";
        if (!ui->SaveFileDialog(chosen, "保存", "xls", "导出EXCEL文件（*.xls）|*.xls")) return;
        const std::string file = viewfw::sched::WithXlsExtension(chosen);
        auto funcs = GetBaseFuncs();
        if (funcs && !funcs->CheckOutputFile(file)) return;
        if (funcs && funcs->IsFileInUse(file)) {
            ui->ShowInfo(viewfw::sched::FileInUseText(file), 0);
            return;
        }
        if (manager_->ExportTemplate(file, progress_.get()) != 0) {
            ComPtr<IErrorInfo> error;
            manager_->GetErrorInfo(error);
            viewfw::sched::ShowFailure(error.get(), "模板下载结果", "模板下载失败。");
            return;
        }
        ui->ShowInfo("模板下载成功。", 0);
    } catch (const std::exception& e) {
        LogError(std::string("[TfrmJMSXMgr.N_MBXZClick]") + e.what());
    }
}

void TfrmFJMJMSXMgr::DoExportSchedule() {
    TraceScope trace("TfrmFJMJMSXMgr.N_ExportJmsxClick");
    try {
        auto ui = GetUIService();
        // Both relief kinds are needed: the shown list stays, the other kind is loaded apart.
        ComPtr<IQWT_FJM_JMQueryCondition> condition;
        manager_->NewJMQueryCondition(condition);
        condition->SetTXZT(0);
        ComPtr<IQWT_FJM_JMSummarys> lists[2];
        for (int m : {kModeJS, kModeMS}) {
            condition->SetJMFS(m);
            if (manager_->LoadObjects(condition.get(), lists[m], nullptr) == -1) {
                ui->ShowInfo("获取减免事项失败：" + ManagerError(), 0);
                return;
            }
        }
        ComPtr<IQWT_FJM_SSXDItems> treaties = treaties_;
        if (!treatiesLoaded_ || treaties->Count() == 0) {
            treaties.reset();
            condition->SetJMFS(kModeSSXD);
            if (manager_->LoadSSXDObjects(condition.get(), treaties, nullptr) == -1) {
                ui->ShowInfo("获取减免事项失败：" + ManagerError(), 0);
                return;
            }
        }
        const std::string month = viewfw::sched::MonthCaption(sdyf_);
        if (lists[0]->GetCount() == 0 && lists[1]->GetCount() == 0 && (!treaties || treaties->Count() == 0)) {
            ui->ShowInfo(Format("您在[%s]没有可导出的事项。", month), 0);
            return;
        }
        ComPtr<IExportInfo> info = viewfw::paged::NewFactoryObject<IExportInfo>();
        if (!info) return;
        std::string agent;
        if (auto kjywr = GetGlobalKjywrInfo()) kjywr->GetKJYWRMC(agent);
        info->SetFileName(Format("%s_%s_非居民所得减免事项附表", agent, month));
        if (viewfw::ShowExportFBOption("非居民减免事项附表导出", info, "导出EXCEL文件（*.xls）|*.xls") != 0) return;
        if (manager_->ExportObjects(lists[0].get(), lists[1].get(), treaties.get(), info.get(), progress_.get()) != 0) {
            ComPtr<IErrorInfo> error;
            manager_->GetErrorInfo(error);
            viewfw::sched::ShowFailure(error.get(), "导出结果", "导出失败。");
            return;
        }
        ui->ShowInfo("导出成功。", 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "[TfrmFJMJMSXMgr.N_ExportJmsxClick]", e);
    }
}

void TfrmFJMJMSXMgr::DoExportTreatyReports() {
    TraceScope trace("TfrmFJMJMSXMgr.N_ExportSsxdClick");
    try {
        auto ui = GetUIService();
        std::string agent;
        if (auto kjywr = GetGlobalKjywrInfo()) kjywr->GetKJYWRMC(agent);
        const std::string month = viewfw::sched::MonthCaption(sdyf_);
        std::string zip = Format("%s_%s_非居民纳税人享受协定待遇信息报告表", agent, month);
        if (!ui->SaveFileDialog(zip, "非居民纳税人享受协定待遇信息导出", "zip", "导出EXCEL文件（*.zip）|*.zip")) return;
        if (lowerCase(fs::path(zip).extension().string()) != ".zip") zip += ".zip";
        auto funcs = GetBaseFuncs();
        if (!funcs->CheckOutputFile(zip)) return;
        if (funcs->IsFileInUse(zip)) {
            ui->ShowInfo(viewfw::sched::FileInUseText(zip), 0);
            return;
        }
        std::string templates, temp;
        if (auto app = GetGlobalSubAppInfo()) {
            app->GetTemplatesPath(templates);
            app->GetTempPath(temp);
        }
        const fs::path templateFile = fs::path(templates) / "非居民纳税人享受协定待遇信息报告表.xlsx";
        const fs::path work = fs::path(temp) / "FJMSSXDExport";
        std::error_code ec;
        fs::remove_all(work, ec);  // what an earlier export left
        fs::create_directories(work, ec);
        fs::permissions(work, fs::perms::owner_all, ec);
        if (!treatiesLoaded_) {
            query_->SetJMFS(kModeSSXD);
            if (manager_->LoadSSXDObjects(query_.get(), treaties_, nullptr) == -1) {
                ui->ShowInfo("获取税收协定事项失败：" + ManagerError(), 0);
                return;
            }
            treatiesLoaded_ = true;
        }
        auto excel = GetGlobalExcelService();
        if (!excel) throw std::runtime_error("创建Excel管理组件接口失败！");
        std::string files;
        for (int i = 0; i < treaties_->Count(); ++i) {
            ComPtr<IQWT_FJM_SSXDItem> item;
            treaties_->GetItem(i, item);
            if (!item || item->GetTXZT() == 1) continue;
            const std::string written = WriteTreatyReport(excel.get(), templateFile.string(), work, item.get());
            if (written.empty()) return;
            files += written + "\n";
        }
        if (files.empty()) {
            ui->ShowInfo("没有可以导出的数据，请先填写完整税收协定附表。", 0);
            return;
        }
        if (!funcs->ZipFiles(files, zip)) {
            ui->ShowInfo("导出失败，压缩导出文件失败。", 0);
            return;
        }
        fs::remove_all(work, ec);
        ui->ShowInfo("导出成功。", 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("导出", "[TfrmFJMJMSXMgr.N_ExportSsxdClick]", e);
    }
}

std::string TfrmFJMJMSXMgr::WriteTreatyReport(IExcelService* excel, const std::string& templateFile,
                                              const std::filesystem::path& work, IQWT_FJM_SSXDItem* item) {
    auto ui = GetUIService();
    ComPtr<INsrItem> payee;
    item->GetNsrItem(payee);
    std::string name, type, number;
    if (payee) {
        viewfw::sched::PayeeColumnText(payee.get(), 1, name);
        viewfw::sched::PayeeColumnText(payee.get(), 2, type);
        viewfw::sched::PayeeColumnText(payee.get(), 3, number);
    }
    // Two payees of one name and document never overwrite each other: "(1)", "(2)", ... follow.
    fs::path file = work / Format("%s_%s_%s.xlsx", name, type, number);
    for (int n = 1; fs::exists(file); ++n) file = work / Format("%s_%s_%s(%d).xlsx", name, type, number, n);
    std::string error;
    if (!excel->Open(templateFile)) {
        excel->GetLastError(error);
        ui->ShowInfo(error.empty() ? "打开模板失败：" + templateFile : error, 0);
        return {};
    }
    ComPtr<IExcelSheet> sheet;
    ComPtr<IExcelCells> cells;
    if (excel->SetActiveSheet(0)) excel->GetActiveSheet(sheet);
    if (sheet) sheet->GetCells(cells);
    if (!cells) {
        excel->Close();
        ui->ShowInfo("打开模板失败：" + templateFile, 0);
        return {};
    }
    auto text = [&](int col, int row, const std::string& value) { cells->SetText(col, row, value); };
    std::string v, w, code;
    if (payee) {
        payee->GetWJR_XM(v);
        text(1, 3, v);
        payee->GetNSRSBH(v);
        text(4, 3, v);
    }
    item->GetJMG_MC(v);
    text(1, 4, v);
    item->GetJMG_NSRSBH(v);
    text(4, 4, v);
    item->GetLXDZ_XXDZ(v);
    item->GetYZBM(w);
    text(1, 5, v + ";\n" + w);
    item->GetLXDH(v);
    text(4, 5, v);
    item->GetJMG_LXDZ(v);
    item->GetJMG_YZBM(w);
    text(1, 6, v + ";\n" + w);
    item->GetJMG_LXDH(v);
    text(4, 6, v);
    item->GetXDGJDM(code);
    text(1, 7, jd::dictName(viewfw::GetGJDQCodeDict(), code));
    item->GetDZYX(v);
    text(4, 7, v);
    item->GetSSXDMCJTK(v);
    text(1, 8, v);
    item->GetXDNR(code);
    v.clear();
    if (auto dict = viewfw::nonres::GetJMXXCodeDict(); dict && !code.empty()) dict->GetXDNRMCByDM(code, v);
    text(4, 8, v);
    item->GetSFQDZM(code);
    if (!code.empty()) {
        v.clear();
        if (auto yesNo = viewfw::GetSIFUCodeDict()) yesNo->GetMCBySFDM(code, v);
        text(4, 9, v);
    }
    cells->SetNumber(1, 10, std::stod(viewfw::sched::AmountText(item->GetSRE())));
    cells->SetNumber(4, 10, std::stod(viewfw::sched::AmountText(item->GetJMSE())));
    item->GetZCBH(v);
    item->GetSM(w);
    text(4, 11, v.empty() ? w : v + ";\n" + w);
    const bool saved = excel->SaveAs(file.string());
    if (!saved) excel->GetLastError(error);
    excel->Close();
    if (!saved) {
        ui->ShowInfo(error.empty() ? "保存文件失败：" + file.string() : error, 0);
        return {};
    }
    return file.string();
}

QWidget* CreateFJMJMSXMgr(std::intptr_t callerHandle) {
    auto* view = new TfrmFJMJMSXMgr(nullptr);
    view->CallerHandle = callerHandle;
    return view;
}

}  // namespace qwt::nonres::views
