/*
 * Shows two clickable lists for the tax month: one of income items, one of attached schedules,
 * each row with a head count, an amount, a fill state and links. TChoiceView builds the shared
 * grid and binds its handlers; the derived views supply rows, cell texts, state colours and click
 * actions by row index. Data flows one way: FormShow calls InitNodeItems, which asks the kernel
 * managers for totals, then RefreshUI recreates the nodes, and the grid pulls texts from the rows
 * as it paints. A click becomes a parameter string for ExecuteYKYJFunction or, for income items, a
 * deletion followed by a reload. The openers at the end keep one living instance per view in the
 * two global pointers.
 */
#include "wagetax/views/selectviews.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <exception>
#include <functional>
#include <set>
#include <stdexcept>

#include "kernel/bo/relief/jm_fill.h"
#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_match.h"
#include "kernel/intf/schedjm.h"
#include "kernel/intf/schedsyjkbx.h"
#include "kernel/intf/schedsyylbx.h"
#include "kernel/intf/schedule.h"
#include "kernel/intf/zxfjkc.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "platform/win/winmsg.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/familydesk.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/viewopeners.h"
#include "wagetax/views/viewsupport.h"
#include "viewfw/failurereport.h"

namespace qwt::wagetax::views {

namespace selectviews_detail {

constexpr kit::TColor kLinkColor = 16024898;
constexpr kit::TColor kUnfilledColor = 4281852;
constexpr kit::TColor kFilledColor = 8176433;
// GetClickCzText cuts words out of the cell text and MouseUp compares them with these two
// constants, so they must match the words in Tfrm_SelectSDXM::CellText character for character.
constexpr const char* kClear = "清除数据";
constexpr const char* kFill = "填写";

// At most one living instance of each view; cleared when it is destroyed.
Tfrm_SelectSDXM* g_sdxmView = nullptr;
Tfrm_SelectFuB* g_fubView = nullptr;

grid::TVSTHeaderColumn Column(const char* text, int width, bool right = false) {
    grid::TVSTHeaderColumn c;
    c.Text = QString::fromUtf8(text);
    c.Width = width;
    if (right) c.Alignment = Qt::AlignRight | Qt::AlignVCenter;
    return c;
}

QString AmountText(Currency amount) { return QString::fromStdString(FormatCurrency("0.00", amount)); }

using CM = IQWT_YKYJ_CategoryManager;
// The category's getters each fill a pointer of their own interface type. This calls one through a
// member pointer and returns the result as the common base, so the table can hold them all alike.
// A getter that leaves its pointer null gives a null result, which InitNodeItems turns into an
// exception.
template <class M>
ComPtr<IQWT_YKYJ_TaxItemManager> ItemManager(CM* category, void (CM::*getter)(ComPtr<M>&)) {
    ComPtr<M> typed;
    (category->*getter)(typed);
    return ComPtr<IQWT_YKYJ_TaxItemManager>(typed.get());
}

// The item rows: fill-view function code, income-item code, default name, summary codes.
struct ItemRow {
    // Tells rows apart where itemCode can't: two rows share item code 0400 and differ in function
    // code and summary codes.
    const char* funcCode;
    const char* itemCode;
    // Used when neither the manager nor the dictionary gives a name. It is empty for the first
    // row, whose name comes from its manager.
    const char* name;
    // Called with the category manager at each load, so the static table itself holds no manager.
    std::function<ComPtr<IQWT_YKYJ_TaxItemManager>(CM*)> manager;
    std::vector<std::string> summaryCodes;  // empty: the item code itself
};

// Positions in this table carry meaning: kInitOrder lists them, and InitNodeItems treats row 0 and
// row 12 specially. Inserting or moving a row means adjusting those places too. The table is built
// on the first call and then shared.
const std::vector<ItemRow>& ItemRows() {
    static const std::vector<ItemRow> rows = {
        {"06-02-01-00", "0101", "", [](CM* c) { return ItemManager(c, &CM::GetGZXJManager); }, {}},
        {"06-02-01-01", "0103", "全年一次性奖金收入", [](CM* c) { return ItemManager(c, &CM::GetQNJManager); }, {}},
        {"06-02-01-07", "0107", "内退一次性补偿金", [](CM* c) { return ItemManager(c, &CM::GetNTBCManager); }, {}},
        {"06-02-01-02", "0110", "年金领取", [](CM* c) { return ItemManager(c, &CM::GetNJLQManager); }, {}},
        {"06-02-01-04", "0108", "解除劳动合同一次性补偿金",
         [](CM* c) { return ItemManager(c, &CM::GetJCLDHTYCXBCManager); }, {}},
        {"06-02-01-05", "0112", "央企负责人绩效薪金延期兑现收入和任期奖励",
         [](CM* c) { return ItemManager(c, &CM::GetYQFZRSRManager); }, {}},
        {"06-02-01-06", "0113", "单位低价向职工售房", [](CM* c) { return ItemManager(c, &CM::GetDWDJXZGSFManager); }, {}},
        {"06-02-06-00", "0400", "劳务报酬(保险营销员、证券经纪人、其他连续劳务)",
         [](CM* c) { return ItemManager(c, &CM::GetAccumulateLWBCManager); }, {"0402", "0403", "0489"}},
        {"06-02-02-00", "0400", "劳务报酬(一般劳务、其他非连续劳务)",
         [](CM* c) { return ItemManager(c, &CM::GetLWBCManager); }, {"0401", "0499"}},
        {"06-02-03-00", "0500", "稿酬所得", [](CM* c) { return ItemManager(c, &CM::GetGCSDManager); }, {}},
        {"06-02-04-00", "0600", "特许权使用费所得", [](CM* c) { return ItemManager(c, &CM::GetTXQSYFSDManager); }, {}},
        {"06-02-01-03", "0111", "提前退休一次性补贴", [](CM* c) { return ItemManager(c, &CM::GetTQTXManager); }, {}},
        {"06-02-05-00", "0109", "个人股权激励收入", [](CM* c) { return ItemManager(c, &CM::GetGQJLManager); }, {}},
        {"06-02-01-08", "0114", "税收递延型商业养老金",
         [](CM* c) { return ItemManager(c, &CM::GetSSDYXSYYLJManager); }, {}},
    };
    return rows;
}

// The order in which the item managers prepare the month.
constexpr int kInitOrder[] = {0, 2, 8, 9, 10, 1, 3, 12, 4, 5, 6, 11, 7, 13};

}  // namespace selectviews_detail

namespace svd = selectviews_detail;
namespace sup = support;

ComPtr<IQWT_ZXFJKC_CategoryManager> QWT_ZXFJKC_CategoryManager() {
    // Static, so the slot keeps its value between calls to this function.
    static IInterface* slot = nullptr;
    return getGuardedSingleton<IQWT_ZXFJKC_CategoryManager>("创建专项附加扣除综合管理接口失败！",
                                                            "[QWT_ZXFJKC_CategoryManager]", slot);
}

// ---- the common frame ----------------------------------------------------------------------------

TChoiceView::TChoiceView(QWidget* parent, const char* title) : viewfw::Tfrm_CustomedViewer(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout();
    QFont bold(QStringLiteral("微软雅黑"));
    bold.setPixelSize(16);
    bold.setBold(true);
    lbl_NY = new QLabel(this);
    lbl_NY->setObjectName(QStringLiteral("lbl_NY"));
    lbl_NY->setFont(bold);
    lbl_Title = new QLabel(QString::fromUtf8(title), this);
    lbl_Title->setFont(bold);
    head->addWidget(lbl_NY);
    head->addWidget(lbl_Title);
    head->addStretch(1);
    outer->addLayout(head);
    VSTMain = new grid::TVSTTree(this);
    VSTMain->setObjectName(QStringLiteral("VSTMain"));
    // With no horizontal scrolling, a column that runs past the right edge can't be reached, so
    // the fixed column widths have to fit the space the container gives.
    VSTMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    VSTMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Without tracking, Qt reports moves only while a button is held, and the hand cursor over the
    // links would not appear on plain hovering.
    VSTMain->setMouseTracking(true);
    outer->addWidget(VSTMain, 1);
    grid::TVstUtils::InitVstStyle(VSTMain);

    // A failure here is reported and leaves the month label empty, but construction goes on, so
    // the handlers below are still bound.
    try {
        sup::DeclareManager()->GetSDYF(SDYF);
        std::string month;
        GetBaseFuncs()->FormatDateText(SDYF, "yyyy年MM月", month);
        lbl_NY->setText(QString::fromStdString(month));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "[" + ClassName() + ".Create]", e);
    }

