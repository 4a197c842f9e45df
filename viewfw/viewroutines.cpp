/*
 * Shared helpers for the views: colours and words for states, messages from JSON check results,
 * row navigation, pieces of a list page and the check of typed text. They keep no state of their
 * own between calls. Next and prior share one stepping routine, which falls back on selecting the
 * first row when there is no current one. The form-wide text check gathers its fields and leaves
 * the decision to the overload that takes a list. Faulty JSON is logged and not thrown on to the
 * caller.
 */
#include "viewfw/viewroutines.h"

#include <QAbstractItemView>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QItemSelectionModel>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "kernel/bo/relief/jm_fill.h"
#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/intf/uiservice.h"
#include "viewfw/controls/qwtedit.h"

namespace qwt::viewfw {

// Success is matched by its beginning, so a state with anything added after 申报成功 is green too; the
// other states must match whole. An unknown or empty state gets the dark grey at the end.
QColor DeclareStateColor(const std::string& state) {
    if (state == "待申报") return QColor(153, 157, 166);
    if (state.rfind("申报成功", 0) == 0) return QColor(49, 195, 124);
    if (state == "申报失败") return QColor(252, 85, 65);
    if (state == "申报处理中" || state == "作废处理中" || state == "更正处理中") return QColor(0, 187, 242);
    return QColor(51, 51, 51);
}

QColor DeclareKindColor(const std::string& kind) {
    if (kind == "更正申报") return QColor(0, 187, 242);
    if (kind == "正常申报") return QColor(49, 195, 124);
    return QColor(51, 51, 51);
}

// Joins the messages of all entries but hints, one per line. For example, a hint followed by
// entries with the messages "A" and "B" gives "A\r\nB". An entry whose ErrorMsg is missing or not
// a string counts as an empty line.
std::string JoinCheckMessages(const std::string& json, const char* where) {
    std::string text;
    if (json.empty()) return text;
    try {
        const auto entries = nlohmann::json::parse(json);
        if (!entries.is_array()) throw std::runtime_error("检查结果不是列表");
        for (const auto& entry : entries) {
            if (!entry.is_object()) throw std::runtime_error("检查结果的条目不是对象");
            const auto type = entry.find("Type");
            if (type != entry.end() && type->is_string() && type->get<std::string>() == "Hint") continue;
            const auto message = entry.find("ErrorMsg");
            const std::string line = message != entry.end() && message->is_string() ? message->get<std::string>() : "";
            text += text.empty() ? line : "\r\n" + line;
        }
    } catch (const std::exception& e) {
        // Asked for while painting: a box per cell would flood the user; the cell keeps what was joined.
        LogError(std::string(where) + e.what());
    }
    return text;
}

std::string GetFillStateText(int state) {
    switch (FillMarkOf(state)) {
        case FillMark::Unfilled: return "未填写";
        case FillMark::Filled: return "已填写";
        case FillMark::Partly: return "待完善";
        case FillMark::NothingToFill: return "无需填写";
        case FillMark::None: break;
    }
    return "全部";  // the filter's choice of every state
}

// The prompt is the first line of the choices: "A\r\nB" becomes three lines, while text of blanks
// alone gives just the prompt.
std::string MakeSelectPromptText(const std::string& text) {
    if (trim(text).empty()) return "－请选择－";
    return "－请选择－\r\n" + text;
}

void ShowResultMessage(const std::string& title, IErrorInfo* result, const std::string& buttons) {
    if (!result) return;
    std::string message;
    result->GetErrorMsg(message);
    // With code 2 the message is the path of a file, not text to show. The file is deleted right
    // after the viewer returns, so ShowFile must be done with it by then; it is deleted as well
    // when there is no viewer.
    if (result->GetErrorCode() == 2 && !message.empty()) {
        ComPtr<ITextFileViewer> viewer;
        GetUIService()->GetTextFileViewer(viewer);
        if (viewer) viewer->ShowFile(message, buttons, title);
        std::error_code ec;
        // The overload with an error code does not throw when the file cannot be removed.
        std::filesystem::remove(message, ec);
    } else if (!message.empty()) {
        GetUIService()->ShowInfo(message, 0);
    }
}

// Returns 0 when the list parses and holds nothing but hints, "[]" included. Empty text,
// unreadable JSON and any real entry give -1. For the name 张三 and one entry with the message "X"
// the box shows 【张三】编辑错误:X.
int ShowJSONResultMessage(const std::string& name, const std::string& json) {
    int result = -1;
    if (json.empty()) return result;
    try {
        const auto arr = nlohmann::json::parse(json);
        if (!arr.is_array()) throw std::runtime_error("not a JSON array");
        std::string text;
        bool errors = false;
        for (const auto& el : arr) {
            // value() throws for an element that is no object or a Type that is no string; the
            // catch below then logs it and the answer stays -1.
            const std::string type = el.value("Type", "");
            if (type == "Hint") continue;
            const std::string line = Format("【%s】编辑错误:%s", name, el.value("ErrorMsg", ""));
            text += text.empty() ? line : "\r\n" + line;
            errors = true;
        }
        if (!errors) result = 0;
        // Hints alone are nothing to report: an empty box would only stop the user.
        if (errors) GetUIService()->ShowInfo(text, 0);
    } catch (const std::exception& e) {
        // Showing the result failed: a second box would fail alike, the log keeps why.
        LogError(std::string("[ShowJSONResultMessage]") + e.what());
    }
    return result;
}

namespace {
// The old selection is cleared first because the Select flag only adds to it. The tree must have a
// model, as there is no selection model otherwise; both callers check that.
void selectRow(QAbstractItemView* tree, const QModelIndex& idx) {
    tree->selectionModel()->clearSelection();
    tree->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    tree->setFocus();
}
}  // namespace

// More than a question: when there is a row, the first one is also selected and the tree takes the
// focus.
bool VSTHasFirstNode(QAbstractItemView* tree) {
    try {
        if (!tree || !tree->model() || tree->model()->rowCount() == 0) return false;
        selectRow(tree, tree->model()->index(0, 0));
        return true;
    } catch (const std::exception& e) {
        // A question about the grid's rows, answered no when the grid cannot tell.
        LogError(std::string("[VSTHasFirstNode]") + e.what());
        return false;
    }
}

namespace {
// Moves by one row and answers whether another row follows in the same direction. With three rows
// and the first current, stepping forward gives true on the second row and false on the third,
// though that move was made. False can thus mean "moved to the end" as well as "no move". With no
// current row the first is selected, whichever the direction.
bool gotoSibling(QAbstractItemView* tree, int step) {
    if (!tree || !tree->model()) return false;
    const QModelIndex cur = tree->currentIndex();
    if (!cur.isValid()) {
        VSTHasFirstNode(tree);
        return tree->model()->rowCount() > 0;
    }
    const QModelIndex next = cur.sibling(cur.row() + step, 0);
    if (!next.isValid()) return false;
    selectRow(tree, next);
    return next.sibling(next.row() + step, 0).isValid();
}
}  // namespace

bool VSTGotoNextNode(QAbstractItemView* tree) { return gotoSibling(tree, 1); }
bool VSTGotoPriorNode(QAbstractItemView* tree) { return gotoSibling(tree, -1); }

QPushButton* NamedButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel* ViewTitleLabel(QWidget* parent, const char* text) {
    auto* title = new QLabel(QString::fromUtf8(text), parent);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title->font();
    // The font may be sized in pixels (no point size): grown from what it shows.
    big.setPointSizeF(QFontInfo(title->font()).pointSizeF() + 4);
    big.setBold(true);
    title->setFont(big);
    return title;
}

// The page must not have a layout yet, as this installs one. The returned panel is empty, for the
// caller to put the grid in; its stretch of 1 gives it all the spare height.
QWidget* LayOutListPage(QWidget* page, QLabel* title, QLayout* commands, QLabel* count) {
    auto* gridPanel = new QWidget(page);
    gridPanel->setObjectName(QStringLiteral("pnlGrid"));
    auto* body = new QVBoxLayout(page);
    body->addWidget(title);
    body->addLayout(commands);
    body->addWidget(gridPanel, 1);
    body->addWidget(count);
    return gridPanel;
}

// Stops at the first field whose text is refused: shows the reason, puts the focus there and
// returns true, so the caller should not go on. Null, read-only, disabled and hidden fields are
// passed over, since the user could not correct them.
bool RefuseTypedText(const std::vector<kit::TQWTEdit*>& fields, IUIService* ui) {
    for (kit::TQWTEdit* e : fields) {
        if (!e || e->isReadOnly() || !e->isEnabled() || e->isHidden()) continue;
        // isHidden does not tell of a hidden ancestor, so the parent is asked as well, one level
        // up.
        if (e->parentWidget() && e->parentWidget()->isHidden()) continue;
        const QString refusal = e->TypedRefusal();
        if (refusal.isEmpty()) continue;
        (ui ? ComPtr<IUIService>(ui) : GetUIService())->ShowInfo(refusal.toStdString(), 0);
        e->setFocus();
        return true;
    }
    return false;
}

bool RefuseTypedText(QWidget* form) {
    std::vector<kit::TQWTEdit*> fields;
    for (kit::TQWTEdit* e : form->findChildren<kit::TQWTEdit*>())
        if (e->isVisibleTo(form)) fields.push_back(e);
    return RefuseTypedText(fields);
}

}  // namespace qwt::viewfw
