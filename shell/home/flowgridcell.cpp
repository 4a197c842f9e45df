/*
 * Draws a home-page tile from its cell object and turns mouse input on it into clicks; the tile
 * classes at the end only fill that cell with a caption, grey lines and a click handler. Painting
 * does the layout: it wraps the text, centres it vertically and stores on each line it draws the
 * rectangle covered. The mouse handlers read those rectangles back, so hovering and clicking on
 * lines work only after a paint. A click goes to the tile's own handler if there is one, otherwise
 * to the line under the pointer. Most handlers end in a request to the platform manager to open a
 * function by its code, and refusals and exceptions are reported to the user there.
 */
#include "shell/home/flowgridcell.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewservices.h"

namespace qwt::shell::home {

namespace gridcell_impl {

const QColor kCaptionColor(0x33, 0x33, 0x33);
const QColor kGreyLineColor(0x99, 0x99, 0x99);
const char* const kTileFontFace = "微软雅黑";

// Style 1 underlines and style 2 makes bold; any other value gives plain text, so the two cannot
// be combined.
QFont TileFont(int pointSize, std::uint8_t style) {
    QFont f(QString::fromUtf8(kTileFontFace));
    f.setPointSize(pointSize);
    f.setUnderline(style == 1);
    f.setBold(style == 2);
    return f;
}

// Pieces of text wrapped to the width, character by character.
std::vector<std::string> Wrap(const std::string& text, int width, const QFontMetrics& fm) {
    std::vector<std::string> lines;
    auto measure = [&fm](const std::string& s) { return fm.horizontalAdvance(QString::fromStdString(s)); };
    std::string rest = text;
    while (!rest.empty()) {
        std::string next;
        std::string piece = SplitLine(rest, width, measure, next);
        // An empty piece means the splitter made no progress, for instance at a width too small
        // for it. Without this exit the loop might never end; the text still left is dropped.
        if (piece.empty()) break;
        lines.push_back(piece);
        rest = next;
    }
    return lines;
}

// The 4 pixel gap lies between lines only, so the last one is taken off again: 3 lines of height
// 16 give 3 * 20 - 4 = 56. Zero lines must give 0, not -4.
int BlockHeight(std::size_t lines, const QFontMetrics& fm) {
    return lines == 0 ? 0 : static_cast<int>(lines) * (fm.height() + 4) - 4;
}

// Collects the cell's lines in list order and leaves out empty slots, so callers need no null
// checks. Hidden lines are included; each caller decides about visibility itself.
std::vector<ComPtr<ISubElement>> Elements(IFlowCell* cell) {
    std::vector<ComPtr<ISubElement>> out;
    ComPtr<ISubList> list;
    cell->GetSubList(list);
    if (!list) return out;
    for (std::int32_t i = 0; i < list->Count(); ++i) {
        ComPtr<ISubElement> e;
        list->Get(i, e);
        if (e) out.push_back(e);
    }
    return out;
}

}  // namespace gridcell_impl

using namespace gridcell_impl;

TFlowGridCell::TFlowGridCell(QWidget* owner) : QWidget(owner), cell_(NewFlowCell()) {
    // Without tracking, Qt sends move events only while a button is held, and the hover frames of
    // the lines would not follow the pointer.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
}

// The line is already in the cell's list when it is returned, so a constructor can go on to change
// its colour, format or visibility.
ComPtr<ISubElement> TFlowGridCell::AddLine(const std::string& text) {
    auto e = NewSubElement();
    e->SetText(text);
    e->SetColor(kGreyLineColor);
    e->SetHoverLink(false);
    ComPtr<ISubList> list;
    cell_->GetSubList(list);
    list->Add(e.get());
    return e;
}

void TFlowGridCell::paintEvent(QPaintEvent*) {
    QPainter p(this);
    PaintTo(p);
}

void TFlowGridCell::PaintTo(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing);
    // With a border the content ends up 8 pixels inside the widget on all sides; without one, 8 at
    // the left and right but 4 at the top and bottom. A bordered tile of 200 x 100 leaves 184 x 84
    // for image and text.
    QRect r = rect().adjusted(4, 4, -4, -4);
    if (cell_->GetBordered()) {
        p.setPen(hot_ ? QColor(0x42, 0x85, 0xF4) : QColor(0xF6, 0xF7, 0xF8));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r, 5, 5);
        r.adjust(4, 4, -4, -4);
    } else {
        r.adjust(4, 0, -4, 0);
    }
    if (auto draw = cell_->GetOnDrawImage()) {
        QRect box(r.left(), r.top(), 48, r.height());
        draw(&p, cell_->GetImageName(), box);
        // Only the left edge moves, so the text area narrows by 56 pixels, from 184 to 128 in a
        // 200 pixel tile. A tile with no width left shows the image alone.
        r.setLeft(r.left() + box.width() + 8);
        if (r.width() <= 0) return;
    }

    ComPtr<ISubList> list;
    cell_->GetSubList(list);
    const bool horizontal = list && list->GetHorizontal();
    const bool alignRight = list && list->GetAlignRight();
    const auto elements = Elements(cell_.get());
    const std::string caption = cell_->GetCaption();
    if (caption.empty() && elements.empty()) return;

    const QFont captionFont = TileFont(12, 0);
    const QFontMetrics captionFm(captionFont);
    const auto captionLines = Wrap(caption, r.width(), captionFm);
    // Measuring and drawing both take their font from here; if they differed, the centring would
    // not match what is drawn. A horizontal row has a fixed size, a wide page overrides the line's
    // own size, and only otherwise does that size count.
    auto lineFont = [&](ISubElement* e) {
        const int size = horizontal ? 11 : (wide_ ? 10 : e->GetFontSize());
        return TileFont(size, e->GetStyle());
    };

    // Vertical centring of the caption and the visible lines.
    int block = BlockHeight(captionLines.size(), captionFm);
    bool firstVisible = true;
    for (const auto& e : elements) {
        if (!e->GetVisible()) continue;
        const QFontMetrics fm(lineFont(e.get()));
        if (horizontal) {
            // A horizontal list is a single row, so its height is added once, from the first
            // visible element.
            if (firstVisible) block += fm.height();
        } else {
            const int textWidth = r.width() - (e->GetOnDrawIcon() ? 20 : 0);
            // An empty line still takes one row, in step with the drawing loop, which moves down
            // by one line height when nothing was drawn.
            block += BlockHeight(std::max<std::size_t>(1, Wrap(e->GetText(), textWidth, fm).size()), fm);
        }
        firstVisible = false;
    }
    if (!elements.empty()) {
        if (!horizontal) block += 4 * static_cast<int>(elements.size()) - 4;
        if (!caption.empty()) block += 8;
    }
    if (block > 0) {
        const int free = r.height() - block;
        // Half of the free height is taken off at the top and bottom: 84 high with a block of 40
        // leaves 44, so the text starts 22 lower. A block taller than the area gives a negative
        // value, which becomes 0, and the text starts at the top.
        const int shrink = std::max(0, std::min((free + 1) / 2, r.height() / 2));
        r.adjust(0, shrink, 0, -shrink);
    }

    int y = r.top();
    p.setFont(captionFont);
    p.setPen(kCaptionColor);
    for (const auto& line : captionLines) {
        p.drawText(QRect(r.left(), y, r.width(), captionFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromStdString(line));
        y += captionFm.height() + 4;
    }

    int x = r.left();
    for (const auto& e : elements) {
        if (!e->GetVisible()) continue;
        const QFont font = lineFont(e.get());
        const QFontMetrics fm(font);
        p.setFont(font);
        p.setPen(e->GetColor());
        const auto drawIcon = e->GetOnDrawIcon();
        const int lineHeight = fm.height();
        // A line with an icon that would reach the bottom edge is not drawn and ends the loop. Its
        // rectangle is cleared so that one from an earlier paint cannot still take clicks.
        if (drawIcon && y + lineHeight >= r.bottom()) {
            e->SetHitRect(QRect());
            break;
        }
        const QString text = QString::fromStdString(e->GetText());
        if (horizontal) {
            // One row: each element after the previous one, 8 pixels apart.
            const int w = fm.horizontalAdvance(text);
            QRect hit(x, y, w, lineHeight);
            p.drawText(hit, Qt::AlignLeft | Qt::AlignVCenter, text);
            // An empty text gets a null rectangle, which the mouse handlers skip.
            e->SetHitRect(w > 0 ? hit : QRect());
            x += w + 8;
            continue;
        }
        const int iconSpace = drawIcon ? 20 : 0;
        // The icon needs 16 pixels plus a gap of 4. That space comes off the width on either side,
        // but shifts the text only when the icon stands before it.
        const int textLeft = r.left() + (drawIcon && !e->GetIconAfterText() ? iconSpace : 0);
        const int textWidth = r.width() - iconSpace;
        const auto pieces = Wrap(e->GetText(), textWidth, fm);
        QRect hit;
        int ty = y;
        for (const auto& piece : pieces) {
            const QString s = QString::fromStdString(piece);
            const int w = fm.horizontalAdvance(s);
            // Right alignment places each piece by its own width: with textLeft 8, textWidth 184
            // and a piece of 50, it starts at 142.
            const int left = alignRight ? textLeft + textWidth - w : textLeft;
            QRect pieceRect(left, ty, w, lineHeight);
            p.drawText(pieceRect, Qt::AlignLeft | Qt::AlignVCenter, s);
            // All wrapped pieces grow into one rectangle, so a line of several rows is hovered and
            // clicked as a whole.
            hit = hit.isNull() ? pieceRect : hit.united(pieceRect);
            ty += lineHeight + 4;
        }
        if (drawIcon) {
            // QRect::right() is the last pixel inside, hence the + 1: text from 8 with width 50
            // ends at 57, and the icon starts at 62. If nothing was drawn, the icon is placed from
            // the text's start.
            const int iconLeft = e->GetIconAfterText() ? (hit.isNull() ? textLeft : hit.right() + 1) + 4 : r.left();
            drawIcon(&p, e->GetKind(), QRect(iconLeft, y, 16, lineHeight));
        }
        if (e->GetHovered() && !hit.isNull()) {
            p.save();
            p.setPen(QPen(e->GetColor(), 1, Qt::DotLine));
            // The outline runs one pixel outside the text on each side; mouseMoveEvent widens its
            // test by the same pixel, so the frame itself counts as inside.
            p.drawRect(hit.adjusted(-1, -1, 0, 0));
            p.restore();
        }
        e->SetHitRect(hit);
        y = (hit.isNull() ? y + lineHeight : hit.bottom()) + 1;
    }
}