    // Nodes can outlive their rows for a moment: a reload empties the row list before RefreshUI
    // rebuilds the grid, and a message box shown in between lets the grid repaint. The index check
    // keeps such a repaint from reading past the end; the handlers below check for the same
    // reason.
    VSTMain->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) {
        if (node && node->Index() < RowCount()) CellText(node->Index(), column, text);
    };
    VSTMain->OnPaintText = [this](grid::TVSTNode* node, int column, grid::TVSTPaintText& text) {
        if (!node || node->Index() >= RowCount()) return;
        // Columns 0 and 4 are the ones that react to a click in both derived views, so they get
        // the link colour here and the hand cursor in OnMouseMove. The three places have to agree.
        if (column == 0 || column == 4) text.TextColor = kit::ToQColor(svd::kLinkColor);
        if (column == 3) {
            const QColor c = StateColor(StateOf(node->Index()));
            // An invalid colour means the state has none of its own, and the grid's default stays.
            if (c.isValid()) text.TextColor = c;
        }
    };
    VSTMain->OnMouseMove = [this](QMouseEvent* e) {
        int column = -1;
        grid::TVSTNode* node = VSTMain->HitTest(e->position().toPoint(), &column);
        VSTMain->viewport()->setCursor(node && (column == 0 || column == 4) ? Qt::PointingHandCursor
                                                                             : Qt::ArrowCursor);
    };
    VSTMain->OnMouseUp = [this](QMouseEvent* e) {
        if (e->button() != Qt::LeftButton) return;
        int column = -1;
        grid::TVSTNode* node = VSTMain->HitTest(e->position().toPoint(), &column);
        if (!node || node->Index() >= RowCount()) return;
        // Focus and repaint come before MouseUp because that call may rebuild the grid, as
        // ClearData does, after which node no longer exists.
        VSTMain->SetFocusedNode(node);
        VSTMain->viewport()->update();
        MouseUp(node->Index(), column, e->position().toPoint());
    };
}

