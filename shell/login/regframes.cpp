/*
 * Builds the registration wizard's four pages in code and carries out each page's "next" step. A
 * page's constructor creates its controls and layouts, InitFrame brings them into their entry
 * state, and SaveInfo checks the input, hands it to a manager or platform interface and returns
 * false to hold the wizard on the page. Page 1 passes the company it registered out through
 * OnCompanyRegistered, and page 3 can fetch it again through RegisteredCompany, so page 1 has to
 * succeed first. Refused input is told through the shared checks, while exceptions end in
 * ReportActionFailure.
 */
#include "shell/login/regframes.h"

#include <QButtonGroup>
#include <QDir>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "platform/host/anchorage.h"
#include "platform/host/qtext.h"
#include "shell/base/shellservices.h"
#include "shell/login/loginedits.h"
#include "shell/login/regframes_checks.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/failurereport.h"

namespace qwt::shell::login {

using host::q;
using host::s;

namespace {

// Serves both the input limit and the check in SaveInfo. The refusal text there spells out 200 as
// well, so the two change together.
constexpr int kMaxKJYWRMC = 200;
constexpr unsigned kChosenPanelColor = 15135487;
constexpr unsigned kOtherPanelColor = 15790320;

// A plain child widget does not paint its own background, so without auto-fill the palette colour
// would not show.
void regFramesPaint(QWidget* w, unsigned bgr) {
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(ColorName(bgr)));
    w->setPalette(pal);
}

// Gives an empty text for a blank date, for "99999999" and when no base functions are at hand, so
// the label stays blank instead of showing a false date.
std::string regFramesDate(IBaseFuncs* bf, const std::string& date) {
    if (trim(date).empty() || trim(date) == "99999999") return {};
    std::string out;
    if (bf) bf->FormatDateText(trim(date), "yyyy-MM-dd", out);
    return out;
}

}  // namespace

// --- TFrameRegBase -------------------------------------------------------------------------------

TFrameRegBase::TFrameRegBase(QWidget* parent) : QWidget(parent) {}

// Overriding pages call this first and then do their own preparation. TframeTaxorCollect does not
// override it and uses it as it stands.
void TFrameRegBase::InitFrame() { SetSkinSchemeCtrls(this); }

QLabel* TFrameRegBase::AddLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent ? parent : this);
    label->setMinimumHeight(24);
    return label;
}

