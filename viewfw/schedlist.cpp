// Shared pieces of the attached-schedule views and editors of every income family.
#include "viewfw/schedlist.h"

#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <filesystem>

#include "kernel/bo/relief/jm_fill.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/uiservice.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/propertyeditlink.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/viewroutines.h"
#include "viewfw/viewservices.h"

namespace qwt::viewfw::sched {

namespace fs = std::filesystem;

// Builds the texts, pictures, controls and grid handling that the schedule views and line editors
// have in common. The free functions keep no state apart from the three pictures, which are drawn
// once and reused for both painting and measuring. A grid is set up by InitScheduleGrid, and a
// TScheduleGridBehaviour then fills the tree's event slots. There, mouse moves record whether the
// pointer is over the fill picture, and the click handler, which gets no position, relies on that
// record. Sorting reads the rows' texts through the tree's OnGetText and orders them with
// CompareScheduleCells.
std::string AmountText(Currency value) { return FormatCurrency("0.00", value); }

void PayeeColumnText(INsrItem* payee, int column, std::string& value) {
    switch (column) {
        case 0: payee->GetGH(value); break;
        case 1: payee->GetXM(value); break;
        // The payee holds only a type code, so the name is looked up in the dictionary; without a
        // dictionary value stays as the caller passed it.
        case 2: {
            std::string code;
            payee->GetZZLX(code);
            if (auto types = GetZZLXCodeDict()) types->GetNameByCode(code, value);
            break;
        }
        // Catches every other column number, not only 3, so a view must handle its own further
        // columns before calling this.
        default: payee->GetZZHM(value); break;
    }
}

std::string MonthCaption(const std::string& sdyf) {
    std::string out;
    // Without the base functions service the caption is simply empty.
    if (auto funcs = GetBaseFuncs()) funcs->FormatDateText(sdyf, "yyyy年MM月", out);
    return out;
}


// A null error leaves the text empty and so leads to the fallback, which means ShowResultMessage
// is never given a null error. The else belongs to the test of the text; with no UI service the
// fallback is dropped silently.
void ShowFailure(IErrorInfo* error, const char* title, const char* fallback) {
    std::string text;
    if (error) error->GetErrorMsg(text);
    if (!text.empty()) ShowResultMessage(title, error, "关闭");
    else if (auto ui = GetUIService()) ui->ShowInfo(fallback, 0);
}


// Only the last extension counts and the name is extended, never replaced: "a.XLS" stays as it is,
// while "a.xlsx" becomes "a.xlsx.xls".
std::string WithXlsExtension(const std::string& name) {
    return lowerCase(fs::path(name).extension().string()) == ".xls" ? name : name + ".xls";
}

std::string FileInUseText(const std::string& path) {
    return "\"" + fs::path(path).filename().string() + "\"文件正在被使用，请先关闭该文件，再进行本操作。";
}

bool ConfirmImportCheck(IErrorInfo* result) {
    ComPtr<ITextFileViewer> viewer;
    GetUIService()->GetTextFileViewer(viewer);
    if (!viewer) return false;
    std::string text;
    if (result) result->GetErrorMsg(text);
    std::int32_t answer = -1;
    // With error code 2 the message is not a text to show but the path of a result file, which is
    // why the same string goes to ShowFile and then to remove.
    if (result && result->GetErrorCode() == 2) {
        answer = viewer->ShowFile(text, "继续导入;取消", "结果");
        // The error_code overload keeps a failed delete from throwing, so the user's answer still
        // counts.
        std::error_code ec;
        fs::remove(text, ec);
    } else {
        answer = viewer->ShowText(text, "继续导入;取消", "结果");
    }
    // Only answer 1 continues the import; any other value counts as a cancel.
    return answer == 1;
}


namespace {
QPixmap schedPicture(const QColor& face, const QString& text) {
    QPixmap pixmap(40, 20);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(face);
    // Without a pen only the brush paints; the half-pixel inset keeps the smoothed edge within the
    // 40 x 20 pixmap.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 39, 19), 3, 3);
    // The pen was switched off for the face and has to be set again, or the caption would not be
    // drawn.
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, 40, 20), Qt::AlignCenter, text);
    return pixmap;
}
}  // namespace