void TFlowGridCell::enterEvent(QEnterEvent*) {
    hot_ = true;
    setCursor(cell_->GetHandCursor() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void TFlowGridCell::leaveEvent(QEvent*) {
    hot_ = false;
    unsetCursor();
    update();
}

// Updates the hover state of the lines that act as links, using the rectangles of the last paint.
// A repaint is asked for only when some line changed state, not on every move.
void TFlowGridCell::mouseMoveEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    bool overLink = false;
    bool changed = false;
    for (const auto& el : Elements(cell_.get())) {
        const QRect hit = el->GetHitRect();
        if (!el->GetHoverLink() || hit.isNull()) continue;
        const bool inside = hit.adjusted(-1, -1, 1, 1).contains(pos);
        overLink = overLink || inside;
        if (inside != el->GetHovered()) {
            el->SetHovered(inside);
            changed = true;
        }
    }
    setCursor(overLink || cell_->GetHandCursor() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (changed) update();
}

void TFlowGridCell::mouseReleaseEvent(QMouseEvent* e) {
    // Qt keeps sending events to the widget where the button went down, so a release may lie
    // outside it. Dragging off the tile thus cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) ClickAt(e->position().toPoint());
}

// The tile's handler wins over its lines, which are then not looked at. Otherwise the first line
// containing the point ends the search, even if it has no handler. Handlers receive the tile as
// sender, not the line.
void TFlowGridCell::ClickAt(const QPoint& pos) {
    if (auto click = cell_->GetOnClick()) {
        click(this);
        return;
    }
    for (const auto& el : Elements(cell_.get()))
        if (!el->GetHitRect().isNull() && el->GetHitRect().contains(pos)) {
            if (auto click = el->GetOnClick()) click(this);
            return;
        }
}

void TFlowGridCell::resizeEvent(QResizeEvent*) {
    // The parent's width decides, not the tile's own: 1000 is still narrow, 1001 is wide. The
    // value is renewed only when the tile itself is resized.
    wide_ = parentWidget() && parentWidget()->width() > 1000;
    update();
}

// --- The tiles -----------------------------------------------------------------------------------

std::string CurrentSubAppCode() {
    std::string code;
    if (auto app = GetGlobalSubAppInfo()) app->GetCode(code);
    return code;
}

// Also returns false when there is no platform manager. Callers pass the same params on to the
// refusal report, so it has to stay a reference.
bool OpenHostFunction(const std::string& funcCode, std::string& params) {
    auto platform = GetGlobalPlatformManager();
    return platform && platform->OpenFunction(0, CurrentSubAppCode() + funcCode, params);
}

namespace gridcell_impl {

void Undecorated(IFlowCell* cell) {
    cell->SetBordered(false);
    cell->SetHandCursor(false);
}

// The handler keeps the bare pointer, so funcCode must outlive the tile; the callers pass string
// literals. Everything is caught because exceptions must not travel through Qt's event handling.
TClickEvent Opener(const char* funcCode) {
    return [funcCode](QObject*) {
        try {
            std::string params;
            if (!OpenHostFunction(funcCode, params))
                viewfw::ReportRefusedOpen(params, std::string("Opener ") + funcCode);
        } catch (...) {
            viewfw::ReportActionFailure(viewfw::kOpenAction, std::string("Opener ") + funcCode);
        }
    };
}

// Opens a host function by its full code for a click; a refusal or a failure is told.
void OpenClickedFunction(const std::string& fullCode, const char* where) {
    try {
        std::string params;
        auto platform = GetGlobalPlatformManager();
        if (!platform || !platform->OpenFunction(0, fullCode, params)) viewfw::ReportRefusedOpen(params, where);
    } catch (...) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, where);
    }
}

}  // namespace gridcell_impl