// Without a parent the edit belongs to the page itself. The fixed height of 28 is the same 28 that
// regFramesForm subtracts from its pitch, so the two must change together.
QLineEdit* TFrameRegBase::AddEdit(const char* name, QWidget* parent) {
    auto* edit = new kit::TQWTEdit(parent ? parent : this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedHeight(28);
    return edit;
}

namespace {

// The captions and edits of a page as a form: captions at least `captionWidth` wide, edits at
// least `editWidth`, `pitch` from one row's top to the next.
QGridLayout* regFramesForm(int captionWidth, int editWidth, int pitch) {
    auto* form = new QGridLayout;
    form->setContentsMargins(0, 0, 0, 0);
    form->setHorizontalSpacing(10);
    // The pitch runs from top to top and an edit is 28 high, so only the rest is spacing: a pitch
    // of 40 leaves 12, one of 45 leaves 17. A pitch below 28 would give a negative spacing.
    form->setVerticalSpacing(pitch - 28);
    form->setColumnMinimumWidth(0, captionWidth);
    form->setColumnMinimumWidth(1, editWidth);
    // The empty third column takes up spare width, so captions and edits stay together on the left
    // when the page grows.
    form->setColumnStretch(2, 1);
    return form;
}

void regFramesRow(QGridLayout* form, QLabel* caption, QWidget* edit) {
    // A new QGridLayout already counts one row, so the first pair lands in row 1 and row 0 stays
    // empty. Each further call goes one row lower, which makes the order of calls the order on
    // screen.
    const int row = form->rowCount();
    form->addWidget(caption, row, 0);
    form->addWidget(edit, row, 1);
}

}  // namespace

// --- Page 1 -------------------------------------------------------------------------------------

TFrameBaseInfo_STD::TFrameBaseInfo_STD(QWidget* parent) : TFrameRegBase(parent) {
    lblIntro = AddLabel(QStringLiteral("请录入单位信息"));
    lblIntro->setObjectName("lblIntro");
    // A mode panel: its radio button over a line that tells what the mode is for.
    const auto modePanel = [this](const char* name, const QString& mode, const QString& note, QRadioButton*& button) {
        auto* panel = new QWidget(this);
        panel->setObjectName(QString::fromLatin1(name));
        auto* lines = new QVBoxLayout(panel);
        lines->setContentsMargins(10, 5, 10, 5);
        lines->setSpacing(1);
        // The button goes back through the reference parameter, so rbNet and rbMedia may be used
        // only after their modePanel call has returned.
        button = new QRadioButton(mode, panel);
        lines->addWidget(button);
        auto* noteLabel = AddLabel(note, panel);
        noteLabel->setContentsMargins(20, 0, 0, 0);
        lines->addWidget(noteLabel);
        return panel;
    };
    pnlNet = modePanel("pnlNet", QStringLiteral("网络申报模式"),
                       QStringLiteral("通过网络进行在线申报，请确保本地网络可以正常连接互联网。"), rbNet);
    rbNet->setObjectName("rbNet");
    pnlMedia = modePanel("pnlMedia", QStringLiteral("介质申报模式"),
                         QStringLiteral("本地网络无法正常连接互联网时，请采用本模式。"), rbMedia);
    rbMedia->setObjectName("rbMedia");

    pnlDetail = new QWidget(this);
    pnlDetail->setObjectName("pnlDetail");
    auto* form = regFramesForm(140, 300, 40);
    pnlDetail->setLayout(form);
    edtNSRSBH = AddEdit("edtNSRSBH", pnlDetail);
    regFramesRow(form, AddLabel(QStringLiteral("纳税人识别号："), pnlDetail), edtNSRSBH);
    edtNSRSBH->setToolTip(QStringLiteral(
        "纳税人识别号可在税务登记证件或主管税务机关的通知中查到；已领取统一社会信用代码的单位，请录入统一社会信用代码。"));
    LimitInput(edtNSRSBH, kMaxNSRSBHLength);
    edtQRNSRSBH = AddEdit("edtQRNSRSBH", pnlDetail);
    regFramesRow(form, AddLabel(QStringLiteral("确认纳税人识别号："), pnlDetail), edtQRNSRSBH);
    edtQRNSRSBH->setToolTip(QStringLiteral("请再次输入纳税人识别号。"));
    LimitInput(edtQRNSRSBH, kMaxNSRSBHLength);
    // Only the confirmation gets the clearer. The first number may still be pasted, but a copy of
    // it is wiped from the clipboard before it can be pasted here.
    TClipboardClearer::Install(edtQRNSRSBH);
    lblKJYWRMC = AddLabel(QStringLiteral("纳税人名称："), pnlDetail);
    edtKJYWRMC = AddEdit("edtKJYWRMC", pnlDetail);
    regFramesRow(form, lblKJYWRMC, edtKJYWRMC);
    edtKJYWRMC->setToolTip(QStringLiteral("请输入企业全称。"));
    LimitInput(edtKJYWRMC, kMaxKJYWRMC);

    // The mode panels are hidden while only the network mode is offered: the number rows follow
    // the introduction then.
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(60, 50, 60, 10);
    page->setSpacing(6);
    page->addWidget(lblIntro);
    page->addWidget(pnlNet);
    page->addWidget(pnlMedia);
    page->addWidget(pnlDetail);
    page->addStretch(1);

    // The two buttons sit on different panels: a group keeps them exclusive.
    auto* modes = new QButtonGroup(this);
    modes->addButton(rbNet);
    modes->addButton(rbMedia);
    // Switching modes toggles both buttons and so calls modeChanged twice. That does no harm,
    // because it derives everything from the present state of rbMedia.
    connect(rbNet, &QRadioButton::toggled, this, [this] { modeChanged(); });
    connect(rbMedia, &QRadioButton::toggled, this, [this] { modeChanged(); });
}

// Looks at rbMedia alone, so the page counts as network mode also while neither button is checked.
// The taxpayer name is shown in media mode only, matching SaveInfo, which demands it only there.
void TFrameBaseInfo_STD::modeChanged() {
    const bool media = rbMedia->isChecked();
    lblKJYWRMC->setVisible(media);
    edtKJYWRMC->setVisible(media);
    regFramesPaint(pnlNet, media ? kOtherPanelColor : kChosenPanelColor);
    regFramesPaint(pnlMedia, media ? kChosenPanelColor : kOtherPanelColor);
}

void TFrameBaseInfo_STD::InitFrame() {
    TFrameRegBase::InitFrame();
    // Every entry goes back to network mode, even if media mode was set before.
    rbNet->setChecked(true);
    // setChecked emits toggled only on a change. When the page is entered again with rbNet already
    // checked no signal comes, so the colours and the name row are set by this direct call.
    modeChanged();
    pnlNet->hide();
    pnlMedia->hide();
    lblIntro->setText(QStringLiteral("请录入单位信息"));
}

// Registers the company and then tries to log it in. True means that a registered company exists,
// not that its login worked. Each call that passes the checks sends a new registration.
bool TFrameBaseInfo_STD::SaveInfo() {
    TraceScope trace("TFrameBaseInfo_STD.SaveInfo");
    try {
        // The pair check has already shown its message and set the focus when it returns false, so
        // nothing more is told here.
        if (!CheckNSRSBHPair(edtNSRSBH, edtQRNSRSBH)) return false;
        const bool media = rbMedia->isChecked();
        const QString name = edtKJYWRMC->text().trimmed();
        if (media) {
            if (name.size() > kMaxKJYWRMC) return RefuseInput(edtKJYWRMC, "您输入的纳税人名称已大于200位。");
            if (name.isEmpty()) return RefuseInput(edtKJYWRMC, "请输入纳税人名称。");
        }
        auto cm = RequiredCompanyManager();
        // The last argument is the declaration mode: 0 for media, 1 for network. In network mode
        // the name goes along unchecked and is normally empty, since its edit is hidden.
        auto reg = NewRegistration(cm.get(), s(edtNSRSBH->text().trimmed()), s(name), media ? 0 : 1);
        ComPtr<IKjywrInfo> company;
        {
            // The progress display lives as long as this block. When registration fails, the block
            // ends first, so the display is finished before the error is shown below.
            TRegProgress progress("正在注册单位，请稍候……");
            cm->RegisteCompany(reg.get(), progress.view(), company);
            // A filled company pointer is the sign of success used here; the call's own result is
            // not looked at.
            if (company) {
                // Told before the login, so that page 3 can still find the company when the login
                // fails. The test is needed because calling an empty std::function throws.
                if (OnCompanyRegistered) OnCompanyRegistered(company.get());
                // The company manager makes it the current agent; a failed login is told, and the
                // registration still stands.
                if (!cm->Login(company.get(), progress.view())) {
                    ShowCompanyError(cm.get());
                }
                return true;
            }
        }
        ShowCompanyError(cm.get());
        return false;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存基础信息", "[TFrameBaseInfo_STD.SaveInfo]", e);
        return false;
    }
}

// --- Page 2 -------------------------------------------------------------------------------------

TframeTaxInfo::TframeTaxInfo(QWidget* parent) : TFrameRegBase(parent) {
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(40, 10, 100, 10);
    page->setSpacing(8);
    page->addWidget(AddLabel(QStringLiteral("系统已经自动从税局同步了办税基础数据，需关注的信息如下：")));
    pnlBM = new QWidget(this);
    pnlBM->setObjectName("pnlBM");
    pnlBM->setFixedHeight(30);
    QSizePolicy keepPlace = pnlBM->sizePolicy();  // hidden, it still keeps the tabs where they were
    keepPlace.setRetainSizeWhenHidden(true);
    pnlBM->setSizePolicy(keepPlace);
    page->addWidget(pnlBM);
    pgcInfo = new QTabWidget(this);
    pgcInfo->setObjectName("pgcInfo");
    page->addWidget(pgcInfo, 1);
    auto* sheet = new QWidget;
    pgcInfo->addTab(sheet, QStringLiteral("公积金减除上限"));
    // Two caption-value pairs a row, 40 from one row to the next.
    auto* grid = new QGridLayout(sheet);
    grid->setContentsMargins(10, 15, 10, 10);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(16);
    // Even columns hold captions and are 130 wide, odd ones hold values and are 160 wide. Column 4
    // and row 4 stay empty and take the spare room.
    for (int column = 0; column < 4; ++column) grid->setColumnMinimumWidth(column, column % 2 ? 160 : 130);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(4, 1);
    // A pair number becomes two columns: pair 0 fills columns 0 and 1, pair 1 fills columns 2 and
    // 3. captionOut is for a caption that has to be reached later, as the ceiling's is, to hide it
    // together with its value.
    auto row = [&](const QString& caption, const char* name, int gridRow, int pair, QLabel** captionOut = nullptr) {
        QLabel* c = AddLabel(caption, sheet);
        if (captionOut) *captionOut = c;
        QLabel* v = AddLabel({}, sheet);
        v->setObjectName(QString::fromLatin1(name));
        grid->addWidget(c, gridRow, pair * 2);
        grid->addWidget(v, gridRow, pair * 2 + 1);
        return v;
    };
    lblSZD = row(QStringLiteral("所在地："), "lblSZD", 0, 0);
    lblYXQQ = row(QStringLiteral("有效期起："), "lblYXQQ", 1, 0);
    lblYXQZ = row(QStringLiteral("有效期止："), "lblYXQZ", 1, 1);
    lblNPJGZ = row(QStringLiteral("年平均工资："), "lblNPJGZ", 2, 0);
    lblYPJGZ = row(QStringLiteral("月平均工资："), "lblYPJGZ", 2, 1);
    lblGJJSX = row(QStringLiteral("月公积金减除上限："), "lblGJJSX", 3, 0, &lblGJJSXCaption);
}

// Fills the labels from top to bottom inside one try block. An exception is reported and leaves
// the labels not yet reached with their former text; it does not hold up the wizard, as SaveInfo
// returns true in any case.
void TframeTaxInfo::InitFrame() {
    TFrameRegBase::InitFrame();
    try {
        pnlBM->hide();
        // The region: the portal's area code, cut to the division dictionary's four characters.
        std::string area;
        if (auto pm = GetPlatformManager()) pm->GetRegionCode(area);
        area = trim(area);
        std::string region;
        if (!area.empty()) {
            // A longer code such as 44030000 is looked up as 4403. With no area code the lookup is
            // skipped and the region label is left blank.
            if (u8Length(area) > 4) area = u8Substr(area, 0, 4);
            GetCodeDict(&ICodeDictService::GetXZQHDMCodeDict)->GetSSMCByDM(area, region);
        }
        lblSZD->setText(q(region));

        auto zhcs = GetCodeDict(&ICodeDictService::GetZHCSCodeDict);
        std::string sdyf;
        // The month picks the monthly wage, the ceiling and the validity dates below. Without the
        // business info it stays empty and is passed on like that.
        if (auto sbi = GetGlobalSystemBusinessInfo()) sbi->GetSDYF(sdyf);
        lblNPJGZ->setText(q(FormatCurrency("0.00", zhcs->GetDDZGNDPJGZ())));
        lblYPJGZ->setText(q(FormatCurrency("0.00", zhcs->GetDDZGPJGZBySDYF(sdyf))));
        auto config = GetGlobalSysConfig();
        // The ceiling appears only when a configuration exists and has its check switched on.
        // Otherwise caption and value are both hidden and the old value is cleared.
        const bool showCeiling = config && config->GetCheckZFGJJSX();
        lblGJJSXCaption->setVisible(showCeiling);
        lblGJJSX->setVisible(showCeiling);
        lblGJJSX->setText(showCeiling ? q(FormatCurrency("0.00", zhcs->GetZYKCGJJBySDYF(sdyf))) : QString());

        auto bf = GetGlobalBaseFuncs();
        std::string from, to;
        zhcs->GetDDZGPJGZ_YXQQ(sdyf, from);
        zhcs->GetDDZGPJGZ_YXQZ(sdyf, to);
        lblYXQQ->setText(q(regFramesDate(bf.get(), from)));
        lblYXQZ->setText(q(regFramesDate(bf.get(), to)));
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("加载税务信息", "[TframeTaxInfo.InitFrame]", e);
    }
}

bool TframeTaxInfo::SaveInfo() {
    TraceScope trace("TframeTaxInfo.SaveInfo");
    return true;
}

// --- Page 3 -------------------------------------------------------------------------------------

TframeTaxorCollect::TframeTaxorCollect(QWidget* parent) : TFrameRegBase(parent) {
    lbl9 = AddLabel(QStringLiteral("根据实名办税的要求，请如实填写使用本客户端的办税人员信息，"
                                   "办税人员信息将向主管税务机关备案。"));
    lbl9->setObjectName("lbl9");
    lbl9->setWordWrap(true);
    lbl9->setMinimumHeight(44);  // two lines' room, as the rows below expect
    auto* form = regFramesForm(120, 300, 45);
    form->setContentsMargins(20, 0, 0, 0);
    const auto row = [&](const QString& caption, const char* name) {
        QLineEdit* edit = AddEdit(name);
        regFramesRow(form, AddLabel(caption), edit);
        return edit;
    };
    edt_XM = row(QStringLiteral("姓名："), "edt_XM");
    LimitInput(edt_XM, 20);
    edt_SJ = row(QStringLiteral("手机："), "edt_SJ");
    // The limit refuses other characters and a twelfth digit, but it lets a shorter number stand
    // while it is being typed. SaveInfo therefore tests for the full 11 digits.
    LimitInput(edt_SJ, 11, QStringLiteral("0123456789"));
    edt_GDDH = row(QStringLiteral("固定电话："), "edt_GDDH");
    LimitInput(edt_GDDH, 30, QStringLiteral("0123456789-"));
    edt_LXDZ = row(QStringLiteral("联系地址："), "edt_LXDZ");
    LimitInput(edt_LXDZ, 200);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(40, 10, 100, 10);
    page->setSpacing(16);
    page->addWidget(lbl9);
    page->addLayout(form);
    page->addStretch(1);
}

// Works in three stages: check the required fields, save the operator through the operator
// manager, then file the tax handler with the platform. Landline and address may stay empty as far
// as the checks here go.
bool TframeTaxorCollect::SaveInfo() {
    TraceScope trace("TframeTaxorCollect.SaveInfo");
    try {
        const QString xm = edt_XM->text().trimmed();
        const QString sj = edt_SJ->text().trimmed();
        if (xm.isEmpty()) return RefuseInput(edt_XM, "请输入姓名。");
        if (sj.isEmpty()) return RefuseInput(edt_SJ, "请输入手机号码。");
        if (!IsMobileNumber(sj)) return RefuseInput(edt_SJ, "请填写办税人员正确的11位手机号码（只能填写数字）。");

        auto czy = shell::GetCZYManager();
        if (!czy) throw std::runtime_error("创建操作员信息管理单元出错。");
        const std::string lxdz = s(edt_LXDZ->text().trimmed());
        // VerifyUserInfo and SaveUserInfo take none of these values as arguments, so the setters
        // must come before both.
        czy->SetXM(s(xm));
        czy->SetSJ(s(sj));
        czy->SetGDDH(s(edt_GDDH->text().trimmed()));
        czy->SetLXDZ(lxdz);
        czy->SetGXBZ(1);
        std::string field;
        // The manager names the field it objects to. The focus moves for "SJ" and "XM"; for
        // another field only the error is shown.
        if (czy->VerifyUserInfo(field) != 0) {
            if (field == "SJ") edt_SJ->setFocus();
            if (field == "XM") edt_XM->setFocus();
            ShowOperatorError(czy.get());
            return false;
        }
        if (czy->SaveUserInfo() == -1) {
            ShowOperatorError(czy.get());
            return false;
        }
        // The operator is already saved at this point. If the filing fails, the wizard stays here,
        // and the next attempt saves the operator again before it files.
        bool failed = false;
        registerTaxHandler(s(xm), s(sj), lxdz, failed);
        return !failed;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存办税员信息", "[TframeTaxorCollect.SaveInfo]", e);
        return false;
    }
}

// Files the handler in one of two ways: under the current portal user with company id 0, or, when
// there is no such user, under the company id with an empty user. Without a platform manager
// nothing is filed and failed is left as it was.
void TframeTaxorCollect::registerTaxHandler(const std::string& xm, const std::string& sj, const std::string& lxdz,
                                            bool& failed) {
    auto pm = GetPlatformManager();
    if (!pm) return;
    std::string userId;
    if (pm->GetCurrentPortalUser(userId)) {
        if (!pm->SaveTaxHandler(userId, 0, xm, sj, lxdz, "admin", "SyncType=2;VerifyMobile=2")) {
            ShowRegMessage("保存办税员信息失败。");
            failed = true;
        }
        return;
    }
    try {
        ComPtr<IKjywrInfo> company = GetGlobalKjywrInfo();
        // The global company can be absent or carry no positive id, for instance after a failed
        // login on page 1. The company remembered by the wizard then takes its place; if there is
        // none either, the id sent is 0.
        if ((!company || company->GetKJYWRID() <= 0) && RegisteredCompany) company = RegisteredCompany();
        const std::int32_t id = company ? company->GetKJYWRID() : 0;
        if (!pm->SaveTaxHandler({}, id, xm, sj, lxdz, "admin", "SyncType=2")) {
            ShowRegMessage("新增办税员信息失败。");
            failed = true;
        }
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("单企业新增办税员信息", "[TframeTaxorCollect.SaveTaxHandler]", e);
    }
}

// --- Page 4 -------------------------------------------------------------------------------------

TframeDBBackup::TframeDBBackup(QWidget* parent) : TFrameRegBase(parent) {
    auto* intro = AddLabel(QStringLiteral("为了您的数据安全，建议您先进行数据自动备份设置，初始化完成后，"
                                          "您可在[系统设置-系统管理-备份恢复]中修改："));
    intro->setWordWrap(true);
    intro->setMinimumHeight(44);
    chkAutoBackup = new QCheckBox(QStringLiteral("启动自动备份"), this);
    chkAutoBackup->setObjectName("chkAutoBackup");
    chkAutoBackup->setChecked(true);
    chkBackupTip = new QCheckBox(QStringLiteral("自动备份前提醒"), this);
    chkBackupTip->setObjectName("chkBackupTip");
    chkAutoDel = new QCheckBox(QStringLiteral("自动备份只保留最后"), this);
    chkAutoDel->setObjectName("chkAutoDel");
    chkAutoDel->setChecked(true);
    edtNum = AddEdit("edtNum");
    edtNum->setFixedWidth(50);  // three digits
    edtNum->setText(QStringLiteral("10"));
    LimitInput(edtNum, 3, QStringLiteral("0123456789"));
    // Lets eventFilter see the edit lose focus, so that a bad count is told on leaving the field
    // and not only in SaveInfo.
    edtNum->installEventFilter(this);
    edt_Path = AddEdit("edt_Path");
    edt_Path->setMinimumWidth(460);
    // Read-only, so a user changes the path only through btnLeftClick, where the chosen folder is
    // checked.
    edt_Path->setReadOnly(true);
    edt_Path->setText(DefaultBackupPath());
    btnLeft = new QPushButton(QStringLiteral("选择"), this);
    btnLeft->setObjectName("btnLeft");
    btnLeft->setMinimumWidth(70);
    btnLeft->setFixedHeight(28);

    auto* count = new QHBoxLayout;
    count->setSpacing(4);
    count->addWidget(chkAutoDel);
    count->addWidget(edtNum);
    count->addWidget(AddLabel(QStringLiteral("份数据")));
    count->addStretch(1);
    auto* path = new QHBoxLayout;
    path->setSpacing(10);
    path->addWidget(edt_Path);
    path->addWidget(btnLeft);
    path->addStretch(1);
    auto* settings = new QVBoxLayout;
    settings->setContentsMargins(20, 0, 0, 0);
    settings->setSpacing(16);
    settings->addWidget(chkAutoBackup);
    settings->addWidget(chkBackupTip);
    settings->addLayout(count);
    settings->addLayout(path);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(40, 10, 100, 10);
    page->setSpacing(16);
    page->addWidget(intro);
    page->addLayout(settings);
    page->addStretch(1);
    connect(btnLeft, &QPushButton::clicked, this, [this] { btnLeftClick(); });
    connect(chkAutoBackup, &QCheckBox::toggled, this, [this] { autoBackupChanged(); });
}

// Takes the portal path, or the home folder when that is unknown, and makes sure of one slash
// before the fixed part: "/opt/app" gives "/opt/app/Tovrelkst/dataBackup". It only builds the text
// and creates no folder.
QString TframeDBBackup::DefaultBackupPath() {
    // There are no drive letters here: the program folder takes the place of its drive's root,
    // whose top level a user normally cannot write to.
    std::string folder;
    if (auto pm = GetPlatformManager()) pm->GetPortalPath(folder);
    if (folder.empty()) folder = s(QDir::homePath()) + "/";
    if (folder.back() != '/') folder += '/';
    return q(folder + "Tovrelkst/dataBackup");
}

void TframeDBBackup::InitFrame() {
    TFrameRegBase::InitFrame();
    // A folder chosen earlier survives a return to this page; only an empty path gets the default.
    if (edt_Path->text().isEmpty()) edt_Path->setText(DefaultBackupPath());
    // The constructor checks chkAutoBackup before it connects the signal, so the dependent
    // controls get their first enabled state here.
    autoBackupChanged();
}

// Disabled controls keep their values, and SaveInfo still writes them into the settings text.
void TframeDBBackup::autoBackupChanged() {
    const bool on = chkAutoBackup->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{chkBackupTip, chkAutoDel, edtNum, edt_Path, btnLeft})
        w->setEnabled(on);
}