const QPixmap& FillPicture() {
    // A function-local static is created on the first call. At namespace scope the pixmap would be
    // built before the QApplication exists, which Qt does not allow.
    static const QPixmap pixmap = schedPicture(QColor(66, 133, 244), QStringLiteral("填写"));
    return pixmap;
}
const QPixmap& AddPicture() {
    static const QPixmap pixmap = schedPicture(QColor(66, 133, 244), QStringLiteral("增加"));
    return pixmap;
}
const QPixmap& DeletePicture() {
    static const QPixmap pixmap = schedPicture(QColor(252, 85, 65), QStringLiteral("删除"));
    return pixmap;
}

kit::TQWTSpeedButton* NewViewButton(QWidget* parent, const char* name, const char* caption, int width) {
    auto* button = new kit::TQWTSpeedButton(parent);
    button->setObjectName(QString::fromUtf8(name));
    button->SetCaption(QString::fromUtf8(caption));
    button->setFixedSize(width, 32);
    return button;
}

QLabel* NewViewLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromUtf8(name));
    return label;
}

QLabel* AddHeaderValue(QWidget* parent, QGridLayout* grid, int row, int column, const char* caption, const char* name) {
    grid->addWidget(new QLabel(QString::fromUtf8(caption), parent), row, column, Qt::AlignRight);
    QLabel* value = NewViewLabel(parent, name, {});
    grid->addWidget(value, row, column + 1);
    return value;
}


kit::TQWTEdit* AddSearchEdit(QWidget* parent, QHBoxLayout* row, const char* name, const char* caption) {
    row->addWidget(new QLabel(QString::fromUtf8(caption), parent));
    auto* edit = new kit::TQWTEdit(parent);
    edit->setObjectName(QString::fromUtf8(name));
    edit->SetMaxLength(40);
    edit->SetFieldName(QString::fromUtf8(caption));
    edit->setFixedWidth(140);
    row->addWidget(edit);
    return edit;
}

TSearchPanel NewSearchPanel(QWidget* parent, std::initializer_list<const char*> states, const char* searchName,
                            const char* clearName) {
    TSearchPanel p;
    p.Panel = new QWidget(parent);
    p.Panel->setObjectName(QStringLiteral("pnlSearch"));
    auto* row = new QHBoxLayout(p.Panel);
    p.GH = AddSearchEdit(p.Panel, row, "edtEdtGH", "工号：");
    p.XM = AddSearchEdit(p.Panel, row, "edtEdtXM", "姓名：");
    p.ZZHM = AddSearchEdit(p.Panel, row, "edtEdtZZHM", "证件号码：");
    row->addWidget(new QLabel(QStringLiteral("填写状态："), p.Panel));
    p.TXZT = new kit::TQWTComboBox(p.Panel);
    p.TXZT->setObjectName(QStringLiteral("cbxEdtTXZT"));
    int value = 0;
    // Each state's data is its position from 0, so the order of the list passed in defines the
    // values a view reads back; reordering the states changes their meaning.
    for (const char* state : states) p.TXZT->addItem(QString::fromUtf8(state), value++);
    row->addWidget(p.TXZT);
    p.Search = NewViewButton(p.Panel, searchName, "查询");
    p.Clear = NewViewButton(p.Panel, clearName, "重置");
    row->addWidget(p.Search);
    row->addWidget(p.Clear);
    row->addStretch(1);
    // The panel starts hidden, and the view that owns it has to show it.
    p.Panel->setVisible(false);
    return p;
}