TTitleCell::TTitleCell(QWidget* owner) : TFlowGridCell(owner) {
    Undecorated(Cell());
    Cell()->SetCaption("常用功能");
}

TPlainCell::TPlainCell(QWidget* owner) : TFlowGridCell(owner) { Undecorated(Cell()); }

// The one line starts empty and is filled through the cell later. Being horizontal, it is drawn at
// size 11 and is not wrapped.
TSingleSubCell::TSingleSubCell(QWidget* owner) : TFlowGridCell(owner) {
    Undecorated(Cell());
    auto line = AddLine("");
    line->SetColor(kCaptionColor);
    ComPtr<ISubList> list;
    Cell()->GetSubList(list);
    list->SetHorizontal(true);
}

TNaturalPersonCell::TNaturalPersonCell(QWidget* owner) : TFlowGridCell(owner) {
    Cell()->SetCaption("人员信息采集");
    auto description = AddLine("自然人基础信息登记、报送和公安系统身份验证");
    // Though hidden, the description keeps position 0 in the list, so the counters stand at 1 and
    // 2, the indexes GetCounterText answers to. Removing it would shift them.
    description->SetVisible(false);
    for (const char* format : {"%d人身份验证未通过", "%d人未报送"}) {
        auto counter = AddLine("");
        counter->SetFormat(format);
        counter->SetOnGetText(&TNaturalPersonCell::GetCounterText);
    }
    ComPtr<ISubList> list;
    Cell()->GetSubList(list);
    // Has to run after all lines are added, since it marks only those already in the list. PaintTo
    // hands the kind to the icon drawer.
    for (std::int32_t i = 0; i < list->Count(); ++i) {
        ComPtr<ISubElement> e;
        list->Get(i, e);
        e->SetKind(1);
    }
    Cell()->SetOnClick(&TNaturalPersonCell::OnClerkCellClick);
}