// The rows must be loaded first: RefreshUI only creates as many nodes as there are rows and loads
// nothing itself.
void TChoiceView::FormShow() {
    viewfw::Tfrm_CustomedViewer::FormShow();
    InitNodeItems();
    RefreshUI();
}

void TChoiceView::RefreshUI() {
    TraceScope trace(ClassName() + ".RefreshUI");
    try {
        // Clearing first drops every old node, so nothing from the previous load survives even
        // when the row count is unchanged. Texts are fetched later through OnGetText.
        VSTMain->Clear();
        VSTMain->SetRootNodeCount(RowCount());
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("显示数据", "[" + ClassName() + ".RefreshUI]", e);
    }
}

void TChoiceView::FormClose(win::CloseAction& action) {
    // The grid is emptied before the rows, so no node is left pointing at a row that is gone.
    VSTMain->Clear();
    ClearRows();
    viewfw::Tfrm_CustomedViewer::FormClose(action);
}

// The view sits in a container panel, and the main view is taken to be that panel's parent. Gives
// 0 when either level is missing.
win::WinHandle TChoiceView::MainViewHandle() const {
    QWidget* panel = parentWidget();
    return panel && panel->parentWidget() ? win::HandleOf(panel->parentWidget()) : 0;
}

// ---- income items ----------------------------------------------------------------------------------

Tfrm_SelectSDXM::Tfrm_SelectSDXM(QWidget* parent) : TChoiceView(parent, "综合所得预扣预缴表") {
    ModuleCode = "frmZHSDSB";
    // The shared handlers in TChoiceView go by column number: 0 and 4 are links and 3 is coloured
    // by state. Reordering the columns here means changing those handlers and CellText as well.
    VSTMain->SetHeaderColumns({svd::Column("所得项目名称", 401),
                               svd::Column("填写人数", 160, true),
                               svd::Column("收入合计", 200, true),
                               svd::Column("状态", 150),
                               svd::Column("操作", 150)},
                              0);
    svd::g_sdxmView = this;
}