std::shared_ptr<kit::IVTEditLink> NewListEditLink(std::function<QStringList(int column, int& selected)> entries) {
    auto combo = std::make_shared<kit::TPropertyEditLink>(kit::ekCombo);
    // The callback runs each time an editor is prepared, so the list can differ by column and
    // follow current data. It owns entries by move, because the link outlives this call.
    combo->SetOnPrepareEditor([entries = std::move(entries)](QWidget* editor, kit::IEditLinkHost*, kit::EditNode, int col) {
        auto* box = qobject_cast<QComboBox*>(editor);
        if (!box) return;
        // The first entry is selected unless entries sets another index.
        int selected = 0;
        // Emptied first so that entries from an earlier opening do not pile up.
        box->clear();
        box->addItems(entries(col, selected));
        box->setCurrentIndex(selected);
        box->show();
        box->setFocus();
    });
    return combo;
}

// The rectangles are stored relative to the cell, not the painter, so HitAt can test a point
// inside any cell of the same height. In a cell 32 high the top is (32 - 20) / 2 = 6.
void TLinePictures::Paint(QPainter& painter, const QRect& cell) {
    const int top = (cell.height() - AddPicture().height()) / 2;
    add_ = QRect(QPoint(0, top), AddPicture().size());
    // QRect::right() is the last pixel inside, here 39, so the delete picture starts at 42 and two
    // pixels stay free between them.
    delete_ = QRect(QPoint(add_.right() + 3, top), DeletePicture().size());
    painter.drawPixmap(cell.topLeft() + add_.topLeft(), AddPicture());
    painter.drawPixmap(cell.topLeft() + delete_.topLeft(), DeletePicture());
}

// Before the first Paint both rectangles are empty and contain no point, so the result is 0.
int TLinePictures::HitAt(const QPoint& inCell) const {
    if (add_.contains(inCell)) return 1;
    return delete_.contains(inCell) ? 2 : 0;
}

int CompareScheduleCells(const QString& a, const QString& b, bool amount) {
    if (amount) {
        // Amounts are exact decimals ("1200.50"): an integer reading would fail on every cell.
        const auto x = Currency::parse(a.trimmed().toStdString());
        const auto y = Currency::parse(b.trimmed().toStdString());
        // By value 900.00 comes before 1200.50; compared as text the "1" would put 1200.50 first.
        if (x && y) return *x < *y ? -1 : (*y < *x ? 1 : 0);
        // With just one readable amount, the other text goes first; when neither can be read, the
        // text comparison below decides.
        if (x || y) return x ? 1 : -1;
    }
    return compareText(a.toStdString(), b.toStdString());
}

grid::TVSTHeaderColumn GridColumn(const QString& text, int width, bool rightAligned) {
    grid::TVSTHeaderColumn column;
    column.Text = text;
    column.Width = width;
    column.Alignment = rightAligned ? (Qt::AlignRight | Qt::AlignVCenter) : (Qt::AlignLeft | Qt::AlignVCenter);
    return column;
}

void InitScheduleGrid(grid::TVSTTree* tree, std::vector<grid::TVSTHeaderColumn> columns) {
    grid::TVstUtils::InitVstStyle(tree);
    tree->SetHeaderColumns(std::move(columns), 0);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Lets move events arrive with no button pressed, which the pointer check over the fill
    // picture depends on.
    tree->setMouseTracking(true);
    // The flat header of the schedules: a light face with a line along the bottom and the right.
    tree->SetHeaderPainter([](QPainter& painter, const QRect& rect, int) {
        painter.fillRect(rect, QColor(244, 246, 249));
        painter.setPen(QColor(236, 237, 241));
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
        painter.drawLine(rect.topRight(), rect.bottomRight());
    });
}