// Leaves text as it was for another index or when the manager is missing. A count of 3 turns
// "%d人未报送" into "3人未报送".
void TNaturalPersonCell::GetCounterText(std::int32_t index, const std::string& format, std::string& text) {
    if (index != 1 && index != 2) return;
    auto payees = TryGetTaxNsrManager();
    if (!payees) return;
    const std::int32_t count = index == 1 ? payees->GetVerifyFailCount() : payees->GetUnSubmitCount();
    text = replaceAll(format, "%d", intToStr(count));
}

void TNaturalPersonCell::OnClerkCellClick(QObject*) {
    std::string code;
    try {
        if (auto menus = viewfw::GetMenuManager()) menus->GetRYCJFuncCode(code);
    } catch (...) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TNaturalPersonCell.OnClerkCellClick");
        // A failed lookup has been reported already; going on would try to open a function with an
        // unusable code and report twice.
        return;
    }
    OpenClickedFunction(code, "TNaturalPersonCell.OnClerkCellClick");
}

// This tile and the three after it follow one pattern: the click belongs to the whole tile and
// Opener adds the prefix, so with "M9" the platform gets "M9300-08-00-00-00".
TDeductionCollectionCell::TDeductionCollectionCell(QWidget* owner) : TFlowGridCell(owner) {
    Cell()->SetCaption("专项附加扣除信息采集");
    AddLine("子女教育支出，住房租金支出等信息采集");
    Cell()->SetOnClick(Opener("300-08-00-00-00"));
}