Tfrm_SelectSDXM::~Tfrm_SelectSDXM() {
    // The pointer is cleared only if it still refers to this instance, so destroying an older view
    // can't wipe out the entry of a newer one.
    if (svd::g_sdxmView == this) svd::g_sdxmView = nullptr;
}

// Works in two passes: first it fetches and initialises all managers in kInitOrder, then it builds
// the rows in table order. A failure in the first pass leaves the list empty; an exception in the
// second keeps the rows already added.
void Tfrm_SelectSDXM::InitNodeItems() {
    try {
        items_.clear();
        auto category = GetYKYJCategoryManager();
        if (!category) return;
        const auto& rows = svd::ItemRows();
        std::vector<ComPtr<IQWT_YKYJ_TaxItemManager>> managers(rows.size());
        // The index addresses both rows and managers, so each manager lands at its display
        // position although the preparation runs in a different order.
        for (int i : svd::kInitOrder) {
            managers[i] = rows[i].manager(category.get());
            if (!managers[i]) throw std::runtime_error("所得项目管理接口不可用");
            // Any non-zero result counts as failure. The manager's own message is shown and no
            // rows are listed, not even for the managers already initialised.
            if (managers[i]->Init() != 0) {
                sup::ShowInfo(sup::ErrorOf(managers[i].get()));
                return;
            }
        }
        ComPtr<IQWT_YKYJ_TaxItemManagerHZXM> summary;
        category->GetHZXMManager(summary);
        ComPtr<ISDXMCodeDict> dict;
        // Caught separately because the dictionary only supplies names: if it fails, dict stays
        // null and the rows fall back on the table's default names.
        try {
            dict = viewfw::GetSDXMCodeDict();
        } catch (const std::exception& e) {
            viewfw::ReportActionFailure("加载数据", "Tfrm_SelectSDXM.InitNodeItems", e);
        }
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const svd::ItemRow& row = rows[i];
            TSDXMShowItem item;
            item.ItemCode = row.itemCode;
            item.FuncCode = row.funcCode;
            item.Manager = managers[i];
            // Row 0 takes its name from the manager. The others look it up by item code, except
            // rows with summary codes: both of those carry 0400 and would get the same name, so
            // they keep the table's text.
            if (i == 0) {
                managers[i]->GetSDXMMC(item.Name);
            } else if (row.summaryCodes.empty() && dict) {
                dict->GetNameByCode(item.ItemCode, item.Name);
            }
            if (item.Name.empty()) item.Name = row.name;
            item.Persons = managers[i]->GetSBCBSBRS();
            item.Amount = managers[i]->GetSBCBSRE();
            // Row 12 is item 0109, whose amount is read through its own interface and replaces the
            // general figure. If the manager doesn't offer that interface, the general figure
            // stays.
            if (i == 12) {
                ComPtr<IQWT_YKYJ_TaxItemManagerGQJL> gqjl(managers[i].as<IQWT_YKYJ_TaxItemManagerGQJL>());
                if (gqjl) item.Amount = gqjl->GetBQSRE();
            }
            // Summary entries are added on top of the manager's own figures. If the 0400 row with
            // codes 0402, 0403 and 0489 has 3 persons of its own and the summary counts are 2, 0
            // and 1, it shows 6. A row without codes adds just the count for its item code.
            const std::vector<std::string> codes =
                row.summaryCodes.empty() ? std::vector<std::string>{item.ItemCode} : row.summaryCodes;
            if (summary) {
                for (const auto& code : codes) {
                    item.Persons += summary->GetCount(code);
                    item.Amount = item.Amount + summary->GetSRE(code);
                }
            }
            // The head count alone decides the state; an amount with no persons still reads as
            // unfilled.
            item.State = item.Persons == 0 ? "未填写" : "已填写";
            items_.push_back(std::move(item));
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载数据", "Tfrm_SelectSDXM.InitNodeItems", e);
    }
}

