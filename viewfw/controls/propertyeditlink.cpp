/*
 * Puts a temporary editor widget over a grid cell and carries its text back. PrepareEdit remembers
 * host, node and column and builds the widget for the link's kind, BeginEdit makes it ready for
 * input, and EndEdit writes the cell or CancelEdit just hides the widget; the later calls rely on
 * what PrepareEdit stored. For the line-edit kinds a key filter turns Tab, Enter, Escape and plain
 * arrows into calls on the host. The derived links also write the result to a named property of a
 * business object, through WriteBack, once the cell has been set.
 */
#include "viewfw/controls/propertyeditlink.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <stdexcept>

#include "viewfw/controls/dateedit.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/unicodeedit.h"
#include "viewfw/controls/widestrings.h"

namespace qwt::kit {

namespace {

// Serves both as the typing limit of the text editors and as the cut applied when text is read
// back.
constexpr int kMaxCellText = 1023;

// "yyyy-mm" read as its year and month; anything not a number is refused.
void ReadMonthText(const QString& text, int& year, int& month) {
    // For "2024-03" the first four characters give 2024 and the two from position 5 give 3. The
    // character between them is not examined.
    bool okYear = false, okMonth = false;
    year = text.left(4).toInt(&okYear);
    month = text.mid(5, 2).toInt(&okMonth);
    if (!okYear || !okMonth) throw std::invalid_argument("'" + text.toStdString() + "' is not a valid integer value");
}

// "2024-02" becomes 2024-02-29 when last is set and 2024-02-01 otherwise. Throws
// std::invalid_argument both for text that is not numeric and for numbers that make no date, so
// callers need one handler only.
TDateTime MonthDay(const QString& text, bool last) {
    int year = 0, month = 0;
    ReadMonthText(text, year, month);
    TDateTime d;
    if (!tryEncodeDate(year, month, last ? daysInMonth(year, month) : 1, d))
        throw std::invalid_argument("'" + text.toStdString() + "' is not a valid date");
    return d;
}

}  // namespace

namespace {

// The kit's edit in its signed-decimal style, as a checked field: a text that is no amount of the
// decimals stays as typed with its refusal, which the grid's link tells naming the column.
TQWTEdit* MakeAmountEdit(QWidget* parent, int decimals, const QString& caption) {
    auto* e = new TQWTEdit(parent);
    e->SetInputStyle(TInputStyle::IsFloat);
    e->SetDecimalLength(decimals);
    e->SetCheckedField(caption);
    return e;
}

}  // namespace

// Has no QObject parent, so the link must delete it. It keeps a plain pointer back to the link,
// which is valid because FreeEditor, run by the link's destructor, removes the filter first.
class TPropertyEditLink::KeyFilter : public QObject {
public:
    explicit KeyFilter(TPropertyEditLink* link) : link_(link) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        auto* ke = static_cast<QKeyEvent*>(e);
        // A true result stops the event here, so the editor never sees a key the link has used.
        return link_->eventFilterKey(ke->key(), ke->modifiers());
    }

private:
    TPropertyEditLink* link_;
};

TPropertyEditLink::TPropertyEditLink(std::uint8_t kind) : kind_(kind) {}

TPropertyEditLink::~TPropertyEditLink() { FreeEditor(); }

// Also runs at the start of each PrepareEdit, so a link reused for another cell drops its earlier
// editor. Both pointers are reset because the rest of the class tests them for null.
void TPropertyEditLink::FreeEditor() {
    delete editor_.data();
    editor_ = nullptr;
    delete keyFilter_;
    keyFilter_ = nullptr;
}

// Takes ownership of the new widget, which must not be null while a filter exists. The existing
// filter is moved over to it; without that, Tab, Enter and Escape would no longer reach the host
// from the new editor.
void TPropertyEditLink::ReplaceEditor(QWidget* editor) {
    delete editor_.data();
    editor_ = editor;
    if (keyFilter_) editor_->installEventFilter(keyFilter_);
}

bool TPropertyEditLink::eventFilterKey(int key, Qt::KeyboardModifiers mods) {
    if (!host_) return false;
    switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter: host_->EndEditNode(); return true;
        case Qt::Key_Escape: host_->CancelEditNode(); return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
            // With Shift, Ctrl or Alt held, the arrow stays with the editor; a plain one is handed
            // to the host.
            if (mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) return false;
            host_->PostKeyDown(key);
            return true;
        default: return false;
    }
}

