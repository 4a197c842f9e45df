// The treaty-benefit item editor.
#include "nonres/views/sched_ssxdedit.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <exception>

#include "kernel/bo/relief/jm_fill.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_deduct.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "nonres/views/nraccess.h"
#include "kernel/rtl/text.h"
#include "viewfw/controls/qwtcombo.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/controls/vornpanel.h"
#include "viewfw/dialogs/dlgbutton.h"
#include "viewfw/schedlist.h"
#include "viewfw/viewservices.h"
#include "viewfw/viewroutines.h"

namespace qwt::nonres::views {

namespace ssxdedit_detail {

using viewfw::sched::q;
// Entry 0 of each list built by fill(). It stands for "nothing chosen": choice() turns it into an
// empty string, so the text itself never reaches the item.
const QString kChoose = QStringLiteral("－请选择－");
// The treaty articles whose beneficial-ownership basis must be given: dividends, interest, royalties.
bool needsBasis(const std::string& article) { return article == "10" || article == "11" || article == "12"; }

// Splits a dictionary text into its names at LF or CR LF and drops empty lines, so "A\r\nB\r\n"
// gives A and B without a blank entry for the final line break.
QStringList lines(const std::string& text) {
    return QString::fromStdString(text).split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
}

std::string text(kit::TQWTEdit* edit) { return edit->text().trimmed().toStdString(); }
// The chosen name, or empty for the placeholder. Callers test for empty before they ask a
// dictionary for a code or for the next list.
std::string choice(kit::TQWTComboBox* box) {
    return box->currentText() == kChoose ? std::string() : box->currentText().toStdString();
}
// An empty or unknown name falls back to entry 0, the placeholder. The list must be filled first,
// or the name is not found. A changed index emits currentIndexChanged, which ShowItem relies on to
// load the address lists.
void select(kit::TQWTComboBox* box, const std::string& name) {
    const int at = name.empty() ? -1 : box->findText(q(name));
    box->setCurrentIndex(at < 0 ? 0 : at);
}
// Signals are blocked while the list is rebuilt, because clear() and the first addItem() would
// each change the index and start the slots on a half-built list. The cost is that nothing
// connected to the box learns of the refill, so callers must update dependent controls themselves.
void fill(kit::TQWTComboBox* box, const QStringList& names) {
    const QSignalBlocker block(box);
    box->clear();
    box->addItem(kChoose);
    box->addItems(names);
    box->setCurrentIndex(0);
}

// Puts the caption at the given column and the field one to its right, so a field takes two grid
// columns. A maxLength of 0 sets no limit. The caption also becomes the field name.
kit::TQWTEdit* edit(QWidget* parent, QGridLayout* grid, int row, int column, const char* name, const char* caption,
                    int maxLength) {
    grid->addWidget(new QLabel(QString::fromUtf8(caption), parent), row, column, Qt::AlignRight);
    auto* e = new kit::TQWTEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    if (maxLength > 0) e->SetMaxLength(maxLength);
    e->SetFieldName(QString::fromUtf8(caption));
    grid->addWidget(e, row, column + 1);
    return e;
}
// Without a caption the box sits at the given column itself. That is how the city and district
// boxes take columns 2 and 3 beside the province box in column 1.
kit::TQWTComboBox* combo(QWidget* parent, QGridLayout* grid, int row, int column, const char* name,
                         const char* caption) {
    if (caption) grid->addWidget(new QLabel(QString::fromUtf8(caption), parent), row, column, Qt::AlignRight);
    auto* c = new kit::TQWTComboBox(parent);
    c->setObjectName(QString::fromUtf8(name));
    grid->addWidget(c, row, caption ? column + 1 : column);
    return c;
}

// A text "a@b.c": one "@" with a name before it and a dotted domain after it.
bool isEmail(const std::string& value) {
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s.]+(\\.[^@\\s.]+)+$"));
    return pattern.match(q(value)).hasMatch();
}

}  // namespace ssxdedit_detail

namespace sd = ssxdedit_detail;
using viewfw::sched::q;

