#include "viewfw/dialogs/pagedlist.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>
#include <algorithm>
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/grid/vstcolumns.h"

namespace qwt::viewfw::paged {

void SetColumnByType(grid::TVSTColumn* column, std::int32_t type, bool twelveAsText) {
    if (type == 12 && twelveAsText) type = 0;
    switch (type) {
        case 0:
            column->Alignment = 0;
            column->SortType = column->PropName == "GH" ? 2 : 1;
            column->DisplayType = 0;
            break;
        case 1:
        case 2:
        case 3:
            column->Alignment = 1;
            column->SortType = 0;
            column->DisplayType = 1;
            break;
        case 6:
        case 7:
        case 8:
            column->Alignment = 1;
            column->SortType = 0;
            column->DisplayType = 2;
            break;
        case 10:
            column->Alignment = 1;
            column->SortType = 2;
            column->DisplayType = 1;
            break;
        case 11:
            column->Alignment = 0;
            column->SortType = 1;
            column->DisplayType = 3;
            break;
        default: break;
    }
}

void ResetToCheckColumn(grid::TVSTColumns& columns) {
    columns.Clear();
    grid::TVSTColumn* check = columns.Add();
    check->Width = 30;
    check->Fixed = true;
}

void SetColumnFromInfo(grid::TVSTColumn* column, IColumnInfo* info, bool twelveAsText) {
    info->GetTag(column->FieldName);
    column->Visible = info->GetVisible();
    info->GetCaption(column->Caption);
    info->GetPropName(column->PropName);
    column->Fixed = info->GetFix();
    column->Width = info->GetWidth();
    SetColumnByType(column, info->GetColumnType(), twelveAsText);
}

void SetColumnFooter(grid::TVSTColumn* column, bool summed) {
    auto& footer = column->Footer();
    if (column->PropName == "GH") {
        footer.SummaryType = grid::stCount;
        footer.DisplayFormat = "合计";
        footer.Alignment = 0;
    } else if (column->PropName == "XM") {
        footer.SummaryType = grid::stCount;
        footer.DisplayFormat = "记录数：0";
        footer.Alignment = 0;
    } else if (summed) {
        footer.SummaryType = grid::stSum;
        footer.DisplayFormat = "#,##0.00;-#,##0.00";
        footer.Alignment = 1;
    }
}

QLabel* NewLabel(QWidget* parent, const char* text, bool bold, const char* name) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    if (name) label->setObjectName(QString::fromUtf8(name));
    return label;
}

kit::TQWTSpeedButton* NewButton(QWidget* parent, const char* caption, int width, const char* name) {
    auto* b = viewfw::NewDialogButton(parent, caption, {width, 28});
    b->setObjectName(QString::fromUtf8(name));
    return b;
}

kit::TQWTEdit* NewSearchEdit(QWidget* parent, const char* name) {
    auto* e = new kit::TQWTEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setFixedSize(204, 34);
    e->setMaxLength(40);
    return e;
}

QWidget* NewPagerBar(QWidget* parent, kit::TQWTSpeedButton*& pre, QLabel*& count, kit::TQWTSpeedButton*& next,
                     QLabel*& info, kit::TQWTEdit*& size) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 0, 12, 0);
    row->addStretch();
    pre = NewButton(parent, "<", 28, "btnPagePre");
    row->addWidget(pre);
    count = NewLabel(parent, "共0条记录", false, "lblPageRecCount");
    row->addWidget(count);
    next = NewButton(parent, ">", 28, "btnPageNext");
    row->addWidget(next);
    info = NewLabel(parent, "0/0", false, "lblPageInfo");
    row->addWidget(info);
    row->addWidget(NewLabel(parent, "  每页显示条数"));
    size = new kit::TQWTEdit(parent);
    size->setObjectName(QStringLiteral("edtPageNum"));
    size->SetInputStyle(kit::TInputStyle::ISNumber);
    size->SetDecimalLength(0);
    size->SetTabOnEnter(false);
    size->setAlignment(Qt::AlignCenter);
    size->setFixedSize(57, 20);
    size->setText(QStringLiteral("0"));
    row->addWidget(size);
    auto* box = new QWidget(parent);
    box->setFixedHeight(57);
    box->setLayout(row);
    return box;
}

void ShowPagerState(IPageInfo* pager, const PagerBar& bar, bool reset) {
    if (!pager) return;
    if (reset) pager->SetCurrentPage(1);
    bar.info->setText(QString::fromStdString(Format("%d/%d", pager->GetCurrentPage(), pager->GetPageCount())));
    bar.count->setText(QString::fromStdString(Format("共%d条记录", pager->GetTotalCount())));
    bar.next->setEnabled(!pager->IsLastPage());
    bar.pre->setEnabled(!pager->IsFirstPage());
}

namespace pagerdetail {  // named: the library's files compile in batches
constexpr int kMaxPageSize = 10000;
constexpr int kDefaultPageSize = 1000;
}  // namespace pagerdetail

void CapPageSizeEdit(kit::TQWTEdit* edit) {
    long long value = 0;
    if (tryParseInt(trim(edit->text().toStdString()), value) && value > pagerdetail::kMaxPageSize) {
        GetUIService()->ShowInfo("每页最多显示10000条！", 0);
        edit->setText(QString::number(pagerdetail::kMaxPageSize));
    }
}

bool ApplyPageSize(IPageInfo* pager, kit::TQWTEdit* edit) {
    if (!pager) return false;
    long long value = 0;
    std::int32_t size = pagerdetail::kDefaultPageSize;
    if (tryParseInt(trim(edit->text().toStdString()), value) && value >= 1)
        size = static_cast<std::int32_t>(std::min<long long>(value, pagerdetail::kMaxPageSize));
    // The edit and the stored setting show the size that applies, not a text that cannot apply.
    edit->setText(QString::number(size));
    if (size == pager->GetPageSize()) return false;
    pager->SetPageSize(size);
    if (auto sub = GetGlobalSubAppInfo()) sub->WriteUserIniString("SysConfig", "PageSize", std::to_string(size));
    return true;
}

std::string ExportFileName(const std::string& chosen) {
    std::string file = trim(chosen);
    const std::string ext = std::filesystem::path(file).extension().string();
    if (sameText(ext, ".xlsx")) return file;
    // The workbook written is always of the current format; an old-format name takes its suffix.
    if (sameText(ext, ".xls")) return file.substr(0, file.size() - ext.size()) + ".xlsx";
    return file + ".xlsx";
}

}  // namespace qwt::viewfw::paged