// The tree is the QObject parent and deletes this object. The handlers capture this and are never
// taken off the tree, so the object must not be deleted earlier. Each assignment replaces whatever
// handler the slot held, while OnGetText is left to the view.
TScheduleGridBehaviour::TScheduleGridBehaviour(grid::TVSTTree* tree, Options options)
    : QObject(tree), tree_(tree), options_(std::move(options)) {
    tree_->OnHeaderClick = [this](int column, Qt::MouseButton button) {
        if (button == Qt::LeftButton) SortBy(column);
    };
    tree_->OnPaintText = [this](grid::TVSTNode* node, int, grid::TVSTPaintText& text) {
        text.TextColor = QColor(51, 51, 51);
        // A missing node or a view without StateOf counts as state 0.
        const int state = node && options_.StateOf ? options_.StateOf(node->Data()) : 0;
        // Selected cells keep the background they came with, so the selection stays visible on
        // coloured rows.
        if (!text.Selected) text.Background = ScheduleWaits(state) ? QColor(252, 236, 203) : QColor(Qt::white);
    };
    tree_->OnAfterCellPaint = [this](QPainter& painter, grid::TVSTNode*, int column, const QRect& cell) {
        if (column != options_.OperateColumn) return;
        const QRect r = PictureRect(cell).translated(cell.topLeft());
        painter.drawPixmap(r.topLeft(), FillPicture());
    };
    tree_->OnMouseMove = [this](QMouseEvent* e) {
        int column = -1;
        grid::TVSTNode* node = tree_->HitTest(e->position().toPoint(), &column);
        // Cleared on every move, so leaving the picture or the rows also ends the click area.
        overPicture_ = false;
        if (node && column == options_.OperateColumn) {
            const QRect cell = tree_->CellRect(node, column);
            overPicture_ = PictureRect(cell).translated(cell.topLeft()).contains(e->position().toPoint());
        }
        tree_->viewport()->setCursor(overPicture_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    };
    tree_->OnClick = [this] {
        if (overPicture_ && options_.OnEdit) options_.OnEdit();
    };
    tree_->OnDblClick = [this] {
        if (!tree_->SelectedNodes().empty() && options_.OnEdit) options_.OnEdit();
    };
    tree_->OnMouseUp = [this](QMouseEvent* e) {
        // A release over a row, or in an empty grid, leaves the selection alone.
        if (tree_->RootNodeCount() == 0 || tree_->HitTest(e->position().toPoint())) return;
        grid::TVSTNode* focused = tree_->FocusedNode();
        for (grid::TVSTNode* node : tree_->SelectedNodes())
            if (node != focused) tree_->SetSelected(node, false);
        tree_->viewport()->update();
    };
}

void TScheduleGridBehaviour::SortBy(int column) {
    if (column < 0 || column >= tree_->ColumnCount()) return;
    // Must be worked out before sortColumn_ is overwritten, or every click would look like a
    // repeat. Clicking columns 4, 4, 2, 4 gives ascending, descending, ascending, ascending.
    ascending_ = column == sortColumn_ ? !ascending_ : true;
    sortColumn_ = column;
    const bool amount = column == options_.AmountColumn;
    tree_->Model()->SortTopLevel(
        [this, column, amount](grid::TVSTNode* a, grid::TVSTNode* b) {
            // The rows' own texts: the model's rows are being reordered while this runs.
            QString x, y;
            // With no OnGetText handler both texts stay empty and all rows compare equal.
            if (tree_->OnGetText) {
                tree_->OnGetText(a, column, x);
                tree_->OnGetText(b, column, y);
            }
            return CompareScheduleCells(x, y, amount);
        },
        ascending_);
    tree_->SetSortIndicator(column, ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder, true);
}

// Painting and the pointer check both use this, so the clickable area matches the drawn picture.
// In a 100 x 30 cell the top is 5, and the left is 30 when centred, otherwise 0.
QRect TScheduleGridBehaviour::PictureRect(const QRect& cell) const {
    const QSize size = FillPicture().size();
    const int top = (cell.height() - size.height()) / 2;
    const int left = options_.CentredPicture ? (cell.width() - size.width()) / 2 : 0;
    return QRect(QPoint(left, top), size);
}

}  // namespace qwt::viewfw::sched