// Builds the form, fills the lists, connects the slots and then shows the item, in that order.
// Edits go into copy_; item_ takes them over after a successful save, so cancelling leaves its
// fields as they were.
TfrmFJMSSXDMXEdit::TfrmFJMSSXDMXEdit(IQWT_FJM_SSXDItem* item, std::function<void()> callback, QWidget* parent)
    : viewfw::Tfrm_CustomedDlg(parent), item_(item), callback_(std::move(callback)) {
    setObjectName(QStringLiteral("TfrmFJMSSXDMXEdit"));
    ModuleCode = "FJMSSXDMXEdit";
    setWindowTitle(QStringLiteral("税收协定附表填写"));
    lblSysTitle->setText(QStringLiteral("税收协定附表填写"));
    resize(900, 640);
    manager_ = GetFJMJMXXManager();
    // Everything below uses both pointers, so without either the dialog is not created and the
    // exception passes to the caller.
    if (!manager_ || !item_) throw std::runtime_error("创建减免事项附表管理接口失败！");
    manager_->NewSSXDItem(copy_);
    copy_->CopyFrom(item_.get());
    // The two amounts are set explicitly, so the copy holds the item's figures whatever CopyFrom
    // carries over. The form shows them but never reads them back.
    copy_->SetJMSE(item_->GetJMSE());
    copy_->SetSRE(item_->GetSRE());
    ComPtr<INsrItem> payee;
    item_->GetNsrItem(payee);
    // The payee as it was on opening. btnOKClick compares against it to see whether the payee has
    // changed in the meantime.
    if (payee) payee->Clone(payeeSnapshot_);
    if (auto declare = GetFJMDeclareManager()) declared_ = declare->IsDeclared();

    QWidget* area = ClientArea();
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(20, 10, 20, 0);
    // Each row holds two pairs, captions in columns 0 and 2 and fields in 1 and 3. The first cell
    // of a new row advances r, so a control inserted in between must keep to that pattern or it
    // lands on an occupied cell.
    int r = 0;
    pnlXM = viewfw::sched::AddHeaderValue(area, grid, r, 0, "姓名", "pnlXM");
    pnlZZLX = viewfw::sched::AddHeaderValue(area, grid, r, 2, "证件类型", "pnlZZLX");
    pnlZZHM = viewfw::sched::AddHeaderValue(area, grid, ++r, 0, "证件号码", "pnlZZHM");
    edtXMZW = sd::edit(area, grid, r, 2, "edtXMZW", "中文名称", 60);
    edtLXDH = sd::edit(area, grid, ++r, 0, "edtLXDH", "在中国的联系电话", 30);
    // The pattern also matches an empty text, so the number may be left out; Verify does not ask
    // for it.
    edtLXDH->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), edtLXDH));
    edtYZBM = sd::edit(area, grid, r, 2, "edtYZBM", "在中国的邮政编码", 6);
    edtYZBM->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z ]*")), edtYZBM));
    cbbSHENG = sd::combo(area, grid, ++r, 0, "vlcEdtLXDZ_SHENG", "在中国的联系地址");
    cbbSHI = sd::combo(area, grid, r, 2, "vlcEdtLXDZ_SHI", nullptr);
    cbbQX = sd::combo(area, grid, r, 3, "vlcEdtLXDZ_QX", nullptr);
    cbbJD = sd::combo(area, grid, ++r, 1, "vlcEdtLXDZ_JD", nullptr);
    edtXXDZ = sd::edit(area, grid, r, 2, "edtXXDZ", "详细地址", 100);
    cbbEdtJMG_DQ = sd::combo(area, grid, ++r, 0, "cbbEdtJMG_DQ", "居民国（地区）");
    edtJMG_MC = sd::edit(area, grid, r, 2, "edtJMG_MC", "在居民国（地区）名称", 60);
    edtJMG_NSRSBH = sd::edit(area, grid, ++r, 0, "edtJMG_NSRSBH", "在居民国（地区）的纳税人识别号", 40);
    edtJMG_LXDH = sd::edit(area, grid, r, 2, "edtJMG_LXDH", "在居民国（地区）的联系电话", 30);
    edtJMG_YZBM = sd::edit(area, grid, ++r, 0, "edtJMG_YZBM", "在居民国（地区）的邮政编码", 100);
    edtJMG_DZYX = sd::edit(area, grid, r, 2, "edtJMG_DZYX", "电子邮箱", 100);
    edtJMG_LXDZ = sd::edit(area, grid, ++r, 0, "edtJMG_LXDZ", "在居民国（地区）的联系地址", 0);
    cbxXDNR = sd::combo(area, grid, r, 2, "cbxXDNR", "适用协定条款名称");
    cbxSSXDMC = sd::combo(area, grid, ++r, 0, "cbxSSXDMC", "享受协定名称");
    edtSRE = sd::edit(area, grid, r, 2, "edtSRE", "享受协定待遇所得金额", 0);
    edtJMSE = sd::edit(area, grid, ++r, 0, "edtJMSE", "享受协定待遇减免税额", 0);
    // Display only: ReadControls skips both amounts, and the copy keeps the values set at the top
    // of the constructor.
    edtSRE->setEnabled(false);
    edtJMSE->setEnabled(false);
    cbxSFQDZM = sd::combo(area, grid, r, 2, "cbxSFQDZM",
                          "是否取得缔约对方税务主管当局开具的所得当年或上一年度税收居民身份证明");
    cbxZCBH = sd::combo(area, grid, ++r, 0, "cbxZCBH", "“受益所有人”的政策依据");
    lblZCBHMark = new QLabel(QStringLiteral("*"), area);
    lblZCBHMark->setObjectName(QStringLiteral("lblZCBHMark"));
    lblZCBHMark->setStyleSheet(QStringLiteral("color: red;"));
    grid->addWidget(lblZCBHMark, r, 2);
    edtSM = sd::edit(area, grid, ++r, 0, "edtSM", "请说明", 0);
    // The empty row below the last field takes the spare height, which keeps the fields together
    // at the top.
    grid->setRowStretch(r + 1, 1);

    btnOK = viewfw::NewDialogButton(pnl_Bottom, "确定", {80, 32});
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = viewfw::NewDialogButton(pnl_Bottom, "取消", {80, 32}, kit::TModalButtonKind::mbkCancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* bottom = new QHBoxLayout(pnl_Bottom);
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);

    // The lists.
    if (auto dict = viewfw::GetJMXXCodeDict()) {
        std::string names;
        dict->GetXDNRMCText(names);
        sd::fill(cbxXDNR, sd::lines(names));
    }
    // ShowItem and ReadControls match this box against the literals 是 and 否, so the names from the
    // dictionary have to be exactly these.
    if (auto yesNo = viewfw::GetSIFUCodeDict()) {
        std::string yes, no;
        yesNo->GetShiMC(yes);
        yesNo->GetFouMC(no);
        sd::fill(cbxSFQDZM, {q(yes), q(no)});
    }
    // The item stores the chosen text itself, not a code. Rewording an entry would make items
    // saved with the old text show the placeholder, and Verify tests for the last entry by its
    // text.
    sd::fill(cbxZCBH, {QStringLiteral("第二条"), QStringLiteral("第三条第（一）项"), QStringLiteral("第三条第（二）项"),
                       QStringLiteral("第四条"), QStringLiteral("其他")});
    if (auto countries = viewfw::GetGJDQCodeDict()) {
        std::string names, china;
        countries->GetNamesText(names);
        // China, code 156, is taken out of the list, since the residence country of a treaty claim
        // is the other contracting state.
        countries->GetNameByCode("156", china);
        QStringList list = sd::lines(names);
        list.removeAll(q(china));
        sd::fill(cbbEdtJMG_DQ, list);
    }
    FillAddressLevel(0);
    // These connections must exist before ShowItem runs. Its selection of a province raises the
    // signal that loads the cities, and so on down; without them the lower lists would hold just
    // the placeholder and the saved address could not be selected.
    connect(cbbSHENG, &QComboBox::currentIndexChanged, this, [this] { FillAddressLevel(1); });
    connect(cbbSHI, &QComboBox::currentIndexChanged, this, [this] { FillAddressLevel(2); });
    connect(cbbQX, &QComboBox::currentIndexChanged, this, [this] { FillAddressLevel(3); });
    connect(cbxXDNR, &QComboBox::currentIndexChanged, this, &TfrmFJMSSXDMXEdit::ApplyArticleRule);
    // The activated signal comes from the user's choice and not from setCurrentIndex, so ShowItem
    // has to fill the treaty list itself. Choosing a country rebuilds that list and drops the
    // treaty chosen before.
    connect(cbbEdtJMG_DQ, &QComboBox::activated, this, [this] {
        std::string code;
        if (auto countries = viewfw::GetGJDQCodeDict()) countries->GetCodeByName(sd::choice(cbbEdtJMG_DQ), code);
        FillTreaties(code);
    });
    connect(btnOK, &kit::TQWTSpeedButton::clicked, this, &TfrmFJMSSXDMXEdit::btnOKClick);
    // Result 2 is not a save: ShowFJMSSXDMXEdit accepts 1 alone and otherwise restores the payee.
    connect(btnCancel, &kit::TQWTSpeedButton::clicked, this, [this] { done(2); });

    ShowItem();
    // A declared month is shown read-only. This runs after ShowItem so that the values are loaded
    // first; Cancel stays enabled as the way out.
    if (declared_) {
        for (QWidget* w : ClientArea()->findChildren<QWidget*>())
            if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)) w->setEnabled(false);
        btnOK->setEnabled(false);
    }
}