// Returns true even for a kind that gets no editor, so the other methods must cope with a null
// editor_.
bool TPropertyEditLink::PrepareEdit(IEditLinkHost* host, EditNode node, int column) {
    host_ = host;
    node_ = node;
    column_ = column;
    FreeEditor();
    QWidget* parent = host->EditorParent();
    const QString cell = host->CellText(node, column);
    switch (kind_) {
        case ekText:
        case ekAmount:
        case ekUnicode: {
            TQWTEdit* e = nullptr;
            if (kind_ == ekAmount) e = MakeAmountEdit(parent, 2, host->ColumnCaption(column));
            else if (kind_ == ekUnicode) e = new TQWTUnicodeEdit(parent);
            else e = new TQWTEdit(parent);
            if (kind_ == ekUnicode) e->SetSideLines(0);
            // Amount editors skip this because MakeAmountEdit has already given them the column
            // caption as a checked field.
            if (kind_ != ekAmount) {
                // A text the cell cannot hold is refused naming the column, not cut.
                e->SetFieldName(host->ColumnCaption(column));
                e->SetMaxLength(kMaxCellText);
            }
            e->hide();
            e->setFont(parent->font());
            if (kind_ != ekAmount) e->setAlignment(host->ColumnAlignment(column));
            e->setReadOnly(false);
            e->setText(cell);
            // Only the line-edit kinds get the filter; date, combo and search editors receive
            // their keys directly.
            keyFilter_ = new KeyFilter(this);
            e->installEventFilter(keyFilter_);
            editor_ = e;
            break;
        }
        case ekPackageDate:
        case ekDate:
        case ekMonthFirst:
        case ekMonthLast: {
            auto* d = new TqxMosselDateEdit(parent);
            d->hide();
            if (kind_ == ekMonthFirst || kind_ == ekMonthLast) {
                d->SetCalendarMode(cmMonths);
                d->SetDateFmt(QStringLiteral("yyyy-mm"));
            }
            if (cell.isEmpty()) {
                d->SetDate(MinDateTime);
                // Clearing the text comes after SetDate, so an empty cell opens as a blank field
                // whatever the date call put there.
                d->SetText(QString());
            } else {
                d->SetText(cell);
                // Only a text of the length of "yyyy-mm" moves the calendar. A full date such as
                // "2024-03-31", which is what EndEdit stores for a month kind, is shown as it is.
                if ((kind_ == ekMonthFirst || kind_ == ekMonthLast) && cell.size() == 7) {
                    TDateTime day;
                    try {
                        day = MonthDay(cell, kind_ == ekMonthLast);
                        d->Calendar()->SetDate(day);
                    } catch (const std::invalid_argument&) {
                        // The cell's text stays as it is; the calendar opens on today.
                    }
                }
            }
            editor_ = d;
            break;
        }
        case ekCombo: {
            auto* c = new TQWTComboBox(parent);
            QFont f;
            SetDefaultFont(f);
            c->setFont(f);
            c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            // Shown at once because BeginEdit calls show() for neither the combo nor the search
            // kind.
            c->show();
            editor_ = c;
            break;
        }
        case ekSearch: {
            auto* s = new TIntelligentSearch(parent);
            s->setFont(parent->font());
            s->SetText(cell);
            s->show();
            editor_ = s;
            break;
        }
        default: break;  // no editor
    }
    return true;
}

bool TPropertyEditLink::BeginEdit() {
    if (!editor_) return true;
    if (kind_ == ekCombo) {
        // The plain combo has no items yet; this callback is the point where its owner can fill
        // it.
        if (onPrepareEditor_) onPrepareEditor_(editor_, host_, node_, column_);
    } else if (kind_ != ekSearch) {
        editor_->show();
        editor_->setFocus();
    }
    return true;
}

