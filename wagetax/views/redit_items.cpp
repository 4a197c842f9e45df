// What the per-person record editor does differently for each income item: its sections, the
// bindings of its fields, its combos and the item's own rules while the agent types.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaObject>
#include <QVBoxLayout>
#include <exception>
#include <utility>

#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/uiservice.h"
#include "kernel/intf/ykyjitems.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "viewfw/controls/dateedit.h"
#include "viewfw/controls/intelligentsearch.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/dialogs/formulawizard.h"
#include "viewfw/viewservices.h"
#include "viewfw/failurereport.h"
#include "wagetax/views/redit_edit.h"
#include "wagetax/views/sredetailsedit.h"
#include "wagetax/views/viewsupport.h"

namespace qwt::wagetax::views {

namespace redit_items_detail {

// Background that ApplyFormulaState gives an income field while the amount has to come from the
// detail dialog. It is only the visual half of the lock; the keys themselves are refused in
// eventFilter.
constexpr kit::TColor kLockedIncomeColor = 16118512;
// Always goes in as row 0 of a combo, so an index above 0 means a real choice. The formula list
// has its own prompt text with different dashes, which is why code should test the index and not
// compare this string.
constexpr const char* kPrompt = "－请选择－";
// The month from which the continuous labour items include the intern item.
constexpr const char* kInternItemMonth = "202007";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The fields each income item binds, as (property, control) in binding order.
using ReditBinding = std::pair<const char*, const char*>;
// Rows shared by the items that take income, tax-free income and special deductions from the
// common controls. A dotted property names a value inside a sub-record, such as BQZXKC. The second
// string must equal the object name given in the Build...Section methods, because BuildBindings
// looks the control up by that name and silently leaves the row out when nothing is found.
const ReditBinding kReditBaseBindings[] = {
    {"SRE", "edtSRE"},
    {"MSSD", "edtMSSD"},
    {"BQZXKC.JBYLAOBXF", "edtJBYLAOBXF"},
    {"BQZXKC.JBYLBXF", "edtJBYLBXF"},
    {"BQZXKC.SYBXF", "edtSYBXF"},
    {"BQZXKC.ZFGJJ", "edtZFGJJ"},
    {"BQZXKC.BQZXKCHJ", "edtBQZXKCHJ"},
};

// Added after the base rows for the author, royalty and one-off items. The controls are those of
// BuildRoyaltySection, with the suffix 1 or 3 that keeps their names apart from the wage controls
// bound to the same properties.
const ReditBinding kReditOneOffBindings[] = {
    {"BQQTKC.QT", "edtQT1"},
    {"BQQTKC.BQQTKCHJ", "edtBQQTKCHJ1"},
    {"JMSE", "edtJMSE1"},
    {"YKJSE", "edtYKJSE1"},
    {"BZ", "edtBZ1"},
    {"ZYKCDJZE", "edtZYKCDJZE3"},
};

// Complete on its own and used without the base rows: wages hide the common income panel, so SRE
// and MSSD must go to the _GZXJ controls here. Adding the base rows as well would bind SRE and
// MSSD twice, once to controls that the user can't see.
const ReditBinding kReditWageBindings[] = {
    {"SRE", "edtSRE_GZXJ"},
    {"MSSD", "edtMSSD_GZXJ"},
    {"BQZXKC.JBYLAOBXF", "edtJBYLAOBXF"},
    {"BQZXKC.JBYLBXF", "edtJBYLBXF"},
    {"BQZXKC.SYBXF", "edtSYBXF"},
    {"BQZXKC.ZFGJJ", "edtZFGJJ"},
    {"BQZXKC.BQZXKCHJ", "edtBQZXKCHJ"},
    {"BQQTKC.NJ", "edtNJ"},
    {"BQQTKC.SYJKBX", "edtSYJKBX"},
    {"BQQTKC.SYYLBX", "edtSYYLBX"},
    {"BQQTKC.QT", "edtQT"},
    {"BQQTKC.BQQTKCHJ", "edtBQQTKCHJ"},
    {"BQQTKC.JCFY", "cbxJCFY"},
    {"JMSE", "edtJMSE"},
    {"YKJSE", "edtYKJSE"},
    {"BZ", "edtBZ"},
    {"SYGS", "cbxSYGS_GZXJ"},
    {"LJZXFJKC.ZNJYZC", "edtZNJYZCLJ"},
    {"LJZXFJKC.ZFDKLXZC", "edtZFDKLXZCLJ"},
    {"LJZXFJKC.ZFZJZC", "edtZFZJZCLJ"},
    {"LJZXFJKC.JXJYZC", "edtJXJYZCLJ"},
    {"LJZXFJKC.SYLRZC", "edtSYLRZCLJ"},
    {"LJZXFJKC.BQZXFJKCHJ", "edtZXFJKCHJLJ"},
    {"ZYKCDJZE", "edtZYKCDJZE"},
};

// The labour rows are split in two tables because BuildBindings puts ZYCB and JCFY between them
// for the accumulating labour items only. Keeping the split keeps the binding order.
const ReditBinding kReditLabourBindings[] = {
    {"BQQTKC.SYJKBX", "edtSYJKBX3"},
    {"BQQTKC.SYYLBX", "edtSYYLBX3"},
    {"BQQTKC.QT", "edtQT3"},
    {"BQQTKC.BQQTKCHJ", "edtBQQTKCHJ3"},
    {"BQQTKC.YXKCDSF", "edtYXKCDSF"},
};

// Bound for both labour kinds. The donation control edtZYKCDJZE2 is in this list although
// BuildLabourSection hides it, so a row here doesn't imply a visible field.
const ReditBinding kReditLabourTailBindings[] = {
    {"JMSE", "edtJMSE3"},
    {"YKJSE", "edtYKJSE3"},
    {"BZ", "edtBZ3"},
    {"ZYKCDJZE", "edtZYKCDJZE2"},
    {"FY", "edtFY"},
};

// Extends the base rows and borrows the controls of the wage section. NJ, SYJKBX, SYYLBX and
// YGZXJSDYJCFYECE stay bound although LayoutForItem hides their controls for this item.
const ReditBinding kReditAnnualBonusBindings[] = {
    {"BQQTKC.NJ", "edtNJ"},
    {"BQQTKC.SYJKBX", "edtSYJKBX"},
    {"BQQTKC.SYYLBX", "edtSYYLBX"},
    {"BQQTKC.QT", "edtQT"},
    {"BQQTKC.BQQTKCHJ", "edtBQQTKCHJ"},
    {"JMSE", "edtJMSE"},
    {"YKJSE", "edtYKJSE"},
    {"BZ", "edtBZ"},
    {"ZYKCDJZE", "edtZYKCDJZE"},
    {"YGZXJSDYJCFYECE", "edtYGZXJYJCFYBZCE"},
};

// Used without the base rows, since the annuity section has income and tax-free fields of its own.
// The control for YKJSE is spelled edtNJLQ_YJSE; the names must be kept as they are in
// BuildAnnuitySection or the row drops out.
const ReditBinding kReditAnnuityBindings[] = {
    {"SRE", "edtNJLQ_SRE"},
    {"YWSJFE", "edtYWSJFE"},
    {"QBJFE", "edtQBJFE"},
    {"SFYCXLQ", "cbxSFYCXLQ"},
    {"MSSD", "edtNJLQ_MSSD"},
    {"BQQTKC.SYJKBX", "edtNJLQ_SYJKBX"},
    {"BQQTKC.SYYLBX", "edtNJLQ_SYYLBX"},
    {"BQQTKC.QT", "edtNJLQ_QT"},
    {"BQQTKC.BQQTKCHJ", "edtNJLQ_BQQTKCHJ"},
    {"ZYKCDJZE", "edtNJLQ_ZYKCDJZE"},
    {"JMSE", "edtNJLQ_JMSE"},
    {"YKJSE", "edtNJLQ_YJSE"},
    {"BZ", "edtNJLQ_BZ"},
    {"LQFS", "cbxLQFS"},
    {"LQYY", "cbb_LQYY"},
};

// Takes only SRE and MSSD from the common income panel, which stays visible for this item, and
// everything else from the pnlTQTX section. NJJCFY and JCFY are bound for display: their controls
// are disabled, and JCFY is worked out in SplitYearsDeduction.
const ReditBinding kReditEarlyRetireBindings[] = {
    {"SRE", "edtSRE"},
    {"MSSD", "edtMSSD"},
    {"YEARNUM", "edtTQTX_YearNum"},
    {"NJJCFY", "edtTQTX_NJJCFY"},
    {"JCFY", "edtTQTX_JCFY"},
    {"BQQTKC.QT", "edtTQTX_QT"},
    {"BQQTKC.BQQTKCHJ", "edtTQTX_BQQTKCHJ"},
    {"ZYKCDJZE", "edtTQTX_ZYKCDJZE"},
    {"JMSE", "edtTQTX_JMSE"},
    {"YKJSE", "edtTQTX_YJSE"},
    {"BZ", "edtTQTX_BZ"},
};

// QT is a property of the record itself here, not BQQTKC.QT as in the other tables, so rows can't
// be copied between the tables without checking the path.
const ReditBinding kReditEquityBindings[] = {
    {"SRE", "edtSRE_GQJL"},
    {"LJSRE", "edtLJSRE_GQJL"},
    {"MSSD", "edtMSSD_GQJL"},
    {"QT", "edtQT_GQJL"},
    {"ZYKCDJZE", "edtZYKCDJZE_GQJL"},
    {"JMSE", "edtJMSE_GQJL"},
    {"YKJSE", "edtYKJSE_GQJL"},
    {"BZ", "edtBZ_GQJL"},
    {"SYGS", "cbxSYGS_GQJL"},
};

// The deduction JCFY is read from the BQQTKC sub-record here, whereas the early-retirement table
// binds a JCFY of the record itself.
const ReditBinding kReditInternalRetireBindings[] = {
    {"SRE", "edtNTBC_SRE"},
    {"FTYFS", "edtNTBC_FTYFS"},
    {"FTYSRE", "edtNTBC_YFTSRE"},
    {"MSSD", "edtNTBC_MSSD"},
    {"BQQTKC.QT", "edtNTBC_QT"},
    {"BQQTKC.BQQTKCHJ", "edtNTBC_QTHJ"},
    {"ZYKCDJZE", "edtNTBC_ZYKCJZE"},
    {"JMSE", "edtNTBC_JMSE"},
    {"YKJSE", "edtNTBC_YKJSE"},
    {"BQQTKC.JCFY", "edtNTBC_JCFY"},
    {"BZ", "edtNTBC_BZ"},
};

}  // namespace redit_items_detail

namespace rid = redit_items_detail;

// Translates a built-in item code into the code that the dictionary currently gives for it. The
// built-in code is returned unchanged when it isn't in the table, when the getter yields an empty
// string and when the lookup throws before filling the result. For example "0102" has no row and
// comes back as "0102". Compare item codes through this function and not with bare literals, as a
// dictionary code may differ from the built-in one.
std::string ReportItemCode(const std::string& builtin) {
    using Getter = void (ISDXMCodeDict::*)(std::string&);
    // Each row pairs a code with a pointer to the dictionary method that reads it, so a new item
    // needs a row here; without one it never reaches the dictionary.
    static const std::pair<const char*, Getter> getters[] = {
        {"0101", &ISDXMCodeDict::Get0101DM}, {"0103", &ISDXMCodeDict::Get0103DM}, {"0107", &ISDXMCodeDict::Get0107DM},
        {"0108", &ISDXMCodeDict::Get0108DM}, {"0109", &ISDXMCodeDict::Get0109DM}, {"0110", &ISDXMCodeDict::Get0110DM},
        {"0111", &ISDXMCodeDict::Get0111DM}, {"0112", &ISDXMCodeDict::Get0112DM}, {"0113", &ISDXMCodeDict::Get0113DM},
        {"0114", &ISDXMCodeDict::Get0114DM}, {"0401", &ISDXMCodeDict::Get0401DM}, {"0402", &ISDXMCodeDict::Get0402DM},
        {"0403", &ISDXMCodeDict::Get0403DM}, {"0489", &ISDXMCodeDict::Get0489DM}, {"0499", &ISDXMCodeDict::Get0499DM},
        {"0500", &ISDXMCodeDict::Get0500DM}, {"0600", &ISDXMCodeDict::Get0600DM}};
    for (const auto& [code, getter] : getters) {
        if (builtin != code) continue;
        std::string out;
        try {
            auto dict = viewfw::GetSDXMCodeDict();
            (dict.get()->*getter)(out);
        } catch (const std::exception& e) {
            // Filling the view, not an action of the user's: the control keeps what it showed and the log
            // keeps why; the user's next action on it reports its own failure.
            LogError(std::string("[ReportItemCode]") + e.what());
        }
        return out.empty() ? builtin : out;
    }
    return builtin;
}

// The rows of both formula combos, in display order with the prompt at index 0. The numbers in
// brackets repeat, for instance 公式(1) occurs twice, so only the whole text identifies an entry.
// ApplyFormulaState compares the two 公式(5) texts literally; rewording them here without changing
// them there would lock the income field for those formulas.
const std::vector<QString>& ReportFormulaItems() {
    static const std::vector<QString> items = {
        QStringLiteral("-请选择-"),
        QStringLiteral("公式(1) 不超过90天(非高管)"),
        QStringLiteral("公式(4) 不超过90天(高管)"),
        QStringLiteral("公式(2) 超过90天不满183天(非高管)"),
        QStringLiteral("公式(3) 超过90天不满183天(高管)"),
        QStringLiteral("公式(1) 税收协定居民不超过183天"),
        QStringLiteral("公式(3) 满183天的年度连续不满六年"),
        QStringLiteral("公式(2) 税收协定居民超过183天，但满183天的年度连续不满六年"),
        QStringLiteral("公式(5) 满183天的年度连续满六年"),
        QStringLiteral("公式(5) 有住所居民")};
    return items;
}

// Gives the starting code for a new record of the form's kind. The labour kinds start at 0401 and
// 0402 even though their combo offers more codes. An unknown kind takes the manager's own item,
// and the result is empty if there is no manager.
std::string TFrm_YJYKReportEdit::NewRecordCode() const {
    switch (kind_) {
        case TReportItemKind::Wage: return ReportItemCode("0101");
        case TReportItemKind::LaborGeneral: return ReportItemCode("0401");
        case TReportItemKind::LaborAccumulate: return ReportItemCode("0402");
        case TReportItemKind::Author: return ReportItemCode("0500");
        case TReportItemKind::Royalty: return ReportItemCode("0600");
        case TReportItemKind::AnnualBonus: return ReportItemCode("0103");
        case TReportItemKind::Annuity: return ReportItemCode("0110");
        case TReportItemKind::EarlyRetire: return ReportItemCode("0111");
        case TReportItemKind::Equity: return ReportItemCode("0109");
        case TReportItemKind::Termination: return ReportItemCode("0108");
        case TReportItemKind::DeferredPay: return ReportItemCode("0112");
        case TReportItemKind::LowPriceHouse: return ReportItemCode("0113");
        case TReportItemKind::InternalRetire: return ReportItemCode("0107");
        case TReportItemKind::DeferredPension: return ReportItemCode("0114");
        case TReportItemKind::Unknown: break;
    }
    std::string code;
    if (manager_) manager_->GetSDXM(code);
    return code;
}

// ---- the form --------------------------------------------------------------------------------

void TFrm_YJYKReportEdit::BuildForm() {
    // The payee part is the same for every item and is built first; what differs by item goes into
    // pnlClientPanel below it.
    TEditSection nsr = NewSection(pnlContent, "pnlNsr", "基础信息");
    edtGH = new kit::TIntelligentSearch(nsr.panel);
    AddField(nsr, edtGH, "edtGH", "工号：");
    edtXM = new kit::TIntelligentSearch(nsr.panel);
    AddField(nsr, edtXM, "edtXM", "姓名：");
    edtZZHM = new kit::TIntelligentSearch(nsr.panel);
    AddField(nsr, edtZZHM, "edtZZHM", "证件号码：");
    // The three search boxes differ only in their tag. Picking a match in one of them ends in the
    // same OnNsrCompleteSelect, so the payee is filled in the same way whichever box was used.
    for (auto [box, tag] : {std::pair{edtGH, "GH"}, std::pair{edtXM, "XM"}, std::pair{edtZZHM, "ZZHM"}}) {
        box->setFixedSize(200, 30);
        box->SetExtraTag(QString::fromLatin1(tag));
        connect(box, &kit::TIntelligentSearch::completeSelect, this,
                [this](kit::TIntelligentSearch*, const QVariant& data) { OnNsrCompleteSelect(data); });
    }
    edtZZLX = AddText(nsr, "edtZZLX", "证件类型：", "ZZLX");
    edtZZLX->setReadOnly(true);
    edtZZLX->SetMaxLength(80);
    edtQSRQ = new kit::TqxMosselDateEdit(nsr.panel);
    AddField(nsr, edtQSRQ, "edtQSRQ", "所得期间起：");
    edtZZRQ = new kit::TqxMosselDateEdit(nsr.panel);
    AddField(nsr, edtZZRQ, "edtZZRQ", "所得期间止：");

    // Must exist, with its layout, before BuildItemSections runs, since that method parents every
    // item section to it.
    pnlClientPanel = new QWidget(pnlContent);
    pnlClientPanel->setObjectName(QStringLiteral("pnlClientPanel"));
    // The layout attaches itself to the widget passed in and is owned by it, so the pointer
    // needn't be kept.
    new QVBoxLayout(pnlClientPanel);
    contentLayout->addWidget(pnlClientPanel);
    // Takes up the spare height under the sections, so that an item with few fields stays at the
    // top instead of being spread out.
    contentLayout->addStretch(1);
    BuildItemSections();
}

// Builds the sections of all items, whatever the kind of this form. LayoutForItem then shows those
// that apply and BuildBindings connects their fields. Because every control exists, the lookups by
// name in the wiring and layout code can be used without a null check; a section built only on
// demand would break that.
void TFrm_YJYKReportEdit::BuildItemSections() {
    QWidget* client = pnlClientPanel;
    TEditSection sdxm = NewSection(client, "pnlSDXM", nullptr);
    cbxSDXM = AddCombo(sdxm, "cbxSDXM", "所得项目：", "SDXM");
    lblHint = new QLabel(QStringLiteral("（其他连续劳务报酬适用于实习学生）"), sdxm.panel);
    AddField(sdxm, lblHint, "lblHint", "");
    // The new index is dropped and the handler reads the combo itself. Code that fills the combo
    // or sets its row from a rule blocks signals first, so this fires for the user's own choice
    // and not for those updates.
    connect(cbxSDXM, &QComboBox::currentIndexChanged, this, [this] { cbxSDXMChange(); });

    TEditSection srms = NewSection(client, "pnlSRMS", "本期收入及免税收入");
    AddMoney(srms, "edtSRE", "本期收入：", "SRE");
    AddMoney(srms, "edtMSSD", "本期免税收入：", "MSSD");
    AddMoney(srms, "edtFY", "费用：", "FY", true);
    // Hidden from the start together with its caption; only the annual bonus table binds it.
    ShowWithCaption(AddMoney(srms, "edtYGZXJYJCFYBZCE", "当月工资薪金所得低于减除费用差额：", "YGZXJSDYJCFYECE", true),
                    false);

    BuildWageSection(client);
    BuildLabourSection(client);
    BuildRoyaltySection(client);
    BuildAnnuitySection(client);
    BuildEarlyRetirementSection(client);
    BuildEquitySection(client);
    BuildInternalRetirementSection(client);
    // Has to come last, because it finds the controls of all the sections above by name and uses
    // them at once.
    WireItemSections();
}

void TFrm_YJYKReportEdit::BuildWageSection(QWidget* client) {
    // Wages (also the annual bonus, without its first part).
    TEditSection gz = NewSection(client, "pnlQT_GZXJ", nullptr);
    // The parts are children of pnlQT_GZXJ, so hiding that one panel hides them all. The annual
    // bonus relies on their being separate: it shows the outer panel but hides this part and the
    // two for special deductions.
    TEditSection gzsr = NewSection(gz.panel, "pnlSRMS_GZXJ", "本期收入及免税收入");
    AddMoney(gzsr, "edtSRE_GZXJ", "本期收入：", "SRE");
    AddMoney(gzsr, "edtMSSD_GZXJ", "本期免税收入：", "MSSD");
    AddCombo(gzsr, "cbxSYGS_GZXJ", "适用公式：", "SYGS");
    // Whether this button is enabled also decides if income can be typed: eventFilter refuses keys
    // in edtSRE_GZXJ while it is enabled.
    AddField(gzsr, viewfw::NewDialogButton(gzsr.panel, "请录入明细", {90, 30}), "btnLLMX_GZXJ", "");
    // A plain label used as a link. It has no click signal, so WireItemSections installs the event
    // filter on it and the mouse release is handled there.
    AddField(gzsr, new QLabel(QStringLiteral("帮助"), gzsr.panel), "Label29", "如不能确定适用公式，可点击");
    AddField(gzsr, new QLabel(QStringLiteral("居民身份证的无需选择。"), gzsr.panel), "lblSYGSNote_GZXJ", "");
    TEditSection zxkc = NewSection(gz.panel, "pnlZXKC", "本期专项扣除");
    AddSpecialDeductionFields(zxkc);
    AddMoney(zxkc, "edtBQZXKCHJ", "小计：", "BQZXKC.BQZXKCHJ", true);
    TEditSection zxfj = NewSection(gz.panel, "pnlZXFJKC", "累计专项附加扣除");
    AddSpecialAdditionalFields(zxfj);
    AddMoney(zxfj, "edtZXFJKCHJLJ", "小计：", "LJZXFJKC.BQZXFJKCHJ", true);
    TEditSection qtkc = NewSection(gz.panel, "pnlQTKC", "本期其他扣除");
    AddMoney(qtkc, "edtNJ", "企业(职业)年金：", "BQQTKC.NJ");
    AddMoney(qtkc, "edtSYJKBX", "商业健康保险：", "BQQTKC.SYJKBX");
    AddMoney(qtkc, "edtSYYLBX", "税延养老保险：", "BQQTKC.SYYLBX");
    AddMoney(qtkc, "edtQT", "其他：", "BQQTKC.QT");
    AddMoney(qtkc, "edtBQQTKCHJ", "小计：", "BQQTKC.BQQTKCHJ", true);
    TEditSection qt = NewSection(gz.panel, "pnlQT", "本期其他");
    AddCombo(qt, "cbxJCFY", "减除费用标准：", "BQQTKC.JCFY");
    AddMoney(qt, "edtJMSE", "减免税额：", "JMSE");
    AddMoney(qt, "edtYKJSE", "已缴税额：", "YKJSE", true);
    AddText(qt, "edtBZ", "备注：", "BZ");
    AddMoney(qt, "edtZYKCDJZE", "准予扣除的捐赠额：", "ZYKCDJZE");
    TEditSection tips = NewSection(gz.panel, "pnlTips", nullptr);
    // Starts without text. ShowRegionalTips fills it, and fixes the height of the panel, only when
    // the region has at least one amount to show.
    lblTips = new QLabel(tips.panel);
    lblTips->setObjectName(QStringLiteral("lblTips"));
    tips.grid->addWidget(lblTips, 0, 0);
}

void TFrm_YJYKReportEdit::BuildLabourSection(QWidget* client) {
    // Labour remuneration.
    TEditSection lw = NewSection(client, "pnlQT_LWBC", nullptr);
    TEditSection qtkc3 = NewSection(lw.panel, "pnlQTKC3", "本期其他扣除");
    AddMoney(qtkc3, "edtSYJKBX3", "商业健康保险：", "BQQTKC.SYJKBX");
    AddMoney(qtkc3, "edtSYYLBX3", "税延养老保险：", "BQQTKC.SYYLBX");
    AddMoney(qtkc3, "edtQT3", "其他：", "BQQTKC.QT");
    AddMoney(qtkc3, "edtYXKCDSF", "允许扣除的税费：", "BQQTKC.YXKCDSF");
    // Shown and bound for the accumulating labour items only; LayoutForItem hides it with its
    // caption for general labour.
    AddMoney(qtkc3, "edtZYCB", "展业成本：", "BQQTKC.ZYCB", true);
    AddMoney(qtkc3, "edtBQQTKCHJ3", "小计：", "BQQTKC.BQQTKCHJ", true);
    TEditSection qt3 = NewSection(lw.panel, "pnlQT3", "本期其他");
    AddCombo(qt3, "cbxJCFY1", "减除费用标准：", "JCFY")->setEnabled(false);
    AddMoney(qt3, "edtJMSE3", "减免税额：", "JMSE");
    AddMoney(qt3, "edtYKJSE3", "已缴税额：", "YKJSE", true);
    AddText(qt3, "edtBZ3", "备注：", "BZ");
    // Hidden here with its caption, and no branch of LayoutForItem shows it again.
    ShowWithCaption(AddMoney(qt3, "edtZYKCDJZE2", "准予扣除的捐赠额：", "ZYKCDJZE"), false);
}

void TFrm_YJYKReportEdit::BuildRoyaltySection(QWidget* client) {
    // Author's remuneration, royalties and the one-off items that share their layout.
    TEditSection gs = NewSection(client, "pnlQT_GSSD_TXQSYF", nullptr);
    // This layout serves six kinds: author, royalty, termination, deferred pay, low-price house
    // and deferred pension. A field added here appears for all of them unless LayoutForItem hides
    // it, as it does with the donation field for the first two.
    TEditSection qtkc2 = NewSection(gs.panel, "pnlQTKC2", "本期其他扣除");
    AddMoney(qtkc2, "edtQT1", "其他：", "BQQTKC.QT");
    AddMoney(qtkc2, "edtBQQTKCHJ1", "小计：", "BQQTKC.BQQTKCHJ", true);
    TEditSection qt2 = NewSection(gs.panel, "pnlQT2", "本期其他");
    AddMoney(qt2, "edtJMSE1", "减免税额：", "JMSE");
    AddMoney(qt2, "edtYKJSE1", "已缴税额：", "YKJSE", true);
    AddText(qt2, "edtBZ1", "备注：", "BZ");
    AddMoney(qt2, "edtZYKCDJZE3", "准予扣除的捐赠额：", "ZYKCDJZE");
    // The bare text is a marker for "no tip yet". LayoutForItem hides the label while it still
    // reads exactly this, so the two literals must stay equal and ShowRegionalTips must have
    // replaced the text before the layout runs.
    lblTipsJCHT = new QLabel(QStringLiteral("温馨提示"), qt2.panel);
    AddField(qt2, lblTipsJCHT, "lblTipsJCHT", "");
}

void TFrm_YJYKReportEdit::BuildAnnuitySection(QWidget* client) {
    // Annuity receipts.
    TEditSection nj = NewSection(client, "pnlQT_NJLQ", nullptr);
    TEditSection njsr = NewSection(nj.panel, "pnlNJLQ_SRE", "本期收入及免税收入");
    AddMoney(njsr, "edtNJLQ_SRE", "年金领取收入额：", "SRE");
    AddMoney(njsr, "edtYWSJFE", "已完税缴费额：", "YWSJFE");
    AddMoney(njsr, "edtQBJFE", "全部缴费额：", "QBJFE");
    // The three combos of this part are created empty; LayoutForItem fills them, two of them from
    // dictionaries.
    AddCombo(njsr, "cbxSFYCXLQ", "是否一次性领取：", "SFYCXLQ");
    AddCombo(njsr, "cbxLQFS", "领取方式：", "LQFS");
    AddCombo(njsr, "cbb_LQYY", "领取原因：", "LQYY");
    AddMoney(njsr, "edtNJLQ_MSSD", "免税收入：", "MSSD");
    TEditSection njkc = NewSection(nj.panel, "pnlNJLQ_QTKC", "本期其他扣除");
    AddMoney(njkc, "edtNJLQ_SYJKBX", "商业健康保险：", "BQQTKC.SYJKBX");
    AddMoney(njkc, "edtNJLQ_SYYLBX", "税延养老保险：", "BQQTKC.SYYLBX");
    AddMoney(njkc, "edtNJLQ_QT", "其他：", "BQQTKC.QT");
    AddMoney(njkc, "edtNJLQ_BQQTKCHJ", "小计：", "BQQTKC.BQQTKCHJ", true);
    TEditSection njqt = NewSection(nj.panel, "pnlNJLQ_QT", "本期其他");
    AddMoney(njqt, "edtNJLQ_JMSE", "减免税额：", "JMSE");
    AddMoney(njqt, "edtNJLQ_YJSE", "已缴税额：", "YKJSE", true);
    AddText(njqt, "edtNJLQ_BZ", "备注：", "BZ");
    AddMoney(njqt, "edtNJLQ_ZYKCDJZE", "准予扣除的捐赠额：", "ZYKCDJZE");
}

void TFrm_YJYKReportEdit::BuildEarlyRetirementSection(QWidget* client) {
    // Early-retirement subsidy.
    TEditSection tq = NewSection(client, "pnlTQTX", nullptr);
    TEditSection tqkc = NewSection(tq.panel, "pnlTQTX_KC", "扣除及减除");
    // Disabled, as are the deduction and the subtotal below: the user enters the years and the
    // other amount, and SplitYearsDeduction works out the deduction and refreshes what is shown.
    AddMoney(tqkc, "edtTQTX_NJJCFY", "年均减除费用：", "NJJCFY")->setEnabled(false);
    auto* years = AddText(tqkc, "edtTQTX_YearNum", "分摊年度数：", "YEARNUM");
    // The input style is one of three guards on the year count. eventFilter also refuses paste and
    // the decimal point, and edtTQTX_YearNumExit checks the range from 1 to 99.
    years->SetInputStyle(kit::TInputStyle::ISNumber);
    years->SetCheckedField(QStringLiteral("分摊年度数"));
    AddMoney(tqkc, "edtTQTX_JCFY", "减除费用：", "JCFY")->setEnabled(false);
    AddMoney(tqkc, "edtTQTX_QT", "其他：", "BQQTKC.QT");
    AddMoney(tqkc, "edtTQTX_BQQTKCHJ", "小计：", "BQQTKC.BQQTKCHJ", true)->setEnabled(false);
    TEditSection tqqt = NewSection(tq.panel, "VornPanel1", "本期其他");
    AddMoney(tqqt, "edtTQTX_JMSE", "减免税额：", "JMSE");
    AddMoney(tqqt, "edtTQTX_YJSE", "已缴税额：", "YKJSE", true);
    AddText(tqqt, "edtTQTX_BZ", "备注：", "BZ");
    AddMoney(tqqt, "edtTQTX_ZYKCDJZE", "准予扣除的捐赠额：", "ZYKCDJZE");
}

void TFrm_YJYKReportEdit::BuildEquitySection(QWidget* client) {
    // Equity incentive.
    TEditSection gq = NewSection(client, "pnlGQJL", nullptr);
    TEditSection gqsr = NewSection(gq.panel, "pnlSRMS_GQJL", "本期收入及免税收入");
    AddMoney(gqsr, "edtSRE_GQJL", "本月股权激励收入：", "SRE");
    AddMoney(gqsr, "edtLJSRE_GQJL", "本年累计股权激励收入(不含本月)：", "LJSRE");
    AddMoney(gqsr, "edtMSSD_GQJL", "本年累计免税收入：", "MSSD");
    AddCombo(gqsr, "cbxSYGS_GQJL", "适用公式：", "SYGS");
    // As with the wage button, its enabled state tells eventFilter to refuse typing in
    // edtSRE_GQJL.
    AddField(gqsr, viewfw::NewDialogButton(gqsr.panel, "请录入明细", {90, 30}), "btnLLMX_GQJL", "");
    AddField(gqsr, new QLabel(QStringLiteral("帮助"), gqsr.panel), "Label13", "如不能确定适用公式，可点击");
    AddField(gqsr, new QLabel(QStringLiteral("居民身份证的无需选择。"), gqsr.panel), "lblSYGSNote_GQJL", "");
    TEditSection gqkc = NewSection(gq.panel, "pnlKC_GQJL", "扣除及减除");
    AddMoney(gqkc, "edtZYKCDJZE_GQJL", "本年累计准予扣除的捐赠额：", "ZYKCDJZE");
    AddMoney(gqkc, "edtQT_GQJL", "本年累计其他：", "QT");
    TEditSection gqqt = NewSection(gq.panel, "pnlQT_GQJL", "其他");
    AddMoney(gqqt, "edtJMSE_GQJL", "本年累计减免税额：", "JMSE");
    AddMoney(gqqt, "edtYKJSE_GQJL", "本年累计已缴税额：", "YKJSE");
    AddText(gqqt, "edtBZ_GQJL", "备注：", "BZ");
}

void TFrm_YJYKReportEdit::BuildInternalRetirementSection(QWidget* client) {
    // Internal-retirement compensation.
    TEditSection nt = NewSection(client, "pnlNTBC", nullptr);
    TEditSection ntsr = NewSection(nt.panel, "pnlNTBC_SR", "本期收入及免税收入");
    AddMoney(ntsr, "edtNTBC_SRE", "一次性补偿收入：", "SRE");
    auto* months = AddText(ntsr, "edtNTBC_FTYFS", "分摊月份数：", "FTYFS");
    months->SetInputStyle(kit::TInputStyle::ISNumber);
    // Three characters allow 999 months at most. Unlike the year count there is no range check on
    // leaving this field in the code below.
    months->SetMaxLength(3);
    months->SetCheckedField(QStringLiteral("分摊月份数"));
    AddMoney(ntsr, "edtNTBC_YFTSRE", "月分摊收入：", "FTYSRE", true);
    AddMoney(ntsr, "edtNTBC_MSSD", "免税收入：", "MSSD");
    TEditSection ntqt = NewSection(nt.panel, "pnlNTBC_QT", "本期其他扣除");
    AddMoney(ntqt, "edtNTBC_QT", "其他：", "BQQTKC.QT");
    AddMoney(ntqt, "edtNTBC_QTHJ", "小计：", "BQQTKC.BQQTKCHJ", true);
    TEditSection ntbz = NewSection(nt.panel, "pnlNTBC_BZ", "本期其他");
    AddMoney(ntbz, "edtNTBC_JCFY", "减除费用：", "BQQTKC.JCFY", true);
    AddMoney(ntbz, "edtNTBC_JMSE", "减免税额：", "JMSE");
    AddMoney(ntbz, "edtNTBC_YKJSE", "已缴税额：", "YKJSE", true);
    AddText(ntbz, "edtNTBC_BZ", "备注：", "BZ");
    AddMoney(ntbz, "edtNTBC_ZYKCJZE", "准予扣除的捐赠额：", "ZYKCDJZE");
}

void TFrm_YJYKReportEdit::WireItemSections() {
    // Tax-deferred pension insurance only where the region allows it.
    bool pension = true;
    // Starts as true, so a failed configuration lookup leaves the pension fields usable instead of
    // blocking them.
    try {
        pension = GetGlobalSysConfig()->GetCanSyylbxUse();
    } catch (const std::exception& e) {
        // Building the window, not an action of the user's: it opens with what could be built and the
        // log keeps why; the user's next action on it reports its own failure.
        LogError(std::string("[TFrm_YJYKReportEdit.FormCreate]") + e.what());
    }
    for (const char* name : {"edtSYYLBX", "edtNJLQ_SYYLBX", "edtSYYLBX3"}) Ctl<QWidget>(name)->setEnabled(pension);

    // Only controls in this list send their events to eventFilter. A rule added there for another
    // name has no effect until that name is added here too. edtSRE_GQJL is listed for its key lock
    // alone, and the two labels for their clicks.
    for (const char* name : {"edtSRE", "edtTQTX_NJJCFY", "edtNJLQ_SRE", "edtNTBC_SRE", "edtSRE_GZXJ", "edtMSSD",
                             "edtTQTX_JCFY", "edtQBJFE", "edtNJLQ_MSSD", "edtMSSD_GZXJ", "edtNTBC_YFTSRE",
                             "edtNTBC_MSSD", "edtTQTX_YearNum", "edtTQTX_QT", "edtNTBC_FTYFS", "edtSRE_GQJL", "Label13",
                             "Label29"})
        Ctl<QWidget>(name)->installEventFilter(this);
    connect(Ctl<kit::TQWTSpeedButton>("btnLLMX_GZXJ"), &kit::TQWTSpeedButton::clicked, this,
            &TFrm_YJYKReportEdit::btnLLMX_Click);
    connect(Ctl<kit::TQWTSpeedButton>("btnLLMX_GQJL"), &kit::TQWTSpeedButton::clicked, this,
            &TFrm_YJYKReportEdit::btnLLMX_Click);
}

// ---- layout per item -------------------------------------------------------------------------------

void TFrm_YJYKReportEdit::FillFormulaCombo(kit::TQWTComboBox* combo) {
    // Clearing a combo and adding its first row both change the current index. Without the blocker
    // each refill would look like a choice made by the user.
    const QSignalBlocker block(combo);
    combo->clear();
    for (const auto& item : ReportFormulaItems()) combo->addItem(item);
}

// Fills the combo and sdxmCodes_ in step: entry i of the vector is the code of row i, and the
// prompt holds an empty code. With the built-in codes, accumulating labour in month 202007 gives
// "", 0402, 0403, 0489, so row 3 means 0489. Add rows only through the two lambdas, or the index
// no longer leads to the right code.
void TFrm_YJYKReportEdit::FillSDXMCombo() {
    const QSignalBlocker block(cbxSDXM);
    cbxSDXM->clear();
    sdxmCodes_.clear();
    auto add = [this](const std::string& code) {
        cbxSDXM->addItem(rid::Q(ReportItemName(code)));
        sdxmCodes_.push_back(code);
    };
    auto prompt = [this] {
        cbxSDXM->addItem(QString::fromUtf8(rid::kPrompt));
        sdxmCodes_.emplace_back();
    };
    switch (kind_) {
        case TReportItemKind::Wage:
            add(ReportItemCode("0101"));
            break;
        case TReportItemKind::LaborGeneral:
            prompt();
            add(ReportItemCode("0401"));
            add(ReportItemCode("0499"));
            cbxSDXM->setEnabled(true);
            lblHint->hide();
            break;
        case TReportItemKind::LaborAccumulate: {
            prompt();
            add(ReportItemCode("0402"));
            add(ReportItemCode("0403"));
            // The months are compared as text, which agrees with calendar order because year and
            // month have fixed widths: "202006" sorts before "202007" and gets no intern item,
            // while "202101" sorts after it and does.
            const bool intern = CurrentMonth() >= rid::kInternItemMonth;
            if (intern) add(ReportItemCode("0489"));
            lblHint->setVisible(intern);
            // Only a new record may change its item here. ApplyLaborCodeRule narrows this further
            // once the payee is known.
            cbxSDXM->setEnabled(mode_ == remAdd);
            break;
        }
        default:
            break;
    }
}

// Hides all seven item sections, then each case shows its own and adjusts shared parts. Some
// panels hidden by a case, such as pnlSRMS, are not shown again by any other case in this method,
// so the layout is meant to be applied for one kind on a given form.
void TFrm_YJYKReportEdit::LayoutForItem() {
    for (const char* name : {"pnlQT_GZXJ", "pnlQT_LWBC", "pnlQT_GSSD_TXQSYF", "pnlQT_NJLQ", "pnlTQTX", "pnlGQJL",
                             "pnlNTBC"})
        Ctl<QWidget>(name)->hide();
    auto hide = [this](std::initializer_list<const char*> names) {
        for (const char* n : names) Ctl<QWidget>(n)->hide();
    };
    auto show = [this](std::initializer_list<const char*> names) {
        for (const char* n : names) Ctl<QWidget>(n)->show();
    };
    auto caption = [this](const char* name, const char* text) { Ctl<QLabel>(name)->setText(QString::fromUtf8(text)); };
    // The standard deduction has a single fixed value, so the combo gets one row and is disabled.
    // Signals are blocked because adding the first row selects it.
    auto fillJCFY = [this](const char* name) {
        auto* c = Ctl<kit::TQWTComboBox>(name);
        const QSignalBlocker block(c);
        c->clear();
        c->addItem(QStringLiteral("5000.00"));
        c->setEnabled(false);
    };
    auto* fy = Ctl<QWidget>("edtFY");
    FillSDXMCombo();
    switch (kind_) {
        case TReportItemKind::Wage:
            // The common income panel goes away because the wage section has its own, with the
            // formula combo and the detail button. The wage binding table points at those
            // controls, so the two must change together.
            hide({"pnlSDXM", "pnlQT_LWBC", "pnlQT_GSSD_TXQSYF", "pnlSRMS"});
            FillFormulaCombo(Ctl<kit::TQWTComboBox>("cbxSYGS_GZXJ"));
            fillJCFY("cbxJCFY");
            show({"pnlQT_GZXJ", "pnlSRMS_GZXJ"});
            ShowWithCaption(fy, false);
            if (mode_ == remView)
                for (const char* n : {"cbxSYGS_GZXJ", "btnLLMX_GZXJ", "Label29"}) Ctl<QWidget>(n)->setEnabled(false);
            // Needed for wages only, since no other case shows the additional-deduction fields
            // that it enables or disables.
            ApplyDeductionRule();
            break;
        case TReportItemKind::InternalRetire:
            hide({"pnlSDXM", "pnlSRMS"});
            show({"pnlNTBC"});
            break;
        case TReportItemKind::AnnualBonus:
            // Borrows the wage section but drops its income and special-deduction parts. Income is
            // entered in the common panel instead, under the captions set below.
            hide({"pnlSDXM", "pnlZXKC", "pnlZXFJKC", "pnlSRMS_GZXJ", "pnlQT_LWBC", "pnlQT_GSSD_TXQSYF"});
            ShowWithCaption(fy, false);
            ShowWithCaption(Ctl<QWidget>("cbxJCFY"), false);
            ShowWithCaption(Ctl<QWidget>("edtYGZXJYJCFYBZCE"), false);
            caption("lbl_SRE", "全年一次性奖金额");
            caption("lbl_MSSD", "免税收入：");
            caption("lbl_SRMS", "收入及减除费用");
            show({"pnlQT_GZXJ"});
            for (const char* n : {"edtNJ", "edtSYJKBX", "edtSYYLBX"}) ShowWithCaption(Ctl<QWidget>(n), false);
            break;
        case TReportItemKind::Annuity: {
            hide({"pnlSDXM", "pnlSRMS", "pnlQT_GZXJ", "pnlQT_LWBC", "pnlQT_GSSD_TXQSYF"});
            show({"pnlQT_NJLQ"});
            // Puts the prompt first, so the names start at row 1. Signals stay blocked while the
            // rows change.
            auto fill = [this](const char* name, std::vector<std::string> names) {
                auto* c = Ctl<kit::TQWTComboBox>(name);
                const QSignalBlocker block(c);
                c->clear();
                c->addItem(QString::fromUtf8(rid::kPrompt));
                for (const auto& n : names) c->addItem(rid::Q(n));
            };
            fill("cbxSFYCXLQ", {"是", "否"});
            std::vector<std::string> manners, reasons;
            // The names are collected before either combo is filled, and the filling stands
            // outside the try. If the second dictionary fails, cbxLQFS still gets its prompt and
            // three names while cbb_LQYY gets the prompt alone.
            try {
                auto fs = viewfw::GetNJLQFSCodeDict();
                for (const char* code : {"01", "02", "03"}) {
                    std::string n;
                    fs->GetNameByCode(code, n);
                    manners.push_back(n);
                }
                auto yy = viewfw::GetNJLQYYCodeDict();
                for (const char* code : {"01", "02"}) {
                    std::string n;
                    yy->GetNameByCode(code, n);
                    reasons.push_back(n);
                }
            } catch (const std::exception& e) {
                // Building the window, not an action of the user's: it opens with what could be built and the
                // log keeps why; the user's next action on it reports its own failure.
                LogError(std::string("[TFrm_YJYKReportEdit.InitForm]") + e.what());
            }
            fill("cbxLQFS", manners);
            fill("cbb_LQYY", reasons);
            break;
        }
        case TReportItemKind::Termination:
        case TReportItemKind::DeferredPay:
        case TReportItemKind::LowPriceHouse:
        case TReportItemKind::DeferredPension:
            hide({"pnlSDXM", "pnlZXKC", "pnlZXFJKC"});
            ShowWithCaption(fy, false);
            ShowWithCaption(Ctl<QWidget>("cbxJCFY"), false);
            caption("lbl_SRE", kind_ == TReportItemKind::Termination ? "一次性补偿收入" : "收入：");
            caption("lbl_MSSD", "免税收入：");
            show({"pnlQT_GSSD_TXQSYF"});
            break;
        case TReportItemKind::LaborGeneral:
        case TReportItemKind::LaborAccumulate: {
            caption("lbl_SRE", "收入：");
            caption("lbl_MSSD", "免税收入：");
            show({"pnlQT_LWBC"});
            const bool accumulate = kind_ == TReportItemKind::LaborAccumulate;
            // The allowed taxes apply to both labour kinds; the next two fields only to the
            // accumulating one, matching the two extra rows in BuildBindings.
            ShowWithCaption(Ctl<QWidget>("edtYXKCDSF"), true);
            ShowWithCaption(Ctl<QWidget>("edtZYCB"), accumulate);
            ShowWithCaption(Ctl<QWidget>("cbxJCFY1"), accumulate);
            if (accumulate) {
                fillJCFY("cbxJCFY1");
                laborCodeRule_ = true;
            }
            break;
        }
        case TReportItemKind::EarlyRetire:
            hide({"pnlSDXM"});
            ShowWithCaption(fy, false);
            show({"pnlTQTX", "pnlTQTX_KC"});
            caption("lbl_SRE", "一次性补贴收入");
            caption("lbl_MSSD", "免税收入：");
            break;
        case TReportItemKind::Equity:
            hide({"pnlSDXM", "pnlSRMS"});
            FillFormulaCombo(Ctl<kit::TQWTComboBox>("cbxSYGS_GQJL"));
            show({"pnlGQJL"});
            if (mode_ == remView)
                for (const char* n : {"cbxSYGS_GQJL", "btnLLMX_GQJL", "Label13"}) Ctl<QWidget>(n)->setEnabled(false);
            break;
        case TReportItemKind::Author:
        case TReportItemKind::Royalty:
            caption("lbl_SRE", "收入：");
            caption("lbl_MSSD", "免税收入：");
            hide({"pnlSDXM"});
            show({"pnlQT_GSSD_TXQSYF"});
            ShowWithCaption(Ctl<QWidget>("edtZYKCDJZE3"), false);
            break;
        case TReportItemKind::Unknown:
            hide({"pnlSDXM"});
            break;
    }
    // The tip is meant for termination only, and only after ShowRegionalTips has replaced the
    // marker text. In every other case the label would show a heading with nothing behind it.
    if (kind_ != TReportItemKind::Termination || lblTipsJCHT->text() == QStringLiteral("温馨提示"))
        lblTipsJCHT->hide();
}

void TFrm_YJYKReportEdit::BuildBindings() {
    // Collects the (property, control) rows for the current kind in order and hands them over in
    // one call. The same property may have a control in several sections, so binding just the
    // kind's own tables is what keeps a value tied to the fields on show.
    std::vector<TEditBinding> list;
    auto bind = [this, &list](const char* prop, const char* control) {
        // A control name that isn't found is skipped without a log entry. After renaming a
        // control, check the tables, because the only sign is a field that no longer follows the
        // record.
        if (QWidget* w = Ctl<QWidget>(control)) list.push_back({prop, w});
    };
    auto bindAll = [&bind](const auto& rows) {
        for (const auto& [prop, control] : rows) bind(prop, control);
    };
    auto base = [&] { bindAll(rid::kReditBaseBindings); };
    auto oneOff = [&] { bindAll(rid::kReditOneOffBindings); };
    switch (kind_) {
        case TReportItemKind::Wage:
            bindAll(rid::kReditWageBindings);
            break;
        case TReportItemKind::LaborGeneral:
        case TReportItemKind::LaborAccumulate:
            base();
            bindAll(rid::kReditLabourBindings);
            // Placed between the two labour tables to keep the rows in the order of the section.
            if (kind_ == TReportItemKind::LaborAccumulate) {
                bind("BQQTKC.ZYCB", "edtZYCB");
                bind("JCFY", "cbxJCFY1");
            }
            bindAll(rid::kReditLabourTailBindings);
            break;
        case TReportItemKind::Author:
        case TReportItemKind::Royalty:
            base();
            oneOff();
            // The one addition of the author and royalty items to the rows of the one-off items,
            // whose expense field is hidden.
            bind("FY", "edtFY");
            break;
        case TReportItemKind::AnnualBonus:
            base();
            bindAll(rid::kReditAnnualBonusBindings);
            break;
        case TReportItemKind::Termination:
        case TReportItemKind::DeferredPay:
        case TReportItemKind::LowPriceHouse:
        case TReportItemKind::DeferredPension:
            base();
            oneOff();
            break;
        case TReportItemKind::Annuity:
            bindAll(rid::kReditAnnuityBindings);
            break;
        case TReportItemKind::EarlyRetire:
            bindAll(rid::kReditEarlyRetireBindings);
            break;
        case TReportItemKind::Equity:
            bindAll(rid::kReditEquityBindings);
            break;
        case TReportItemKind::InternalRetire:
            bindAll(rid::kReditInternalRetireBindings);
            break;
        case TReportItemKind::Unknown:
            base();
            break;
    }
    SetBindings(std::move(list));
}

// ---- item rules ----------------------------------------------------------------------------------

void TFrm_YJYKReportEdit::ShowRegionalTips() {
    try {
        auto dict = viewfw::GetZHCSCodeDict();
        std::string sdyf;
        support::DeclareManager()->GetSDYF(sdyf);
        const Currency a = dict->GetZYKCNJBySDYF(sdyf);
        const Currency m = dict->GetDDZGPJGZ();
        const Currency h = dict->GetZYKCGJJ();
        std::string parts;
        auto part = [&parts](const char* fmt, Currency v) {
            // A zero amount counts as not set for the region and is left out. The separator is
            // added only when something precedes it: with an average wage and an annuity limit but
            // no housing-fund limit, the tip has two parts and one comma.
            if (v == Currency()) return;
            if (!parts.empty()) parts += "，";
            parts += Format(fmt, v.toString(2));
        };
        part("月平均工资为：%s元", m);
        part("公积金可扣除上限为：%s元", h);
        part("年金可扣除上限为：%s元", a);
        if (!parts.empty()) {
            lblTips->setText(rid::Q("温馨提示：本地区" + parts));
            Ctl<QWidget>("pnlTips")->setFixedHeight(30);
        }
        const Currency y = dict->GetDDZGNDPJGZ();
        // Replacing the marker text is what lets LayoutForItem leave this label visible. With
        // neither a monthly nor a yearly average the marker stays and the label is hidden.
        if (kind_ == TReportItemKind::Termination && (m != Currency() || y != Currency()))
            lblTipsJCHT->setText(rid::Q("温馨提示：本地区年平均工资为：" + y.toString(2) + "元"));
    } catch (const std::exception& e) {
        // Building the window, not an action of the user's: it opens with what could be built and the
        // log keeps why; the user's next action on it reports its own failure.
        LogError(std::string("[TFrm_YJYKReportEdit.InitObj]") + e.what());
    }
}

void TFrm_YJYKReportEdit::ApplyDeductionRule() {
    // The additional deductions can be edited only for the item 0101, as translated by the
    // dictionary, so sdxm_ must be set before this is called.
    bool enabled = sdxm_ == ReportItemCode("0101");
    if (enabled) {
        try {
            auto declare = support::DeclareManager();
            ComPtr<IQWT_DeclareInfo> info;
            declare->GetDeclareInfo(info);
            // An amendment of a month whose following month is already declared locks the five
            // fields. Both conditions are needed: an ordinary declaration doesn't even ask about
            // the next month. If the lookup fails the fields stay enabled.
            if (IsAmendment(info) && declare->IsDeclaredNextSDYF(info.get()) == 1) enabled = false;
        } catch (const std::exception& e) {
            // Filling the view, not an action of the user's: the control keeps what it showed and the log
            // keeps why; the user's next action on it reports its own failure.
            LogError(std::string("[TFrm_YJYKReportEdit.ApplyDeductionRule]") + e.what());
        }
    }
    for (const char* n : {"edtZNJYZCLJ", "edtZFDKLXZCLJ", "edtZFZJZCLJ", "edtSYLRZCLJ", "edtJXJYZCLJ"})
        Ctl<QWidget>(n)->setEnabled(enabled);
}

void TFrm_YJYKReportEdit::ApplyLaborCodeRule() {
    // The payee's type decides the item only while a record is being added; an existing record
    // keeps its code. Before a payee is chosen there is nothing to go by.
    if (mode_ != remAdd || !payee_) return;
    const std::string type = std::to_string(payee_->GetRZSGLX());
    // The combo is set without running cbxSDXMChange, and this method doesn't touch sdxm_ itself.
    // A caller that needs the new code has to read it from the combo's row.
    const QSignalBlocker block(cbxSDXM);
    auto selectCode = [this](const std::string& code) {
        // Stays -1 if the code isn't on offer, which leaves the combo with no selection instead of
        // a wrong one.
        int at = -1;
        for (std::size_t i = 0; i < sdxmCodes_.size(); ++i)
            if (sdxmCodes_[i] == code) at = static_cast<int>(i);
        cbxSDXM->setCurrentIndex(at);
    };
    const bool early = CurrentMonth() < rid::kInternItemMonth;
    // Before the intern item exists, type 23 has no code of its own, so the user chooses, starting
    // from the prompt. Each other type is locked to 0402, including 22, which gets 0403 only in
    // the branch below.
    if ((sdxm_ == ReportItemCode("0402") || sdxm_ == ReportItemCode("0403")) && early) {
        if (type == "23") {
            cbxSDXM->setEnabled(true);
            cbxSDXM->setCurrentIndex(0);
        } else {
            cbxSDXM->setEnabled(false);
            selectCode(ReportItemCode("0402"));
        }
        return;
    }
    // Here the type fixes the item and the combo is locked: 21 gives 0402, 22 gives 0403 and 23
    // gives 0489. Any other type leaves the row as it was.
    cbxSDXM->setEnabled(false);
    if (type == "21")
        selectCode(ReportItemCode("0402"));
    else if (type == "22")
        selectCode(ReportItemCode("0403"));
    else if (type == "23")
        selectCode(ReportItemCode("0489"));
}

void TFrm_YJYKReportEdit::UpdateCodeFromCombo() {
    // For other kinds the flag keeps its earlier value; it is not reset.
    if (kind_ != TReportItemKind::LaborAccumulate) return;
    const bool early = CurrentMonth() < rid::kInternItemMonth;
    const bool accumCode = sdxm_ == ReportItemCode("0402") || sdxm_ == ReportItemCode("0403");
    // True just where the payee's type can't settle the code: type 23, one of the two older codes
    // and a month before the intern item. These are the conditions under which ApplyLaborCodeRule
    // opens the combo for a new record, so change both together. The null test must come before
    // the type is read.
    codeFromCombo_ = accumCode && early && payee_ && payee_->GetRZSGLX() == 23;
}

// Decides from document type and formula whether income is typed or made up from details, then
// sets the combo, button, help link and colours to match. The button's enabled state is the result
// that others rely on, as eventFilter reads it to refuse typing. It must run again whenever the
// document type or formula changes.
void TFrm_YJYKReportEdit::ApplyFormulaState(kit::TQWTComboBox* combo, kit::TQWTEdit* income, QWidget* detail,
                                            QWidget* help) {
    // "201" stands in as the resident document type if the dictionary can't be read, so that the
    // comparison below still has something to work with.
    std::string zzlx, resident = "201";
    edit_->GetZZLX(zzlx);
    try {
        viewfw::GetZZLXCodeDict()->GetJMSFZDM(resident);
    } catch (const std::exception& e) {
        // Filling the view, not an action of the user's: the control keeps what it showed and the log
        // keeps why; the user's next action on it reports its own failure.
        LogError(std::string("[TFrm_YJYKReportEdit.SetDataToView]") + e.what());
    }
    QString formula;
    // Only payees with another document type choose a formula. For a resident the combo returns to
    // the prompt and formula stays empty, which also leaves the income field open for typing.
    if (zzlx != resident) {
        combo->setEnabled(mode_ != remView);
        SetComboFromProp(combo, "SYGS");
        // Row 0 is the prompt and -1 is no selection; neither counts as a formula.
        if (combo->currentIndex() > 0) formula = combo->currentText();
    } else {
        combo->setEnabled(false);
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    }
    // Locked means that a formula other than the two 公式(5) entries is chosen and the form is not
    // just viewing. For example 公式(1) 不超过90天(非高管) enables the detail button, while 公式(5) 有住所居民
    // leaves income to be typed directly.
    const bool locked = mode_ != remView && !formula.isEmpty() &&
                        formula != QStringLiteral("公式(5) 满183天的年度连续满六年") &&
                        formula != QStringLiteral("公式(5) 有住所居民");
    detail->setEnabled(locked);
    if (help) help->setEnabled(mode_ != remView);
    income->SetUnfocusedColor(locked ? rid::kLockedIncomeColor : 0xCDC6C4);
    QPalette pal = income->palette();
    // When unlocked, the colour is taken from the form's own palette, not from the field's, which
    // may still hold the locked colour from an earlier call.
    pal.setColor(QPalette::Base, locked ? QColor(0xF0, 0xF0, 0xF5) : palette().color(QPalette::Base));
    income->setPalette(pal);
}

void TFrm_YJYKReportEdit::btnLLMX_Click() {
    try {
        // Serves the wage and the equity button alike, since both work on the same edited record.
        // The fields are refilled from that record after the dialog closes, whatever its outcome,
        // unless it throws.
        ShowYKYJSREDetailsEdit(manager_.get(), edit_.get());
        Refill();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("录入明细", "[TFrm_YJYKReportEdit.btnLLMX_GQJLClick]", e);
    }
}

void TFrm_YJYKReportEdit::Label13Click() {
    try {
        std::string zzlx, resident = "201";
        edit_->GetZZLX(zzlx);
        // A failure here is reported to the user and ends the action before the wizard opens,
        // unlike in ApplyFormulaState, because this is something the user asked for.
        viewfw::GetZZLXCodeDict()->GetJMSFZDM(resident);
        std::string formula;
        viewfw::ShowFormulaWizard(1, formula);
        // The wizard opens for residents too, but its answer is used only for other document
        // types. An empty answer changes nothing.
        if (zzlx == resident || formula.empty()) return;
        // The order matters: the formula goes into the record, the record recalculates with it,
        // and only then are the fields refilled.
        manager_->SetTextByPropName(edit_.get(), "SYGS", formula);
        edit_->Calc("");
        Refill();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("公式引导", "[TFrm_YJYKReportEdit.Label13Click]", e);
    }
}

void TFrm_YJYKReportEdit::IncomeEntered() {
    // Remembers the income on entering the field, so that IncomeLeft can tell a real change from a
    // visit.
    if (edit_) sreOnEnter_ = edit_->GetSRE();
}

void TFrm_YJYKReportEdit::IncomeLeft() {
    // Without this test, tabbing through the income field would replace a tax-free amount that the
    // user had typed. The record's value is compared, not the field's text, so a mere change of
    // formatting doesn't count.
    if (!edit_ || edit_->GetSRE() == sreOnEnter_) return;
    // Three kinds derive the tax-free amount from income, each through its own interface; the
    // others leave before the recalculation. If the record doesn't offer the interface, the
    // tax-free amount stays but the record is still recalculated.
    if (kind_ == TReportItemKind::Author) {
        if (auto author = edit_.as<IQWT_YKYJ_TaxItemGCSD>()) edit_->SetMSSD(author->GetDefaultMSSD());
    } else if (kind_ == TReportItemKind::Termination) {
        if (auto t = edit_.as<IQWT_YKYJ_TaxItemJCLDHTYCXBC>()) edit_->SetMSSD(t->CalcMSSD());
    } else if (kind_ == TReportItemKind::DeferredPension) {
        if (auto p = edit_.as<IQWT_YKYJ_TaxItemSSDYXSYYLJ>()) edit_->SetMSSD(p->CalcMSSD());
    } else {
        return;
    }
    edit_->Calc("");
    Refill();
}

void TFrm_YJYKReportEdit::TaxFreeLeft(QWidget* left) {
    if (!edit_) return;
    if (kind_ == TReportItemKind::Author) {
        auto author = edit_.as<IQWT_YKYJ_TaxItemGCSD>();
        // The default is a lower limit for the author item. With a default of 800, an entry of 500
        // is raised to 800, while 800 or 900 is kept.
        if (!author || edit_->GetMSSD() >= author->GetDefaultMSSD()) return;
        edit_->SetMSSD(author->GetDefaultMSSD());
        edit_->Calc("");
        Refill();
    } else if (kind_ == TReportItemKind::DeferredPension) {
        if (auto* e = qobject_cast<kit::TQWTEdit*>(left)) {
            std::string text;
            manager_->GetTextByPropName(edit_.get(), "MSSD", text);
            // The text is put back from the record with change events off; otherwise the form
            // would take its own update for an edit. It is fetched before they are switched off.
            SetViewChangeEvent(false);
            e->setText(rid::Q(text));
            SetViewChangeEvent(true);
        }
    }
}

// JCFY = the yearly average deduction times the split years, on the record and its deductions.
void TFrm_YJYKReportEdit::SplitYearsDeduction(bool showJCFY) {
    auto early = edit_.as<IQWT_YKYJ_TaxItemTQTX>();
    if (!early) return;
    // With a yearly average of 60000 and 3 split years this gives 180000. The years are read from
    // the record, so they must be stored there before this method is called.
    const Currency jcfy = early->GetNJJCFY().mulInt(early->GetYearNum());
    early->SetJCFY(jcfy);
    ComPtr<IQWT_YKYJ_BQQTKC> other;
    early->GetBQQTKC(other);
    // The deductions sub-record holds its own copy of the amount, and both must be written before
    // the subtotal is read back below.
    if (other) other->SetJCFY(jcfy);
    // Off while the two fields are written, so that calculated texts aren't stored again as if
    // typed. It must be switched on again at the end, or later edits would go unnoticed.
    SetViewChangeEvent(false);
    std::string text;
    manager_->GetTextByPropName(edit_.get(), "BQQTKC.BQQTKCHJ", text);
    Ctl<kit::TQWTEdit>("edtTQTX_BQQTKCHJ")->setText(rid::Q(text));
    // Leaving the years field can change this amount, so it is shown again; leaving the
    // other-amount field can't, and only the subtotal is refreshed.
    if (showJCFY) {
        manager_->GetTextByPropName(edit_.get(), "JCFY", text);
        Ctl<kit::TQWTEdit>("edtTQTX_JCFY")->setText(rid::Q(text));
    }
    SetViewChangeEvent(true);
}

void TFrm_YJYKReportEdit::edtTQTX_YearNumExit() {
    try {
        auto* years = Ctl<kit::TQWTEdit>("edtTQTX_YearNum");
        if (years->isReadOnly() || !edit_) return;
        bool ok = false;
        // Empty text, letters, a fraction such as "3.5" and a number too large for an int all fail
        // to convert and become 0, which the range check then refuses along with real values
        // outside 1 to 99.
        int n = years->text().trimmed().toInt(&ok);
        if (!ok) n = 0;
        if (n <= 0 || n >= 100) {
            GetUIService()->ShowWarning("分摊年度数不能小于等于0或大于99");
            // Works because this method runs from the event queue, after the focus change has
            // finished. The record keeps its old year count.
            years->setFocus();
            return;
        }
        // Stored first, because SplitYearsDeduction reads the count from the record and not from
        // the field.
        if (auto early = edit_.as<IQWT_YKYJ_TaxItemTQTX>()) early->SetYearNum(n);
        SplitYearsDeduction(true);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("计算", "[TFrm_YJYKReportEdit.edtTQTX_YearNumExit]", e);
    }
}

void TFrm_YJYKReportEdit::edtTQTX_QTExit() {
    try {
        if (!edit_ || mode_ == remView) return;
        // Moves the typed amount into the record before the subtotal is read from it; in the other
        // order the subtotal would be the one from before the edit.
        SetViewToData();
        SplitYearsDeduction(false);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("计算", "[TFrm_YJYKReportEdit.edtTQTX_QTExit]", e);
    }
}

bool TFrm_YJYKReportEdit::eventFilter(QObject* watched, QEvent* e) {
    const QString name = watched->objectName();
    // Fields whose value is remembered on entry and compared on leaving. Some belong to kinds for
    // which IncomeLeft does nothing more, so being listed here doesn't by itself give a field a
    // rule.
    const bool incomeEdit = name == QLatin1String("edtSRE") || name == QLatin1String("edtTQTX_NJJCFY") ||
                            name == QLatin1String("edtNJLQ_SRE") || name == QLatin1String("edtNTBC_SRE") ||
                            name == QLatin1String("edtSRE_GZXJ");
    const bool taxFreeEdit = name == QLatin1String("edtMSSD") || name == QLatin1String("edtTQTX_JCFY") ||
                             name == QLatin1String("edtQBJFE") || name == QLatin1String("edtNJLQ_MSSD") ||
                             name == QLatin1String("edtMSSD_GZXJ") || name == QLatin1String("edtNTBC_YFTSRE") ||
                             name == QLatin1String("edtNTBC_MSSD");
    switch (e->type()) {
        case QEvent::FocusIn:
            if (incomeEdit) IncomeEntered();
            break;
        case QEvent::FocusOut: {
            // The edit formats its own text first; the rules run after it.
            auto* w = static_cast<QWidget*>(watched);
            // Each rule is queued on the form, so it runs once the edit has handled the focus
            // change, and Qt drops it if the form is destroyed before then.
            if (incomeEdit)
                QMetaObject::invokeMethod(this, [this] { IncomeLeft(); }, Qt::QueuedConnection);
            else if (taxFreeEdit)
                QMetaObject::invokeMethod(this, [this, w] { TaxFreeLeft(w); }, Qt::QueuedConnection);
            else if (name == QLatin1String("edtTQTX_YearNum"))
                QMetaObject::invokeMethod(this, [this] { edtTQTX_YearNumExit(); }, Qt::QueuedConnection);
            else if (name == QLatin1String("edtTQTX_QT"))
                QMetaObject::invokeMethod(this, [this] { edtTQTX_QTExit(); }, Qt::QueuedConnection);
            break;
        }
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(e);
            if (name == QLatin1String("edtTQTX_YearNum") || name == QLatin1String("edtNTBC_FTYFS")) {
                // Pasted text would get round the key checks, so paste is refused in the two count
                // fields. The clipboard is emptied as well, which the user will notice in other
                // programs.
                if (key->matches(QKeySequence::Paste)) {
                    if (auto* clip = QApplication::clipboard(); clip && !clip->text().isEmpty()) clip->clear();
                    return true;
                }
                const QString text = key->text();
                // Both fields hold whole counts, so a decimal point is swallowed before the edit
                // sees it.
                if (text == QStringLiteral(".") || (!text.isEmpty() && text.at(0).unicode() == 17)) return true;
            }
            // An income made of its details is changed through the detail dialog only.
            if (name == QLatin1String("edtSRE_GZXJ") && Ctl<QWidget>("btnLLMX_GZXJ")->isEnabled()) return true;
            // Returning true swallows every key press, not just digits, for as long as
            // ApplyFormulaState keeps the button enabled.
            if (name == QLatin1String("edtSRE_GQJL") && Ctl<QWidget>("btnLLMX_GQJL")->isEnabled()) return true;
            break;
        }
        // Gives the two help labels their click. The enabled test matters in view mode, where the
        // layout disables them.
        case QEvent::MouseButtonRelease:
            if ((name == QLatin1String("Label13") || name == QLatin1String("Label29")) &&
                static_cast<QWidget*>(watched)->isEnabled()) {
                Label13Click();
                return true;
            }
            break;
        default:
            break;
    }
    // Focus events always get this far, even when a rule was queued for them, so the base class
    // and the edit still do their own work.
    return TReportEditBase::eventFilter(watched, e);
}

}  // namespace qwt::wagetax::views