// Loads one address list from the choices above it: 0 province, 1 city, 2 district, 3 street. If
// the choice directly above is the placeholder, names stays empty and the list holds the
// placeholder alone.
void TfrmFJMSSXDMXEdit::FillAddressLevel(int level) {
    auto dict = viewfw::GetJZDZCodeDict();
    if (!dict) return;
    const std::string p = sd::choice(cbbSHENG), c = sd::choice(cbbSHI), d = sd::choice(cbbQX);
    std::string names;
    kit::TQWTComboBox* boxes[] = {cbbSHENG, cbbSHI, cbbQX, cbbJD};
    switch (level) {
        case 0: dict->GetProvinceNameList(names); break;
        case 1: if (!p.empty()) dict->GetCityNameList(p, names); break;
        case 2: if (!c.empty()) dict->GetDistrictNameList(p, c, names); break;
        default: if (!d.empty()) dict->GetStreetNameList(p, c, d, names); break;
    }
    sd::fill(boxes[level], sd::lines(names));
    // fill() blocks signals, so the deeper lists do not follow by themselves. A new province loads
    // the cities here and empties districts and streets, which would otherwise still belong to the
    // old province.
    for (int below = level + 1; below < 4; ++below) sd::fill(boxes[below], {});
}

// Offers the treaties of one country. A treaty code begins with the three-character country code:
// for country "123" the code "12301" is kept and "12401" is not. An empty country leaves just the
// placeholder.
void TfrmFJMSSXDMXEdit::FillTreaties(const std::string& country) {
    QStringList names;
    if (auto dict = viewfw::GetJMXXCodeDict(); dict && !country.empty()) {
        std::string codes, allNames;
        dict->GetSSXDDMText(codes);
        dict->GetSSXDMCText(allNames);
        // Codes and names are paired by position, so line i of one text must belong to line i of
        // the other. The loop ends with the shorter list.
        const QStringList c = sd::lines(codes), n = sd::lines(allNames);
        for (int i = 0; i < c.size() && i < n.size(); ++i)
            if (c[i].left(3) == q(country)) names << n[i];
    }
    sd::fill(cbxSSXDMC, names);
}