// Expects a valid row index, which the callers check beforehand.
void Tfrm_SelectSDXM::CellText(int row, int column, QString& text) const {
    const TSDXMShowItem& item = items_[row];
    switch (column) {
        case 0: text = QString::fromStdString(item.Name); break;
        case 1: text = QString::number(item.Persons); break;
        case 2: text = svd::AmountText(item.Amount); break;
        case 3: text = QString::fromStdString(item.State); break;
        case 4:
            // Without data the second word is replaced by 15 spaces. The text still contains a
            // double space, so GetClickCzText splits it as usual, and the right part trims to an
            // empty string that triggers nothing.
            text = item.Persons > 0 ? QStringLiteral("填写  清除数据") : QStringLiteral("填写") + QString(15, ' ');
            break;
        default: break;
    }
}

QColor Tfrm_SelectSDXM::StateColor(const std::string& state) const {
    if (state == "未填写") return kit::ToQColor(svd::kUnfilledColor);
    if (state == "已填写") return kit::ToQColor(svd::kFilledColor);
    return {};
}

// Works out which word of the action cell lies under x by measuring the text as if it were centred
// in the column. An empty result means no word was hit or something failed, and MouseUp then does
// nothing.
std::string Tfrm_SelectSDXM::GetClickCzText(int row, int x) const {
    try {
        if (row < 0 || row >= RowCount()) return {};
        QString text;
        CellText(row, 4, text);
        const QFontMetrics fm(VSTMain->font());
        const QRect cell = VSTMain->CellRect(VSTMain->Model()->TopNode(row), 4);
        const int left = cell.left();
        const int width = VSTMain->header()->sectionSize(4);
        const int at = text.indexOf(QStringLiteral("  "));
        // Applies to a text of a single word, for which the whole cell counts as that word.
        if (at < 0) return x > left && x <= left + width ? text.trimmed().toStdString() : std::string();
        const QString leftWord = text.left(at);
        const QString rightWord = text.mid(at + 2);
        // The split lies at the left margin of the centred text, plus the first word, plus half
        // the gap, moved 20 pixels left in favour of the second word. With left 911, width 150,
        // text 110, first word 28 and gap 8 it is 911 + 20 + 28 + 4 - 20 = 943, so x 930 gives the
        // first word and 950 the second.
        const int boundary = left + (width - fm.horizontalAdvance(text)) / 2 + fm.horizontalAdvance(leftWord) +
                             fm.horizontalAdvance(QStringLiteral("  ")) / 2 - 20;
        if (x > left && x < boundary) return leftWord.trimmed().toStdString();
        if (x >= boundary && x <= left + width) return rightWord.trimmed().toStdString();
    } catch (const std::exception& e) {
        // Asked for while the pointer moves over a cell: a box per cell would flood the user.
        LogError(std::string("[Tfrm_SelectSDXM.GetClickCzText]") + e.what());
    }
    return {};
}

void Tfrm_SelectSDXM::MouseUp(int row, int column, const QPoint& pos) {
    if (column == 0) {
        OpenSDXMItem(items_[row]);
        return;
    }
    if (column != 4) return;
    const std::string word = GetClickCzText(row, pos.x());
    if (word == svd::kFill) OpenSDXMItem(items_[row]);
    else if (word == svd::kClear && items_[row].Persons > 0) ClearData(items_[row]);
}

void Tfrm_SelectSDXM::OpenSDXMItem(const TSDXMShowItem& item) {
    try {
        std::string params = sup::SetParam({}, "SDXM", item.ItemCode);
        // Code is the same for every item; the row's own function travels in NbFuncCode. Item
        // 0103, for example, sends Code 06-02-01-00 with NbFuncCode 06-02-01-01.
        params = sup::SetParam(params, "Code", "06-02-01-00");
        params = sup::SetParam(params, "NbFuncCode", item.FuncCode);
        params = sup::SetParam(params, "FYKYJMainForm", std::to_string(MainViewHandle()));
        params = sup::SetParam(params, "PrevFuncCode", sup::kPrevFuncCode);
        ExecuteYKYJFunction(Owner, parentWidget(), params);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "Tfrm_SelectSDXM.OpenSDXMItem", e);
    }
}