// The casts trust kind_ to name the widget that PrepareEdit built, so a new kind needs a matching
// branch in both; the default branch expects a line edit.
QString TPropertyEditLink::GetEditorText() const {
    if (!editor_) return {};
    switch (kind_) {
        case ekPackageDate:
        case ekDate: return static_cast<TqxMosselDateEdit*>(editor_.data())->Text();
        case ekMonthFirst:
        case ekMonthLast: {
            const QString t = static_cast<TqxMosselDateEdit*>(editor_.data())->Text();
            // A month becomes a full date: "2024-02" gives "2024-02-01" or, for the last-day kind,
            // "2024-02-29". Text of another length, empty included, is returned unchanged, while
            // seven characters that are no month throw.
            if (t.size() != 7) return t;
            return FormatDate(QStringLiteral("yyyy-mm-dd"), MonthDay(t, kind_ == ekMonthLast));
        }
        case ekCombo: return static_cast<QComboBox*>(editor_.data())->currentText().left(kMaxCellText);
        case ekSearch: return static_cast<TIntelligentSearch*>(editor_.data())->Text().left(kMaxCellText);
        default: return static_cast<QLineEdit*>(editor_.data())->text().left(kMaxCellText);
    }
}

// False means that nothing was written and the editor stays open. After success the editor is
// hidden but not deleted, which lets derived links read its text once more.
bool TPropertyEditLink::EndEdit() {
    if (!node_ || !host_) return false;
    // A text or amount the cell cannot take stays in the editor as typed, its refusal in the balloon.
    if (auto* field = qobject_cast<TQWTEdit*>(editor_.data()); field && field->KeepsRefusedText()) return false;
    const QString text = GetEditorText();  // a bad month raises before the cell changes
    host_->SetCellText(node_, column_, text);
    // Runs while the editor is still visible; the later callback runs after it is hidden and the
    // grid has the focus.
    if (onEndEdit_) onEndEdit_(editor_, host_, node_, column_);
    if (editor_) editor_->hide();
    host_->FocusGrid();
    if (onAfterEndEdit_) onAfterEndEdit_(editor_, host_, node_, column_);
    return true;
}

// The cell is written only in EndEdit, so hiding the editor is enough to drop the input.
bool TPropertyEditLink::CancelEdit() {
    if (editor_) editor_->hide();
    return true;
}

QRect TPropertyEditLink::GetBounds() const { return editor_ ? editor_->geometry() : QRect(); }

void TPropertyEditLink::SetBounds(const QRect& r) {
    if (!editor_ || !host_) return;
    // QRect::right() is the last pixel inside the rectangle, so 1 is added to get the edge. Edges
    // of 100 and 180 then give a width of 79, pixels 100 to 178, leaving the column's last pixel
    // uncovered.
    int left = r.left(), right = r.right() + 1;
    host_->ColumnEdges(column_, left, right);
    editor_->setGeometry(QRect(left, r.top(), right - 1 - left, r.height()));
}

// ---------------------------------------------------------------------------------------------

TPropertyEditLinkEx::TPropertyEditLinkEx(std::uint8_t kind, IBusinessObject* object, std::string propName)
    : TPropertyEditLink(kind), object_(object), propName_(std::move(propName)) {}

// WriteBack calls this after storing a changed value and ignores the result.
int TPropertyEditLinkEx::DoValueWritten(QObject*) { return -1; }

// Returns true only when the property really changed. An equal value ends early, so neither the
// dependent property is cleared nor the node redrawn.
bool TPropertyEditLinkEx::WriteBack(const std::string& value, const std::string& clearProp) {
    if (!object_ || propName_.empty() || !object_->HasProperty(propName_)) return false;
    try {
        std::string old;
        object_->GetPropValueByName(propName_, old);
        if (old == value) return false;
        object_->SetPropValueByName(propName_, value);
        // The dependent property is emptied only after the main one has been accepted; if that set
        // throws, it keeps its value.
        if (!clearProp.empty() && object_->HasProperty(clearProp)) object_->SetPropValueByName(clearProp, std::string());
        DoValueWritten(nullptr);
        if (Host()) Host()->InvalidateNode(Node());
        return true;
    } catch (const std::exception&) {
        // The exception stops here, so an object that refuses a value does not break off the
        // link's EndEdit.
        return false;
    }
}

TEditLink::TEditLink(IBusinessObject* object, std::string propName)
    : TPropertyEditLinkEx(ekText, object, std::move(propName)) {}