// Keeps the basis box in step with the article. For an article other than 10, 11 or 12 the basis
// is reset, so ReadControls stores an empty one, and the box is disabled and its red mark hidden.
// A declared month keeps the box disabled whatever the article.
void TfrmFJMSSXDMXEdit::ApplyArticleRule() {
    std::string code;
    if (auto dict = viewfw::GetJMXXCodeDict()) dict->GetXDNRDMByMC(sd::choice(cbxXDNR), code);
    const bool basis = sd::needsBasis(code);
    if (!basis) cbxZCBH->setCurrentIndex(0);
    cbxZCBH->setEnabled(basis && !declared_);
    lblZCBHMark->setVisible(basis);
}

// Loads the controls from copy_. The order matters in two places: address levels from the top
// down, and the treaty list before the treaty itself.
void TfrmFJMSSXDMXEdit::ShowItem() {
    ComPtr<INsrItem> payee;
    copy_->GetNsrItem(payee);
    std::string v;
    if (payee) {
        viewfw::sched::PayeeColumnText(payee.get(), 1, v);
        pnlXM->setText(q(v));
        viewfw::sched::PayeeColumnText(payee.get(), 2, v);
        pnlZZLX->setText(q(v));
        viewfw::sched::PayeeColumnText(payee.get(), 3, v);
        pnlZZHM->setText(q(v));
    }
    // The fill state decides where name, phone and address come from: the payee while the report
    // is unfilled, the copy afterwards. Without a payee the copy is used in both states.
    const bool unfilled = IsRowUnfilled(copy_->GetTXZT());
    std::string sheng, shi, qx, jd;
    if (unfilled && payee) {
        // A report never filled takes the payee's register data as its proposal.
        payee->GetWJR_XM(v);
        edtXMZW->setText(q(v));
        payee->GetLXDH(v);
        edtLXDH->setText(q(v));
        payee->GetLXDZ_XXDZ(v);
        edtXXDZ->setText(q(v));
        payee->GetLXDZ_SHENG(sheng);
        payee->GetLXDZ_SHI(shi);
        payee->GetLXDZ_QX(qx);
        payee->GetLXDZ_JD(jd);
    } else {
        copy_->GetZWMC(v);
        edtXMZW->setText(q(v));
        copy_->GetLXDH(v);
        edtLXDH->setText(q(v));
        copy_->GetLXDZ_XXDZ(v);
        edtXXDZ->setText(q(v));
        copy_->GetLXDZ_SHENG(sheng);
        copy_->GetLXDZ_SHI(shi);
        copy_->GetLXDZ_QX(qx);
        copy_->GetLXDZ_JD(jd);
    }
    // Not part of the payee's proposal: the postal code comes from the copy in either state.
    copy_->GetYZBM(v);
    edtYZBM->setText(q(v));
    if (auto dict = viewfw::GetJZDZCodeDict()) {
        std::string name;
        dict->GetProvinceNameByCode(sheng, name);
        // Each selection loads the next list through its signal before the next name is looked up,
        // so these four steps cannot be reordered. A district selected before its city would fall
        // back to the placeholder.
        sd::select(cbbSHENG, name);
        dict->GetCityNameByCode(sheng, shi, name);
        sd::select(cbbSHI, name);
        dict->GetDistrictNameByCode(sheng, shi, qx, name);
        sd::select(cbbQX, name);
        dict->GetStreetNameByCode(sheng, shi, qx, jd, name);
        sd::select(cbbJD, name);
    }
    std::string country;
    copy_->GetJMG_DQ(country);
    // With no residence country stored, the item's XDGJDM is proposed; it reaches JMG_DQ when the
    // controls are read back.
    if (country.empty()) copy_->GetXDGJDM(country);
    if (auto countries = viewfw::GetGJDQCodeDict()) {
        std::string name;
        if (!country.empty()) countries->GetNameByCode(country, name);
        sd::select(cbbEdtJMG_DQ, name);
    }
    // Has to precede the treaty selection below, which can find a name only in a filled list. It
    // takes the country code, so the proposed country works as well.
    FillTreaties(country);
    copy_->GetJMG_MC(v);
    edtJMG_MC->setText(q(v));
    copy_->GetJMG_NSRSBH(v);
    edtJMG_NSRSBH->setText(q(v));
    copy_->GetJMG_LXDH(v);
    edtJMG_LXDH->setText(q(v));
    copy_->GetJMG_YZBM(v);
    edtJMG_YZBM->setText(q(v));
    copy_->GetDZYX(v);
    edtJMG_DZYX->setText(q(v));
    copy_->GetJMG_LXDZ(v);
    edtJMG_LXDZ->setText(q(v));
    if (auto dict = viewfw::GetJMXXCodeDict()) {
        std::string code, name;
        copy_->GetXDNR(code);
        if (!code.empty()) dict->GetXDNRMCByDM(code, name);
        sd::select(cbxXDNR, name);
        copy_->GetSSXDDM(code);
        // The variable still holds the article's name; uncleared, an item without a treaty code
        // would search the treaty list for it.
        name.clear();
        if (!code.empty()) dict->GetSSXDMCByDM(code, name);
        sd::select(cbxSSXDMC, name);
    }
    edtSRE->setText(q(viewfw::sched::AmountText(copy_->GetSRE())));
    edtJMSE->setText(q(viewfw::sched::AmountText(copy_->GetJMSE())));
    copy_->GetSFQDZM(v);
    // Anything but "1" or "0" counts as unanswered and leaves the placeholder, which Verify then
    // reports.
    cbxSFQDZM->setCurrentIndex(0);
    if (v == "1" || v == "0") sd::select(cbxSFQDZM, v == "1" ? "是" : "否");
    copy_->GetZCBH(v);
    sd::select(cbxZCBH, v);
    copy_->GetSM(v);
    edtSM->setText(q(v));
    // Called directly because selecting the article emits nothing when the index stays the same,
    // and because the basis was selected after that signal. A stored basis that the article does
    // not need is cleared here.
    ApplyArticleRule();
}