TIntegratedDeclareCell::TIntegratedDeclareCell(QWidget* owner) : TFlowGridCell(owner) {
    Cell()->SetCaption("综合所得申报");
    AddLine("工资薪金、劳务报酬、稿酬、特许权使用费等月度申报");
    Cell()->SetOnClick(Opener("300-06-01-00-00"));
}

TClassifiedDeclareCell::TClassifiedDeclareCell(QWidget* owner) : TFlowGridCell(owner) {
    Cell()->SetCaption("分类所得申报");
    AddLine("利息股息红利、财产租赁、财产转让等月度申报");
    Cell()->SetOnClick(Opener("300-05-01-00-00"));
}

TNonResidentDeclareCell::TNonResidentDeclareCell(QWidget* owner) : TFlowGridCell(owner) {
    Cell()->SetCaption("非居民所得申报");
    AddLine("工资薪金、劳务报酬、稿酬、特许权使用费等月度申报");
    Cell()->SetOnClick(Opener("300-09-01-00-00"));
}

TPayTaxCell::TPayTaxCell(QWidget* owner) : TFlowGridCell(owner) {
    Cell()->SetCaption("税款缴纳");
    AddLine("个人所得税税款在线缴纳");
    Cell()->SetOnClick(&TPayTaxCell::OnPayTaxClick);
}

void TPayTaxCell::OnPayTaxClick(QObject*) {
    std::string code = "M9300-20-00-00-00";
    try {
        auto config = GetGlobalSysConfig();
        if (!config || config->GetPayType() != 1) {
            // The fixed code applies to pay type 1 only. It is cleared before asking the menu
            // manager, so that a missing manager does not leave the wrong function to be opened.
            code.clear();
            if (auto menus = viewfw::GetMenuManager()) menus->GetJKFuncCode(code);
        }
    } catch (...) {
        viewfw::ReportActionFailure(viewfw::kOpenAction, "TPayTaxCell.OnPayTaxClick");
        return;
    }
    OpenClickedFunction(code, "TPayTaxCell.OnPayTaxClick");
}

}  // namespace qwt::shell::home