bool TEditLink::PrepareEdit(IEditLinkHost* host, EditNode node, int column) {
    const bool ok = TPropertyEditLinkEx::PrepareEdit(host, node, column);
    if (ok && Kind() == ekText && Editor()) {
        // The edit's accent colour of an editing cell.
        QPalette pal = Editor()->palette();
        pal.setColor(QPalette::Highlight, ToQColor(0x0099FF));
        Editor()->setPalette(pal);
    }
    return ok;
}

bool TEditLink::EndEdit() {
    const bool ok = TPropertyEditLinkEx::EndEdit();
    // Reached only if the base accepted the text, so refused input leaves the property untouched
    // as well.
    if (ok) WriteBack(GetEditorText().toStdString());
    return ok;
}

TCurrencyEditLink::TCurrencyEditLink(IBusinessObject* object, int decimals, std::string propName)
    : TEditLink(object, std::move(propName)), decimals_(decimals) {}

// The link keeps the kind ekText, so the base first builds a plain text editor. That one serves as
// the source of font and palette and is then swapped for the amount editor.
bool TCurrencyEditLink::PrepareEdit(IEditLinkHost* host, EditNode node, int column) {
    const bool ok = TEditLink::PrepareEdit(host, node, column);
    if (!ok || Kind() != ekText || !Editor()) return ok;
    // The text editor becomes an amount editor with the link's decimals.
    QWidget* parent = host->EditorParent();
    TQWTEdit* amount = MakeAmountEdit(parent, decimals_, host->ColumnCaption(column));
    amount->hide();
    amount->setFont(Editor()->font());
    amount->setPalette(Editor()->palette());
    // Text that cannot be read as an amount, an empty cell for instance, falls back to a default
    // Currency.
    amount->SetAmount(Currency::parse(host->CellText(node, column).trimmed().toStdString(), RoundMode::HalfUp)
                          .value_or(Currency()));
    // Deletes the old editor, so its font and palette have to be copied before this.
    ReplaceEditor(amount);
    return ok;
}

TComboBoxEditLink::TComboBoxEditLink(IBusinessObject* object, std::string propName, std::string clearPropName,
                                     const QString& codes, const QString& names, bool withPlaceholder)
    : TPropertyEditLinkEx(ekCombo, object, std::move(propName)),
      clearPropName_(std::move(clearPropName)),
      codes_(codes),
      names_(names),
      withPlaceholder_(withPlaceholder) {}

// Fills the list at each start of editing. Line i of the names belongs to line i of the codes, and
// EndEdit relies on that pairing.
bool TComboBoxEditLink::BeginEdit() {
    TPropertyEditLinkEx::BeginEdit();
    auto* combo = static_cast<QComboBox*>(Editor());
    if (!combo) return false;
    combo->clear();
    QStringList shown = SplitListText(names_);
    values_ = SplitListText(codes_);
    if (withPlaceholder_) {
        shown.prepend(kPlaceholderLine);
        values_.prepend(kPlaceholderLine);
    }
    combo->addItems(shown);
    int index = -1;
    if (IBusinessObject* o = BusinessObject(); o && !PropName().empty() && o->HasProperty(PropName())) {
        std::string current;
        o->GetPropValueByName(PropName(), current);
        index = static_cast<int>(values_.indexOf(QString::fromStdString(current)));
    }
    // An unknown or missing code selects the placeholder; without one the index stays -1 and the
    // combo starts with no selection.
    if (index < 0 && withPlaceholder_) index = 0;
    combo->setCurrentIndex(index);
    return true;
}

// Carries out its own sequence instead of the base one, because the cell receives the visible name
// while the property receives the code.
bool TComboBoxEditLink::EndEdit() {
    auto* combo = static_cast<QComboBox*>(Editor());
    if (!Host() || !Node()) return false;
    Host()->SetCellText(Node(), Column(), combo ? combo->currentText() : QString());
    if (combo) combo->hide();
    Host()->FocusGrid();
    std::string value;
    const int index = combo ? combo->currentIndex() : -1;
    // The placeholder line stands for the empty value; without it a chosen line gives its code.
    if (index >= 0 && index < values_.size() && !(withPlaceholder_ && index == 0))
        value = values_[index].toStdString();
    WriteBack(value, clearPropName_);
    return true;
}

}  // namespace qwt::kit