// Deletes an item's month data, then its summary entry where one is in use, then reloads the list
// and tells the main view. Until the first deletion succeeds, each exit leaves data and list as
// they were.
void Tfrm_SelectSDXM::ClearData(const TSDXMShowItem& source) {
    TraceScope trace("Tfrm_SelectSDXM.ClearData");
    try {
        const TSDXMShowItem item = source;  // the rows are rebuilt below
        auto declare = sup::DeclareManager();
        // Checked before asking the user: once the month is declared, its data may not be deleted.
        if (declare->IsDeclared()) {
            sup::ShowInfo("您本月[" + SDYF + "]数据已经申报，不能删除数据！");
            return;
        }
        auto ui = GetUIService();
        if (ui->AskYesNo("确定删除该所得项目数据吗？") != 1) return;
        ComPtr<IProgressView> progress;
        ui->GetProgressView(progress);
        // Deletion goes through SaveObjects; this entry in the parameters selects it, and -1
        // reports failure.
        std::string params = "SAVETYPE=DELFFYF;";
        if (item.Manager->SaveObjects(nullptr, params, progress.get()) == -1) {
            sup::ShowInfo(sup::ErrorOf(item.Manager.get()));
            return;
        }
        std::string code;
        item.Manager->GetSDXM(code);
        auto summaryOpen = viewfw::GetHZSBKTXXCodeDict();
        if (summaryOpen && summaryOpen->IsSummaryOpened(code)) {
            // SAVETYPE stays in the string and the item code is added, so the summary manager gets
            // the same kind of request limited to this item.
            params = sup::SetParam(params, "SDXM", code);
            ComPtr<IQWT_YKYJ_TaxItemManagerHZXM> summary;
            if (auto category = GetYKYJCategoryManager()) category->GetHZXMManager(summary);
            // A failure here is shown but doesn't stop the method: the item's own data is already
            // gone, so the list must still be reloaded and the main view told.
            if (summary && summary->SaveObjects(nullptr, params, nullptr) == -1) sup::ShowInfo(sup::ErrorOf(summary.get()));
        }
        InitNodeItems();
        RefreshUI();
        // Posted last, after the deletion and the reload, so the main view doesn't react to a
        // half-finished change.
        win::PostWinMessage(MainViewHandle(), win::msg::Msg35225, 0, 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("清除数据", "Tfrm_SelectSDXM.ClearData", e);
    }
}

// Registers the name cell of each item as a button with the module tracker, unless the base class
// has already handled the update. True is returned only in that base case.
bool Tfrm_SelectSDXM::UpdateCurrentModule() {
    if (viewfw::Tfrm_CustomedViewer::UpdateCurrentModule()) return true;
    NotifyParentView("Tfrm_YKYJView_Main");
    auto tracker = this->tracker();
    if (!tracker) return false;
    tracker->WriteTrace("Tfrm_SelectSDXM.UpdateCurrentModule in");
    ComPtr<IModuleRecord> record;
    tracker->GetCurrentViewModule(record);
    if (record) {
        const int header = VSTMain->HeaderHeight();
        const int rowHeight = VSTMain->DefaultNodeHeight();
        const int width = VSTMain->header()->sectionSize(0);
        for (int i = 0; i < RowCount(); ++i) {
            ComPtr<IFunctionButton> button;
            // The position is calculated, not asked of the grid, so it assumes rows of equal
            // height and a list scrolled to the top. With a header of 30 and rows of 24, row 2
            // starts at 30 + 2 * 24 = 78.
            record->AddFunctionButton(items_[i].ItemCode, VSTMain, 0, items_[i].Name, 1, header + i * rowHeight, width,
                                      rowHeight, button);
        }
    }
    if (!tracker->RefreshCurrentModule(false)) tracker->WriteTrace("Tfrm_SelectSDXM.UpdateCurrentModule 失败");
    tracker->WriteTrace("Tfrm_SelectSDXM.UpdateCurrentModule out");
    return false;
}

// ---- schedules ---------------------------------------------------------------------------------------

Tfrm_SelectFuB::Tfrm_SelectFuB(QWidget* parent, std::string params)
    : TChoiceView(parent, "其他附表"), Params(std::move(params)) {
    VSTMain->SetHeaderColumns({svd::Column("附表名称", 329),
                               svd::Column("填写人数", 130, true),
                               svd::Column("金额合计", 130, true),
                               svd::Column("填写状态", 130),
                               svd::Column("操作", 130)},
                              0);
    svd::g_fubView = this;
}

Tfrm_SelectFuB::~Tfrm_SelectFuB() {
    if (svd::g_fubView == this) svd::g_fubView = nullptr;
}

// Reads the month afresh on each load, then requires the three category managers to initialise
// before any row is added; if one fails, the list stays empty. The donation data is less strict
// and can fail without costing the other rows.
void Tfrm_SelectFuB::InitNodeItems() {
    try {
        items_.clear();
        sup::DeclareManager()->GetSDYF(SDYF);
        auto category = GetYKYJCategoryManager();
        if (!category) return;
        ComPtr<IQWT_YKYJ_JMXXManager> jm;
        category->GetJMXXManager(jm);
        ComPtr<IQWT_YKYJ_SYJKBXManager> syjkbx;
        category->GetSYJKBXManager(syjkbx);
        ComPtr<IQWT_YKYJ_SYYLBXManager> syylbx;
        category->GetSYYLBXManager(syylbx);
        if (!jm || !syjkbx || !syylbx) throw std::runtime_error("附表管理接口不可用");
        if (jm->Init(SDYF) != 0) return sup::ShowInfo(sup::ErrorOf(jm.get()));
        if (syjkbx->Init(SDYF, true) != 0) return sup::ShowInfo(sup::ErrorOf(syjkbx.get()));
        if (syylbx->Init(SDYF, true) != 0) return sup::ShowInfo(sup::ErrorOf(syylbx.get()));
        // Both pointers stay null when the schedule service is unavailable. A failed load shows
        // its message but doesn't return, so the other three rows still appear.
        ComPtr<IQWT_JZKCSummarys> donations, invalid;
        auto schedules = viewfw::GuardedService<IQWT_ScheduleManager>(viewfw::svctext::ScheduleManager);
        if (schedules && schedules->LoadSchedules(donations, invalid, nullptr, 1, SDYF, 1) != 0)
            sup::ShowInfo(sup::ErrorOf(schedules.get()));

        // Turns a record count and a stored state into the text for column 3. An empty list is
        // passed as a flag of its own, so the state text doesn't rest on the stored state alone.
        auto listState = [](std::int32_t records, std::int32_t state) -> std::string {
            return viewfw::ScheduleStateText(ListFillState(records == 0, state), false).toStdString();
        };

        // The state is left blank here because it is always set below, unlike the other rows,
        // whose preset text stands when their list is null.
        TFuBShowItem jmRow{"06-03-01-00", "减免事项附表", 0, Currency(), {}};
        ComPtr<IQWT_JMSummarys> lists[2];
        jm->GetJMSummarys(lists[0]);
        jm->GetMSSDSummarys(lists[1]);
        // The amount is the sum over both lists, for example 120.50 + 30.00 = 150.50; a null list
        // adds nothing.
        for (const auto& list : lists)
            if (list) jmRow.Amount = jmRow.Amount + list->GetMXJMJE();
        // Persons and state are not added up per list: both lists go in together and one combined
        // result comes back.
        const ReliefScheduleLine relief = ReadReliefSchedule(lists[0].get(), lists[1].get());
        jmRow.Persons = relief.persons;
        jmRow.State = viewfw::ScheduleStateText(relief.state, false).toStdString();
        items_.push_back(jmRow);

        TFuBShowItem health{"06-03-02-00", "商业健康保险附表", 0, Currency(), "无需填写"};
        ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> healthList;
        syjkbx->GetSYJKBXSummarys(healthList);
        if (healthList) {
            health.Persons = healthList->GetMXCount();
            health.Amount = healthList->GetMXBQKCJE();
            // The state depends on the record count, while the persons column shows the separate
            // detail count; the two need not be equal.
            health.State = listState(healthList->GetCount(), healthList->GetVerifyState());
        }
        items_.push_back(health);

        TFuBShowItem pension{"06-03-03-00", "税延养老保险附表", 0, Currency(), "无需填写"};
        ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> pensionList;
        syylbx->GetSYYLBXSummarys(pensionList);
        if (pensionList) {
            pension.Persons = pensionList->GetMXCount();
            pension.Amount = pensionList->GetMXBQKCJE();
            pension.State = listState(pensionList->GetCount(), pensionList->GetVerifyState());
        }
        items_.push_back(pension);

        TFuBShowItem donation{"19-01-00-00", "准予扣除的捐赠附表", 0, Currency(), "无需填写"};
        if (donations) {
            donation.Persons = donations->GetPersonCount();
            donation.Amount = donations->GetAmountTotal();
            donation.State = listState(donations->GetRecordCount(), donations->GetFillState());
        }
        items_.push_back(donation);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载数据", "Tfrm_SelectFuB.InitNodeItems", e);
    }
}

void Tfrm_SelectFuB::CellText(int row, int column, QString& text) const {
    const TFuBShowItem& item = items_[row];
    switch (column) {
        case 0: text = QString::fromStdString(item.Name); break;
        case 1: text = QString::number(item.Persons); break;
        case 2: text = svd::AmountText(item.Amount); break;
        case 3: text = QString::fromStdString(item.State); break;
        case 4: text = QString::fromUtf8(svd::kFill); break;
        default: break;
    }
}

QColor Tfrm_SelectFuB::StateColor(const std::string& state) const {
    if (state == "未填写" || state == "待完善") return kit::ToQColor(svd::kUnfilledColor);
    if (state == "已填写") return kit::ToQColor(svd::kFilledColor);
    // Other states, such as 无需填写, get an invalid colour, which OnPaintText takes as "keep the
    // default".
    return {};
}

// The name and the action word do the same thing here, so the click position within the cell is
// not needed.
void Tfrm_SelectFuB::MouseUp(int row, int column, const QPoint&) {
    if (column != 0 && column != 4) return;
    try {
        const std::string handle = std::to_string(MainViewHandle());
        std::string status;
        // The status comes from the parameters the view was opened with and is passed on
        // unchanged, so it is as old as the view itself.
        GetBaseFuncs()->GetParamByKey(Params, "MainTableStatus", status);
        std::string params = sup::SetParam({}, "Code", items_[row].Code);
        params = sup::SetParam(params, "FYKYJMainForm", handle);
        params = sup::SetParam(params, "Handle", handle);
        params = sup::SetParam(params, "MainTableStatus", status);
        params = sup::SetParam(params, "PrevFuncCode", sup::kPrevFuncCode);
        ExecuteYKYJFunction(Owner, parentWidget(), params);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "Tfrm_SelectFuB.MouseUp", e);
    }
}