// Writes the form into copy_, turning names back into codes. It must run before Verify, which
// reads the copy and not the controls. A box left at the placeholder writes an empty code over the
// one stored before.
void TfrmFJMSSXDMXEdit::ReadControls() {
    copy_->SetZWMC(sd::text(edtXMZW));
    copy_->SetLXDH(sd::text(edtLXDH));
    copy_->SetYZBM(sd::text(edtYZBM));
    std::string sheng, shi, qx, jd;
    if (auto dict = viewfw::GetJZDZCodeDict()) {
        // The names of the upper levels go into each lookup below them: a city is found within its
        // province, a street within province, city and district.
        const std::string p = sd::choice(cbbSHENG), c = sd::choice(cbbSHI), d = sd::choice(cbbQX), s = sd::choice(cbbJD);
        if (!p.empty()) dict->GetProvinceCodeByName(p, sheng);
        if (!c.empty()) dict->GetCityCodeByName(p, c, shi);
        if (!d.empty()) dict->GetDistrictCodeByName(p, c, d, qx);
        if (!s.empty()) dict->GetStreetCodeByName(p, c, d, s, jd);
    }
    copy_->SetLXDZ_SHENG(sheng);
    copy_->SetLXDZ_SHI(shi);
    copy_->SetLXDZ_QX(qx);
    copy_->SetLXDZ_JD(jd);
    copy_->SetLXDZ_XXDZ(sd::text(edtXXDZ));
    std::string country;
    if (auto countries = viewfw::GetGJDQCodeDict(); countries && !sd::choice(cbbEdtJMG_DQ).empty())
        countries->GetCodeByName(sd::choice(cbbEdtJMG_DQ), country);
    copy_->SetJMG_DQ(country);
    copy_->SetJMG_MC(sd::text(edtJMG_MC));
    copy_->SetJMG_NSRSBH(sd::text(edtJMG_NSRSBH));
    copy_->SetJMG_LXDH(sd::text(edtJMG_LXDH));
    copy_->SetJMG_YZBM(sd::text(edtJMG_YZBM));
    copy_->SetDZYX(sd::text(edtJMG_DZYX));
    copy_->SetJMG_LXDZ(sd::text(edtJMG_LXDZ));
    std::string article, treaty;
    if (auto dict = viewfw::GetJMXXCodeDict()) {
        if (!sd::choice(cbxXDNR).empty()) dict->GetXDNRDMByMC(sd::choice(cbxXDNR), article);
        if (!sd::choice(cbxSSXDMC).empty()) dict->GetSSXDDMByMC(sd::choice(cbxSSXDMC), treaty);
    }
    copy_->SetXDNR(article);
    copy_->SetSSXDDM(treaty);
    const std::string proof = sd::choice(cbxSFQDZM);
    // The placeholder becomes an empty value, distinct from "0", so an unanswered question is not
    // stored as a no.
    copy_->SetSFQDZM(proof == "是" ? "1" : proof == "否" ? "0" : "");
    copy_->SetZCBH(sd::choice(cbxZCBH));
    copy_->SetSM(sd::text(edtSM));
}