void TframeDBBackup::btnLeftClick() {
    auto ui = GetUIService();
    std::string folder;
    // A cancelled or empty choice leaves the old path alone. The test for empty also has to come
    // before folder.back() below, which needs at least one character.
    if (!ui || !ui->SelectDirectory(folder, "选择目录") || folder.empty()) return;
    // The path travels in a key-value text to the host: a ";" would end it early.
    if (folder.find(';') != std::string::npos) {
        ShowRegMessage("备份目录不能包含分号（;），请重新选择。");
        return;
    }
    if (folder.back() != '/') folder += '/';
    edt_Path->setText(q(folder));
}

// Accepts 1 to 100. The edit admits three digits, so 0 and 101 can both be typed: 0 gets the first
// message, 101 the second, and 100 passes.
bool TframeDBBackup::checkCount(bool focusOnFailure) {
    long long count = 0;
    const char* message = nullptr;
    if (!tryParseInt(s(edtNum->text().trimmed()), count) || count <= 0)
        message = "备份的数据需要大于0份，请修改";
    else if (count > 100)
        message = "备份的数据不能大于100份，请修改";
    if (!message) return true;
    ShowRegMessage(message);
    if (focusOnFailure) edtNum->setFocus();
    return false;
}

bool TframeDBBackup::eventFilter(QObject* watched, QEvent* event) {
    // Passes false because setting the focus back while it is just leaving would hold the user in
    // the field. The enabled test keeps the message away when the edit loses focus by being
    // switched off. The result is ignored, and the event goes on as usual.
    if (watched == edtNum && event->type() == QEvent::FocusOut && edtNum->isEnabled()) checkCount(false);
    return TFrameRegBase::eventFilter(watched, event);
}