// ---- openers -----------------------------------------------------------------------------------------

namespace selectviews_openers {

// Replaces any living instance with a new one filling the container and returns its window handle.
// Exceptions, including the one for a missing container, are reported here and become -1.
template <class View, class Make>
win::WinHandle ShowChoiceView(const char* name, std::int32_t hostArgument, QWidget* container, View*& living, Make make) {
    TraceScope trace(name);
    try {
        if (!container) throw std::runtime_error("主界面不存在");
        delete living;  // the destructor clears the reference
        // The view's constructor stores itself in living, so the old instance has to be deleted
        // first; the other way round, the delete would hit the new view.
        View* view = make();
        // Set after construction, since the constructors don't take it; the click handlers hand it
        // to ExecuteYKYJFunction.
        view->Owner = hostArgument;
        view->setParent(container);
        view->setGeometry(container->contentsRect());
        view->show();
        view->raise();
        return win::HandleOf(view);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, name, e);
        return -1;
    }
}

}  // namespace

// Each opener passes its own global pointer, so opening one of the two views leaves the other
// alone.
win::WinHandle ShowSelectSDXMView(std::int32_t hostArgument, QWidget* container) {
    return selectviews_openers::ShowChoiceView("ShowSelectReport", hostArgument, container, svd::g_sdxmView,
                      [container] { return new Tfrm_SelectSDXM(container); });
}

win::WinHandle ShowSelectFuBView(std::int32_t hostArgument, QWidget* container, const std::string& params) {
    return selectviews_openers::ShowChoiceView("ShowSelectReport", hostArgument, container, svd::g_fubView,
                      [container, params] { return new Tfrm_SelectFuB(container, params); });
}

// Null when no such view is open. The pointer is only borrowed: reopening the view deletes the
// instance it refers to, so callers should ask again instead of keeping it.
viewfw::Tfrm_ViewBase* LivingSelectSDXMView() { return svd::g_sdxmView; }
viewfw::Tfrm_ViewBase* LivingSelectFuBView() { return svd::g_fubView; }

}  // namespace qwt::wagetax::views
