/*
 * Builds, fills and opens the read-only dialogs that break one calculation item down into
 * identity, income, deduction and tax rows. NewCalcItemDetail picks a dialog by item code, hands
 * it the item and has it query its detail records; showing it then runs FormShow, which calls
 * InitUIData to write the values. A row's caption doubles as the object name of its edit field, so
 * the caption strings are the link between the code that builds rows and the code that fills them.
 * The item must be set before DoLoadData, and both must precede the showing. A failed query is
 * reported and leaves the record list empty, so the dialog still opens, with zeros in the rows
 * that depend on it.
 */
#include "kernel/rtl/json.h"
#include "wagetax/views/calcdetaildlgs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QVBoxLayout>
#include <exception>
#include <map>
#include <memory>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewservices.h"
#include "wagetax/views/recalcdlg.h"

namespace qwt::wagetax::views {

namespace calcdetail {

using ItemGetter = Currency (IYKYJCalcItem::*)();

// Maps the key strings used in the row tables to getters of the calculation item. The map is built
// on the first call and shared by later ones. A key missing here raises no error: ItemValue
// answers zero for it, so a new item key in a row table needs an entry here too.
const std::map<std::string, ItemGetter>& ItemGetters() {
    static const std::map<std::string, ItemGetter> getters = {
        {"SRE", &IYKYJCalcItem::GetSRE},         {"MSSR", &IYKYJCalcItem::GetMSSR},
        {"FY", &IYKYJCalcItem::GetFY},           {"JCFY", &IYKYJCalcItem::GetJCFY},
        {"ZXKC", &IYKYJCalcItem::GetZXKC},       {"ZXFJKC", &IYKYJCalcItem::GetZXFJKC},
        {"QTKC", &IYKYJCalcItem::GetQTKC},       {"KCXMHJ", &IYKYJCalcItem::GetKCXMHJ},
        {"YNSSDE", &IYKYJCalcItem::GetYNSSDE},   {"SL", &IYKYJCalcItem::GetSL},
        {"SSKCS", &IYKYJCalcItem::GetSSKCS},     {"YNSE", &IYKYJCalcItem::GetYNSE},
        {"JMSE", &IYKYJCalcItem::GetJMSE},       {"YINGKJSE", &IYKYJCalcItem::GetYINGKJSE},
        {"YKJSE", &IYKYJCalcItem::GetYKJSE},     {"YBTSE", &IYKYJCalcItem::GetYBTSE},
        {"ZYKCDJZE", &IYKYJCalcItem::GetZYKCDJZE}, {"LJSRE", &IYKYJCalcItem::GetLJSRE},
        {"DYGZ", &IYKYJCalcItem::GetDYGZ},
    };
    return getters;
}

}  // namespace calcdetail

using namespace calcdetail;

// Integers are converted directly and other numbers go through their decimal text, so 12.35 is
// parsed from "12.35". Strings must parse as a whole amount text, and one that does not gives
// zero. Null, booleans, arrays and objects fall through to the zero at the end.
Currency TCalcItemDetailDlg::JsonAmount(const nlohmann::json& value) {
    if (value.is_number_integer()) return Currency::fromInt(value.get<std::int64_t>());
    // The number as the answer wrote it (its shortest form), not through its binary neighbour.
    if (value.is_number()) return Currency::parse(value.dump(), RoundMode::HalfUp).value_or(Currency());
    if (value.is_string()) return Currency::parse(value.get<std::string>()).value_or(Currency());
    return {};
}

// ---- the common dialog -----------------------------------------------------------------------

TCalcItemDetailDlg::TCalcItemDetailDlg(const char* className, const char* title, QWidget* parent)
    : viewfw::Tfrm_CustomedDlg(parent), className_(className) {
    // The class name serves both as the Qt object name and, through className_, as the prefix of
    // failure reports.
    setObjectName(QString::fromUtf8(className));
    setWindowTitle(QString::fromUtf8(title));
    lblSysTitle->setText(QString::fromUtf8(title));
    resize(974, 435);
    // Sections stack in this layout in the order in which the derived constructors add them.
    body_ = new QVBoxLayout(ClientArea());
    body_->setContentsMargins(24, 8, 24, 8);
    pnl_Bottom->hide();
    try {
        // A failure here is reported but does not stop construction. query_ then stays null, which
        // DoLoadData checks before using it.
        if (auto category = GetYKYJCategoryManager()) category->GetQueryManager(query_);
    } catch (const std::exception& e) {
        ReportFailure("FormCreate", e);
    }
}

// The bracketed tag names the dialog and the step, for example [Tfrm_CalcItem_QNJ.DoLoadData], so
// that a report can be traced to one of the many dialogs sharing this code.
void TCalcItemDetailDlg::ReportFailure(const char* operation, const std::exception& e) const {
    viewfw::ReportActionFailure("查看明细", "[" + className_ + "." + operation + "]", e);
}

// Appends a caption and an empty grid below whatever the body already holds. The returned grid is
// what AddRow needs to place fields in this section.
QGridLayout* TCalcItemDetailDlg::AddSection(const char* title) {
    auto* caption = new QLabel(QString::fromUtf8(title), ClientArea());
    caption->setStyleSheet(QStringLiteral("color:#333333;font-size:16px;"));
    body_->addWidget(caption);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    body_->addLayout(grid);
    return grid;
}

// Appends one captioned field and works out its cell from what the grid already holds. The caption
// becomes the edit's object name, so it has to be unique within the dialog: a lookup by a repeated
// caption would reach just one of the fields.
kit::TQWTEdit* TCalcItemDetailDlg::AddRow(QGridLayout* section, const char* caption, const char* unit) {
    // Each field adds three widgets, so the widget count divided by three is the index of the new
    // one. With three fields per line, the fifth field has index 4 and lands in row 1, starting at
    // grid column 3.
    const int index = section->count() / 3;
    const int row = index / sectionColumns_, col = (index % sectionColumns_) * 3;
    auto* label = new QLabel(QString::fromUtf8(caption), ClientArea());
    // The prefix lets the label be found separately from its edit, which Tfrm_CalcItem_QTMX uses
    // to hide both.
    label->setObjectName(QStringLiteral("lbl_") + QString::fromUtf8(caption));
    auto* edit = new kit::TQWTEdit(ClientArea());
    edit->setObjectName(QString::fromUtf8(caption));
    edit->setReadOnly(true);
    edit->setFixedSize(215, 34);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // This text remains when nothing fills the row later, for instance when no payee is found.
    edit->setText(QStringLiteral("0.00"));
    // The unit label is added even when it is empty. Without it the count of widgets would no
    // longer be a multiple of three and the following fields would be misplaced.
    auto* tail = new QLabel(unit ? QString::fromUtf8(unit) : QString(), ClientArea());
    section->addWidget(label, row, col, Qt::AlignRight);
    section->addWidget(edit, row, col + 1);
    section->addWidget(tail, row, col + 2);
    return edit;
}

// A caption that matches no field is ignored silently, so a misspelt caption shows up as a row
// stuck at its initial text and not as an error.
void TCalcItemDetailDlg::SetValue(const char* caption, const std::string& text) {
    if (auto* edit = findChild<kit::TQWTEdit*>(QString::fromUtf8(caption))) edit->setText(QString::fromStdString(text));
}

// Amounts are shown with two decimals, matching the initial text that AddRow gives.
void TCalcItemDetailDlg::SetAmount(const char* caption, Currency value) {
    SetValue(caption, FormatCurrency("0.00", value));
}

QString TCalcItemDetailDlg::ValueOf(const QString& caption) const {
    auto* edit = findChild<kit::TQWTEdit*>(caption);
    return edit ? edit->text() : QString();
}

// Tests isHidden and not isVisible, because a child of a dialog that is not yet on screen is not
// visible although its row has not been hidden.
bool TCalcItemDetailDlg::RowShown(const QString& caption) const {
    auto* edit = findChild<kit::TQWTEdit*>(caption);
    return edit && !edit->isHidden();
}

// Reads one value from the item through the getter map. A missing item and an unknown key both
// give zero, so callers can fill rows without checking first.
Currency TCalcItemDetailDlg::ItemValue(const std::string& key) const {
    if (!item_) return {};
    const auto& getters = ItemGetters();
    auto it = getters.find(key);
    return it == getters.end() ? Currency() : (item_.get()->*(it->second))();
}

// Only the last record counts; earlier ones are not added up. An empty list, a last entry that is
// not an object and a missing key all give zero.
Currency TCalcItemDetailDlg::DetailValue(const std::string& key) const {
    if (records_.empty()) return {};
    const auto& last = records_.back();
    auto it = last.find(key);
    return it == last.end() ? Currency() : JsonAmount(*it);
}

// Cuts off any fraction: 12.9 gives 12. A missing key gives 0, which callers that divide by the
// result have to handle.
std::int64_t TCalcItemDetailDlg::DetailInt(const std::string& key) const {
    return DetailValue(key).toInt(RoundMode::Down);
}

// Fetches the item's detail records as JSON text and keeps them in records_. No failure leaves
// this method as a standard exception: it ends in a message or a report, and the dialog can still
// be shown.
void TCalcItemDetailDlg::DoLoadData() {
    try {
        // Emptied first, so that a failed reload does not leave the records of an earlier one on
        // display.
        records_ = nlohmann::json::array();
        std::string json;
        // Zero from the query means success. The manager may be null when the constructor could
        // not get it, in which case the message text below stays empty.
        if (!query_ || query_->QueryCalcItemMX(item_.get(), json) != 0) {
            std::string text;
            if (query_) {
                ComPtr<IErrorInfo> error;
                query_->GetLastError(error);
                if (error) error->GetErrorMsg(text);
            }
            GetUIService()->ShowInfo(text, 0);
            return;
        }
        auto parsed = ParseBoundedJson<nlohmann::json>(json);
        // Any JSON other than an array is dropped and counts as no records, since DetailValue
        // relies on a list with a last element.
        if (parsed.is_array()) records_ = std::move(parsed);
    } catch (const std::exception& e) {
        ReportFailure("DoLoadData", e);
    }
}

// The base class runs first, then the fields are filled. A failure while filling is reported and
// the dialog stays open with the rows written so far.
void TCalcItemDetailDlg::FormShow() {
    viewfw::Tfrm_CustomedDlg::FormShow();
    try {
        InitUIData();
    } catch (const std::exception& e) {
        ReportFailure("InitUIData", e);
    }
    // Every control made by now, the grids among them, hands its wheel turns to the dialog.
    if (scroll_) {
        // Done after InitUIData so that controls created there are covered too. The search for
        // children is recursive, so the filter also reaches widgets nested inside the scrolling
        // panel and the grids.
        installEventFilter(this);
        for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    }
}

void TCalcItemDetailDlg::FormMouseWheel(int wheelDelta) {
    if (!scroll_) return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    // A positive delta lowers the bar's value and so moves the view up. The scroll bar itself
    // keeps the value within its range, so no bounds check is needed.
    bar->setValue(bar->value() - wheelDelta / 10);
}

bool TCalcItemDetailDlg::eventFilter(QObject* watched, QEvent* e) {
    if (scroll_ && e->type() == QEvent::Wheel) {
        FormMouseWheel(static_cast<QWheelEvent*>(e)->angleDelta().y());
        // Reporting the event as handled keeps a grid under the pointer from scrolling its own
        // rows at the same time.
        return true;
    }
    return viewfw::Tfrm_CustomedDlg::eventFilter(watched, e);
}

void TCalcItemDetailDlg::AddIdentitySection() {
    auto* section = AddSection("基础信息");
    // The identity rows hold text, so the "0.00" that AddRow puts in is cleared.
    for (const char* caption : {"姓名：", "证件类型：", "证件号码："}) AddRow(section, caption)->clear();
}

// Takes the payee attached to the item, or else looks it up in the register by the item's NSRID.
// InitUIData fills the other rows only when this returns true, so a dialog without a payee keeps
// its initial texts.
bool TCalcItemDetailDlg::InitPayee() {
    if (!item_) return false;
    ComPtr<INsrItem> payee;
    item_->GetNsrItem(payee);
    if (!payee) {
        std::string nsrid;
        item_->GetNSRID(nsrid);
        if (auto register_ = GetTaxNsrManager()) register_->GetNsrItemByNsrid(nsrid, payee);
    }
    if (!payee) return false;
    std::string xm, zzlx, zzhm, typeName;
    payee->GetXM(xm);
    payee->GetZZLX(zzlx);
    payee->GetZZHM(zzhm);
    // The document type is stored as a code and shown by name. Without the dictionary the name
    // stays empty and the row is blank.
    if (auto dict = viewfw::GetZZLXCodeDict()) dict->GetNameByCode(zzlx, typeName);
    SetValue("姓名：", xm);
    SetValue("证件类型：", typeName);
    SetValue("证件号码：", zzhm);
    return true;
}

// Adds the eight tax rows, some under different captions for cumulative dialogs. FillTaxRows
// repeats these captions, so a change to one must be made in both. The grid is kept in taxSection_
// so that a derived dialog can append rows to it.
void TCalcItemDetailDlg::AddTaxSection(bool cumulative) {
    auto* section = taxSection_ = AddSection("税款计算");
    AddRow(section, cumulative ? "累计应纳税所得额：" : "应纳税所得额：");
    AddRow(section, "税率/预扣率：");
    AddRow(section, "速算扣除数：");
    AddRow(section, cumulative ? "累计应纳税额：" : "应纳税额：");
    AddRow(section, cumulative ? "累计减免税额：" : "减免税额：");
    AddRow(section, cumulative ? "累计应扣缴税额：" : "应扣缴税额：");
    AddRow(section, "已缴税额：");
    AddRow(section, "应补(退)税额：");
}

void TCalcItemDetailDlg::FillTaxRows() {
    // No flag is stored; the presence of a row under the cumulative caption tells which set
    // AddTaxSection built. The name match is exact, so the shorter caption is not mistaken for the
    // longer one.
    const bool cumulative = findChild<kit::TQWTEdit*>(QStringLiteral("累计应纳税额：")) != nullptr;
    SetAmount(cumulative ? "累计应纳税所得额：" : "应纳税所得额：", ItemValue("YNSSDE"));
    // The rate is taken as a percentage already: a value of 20 reads "20%", with no multiplication
    // by 100.
    SetValue("税率/预扣率：", FormatCurrency("0", ItemValue("SL")) + "%");
    SetAmount("速算扣除数：", ItemValue("SSKCS"));
    SetAmount(cumulative ? "累计应纳税额：" : "应纳税额：", ItemValue("YNSE"));
    SetAmount(cumulative ? "累计减免税额：" : "减免税额：", ItemValue("JMSE"));
    SetAmount(cumulative ? "累计应扣缴税额：" : "应扣缴税额：", ItemValue("YINGKJSE"));
    SetAmount("已缴税额：", ItemValue("YKJSE"));
    SetAmount("应补(退)税额：", ItemValue("YBTSE"));
}

// Default filling, identity and tax rows only. Dialogs with further sections override it.
void TCalcItemDetailDlg::InitUIData() {
    if (!InitPayee()) return;
    FillTaxRows();
}

// ---- the dialogs of captioned fields ---------------------------------------------------------

TCalcItemSingleDlg::TCalcItemSingleDlg(const char* className, const char* title, std::vector<Section> sections,
                                       QWidget* parent)
    : TCalcItemDetailDlg(className, title, parent), sections_(std::move(sections)) {
    // Builds the rows from the section table: identity first, then the given sections, then the
    // non-cumulative tax rows. The table keeps plain pointers to its captions and keys, so they
    // must outlive the dialog, as string literals do.
    AddIdentitySection();
    // Uses the member, because the parameter of the same content has been moved from.
    for (const auto& s : sections_) {
        auto* section = AddSection(s.title);
        for (const auto& row : s.rows) AddRow(section, row.caption, row.unit);
    }
    AddTaxSection(false);
    // The stretch takes up the spare height so the sections stay at the top. It has to be the last
    // layout item, since Tfrm_CalcItem_NTBCMX inserts its button just before it.
    body_->addStretch();
}

// Walks the same table that built the rows and fills each from its declared source. Nothing is
// written when there is no payee.
void TCalcItemSingleDlg::InitUIData() {
    if (!InitPayee()) return;
    for (const auto& s : sections_)
        for (const auto& row : s.rows) {
            switch (row.source) {
                case Source::Item: SetAmount(row.caption, ItemValue(row.key)); break;
                case Source::Detail: SetAmount(row.caption, DetailValue(row.key)); break;
                // For a fixed row the key is the very text to show, so it is neither looked up nor
                // formatted.
                case Source::Fixed: SetValue(row.caption, row.key); break;
                // Left at its initial text here; FillComputed writes it after the tax rows are
                // done.
                case Source::Computed: break;
            }
        }
    FillTaxRows();
    FillComputed();
}

using Src = TCalcItemSingleDlg::Source;

// The single deductions come from the last detail record but the subtotal comes from the item. It
// is not summed here, so it does not follow from the rows above it.
Tfrm_CalcItem_LWBCMX::Tfrm_CalcItem_LWBCMX(QWidget* parent)
    : TCalcItemSingleDlg("Tfrm_CalcItem_LWBCMX", "劳务报酬所得(一般劳务、其他非连续劳务)明细查看",
                         {{"收入及免税",
                           {{"当期收入：", Src::Item, "SRE"}, {"免税收入：", Src::Item, "MSSR"}, {"费用：", Src::Item, "FY"}}},
                          {"其他扣除等信息",
                           {{"商业健康保险：", Src::Detail, "SYJKBX"},
                            {"税延养老保险：", Src::Detail, "SYYLBX"},
                            {"其他：", Src::Detail, "QT"},
                            {"允许扣除的税费：", Src::Detail, "YXKCDSF"},
                            {"小计：", Src::Item, "QTKC"},
                            {"准予扣除的捐赠额：", Src::Detail, "ZYKCDJZE"}}}},
                         parent) {}

// Serves two item codes, author's remuneration and royalties. The title given here is the default,
// and FormShow replaces it once the item is known.
Tfrm_CalcItem_QTMX::Tfrm_CalcItem_QTMX(QWidget* parent)
    : TCalcItemSingleDlg("Tfrm_CalcItem_QTMX", "稿酬所得明细查看",
                         {{"收入及免税",
                           {{"当期收入：", Src::Item, "SRE"}, {"免税收入：", Src::Item, "MSSR"}, {"费用：", Src::Item, "FY"}}},
                          {"其他扣除", {{"其他：", Src::Detail, "QT"}, {"准予扣除的捐赠额：", Src::Detail, "ZYKCDJZE"}}}},
                         parent) {}

// Sets the title and hides the donation row before the base class shows and fills the dialog.
// Without an item the code is empty, so the default title and the row both stay.
void Tfrm_CalcItem_QTMX::FormShow() {
    std::string code;
    if (item_) item_->GetSDXM(code);
    const QString title = code == "0600" ? QStringLiteral("特许权使用费明细查看") : QStringLiteral("稿酬所得明细查看");
    setWindowTitle(title);
    lblSysTitle->setText(title);
    // The donation row is not offered for author's remuneration and royalties.
    if (code == "0500" || code == "0600") {
        // The row is hidden, not removed, so the grid positions of the other fields stay valid and
        // the later filling can still write to it. Its unit label has no text and needs no hiding.
        if (auto* edit = findChild<kit::TQWTEdit*>(QStringLiteral("准予扣除的捐赠额："))) edit->hide();
        if (auto* label = findChild<QLabel*>(QStringLiteral("lbl_准予扣除的捐赠额："))) label->hide();
    }
    TCalcItemSingleDlg::FormShow();
}

// The donation row reads the item here, while several sibling dialogs read the same key from the
// last detail record. The choice is made per dialog in the row table.
Tfrm_CalcItem_QNJ::Tfrm_CalcItem_QNJ(QWidget* parent)
    : TCalcItemSingleDlg("Tfrm_CalcItem_QNJ", "全年一次性奖金收入明细查看",
                         {{"收入及免税",
                           {{"全年一次奖金收入：", Src::Item, "SRE"},
                            {"免税收入：", Src::Item, "MSSR"},
                            {"当月工资薪金所得低于减除费用差额", Src::Detail, "YGZXJSDYJCFYECE"}}},
                          {"其他扣除",
                           {{"企业(职业)年金：", Src::Detail, "NJ"},
                            {"商业健康保险：", Src::Detail, "SYJKBX"},
                            {"税延养老保险：", Src::Detail, "SYYLBX"},
                            {"其他：", Src::Detail, "QT"},
                            {"小计：", Src::Item, "QTKC"},
                            {"准予扣除的捐赠额：", Src::Item, "ZYKCDJZE"}}}},
                         parent) {}

// Needs no code beyond its table: the inherited InitUIData does all the filling.
Tfrm_CalcItem_NJLQMX::Tfrm_CalcItem_NJLQMX(QWidget* parent)
    : TCalcItemSingleDlg("Tfrm_CalcItem_NJLQMX", "年金领取所得明细查看",
                         {{"收入及免税", {{"当期收入：", Src::Item, "SRE"}, {"免税收入：", Src::Item, "MSSR"}}},
                          {"其他扣除等信息",
                           {{"商业健康保险：", Src::Detail, "SYJKBX"},
                            {"税延养老保险：", Src::Detail, "SYYLBX"},
                            {"其他：", Src::Detail, "QT"},
                            {"小计：", Src::Item, "QTKC"},
                            {"准予扣除的捐赠额：", Src::Detail, "ZYKCDJZE"}}}},
                         parent) {}

Tfrm_CalcItem_JCHTMX::Tfrm_CalcItem_JCHTMX(QWidget* parent)
    : TCalcItemSingleDlg("Tfrm_CalcItem_JCHTMX", "解除劳动合同一次性补偿金明细查看",
                         {{"收入及免税收入", {{"一次性补偿收入：", Src::Item, "SRE"}, {"免税收入：", Src::Item, "MSSR"}}},
                          {"其他扣除等信息",
                           {{"其他：", Src::Detail, "QT"},
                            {"小计：", Src::Item, "QTKC"},
                            {"准予扣除的捐赠额：", Src::Detail, "ZYKCDJZE"}}}},
                         parent) {}

// Shared by several item codes, so the title here is only the common ending. NewCalcItemDetail
// puts the name of the item in front of it.
Tfrm_CalcItem_YQFZRSR::Tfrm_CalcItem_YQFZRSR(QWidget* parent)
    : TCalcItemSingleDlg("Tfrm_CalcItem_YQFZRSR", "明细查看",
                         {{"收入及免税收入", {{"收入：", Src::Item, "SRE"}, {"免税收入：", Src::Item, "MSSR"}}},
                          {"其他扣除等信息",
                           {{"其他：", Src::Detail, "QT"},
                            {"小计：", Src::Item, "QTKC"},
                            {"准予扣除的捐赠额：", Src::Detail, "ZYKCDJZE"}}}},
                         parent) {}

// Every row of this table reads the item, because NewCalcItemDetail does not load detail records
// for this dialog. A row with a detail source would show 0.00 here.
Tfrm_CalcItem_GQJL::Tfrm_CalcItem_GQJL(QWidget* parent)
    : TCalcItemSingleDlg("Tfrm_CalcItem_GQJL", "个人股权激励收入明细查看",
                         {{"收入及免税收入",
                           {{"本月股权激励收入：", Src::Item, "SRE"},
                            {"本年累计股权激励收入(不含本月)：：", Src::Item, "LJSRE"},
                            {"本年累计免税收入：", Src::Item, "MSSR"}}},
                          {"其他扣除等信息",
                           {{"本年累计其他：", Src::Item, "KCXMHJ"}, {"本年累计准予扣除的捐赠额：", Src::Item, "ZYKCDJZE"}}}},
                         parent) {}

// ---- early retirement: the allocation over years ---------------------------------------------

namespace calcdetail {
// Deduction for one year of allocation. The dialog below also shows it as the fixed text
// "60000.00", so the two must be changed together.
const Currency kYearlyDeduction = Currency::fromInt(60000);
}  // namespace calcdetail

Tfrm_CalcItem_TQTXMX::Tfrm_CalcItem_TQTXMX(QWidget* parent)
    : TCalcItemSingleDlg("Tfrm_CalcItem_TQTXMX", "提前退休一次性补贴所得明细查看",
                         {{"收入及免税", {{"一次性补贴收入：", Src::Item, "SRE"}, {"免税收入：", Src::Item, "MSSR"}}},
                          {"其他扣除等信息",
                           {{"分摊年度数：", Src::Computed, "", "年"},
                            {"年均减除费用：", Src::Fixed, "60000.00"},
                            {"其他：", Src::Detail, "QT"},
                            {"减除费用：", Src::Item, "JCFY"},
                            {"小计：", Src::Item, "QTKC"},
                            {"准予扣除的捐赠额：", Src::Detail, "ZYKCDJZE"}}}},
                         parent) {
    // The base constructor has already built the tax section, so this becomes its ninth field and
    // fills the last place of the third line.
    AddRow(taxSection_, "年均应纳税所得额：");
}

// Derives the number of years from the total deduction, rounding down: 180000 gives 3 and 150000
// gives 2. With 3 years and a taxable amount of 100000, the yearly average shows as 33333.33. A
// deduction below 60000 gives 0 years, and the check below then avoids a division by zero.
void Tfrm_CalcItem_TQTXMX::FillComputed() {
    const std::int64_t years = ItemValue("JCFY").div(kYearlyDeduction, RoundMode::Down).toInt(RoundMode::Down);
    SetValue("分摊年度数：", std::to_string(years));
    // No whole year of allocation: the yearly average has no value.
    if (years == 0)
        SetValue("年均应纳税所得额：", "--");
    else
        SetAmount("年均应纳税所得额：", ItemValue("YNSSDE").divInt(years, RoundMode::HalfUp));
}

// ---- early-retirement compensation: the monthly allocation -----------------------------------

Tfrm_CalcItem_NTBCMX::Tfrm_CalcItem_NTBCMX(QWidget* parent)
    : TCalcItemSingleDlg("Tfrm_CalcItem_NTBCMX", "内退一次性补偿金所得明细查看",
                         {{"收入及免税",
                           {{"一次性补偿收入：", Src::Item, "SRE"},
                            {"分摊月份数：", Src::Computed, "", "个月"},
                            {"月分摊收入：", Src::Computed, ""},
                            {"本期工资收入：", Src::Item, "DYGZ"},
                            {"免税收入：", Src::Item, "MSSR"}}},
                          {"其他扣除等信息",
                           {{"其他：", Src::Detail, "QT"},
                            {"减除费用：", Src::Item, "JCFY"},
                            {"准予扣除的捐赠额：", Src::Detail, "ZYKCDJZE"}}}},
                         parent) {
    btnJSSM = viewfw::NewDialogButton(ClientArea(), "查看计税说明", {120, 28});
    btnJSSM->setObjectName(QStringLiteral("btnJSSM"));
    // The last layout item is the stretch, so inserting at count minus one puts the button
    // directly under the tax rows. Appending it would push it to the bottom edge.
    body_->insertWidget(body_->count() - 1, btnJSSM, 0, Qt::AlignRight);
    connect(btnJSSM, &kit::TQWTSpeedButton::clicked, this, &Tfrm_CalcItem_NTBCMX::btnJSSMClick);
}

// The number of months comes from the last detail record, while the income being divided comes
// from the item. An income of 100000 over 7 months shows as 14285.71. Missing records give 0
// months and therefore the dashes.
void Tfrm_CalcItem_NTBCMX::FillComputed() {
    const std::int64_t months = DetailInt("FTYFS");
    SetValue("分摊月份数：", std::to_string(months));
    // No months of allocation: the monthly share has no value.
    if (months == 0)
        SetValue("月分摊收入：", "--");
    else
        SetAmount("月分摊收入：", ItemValue("SRE").divInt(months, RoundMode::HalfUp).round2());
}

void Tfrm_CalcItem_NTBCMX::btnJSSMClick() { ShowJSSMNTBC(); }

// ---- openers ---------------------------------------------------------------------------------

TCalcItemDetailDlg* NewCalcItemDetail(IYKYJCalcItem* item, const std::string& code, const std::string& labourKind,
                                      std::string& openerName) {
    // Chooses, sets up and loads the dialog for a code. The smart pointer frees it if a later step
    // throws; on return ownership passes to the caller. Each branch sets openerName after
    // construction, so a constructor that throws leaves the caller's initial name in place.
    std::unique_ptr<TCalcItemDetailDlg> dlg;
    if (code == "0100") {
        dlg = std::make_unique<Tfrm_CalcItem_GZXJMX>();
        openerName = "ShowYKYJCalcItemMX";
    } else if (code == "0400" && labourKind == "LWBCIndividual") {
        // This test must come before the plain "0400" one, which takes every other labour kind and
        // opens the accumulating dialog.
        dlg = std::make_unique<Tfrm_CalcItem_LWBCMX>();
        openerName = "ShowYKYJCalcItemMX_LWBC";
    } else if (code == "0400") {
        dlg = std::make_unique<Tfrm_CalcItem_AccumulateLWBC>();
        openerName = "ShowYKYJCalcItemMX";
    } else if (code == "0500" || code == "0600") {
        dlg = std::make_unique<Tfrm_CalcItem_QTMX>();
        openerName = "ShowYKYJCalcItemMX_QT";
    } else if (code == "0103") {
        dlg = std::make_unique<Tfrm_CalcItem_QNJ>();
        openerName = "ShowYKYJCalcItemMX_QNJ";
    } else if (code == "0108") {
        dlg = std::make_unique<Tfrm_CalcItem_JCHTMX>();
        openerName = "ShowYKYJCalcItemMX_JCHT";
    } else if (code == "0112" || code == "0113" || code == "0114") {
        dlg = std::make_unique<Tfrm_CalcItem_YQFZRSR>();
        openerName = "ShowYKYJCalcItemMX_YQFZRSR";
        std::string sdxm, name;
        // The name is looked up from the item's own code, not from the code argument. If the item
        // or the dictionary is missing, the title is just the common ending.
        if (item) item->GetSDXM(sdxm);
        if (auto dict = viewfw::GetSDXMCodeDict()) dict->GetNameByCode(sdxm, name);
        const QString title = QString::fromStdString(name + "明细查看");
        dlg->setWindowTitle(title);
        dlg->lblSysTitle->setText(title);
    } else if (code == "0110") {
        dlg = std::make_unique<Tfrm_CalcItem_NJLQMX>();
        openerName = "ShowYKYJCalcItemMX_NJLQ";
    } else if (code == "0111") {
        dlg = std::make_unique<Tfrm_CalcItem_TQTXMX>();
        openerName = "ShowYKYJCalcItemMX_TQTX";
    } else if (code == "0109") {
        dlg = std::make_unique<Tfrm_CalcItem_GQJL>();
        openerName = "ShowYKYJCalcItemMX_GQJL";
    } else if (code == "0107") {
        dlg = std::make_unique<Tfrm_CalcItem_NTBCMX>();
        openerName = "ShowYKYJCalcItemMX_NTBC";
    } else {
        // A code without a dialog gives null and leaves openerName untouched, which
        // OpenCalcItemDetail treats as nothing to do.
        return nullptr;
    }
    // Must precede DoLoadData, which passes the item to the query.
    dlg->SetItem(item);
    // The equity dialog shows the item's own values only.
    if (code != "0109") dlg->DoLoadData();
    // Hands the dialog over unshown; the caller has to show and delete it.
    return dlg.release();
}

int OpenCalcItemDetail(IYKYJCalcItem* item, const std::string& code, const std::string& labourKind) {
    // A usable name from the start, so a failure before a branch sets its own still has a label in
    // the report.
    std::string opener = "ShowYKYJCalcItemMX";
    std::unique_ptr<TCalcItemDetailDlg> dlg;
    try {
        dlg.reset(NewCalcItemDetail(item, code, labourKind, opener));
        // An unsupported code is not an error: nothing is shown and the result is 0.
        if (!dlg) return 0;
        TraceEnter(opener);
        // Runs the dialog modally, after which it is freed with the smart pointer. Failures that
        // DoLoadData or InitUIData report themselves do not reach the handler below, so the result
        // is still 0 for them.
        dlg->ShowModal();
        TraceExit(opener);
        return 0;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("查看明细", "[" + opener + "]", e);
    }
    return -1;
}

}  // namespace qwt::wagetax::views
