/*
 * Shows the message centre's kept notices in a grid and opens one of them in the detail dialog.
 * ShowNoticeList keeps a single page alive: the first request creates it, and later ones hand it
 * new types through SetTypes. Each load goes through RefreshList, which swaps the list in shown_
 * and refills the grid with plain pointers into it. The grid must therefore let go of its rows
 * before shown_ changes or dies. Reloading reads what the manager already keeps and does not fetch
 * from the servers.
 */
#include "notice/views/noticelist.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "kernel/getters.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "notice/core/noticecenter.h"
#include "notice/views/noticedetail.h"
#include "viewfw/dialogs/invitedlg.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"
#include "viewfw/failurereport.h"

namespace qwt::notice::views {

namespace list_impl {  // named: the library's files compile in batches

// Owns nothing. It turns null by itself when the page is destroyed, and the next request then
// builds a new one.
QPointer<TFrm_NoticeList> g_livingList;

struct NoticeColumn {
    const char* caption;
    const char* field;
    int width;
};
// The field names must be ones NoticeCellText knows; a column with another name would show blank
// cells.
constexpr NoticeColumn kNoticeColumns[] = {{"类型", "XXLX", 140}, {"标题", "BT", 480}, {"时间", "SJ", 170}};

}  // namespace list_impl

using namespace list_impl;

TFrm_NoticeList::TFrm_NoticeList(ComPtr<INoticeManager> manager, std::vector<std::string> types, QWidget* parent)
    : viewfw::Tfrm_CustomedViewer(parent), manager_(std::move(manager)), types_(std::move(types)) {
    setObjectName(QStringLiteral("TFrm_NoticeList"));
    setWindowTitle(QStringLiteral("消息中心"));
    ModuleCode = "12-01-02-00";

    lblTitle = viewfw::ViewTitleLabel(this, "消息中心");
    btnOpen = viewfw::NamedButton(this, "btnOpen", "查看");
    btnRefresh = viewfw::NamedButton(this, "btnRefresh", "刷新");
    btnClose = viewfw::NamedButton(this, "btnClose", "关闭");
    lblCount = new QLabel(this);
    lblCount->setObjectName(QStringLiteral("lblCount"));

    auto* commands = new QHBoxLayout();
    commands->addWidget(btnOpen);
    commands->addWidget(btnRefresh);
    commands->addStretch();
    commands->addWidget(btnClose);
    QWidget* gridPanel = viewfw::LayOutListPage(this, lblTitle, commands, lblCount);

    // The grid needs the panel that LayOutListPage returns, so the page is laid out first.
    grid_ = std::make_unique<grid::TVSTGridViewer>(gridPanel);
    grid::TVstUtils::InitVst(grid_.get(), false, false);
    for (const auto& col : kNoticeColumns) {
        grid::TVSTColumn* c = grid_->Columns().Add();
        c->Caption = col.caption;
        c->PropName = col.field;
        c->Width = col.width;
    }
    grid_->Options().SetSortable(false);  // newest first, as the centre keeps them
    grid_->Events().SetOnGetText([](grid::RowObject, grid::RowObject row, int, grid::TVSTColumn* column,
                                    std::string& text) {
        // The pointer queryAs returns lives until the end of this statement, long enough for
        // NoticeCellText to read through it. A null item gives an empty cell.
        text = column ? NoticeCellText(queryAs<INoticeItem>(row).get(), column->PropName) : std::string();
    });
    grid_->BuildGrid();
    grid_->MainTree()->setObjectName(QStringLiteral("gridNotices"));
    grid_->Events().SetOnDblClick([this](grid::RowObject, int) { OpenFocused(); });

    connect(btnOpen, &QPushButton::clicked, this, &TFrm_NoticeList::OpenFocused);
    connect(btnRefresh, &QPushButton::clicked, this, &TFrm_NoticeList::RefreshList);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // The first load comes last because RefreshList uses the grid, lblCount and btnOpen, which
    // must all exist by then.
    RefreshList();
}

// The grid points at rows that shown_ keeps alive, so it has to go first. Member order already
// gives this, grid_ being declared after shown_; the reset keeps it so if the members are ever
// reordered.
TFrm_NoticeList::~TFrm_NoticeList() { grid_.reset(); }

void TFrm_NoticeList::SetTypes(std::vector<std::string> types) {
    types_ = std::move(types);
    RefreshList();
}

void TFrm_NoticeList::RefreshList() {
    // Buttons run this as a slot, and Qt does not support exceptions that leave a slot, so they
    // end here as a report to the user.
    try {
        // The grid lets go of the rows before the list holding them goes.
        grid_->DataList().clear();
        grid_->RefreshData();
        std::string error;
        ComPtr<INoticeItems> loaded;
        // A failure is told but does not return. The steps below still run, so the old rows stay
        // gone and the count and button follow whatever was loaded: zero and disabled when there
        // is no list.
        if (LoadTypedNotices(manager_.get(), types_, loaded, error) != 0) {
            LogError("[TFrm_NoticeList.RefreshList]" + error);
            GetUIService()->ShowError(error);
        }
        shown_ = loaded;
        const std::int32_t n = shown_ ? shown_->GetCount() : 0;
        auto& rows = grid_->DataList();
        for (std::int32_t i = 0; i < n; ++i) {
            ComPtr<INoticeItem> item;
            shown_->GetItem(i, item);
            // item gives up its reference after each pass, so the row's pointer relies on shown_
            // still holding the notice.
            if (item) rows.push_back(item.get());
        }
        grid_->RefreshData();
        lblCount->setText(QString::fromStdString(Format("共%d条消息", n)));
        btnOpen->setEnabled(n > 0);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("显示数据", "TFrm_NoticeList.RefreshList", e);
    }
}

void TFrm_NoticeList::OpenFocused() {
    // The focused row wins; without one, the first selected row is taken. With neither, the user
    // is asked to pick one and no dialog opens.
    grid::RowObject row = grid_->GetFocusedData();
    if (!row) {
        const auto& selected = grid_->GetSelectedList();
        if (!selected.empty()) row = selected.front();
    }
    ComPtr<INoticeItem> item = row ? queryAs<INoticeItem>(row) : nullptr;
    if (!item) {
        GetUIService()->ShowInfo("请先选择要查看的消息。", 0);
        return;
    }
    // The texts are copied into a NoticeDetail, so a later refresh that drops this item leaves the
    // open dialog as it is.
    ShowNoticeDetail(NoticeDetailOf(item.get()));
}

std::intptr_t ShowNoticeList(const std::string& params) {
    TraceScope trace("ShowNoticeList");
    try {
        if (g_livingList) {
            // The new types replace the old ones. A request that names none clears the filter and
            // lists every type.
            g_livingList->SetTypes(ListTypesOf(params));
            return win::HandleOf(g_livingList.data());
        }
        // Asked for before the page is built, so a missing manager ends in -1 with no half-made
        // page behind it.
        ComPtr<INoticeManager> manager = viewfw::GetNoticeManager();
        if (!manager) {
            GetUIService()->ShowError("创建消息中心管理接口失败！");
            return -1;
        }
        auto* view = new TFrm_NoticeList(manager, ListTypesOf(params), nullptr);
        // Set once the constructor has returned: if that throws, no page is remembered and the
        // next request starts afresh.
        g_livingList = view;
        return win::HandleOf(view);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "ShowNoticeList", e);
        return -1;
    }
}

}  // namespace qwt::notice::views