// Returns the message of the first rule that fails, or an empty string when all hold. An exception
// also comes back as a message, so it stops the save like a failed rule.
std::string TfrmFJMSSXDMXEdit::Verify() {
    try {
        std::string detail, sheng, shi, qx, v;
        copy_->GetLXDZ_XXDZ(detail);
        copy_->GetLXDZ_SHENG(sheng);
        copy_->GetLXDZ_SHI(shi);
        copy_->GetLXDZ_QX(qx);
        // The address in China is optional but must be complete. The detail needs province, city
        // and district, while the street may be missing; a province without detail is refused.
        // Chinese characters take two bytes in GBK, so 40 of them just fit and 41 do not.
        if (!detail.empty()) {
            // The server stores the address in GBK: its limit counts those bytes.
            if (gbkLength(detail) > 80) return "[在中国的联系地址（详细地址）]超过80个字符的长度。";
            if (sheng.empty() || shi.empty() || qx.empty()) return "[在中国的联系地址]未填写，请修改。";
        } else if (!sheng.empty()) {
            return "[在中国的联系地址（详细地址）]未填写，请修改。";
        }
        copy_->GetJMG_DQ(v);
        if (v.empty()) return "[居民国（地区）]不能为空。";
        copy_->GetJMG_MC(v);
        if (v.empty()) return "[在居民国（地区）名称]不能为空。";
        copy_->GetJMG_NSRSBH(v);
        if (v.empty()) return "[在居民国（地区）的纳税人识别号]不能为空。";
        copy_->GetDZYX(v);
        if (!v.empty() && !sd::isEmail(v)) return "[电子邮箱]格式不正确。";
        // Either value is enough: an item carrying SSXDMCJTK passes without a treaty chosen from
        // the list.
        copy_->GetSSXDMCJTK(v);
        std::string treaty;
        copy_->GetSSXDDM(treaty);
        if (v.empty() && treaty.empty()) return "请选择[享受协定名称]";
        std::string article;
        copy_->GetXDNR(article);
        if (article.empty()) return "请选择[适用协定条款名称]";
        copy_->GetSFQDZM(v);
        if (v.empty())
            return "请选择[非居民纳税人是否取得缔约对方税务主管当局开具的证明非居民纳税人取得所得的当年或上一年度税收居民身份"
                   "的税收居民身份证明]。";
        std::string basis;
        copy_->GetZCBH(basis);
        // The same test that shows the red mark in ApplyArticleRule, so the form asks for exactly
        // what is checked here.
        if (sd::needsBasis(article) && basis.empty())
            return "请选择[适用股息、利息、特许权使用费条款时，非居民纳税人为“受益所有人”的政策依据]";
        copy_->GetSM(v);
        if (basis == "其他" && v.empty()) return "请填写说明。";
        return {};
    } catch (const std::exception& e) {
        // The reason goes back to the caller, which shows it with the check's other findings.
        LogError(std::string("[TfrmFJMSSXDMXEdit.DoVerify]") + e.what());
        return e.what();
    }
}

