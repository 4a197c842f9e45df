#include "viewfw/dialogs/excelroleeditlink.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>

#include "viewfw/controls/dateedit.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/widestrings.h"

namespace qwt::viewfw {

// Watches the editor for what the link reacts to besides its operations: Enter and Escape; the
// search box losing
// the focus to something that is not its own pop-up ends the grid's edit; the date edit's pop-up
// opening puts the cell's text back.
class TExcelRoleVstEditLink::LeaveWatch : public QObject {
public:
    LeaveWatch(TExcelRoleVstEditLink* link, QString cellText) : link_(link), cellText_(std::move(cellText)) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            // Enter ends the edit and Escape cancels it, as in every grid; after this event, since
            // ending frees the editor (and this watch with it).
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                QTimer::singleShot(0, this, [this, key] {
                    if (!link_->host_) return;
                    if (key == Qt::Key_Escape)
                        link_->host_->CancelEditNode();
                    else
                        link_->host_->EndEditNode();
                });
                return true;
            }
        } else if (e->type() == QEvent::Show && link_->kind_ == erkDate) {
            if (auto* date = qobject_cast<kit::TqxMosselDateEdit*>(link_->editor_.data());
                date && watched == date->CalendarForm())
                date->SetText(cellText_);
        } else if (e->type() == QEvent::FocusOut && link_->kind_ == erkSearch) {
            // The focus moves on only after this event: look once it has settled. The watch goes
            // with the editor, so a deleted editor never hears of it.
            QTimer::singleShot(0, this, [this] { checkLeft(); });
        }
        return false;
    }

private:
    void checkLeft() {
        auto* box = qobject_cast<kit::TIntelligentSearch*>(link_->editor_.data());
        if (!box || !box->isVisible() || !link_->host_) return;
        QWidget* focus = QApplication::focusWidget();
        QWidget* pop = box->Popup();
        if (pop && pop->isVisible()) return;
        if (focus && (focus == box || box->isAncestorOf(focus) || (pop && pop->isAncestorOf(focus)))) return;
        link_->host_->EndEditNode();
    }

    TExcelRoleVstEditLink* link_;  // owns this watch
    QString cellText_;
};

TExcelRoleVstEditLink::TExcelRoleVstEditLink(int editorKind, int inputMode, const QString& listText, int maxLength,
                                             int decimals)
    : kind_(editorKind), inputMode_(inputMode), listText_(listText), maxLength_(maxLength), decimals_(decimals) {}

TExcelRoleVstEditLink::~TExcelRoleVstEditLink() { FreeEditor(); }

// The editor may be what asked for the end of the edit (a choice in the search box): it goes
// once its signal has returned, and it no longer reaches this link meanwhile.
void TExcelRoleVstEditLink::FreeEditor() {
    delete leaveWatch_;  // leaves the filtered objects and drops its pending check
    leaveWatch_ = nullptr;
    if (QWidget* editor = editor_.data()) {
        QObject::disconnect(editor, nullptr, nullptr, nullptr);
        editor->hide();
        editor->deleteLater();
    }
    editor_ = nullptr;
}

bool TExcelRoleVstEditLink::PrepareEdit(kit::IEditLinkHost* host, kit::EditNode node, int column) {
    host_ = host;
    node_ = node;
    column_ = column;
    chosenIndex_ = -1;
    FreeEditor();
    if (!host) return false;
    QWidget* parent = host->EditorParent();
    const QString cell = host->CellText(node, column);
    switch (kind_) {
        case erkText: {
            auto* e = new kit::TQWTEdit(parent);
            e->hide();
            if (inputMode_ == erimDecimal || inputMode_ == erimInteger) {
                e->SetInputStyle(kit::TInputStyle::ISNumber);
                e->SetDecimalLength(inputMode_ == erimDecimal ? decimals_ : 0);
            }
            if (maxLength_ > 0) e->SetMaxLength(maxLength_);
            e->SetFieldName(host->ColumnCaption(column));
            e->setReadOnly(false);
            e->setText(cell);
            leaveWatch_ = new LeaveWatch(this, cell);
            e->installEventFilter(leaveWatch_);
            editor_ = e;
            break;
        }
        case erkDate: {
            auto* d = new kit::TqxMosselDateEdit(parent);
            d->hide();
            d->SetText(cell);
            leaveWatch_ = new LeaveWatch(this, cell);
            d->CalendarForm()->installEventFilter(leaveWatch_);
            d->EditControl()->installEventFilter(leaveWatch_);
            editor_ = d;
            break;
        }
        case erkSearch: {
            auto* s = new kit::TIntelligentSearch(parent);
            s->hide();
            s->SetBorderColor(0xE5E5E5);
            if (inputMode_ == erimList) {
                const QStringList lines = kit::SplitListText(listText_);
                for (int i = 0; i < lines.size(); ++i) s->AddItem(lines[i], i);
            }
            s->SetText(cell);
            // The entry's data is its index among the choices.
            QObject::connect(s, &kit::TIntelligentSearch::completeSelect, s,
                             [this](kit::TIntelligentSearch*, const QVariant& data) {
                                 bool ok = false;
                                 const int index = data.toInt(&ok);
                                 chosenIndex_ = ok ? index : -1;
                                 // In list mode a choice is the whole edit.
                                 if (inputMode_ == erimList && host_) host_->EndEditNode();
                             });
            leaveWatch_ = new LeaveWatch(this, cell);
            s->installEventFilter(leaveWatch_);
            editor_ = s;
            break;
        }
        default: return false;
    }
    return true;
}

bool TExcelRoleVstEditLink::BeginEdit() {
    if (!editor_) return false;
    editor_->show();
    editor_->setFocus();
    return true;
}

bool TExcelRoleVstEditLink::CancelEdit() {
    if (editor_) editor_->hide();
    return true;
}

QString TExcelRoleVstEditLink::EditorText() const {
    if (auto* e = qobject_cast<kit::TQWTEdit*>(editor_.data())) return e->text();
    if (auto* d = qobject_cast<kit::TqxMosselDateEdit*>(editor_.data())) return d->Text();
    if (auto* s = qobject_cast<kit::TIntelligentSearch*>(editor_.data())) return s->Text();
    return {};
}

bool TExcelRoleVstEditLink::EndEdit() {
    if (!host_) return false;
    // A text the cell cannot take stays in the editor as typed, its refusal in the balloon.
    if (auto* field = qobject_cast<kit::TQWTEdit*>(editor_.data()); field && field->KeepsRefusedText()) return false;
    const QString text = EditorText();
    auto* withSetter = dynamic_cast<IExcelRoleEditHost*>(host_);
    if (TExcelRoleValueSetter setter = withSetter ? withSetter->NodeValueSetter(node_) : TExcelRoleValueSetter()) {
        if (!setter(node_, column_, text.toStdString(), chosenIndex_)) return false;
    } else {
        host_->SetCellText(node_, column_, text);
    }
    if (editor_) editor_->hide();
    host_->FocusGrid();
    return true;
}

QRect TExcelRoleVstEditLink::GetBounds() const { return editor_ ? editor_->geometry() : QRect(); }

void TExcelRoleVstEditLink::SetBounds(const QRect& r) {
    if (!editor_ || !host_) return;
    int left = r.left(), right = r.right() + 1;
    host_->ColumnEdges(column_, left, right);
    editor_->setGeometry(QRect(left, r.top(), right - left, r.height()));
}

}  // namespace qwt::viewfw