bool TframeDBBackup::SaveInfo() {
    TraceScope trace("TframeDBBackup.SaveInfo");
    try {
        if (!chkAutoBackup->isChecked()) {
            auto ui = GetUIService();
            // Declining keeps the wizard on the page, so backup can still be switched on. Without
            // a UI service the question is skipped and saving goes on.
            if (ui && !ui->Confirm("您未启用【自动备份】功能，若数据丢失或损坏，将无法恢复。是否确定不启用该功能？", 0))
                return false;
        }
        // Checked even with backup or automatic deletion switched off, because the count is part
        // of the settings text either way.
        if (!checkCount(true)) return false;
        auto flag = [](bool on) { return std::string(on ? "1" : "0"); };
        // Builds one key-value text, for example
        // "Enable=1;HintWhenBak=0;BackupPath=/data/bak/;AutoDelete=1;SaveLastCnt=10". Semicolons
        // separate the entries, so no value may contain one.
        const std::string settings = "Enable=" + flag(chkAutoBackup->isChecked()) +
                                     ";HintWhenBak=" + flag(chkBackupTip->isChecked()) +
                                     ";BackupPath=" + s(edt_Path->text()) +
                                     ";AutoDelete=" + flag(chkAutoDel->isChecked()) +
                                     ";SaveLastCnt=" + s(edtNum->text().trimmed());
        std::string version;
        if (auto pm = GetPlatformManager()) pm->GetPlatformVersion(version);
        // Older portals have no automatic backup to set.
        if (version < "V3.0.181") return true;
        if (!SetAutoDBSaveRestoreEx(settings.c_str())) return false;
        // Written only after the backup settings were accepted; a refusal above returns first.
        if (auto user = GetGlobalUserConfig()) user->WriteString("SysConfig", "DBBackupTip", "1");
        return true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存数据备份设置", "[TframeDBBackup.SaveInfo]", e);
        return false;
    }
}

}  // namespace qwt::shell::login