// Reads the form, checks it, saves the copy and then updates the item. A refused check or failed
// save returns early with the dialog still open, so the entries can be corrected and saved again.
void TfrmFJMSSXDMXEdit::btnOKClick() {
    TraceScope trace("TfrmFJMSSXDMXEdit.btnOKClick");
    auto ui = GetUIService();
    if (viewfw::RefuseTypedText(this)) return;
    try {
        ReadControls();
        const std::string failure = Verify();
        if (!failure.empty()) {
            ui->ShowInfo(failure, 0);
            return;
        }
        ComPtr<INsrItem> payee;
        item_->GetNsrItem(payee);
        // A payee that differs from the opening snapshot gets SBZT 0 before the save. An unchanged
        // one keeps its value.
        if (payee && payeeSnapshot_ && !payee->IsEqual(payeeSnapshot_.get())) payee->SetSBZT(0);
        // Any result but 0 is a failure, with the reason fetched from the manager. item_ has not
        // been touched at this point.
        if (manager_->SaveSSXDObject(copy_.get()) != 0) {
            ComPtr<IErrorInfo> error;
            manager_->GetErrorInfo(error);
            viewfw::sched::ShowFailure(error.get(), "保存结果", "保存失败");
            return;
        }
        ui->ShowInfo("保存成功", 0);
        // Comes after the save so that the caller's item never shows unsaved values, and before
        // the callback so that the callback finds the new ones.
        item_->CopyFrom(copy_.get());
        done(1);
        if (callback_) callback_();
    } catch (const std::exception& e) {
        LogError(std::string("[TfrmFJMSSXDMXEdit.DoVerify]") + e.what());
        ui->ShowInfo("保存失败", 0);
    }
}

// Runs the editor modally and returns true for a completed save. The dialog is built first, so a
// null item throws in its constructor before being used here.
bool ShowFJMSSXDMXEdit(IQWT_FJM_SSXDItem* item, std::function<void()> callback) {
    TraceScope trace("ShowFJMSSXDMXEdit");
    TfrmFJMSSXDMXEdit dialog(item, std::move(callback));
    ComPtr<INsrItem> payee;
    item->GetNsrItem(payee);
    ComPtr<INsrItem> snapshot;
    if (payee) payee->Clone(snapshot);
    const bool saved = dialog.ShowModal() == 1;
    // Undoes changes made to the payee while the dialog was open, such as the SBZT reset ahead of
    // a failed save that the user then cancelled.
    if (!saved && payee && snapshot) payee->CopyFrom(snapshot.get());
    return saved;
}

}  // namespace qwt::nonres::views
