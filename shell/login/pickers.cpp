/*
 * Runs three modal forms of the login and wraps each in a callback object: the choice of a company
 * when one tax number fits several, the choice of a department, and the entry of the operator's
 * own data. A callback takes its form from LazyForm and hands back null or false when there is
 * none. The two choice forms keep the answer in result_, cleared on entry and read after
 * ShowModal. Before the company picker opens, FillTaxOfficeNames looks up missing office names,
 * and DoSearch then builds the visible list from the candidates.
 */
#include "shell/login/pickers.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/net.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"
#include "shell/base/shellservices.h"
#include "shell/login/lazyform.h"
#include "shell/login/companymgr.h"
#include "shell/login/loginparts.h"
#include "shell/login/regframes_checks.h"
#include "viewfw/controls/kitdraw.h"
#include "viewfw/controls/qwtedit.h"
#include "viewfw/controls/speedbutton.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/grid/vstviewer.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewroutines.h"

namespace qwt::shell::login {

namespace pickers_detail {

using pjson = nlohmann::json;

// Upper limit of codes in one request; FillTaxOfficeNames splits longer lists.
constexpr std::size_t kCodesPerBatch = 100;
constexpr const char* kBureauPrefix = "澜岳署";
constexpr kit::TColor kLinkColor = 14456670;

// Random widths of the progress stages.
int Jitter(int upTo) { return static_cast<int>(QRandomGenerator::global()->bounded(upTo + 1)); }

kit::TQWTEdit* Edit(QWidget* parent, const char* name, int maxLength, const char* caption) {
    auto* e = new kit::TQWTEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->SetMaxLength(maxLength);
    e->SetFieldName(QString::fromUtf8(caption));
    e->setFixedHeight(28);
    return e;
}

void CentreOnScreen(QWidget* w) {
    if (QScreen* s = QGuiApplication::primaryScreen()) w->move(s->availableGeometry().center() - w->rect().center());
}

// The "data" of an answer: an array, also when it travels as JSON text; null otherwise.
pjson DataArray(const pjson& answer) {
    if (!answer.is_object()) return nullptr;
    auto it = answer.find("data");
    if (it == answer.end()) return nullptr;
    if (it->is_string()) {
        // An inner text that isn't valid JSON, or isn't an array, counts as no data, just like a
        // missing key.
        auto inner = ParseBoundedJson<pjson>(it->get<std::string>());
        return !inner.is_discarded() && inner.is_array() ? inner : pjson(nullptr);
    }
    return it->is_array() ? *it : pjson(nullptr);
}

// Gives any value as text: a string without its quotes, a number such as 12 as "12", and a missing
// or null value as empty. Codes and numbers can so be compared as texts whichever way the answer
// carries them.
std::string JsonText(const pjson& obj, const char* key) {
    if (!obj.is_object()) return {};
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Asks one batch of codes; failures are logged and leave the names unanswered.
void AskCodeNames(INetManager* net, const std::vector<std::string>& batch,
                  std::unordered_map<std::string, std::string>& names) {
    ComPtr<INetInfo> info;
    net->NewNetInfo("NC002", info);
    if (!info) throw std::runtime_error("创建网络请求失败！");
    // Codes travel as texts: a code of digits only keeps its leading zeros.
    const pjson request = {{"codeType", "DM_GY_SWJG"}, {"codes", batch}};
    info->SetRequestData(request.dump());
    // A failed batch is only logged, so the other batches still run and the picker opens with
    // those names blank. A request that can't be created throws instead and ends the whole pick.
    if (net->HttpPost(info.get()) != 0) {
        ComPtr<IErrorInfo> err;
        net->GetErrorInfo(err);
        std::string text;
        if (err) err->GetErrorText(text);
        LogError("[TfrmSelectQYXX.FillTaxOfficeNames]" + text);
        return;
    }
    std::string response;
    info->GetResponseData(response);
    // An answer that can't be parsed isn't an object, so DataArray gives null and the batch adds
    // no names.
    const pjson data = DataArray(ParseBoundedJson<pjson>(response));
    if (!data.is_array()) return;
    for (const auto& entry : data) {
        const std::string code = JsonText(entry, "code");
        if (!code.empty()) names[code] = JsonText(entry, "name");
    }
}

// Ends the current phase when its scope is left, by an early return or an exception too. The
// progress may be null.
struct PhaseEnd {
    IProgressView* progress;
    ~PhaseEnd() {
        if (progress) progress->EndPhase();
    }
};

}  // namespace pickers_detail

namespace pkd = pickers_detail;

// Cuts the prefix only at the start of a name; elsewhere it stays. rfind with position 0 compares
// just the beginning, and substr counts bytes, so exactly the prefix's characters go. A name that
// is nothing but the prefix becomes empty.
std::string WithoutBureauPrefix(const std::string& name) {
    const std::string prefix = pkd::kBureauPrefix;
    return name.rfind(prefix, 0) == 0 ? name.substr(prefix.size()) : name;
}

// Collects the codes to look up, each once and in the order first met. Candidates with codes A, B
// and A, C give A, B, C. A null list gives no codes.
std::vector<std::string> MissingOfficeCodes(IKjywrInfos* candidates) {
    std::vector<std::string> codes;
    const int n = candidates ? candidates->GetCount() : 0;
    std::unordered_set<std::string> seen;
    // Each candidate adds two codes at the most.
    seen.reserve(static_cast<std::size_t>(2 * n + 1));
    for (int i = 0; i < n; ++i) {
        ComPtr<IKjywrInfo> c;
        candidates->GetItem(i, c);
        // A candidate that already carries its office name is passed over with both its codes.
        if (!c || !KjywrText(c.get(), &IKjywrInfo::GetZGSWJGMC).empty()) continue;
        for (const std::string& code : {KjywrText(c.get(), &IKjywrInfo::GetZGSWJG),
                                        KjywrText(c.get(), &IKjywrInfo::GetZGSWSKFJ_DM)})
            if (!code.empty() && seen.insert(code).second) codes.push_back(code);
    }
    return codes;
}

// Fills in blank office names on the candidates themselves, in three phases: collect the codes,
// ask for their names batch by batch, write the names back. The progress may be null throughout. A
// missing network manager throws, which Pick turns into a failure report before its dialog opens.
void FillTaxOfficeNames(IKjywrInfos* candidates, IProgressView* progress) {
    TraceScope trace("TfrmSelectQYXX.FillTaxOfficeNames");
    const int n = candidates ? candidates->GetCount() : 0;
    if (n == 0) return;
    // Declared before the phases' PhaseEnd objects and so destroyed after them: the open phase
    // ends first, then the whole progress finishes, on every way out.
    struct Closer {
        IProgressView* progress;
        ~Closer() {
            if (progress) progress->Finish();
        }
    } closer{progress};
    if (progress) progress->Start("正在处理，请稍候...", 100, "进度");

    // The phases must not overlap: the first ends at 20 to 22, the second starts one later and
    // ends at 86 to 90, and the third starts one after that and ends at 98 to 100.
    const int firstTo = 20 + pkd::Jitter(2);
    std::vector<std::string> codes;
    {
        if (progress) progress->BeginPhase(2 + pkd::Jitter(2), firstTo);
        pkd::PhaseEnd end{progress};
        for (int i = 0; i < n; ++i)
            if (progress) progress->SetPosition(i * 100 / n);
        codes = MissingOfficeCodes(candidates);
    }
    // Nothing to ask for, so no network call is made.
    if (codes.empty()) return;

    const int secondTo = 90 - pkd::Jitter(4);
    std::unordered_map<std::string, std::string> names;
    {
        if (progress) progress->BeginPhase(firstTo + 1, secondTo);
        pkd::PhaseEnd end{progress};
        auto net = GetGlobalNetManagerCloud();
        if (!net) throw std::runtime_error("创建网络通信管理接口失败！");
        // Rounds up: 250 codes give (250 + 99) / 100 = 3 batches, with the progress at 0, 33 and
        // 66.
        const std::size_t batches = (codes.size() + pkd::kCodesPerBatch - 1) / pkd::kCodesPerBatch;
        for (std::size_t b = 0; b < batches; ++b) {
            if (progress) progress->SetPosition(static_cast<int>(b * 100 / batches));
            const auto from = codes.begin() + static_cast<std::ptrdiff_t>(b * pkd::kCodesPerBatch);
            // The last batch is cut at the end of the list: with 250 codes it runs from 200 to
            // 250, not to 300.
            const auto to = codes.begin() + static_cast<std::ptrdiff_t>(std::min(codes.size(), (b + 1) * pkd::kCodesPerBatch));
            pkd::AskCodeNames(net.get(), std::vector<std::string>(from, to), names);
        }
    }

    if (progress) progress->BeginPhase(secondTo + 1, 100 - pkd::Jitter(2));
    pkd::PhaseEnd end{progress};
    // A code without an answer gives an empty name, so the cell stays blank instead of showing the
    // code.
    auto nameOf = [&](const std::string& code) {
        auto it = names.find(code);
        return it == names.end() ? std::string() : it->second;
    };
    for (int i = 0; i < n; ++i) {
        if (progress) progress->SetPosition(i * 100 / n);
        ComPtr<IKjywrInfo> c;
        candidates->GetItem(i, c);
        if (!c) continue;
        // Only blank names are written; a name the candidate came with is kept.
        if (KjywrText(c.get(), &IKjywrInfo::GetZGSWJGMC).empty())
            c->SetZGSWJGMC(nameOf(KjywrText(c.get(), &IKjywrInfo::GetZGSWJG)));
        if (KjywrText(c.get(), &IKjywrInfo::GetZGSWSKFJ_MC).empty())
            c->SetZGSWSKFJ_MC(nameOf(KjywrText(c.get(), &IKjywrInfo::GetZGSWSKFJ_DM)));
    }
}

// ---- the company picker -------------------------------------------------------------------------

TfrmSelectQYXX::TfrmSelectQYXX(QWidget* owner) : viewfw::Tfrm_CustomDlgNew(owner) {
    setObjectName(QStringLiteral("frmSelectQYXX"));
    lblSysTitle->setText(QStringLiteral("选择单位"));
    resize(980, 520);
    QWidget* area = ClientArea();
    auto* outer = new QVBoxLayout(area);
    outer->setContentsMargins(16, 10, 16, 10);
    lblHint = new QLabel(QStringLiteral("该税号对应多家单位，请选择："), area);
    outer->addWidget(lblHint);
    auto* filters = new QHBoxLayout();
    edtZgksfj = pkd::Edit(area, "edtZgksfj", 40, "主管科所分局");
    edtKqsssxbyglbh = pkd::Edit(area, "edtKqsssxbyglbh", 40, "跨区涉税事项报验管理编号");
    // The pattern limits the characters only; an empty text passes and means no filter by number.
    edtKqsssxbyglbh->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[()\\-.0-9A-Za-z]*")), edtKqsssxbyglbh));
    btnSearch = NewDialogButton(area, "btnSearch", "查询", 80);
    btnReSet = NewDialogButton(area, "btnReSet", "重置", 80);
    filters->addWidget(new QLabel(QStringLiteral("主管科所分局："), area));
    filters->addWidget(edtZgksfj);
    filters->addWidget(new QLabel(QStringLiteral("跨区涉税事项报验管理编号："), area));
    filters->addWidget(edtKqsssxbyglbh);
    filters->addWidget(btnSearch);
    filters->addWidget(btnReSet);
    filters->addStretch(1);
    outer->addLayout(filters);

    vstQYXX = new grid::TVSTTree(area);
    vstQYXX->setObjectName(QStringLiteral("vstQYXX"));
    vstQYXX->setSelectionBehavior(QAbstractItemView::SelectRows);
    outer->addWidget(vstQYXX, 1);
    grid::TVstUtils::InitVstStyle(vstQYXX);
    vstQYXX->SetHeaderHeight(35);
    // The order of the columns is the contract with CellText, which picks the value by index:
    // column 2 is the registration date there as well. Column 0 has no caption or text and holds
    // the painted radio mark.
    vstQYXX->SetHeaderColumns({GridColumn("", 30), GridColumn("单位名称", 135), GridColumn("登记日期", 100),
                               GridColumn("主管税务机关", 130), GridColumn("主管科所、分局", 130),
                               GridColumn("课征主体登记类型", 120), GridColumn("纳税人状态", 100),
                               GridColumn("法人代表姓名", 120), GridColumn("生产经营地址", 120),
                               GridColumn("联系电话", 100)},
                              0);
    // Text is fetched when a cell is drawn. The node's index is the row in shown_, so the tree and
    // that list have to be rebuilt together, as DoSearch does.
    vstQYXX->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) {
        auto company = node ? ShownAt(node->Index()) : ComPtr<IKjywrInfo>();
        if (company) text = QString::fromStdString(CellText(company.get(), column));
    };
    // Draws the radio mark by hand: a circle of 12 by 12 centred in the cell, which in a column 30
    // wide leaves 9 on each side. The row in radioRow_ gets a dot inset by 3, so 6 by 6. save and
    // restore keep the pen and brush from leaking into the cells painted next.
    vstQYXX->OnAfterCellPaint = [this](QPainter& p, grid::TVSTNode* node, int column, const QRect& r) {
        if (!node || column != 0) return;
        const QRect box(r.left() + (r.width() - 12) / 2, r.top() + (r.height() - 12) / 2, 12, 12);
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QColor(0x99, 0x99, 0x99));
        p.setBrush(Qt::white);
        p.drawEllipse(box);
        if (node->Index() == radioRow_) {
            p.setPen(Qt::NoPen);
            p.setBrush(kit::ToQColor(pkd::kLinkColor));
            p.drawEllipse(box.adjusted(3, 3, -3, -3));
        }
        p.restore();
    };
    // A left click in any column picks the row. A click below the last row hits no node and leaves
    // the choice as it was.
    vstQYXX->OnMouseUp = [this](QMouseEvent* e) {
        if (e->button() != Qt::LeftButton) return;
        if (grid::TVSTNode* node = vstQYXX->HitTest(e->position().toPoint())) SetRadioRow(node->Index());
    };

    auto* bottom = new QHBoxLayout();
    btnSave = NewDialogButton(area, "btnSave", "确定", 80);
    bottom->addStretch(1);
    bottom->addWidget(btnSave);
    bottom->addStretch(1);
    outer->addLayout(bottom);

    connect(btnSearch, &kit::TQWTSpeedButton::clicked, this, [this] { btnSearchClick(); });
    connect(btnReSet, &kit::TQWTSpeedButton::clicked, this, [this] { btnReSetClick(); });
    connect(btnSave, &kit::TQWTSpeedButton::clicked, this, [this] { btnSaveClick(); });

    // Without the global variables shown_ stays null, and DoSearch then reports that the list
    // could not be created.
    if (auto gv = GetGlobalVars()) gv->NewKjywrInfos(shown_);
}

// Null for a row out of range, including the -1 that stands for no choice, so callers need only
// one check.
ComPtr<IKjywrInfo> TfrmSelectQYXX::ShownAt(int row) const {
    ComPtr<IKjywrInfo> c;
    if (shown_ && row >= 0 && row < shown_->GetCount()) shown_->GetItem(row, c);
    return c;
}

int TfrmSelectQYXX::ShownCount() const { return shown_ ? shown_->GetCount() : 0; }

// A row outside the list becomes -1, no choice. The whole viewport is repainted because the old
// row has to lose its dot as well as the new one gain it.
void TfrmSelectQYXX::SetRadioRow(int row) {
    radioRow_ = row >= 0 && row < ShownCount() ? row : -1;
    vstQYXX->viewport()->update();
}

// The cases follow the header columns set in the constructor, so a column added or moved there has
// to be moved here. Column 0 falls to the default and stays empty under the radio mark.
std::string TfrmSelectQYXX::CellText(IKjywrInfo* c, int column) const {
    switch (column) {
    case 1:
        return KjywrText(c, &IKjywrInfo::GetKJYWRMC);
    case 2: {
        const TDateTime d = c->GetDJRQ();
        // 0 and the smallest dates (0001-01-01 and the cleared minimum) stand for no date.
        if (d.value == 0.0 || d <= MinDateTime) return {};
        return dateToStr(d);
    }
    case 3:
        return WithoutBureauPrefix(KjywrText(c, &IKjywrInfo::GetZGSWJGMC));
    case 4:
        return WithoutBureauPrefix(KjywrText(c, &IKjywrInfo::GetZGSWSKFJ_MC));
    case 5:
        return KjywrText(c, &IKjywrInfo::GetKZZTDJLX_MC);
    case 6:
        return KjywrText(c, &IKjywrInfo::GetNSRZTMC);
    case 7:
        return KjywrText(c, &IKjywrInfo::GetFRDB);
    case 8:
        return KjywrText(c, &IKjywrInfo::GetLXDZ);
    case 9:
        return KjywrText(c, &IKjywrInfo::GetLXDH);
    default:
        return {};
    }
}

// Returns the chosen company, or null when the dialog was closed or something failed. result_ is
// cleared first so that the choice of an earlier call can't come back.
void TfrmSelectQYXX::Pick(IKjywrInfos* candidates, ComPtr<IKjywrInfo>& company) {
    TraceScope trace("TfrmSelectQYXX.Pick");
    company = nullptr;
    try {
        candidates_ = candidates;
        result_ = nullptr;
        ComPtr<IProgressView> progress;
        if (auto ui = GetUIService()) ui->GetProgressView(progress);
        // Runs before the dialog opens, since the office columns and the filter by office read the
        // names it fills in.
        FillTaxOfficeNames(candidates, progress.get());
        ShowModal();
        company = result_;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("选择企业", "[TfrmSelectQYXX.Pick]", e);
        company = nullptr;
    }
}

// The tree is filled at each show, not in the constructor, because the candidates are known only
// once Pick has been called.
void TfrmSelectQYXX::FormShow() {
    Tfrm_CustomDlgNew::FormShow();
    DoSearch();
}

void TfrmSelectQYXX::FormClose() {
    Tfrm_CustomDlgNew::FormClose();
    hide();
}

// Rebuilds the visible list from the candidates through both filters; an empty filter lets
// everything through. The number filter needs the server, which says which of the candidates
// belong to that number. Its answer is fetched before the list is cleared, so a failed query
// leaves the old rows and the old choice in place.
void TfrmSelectQYXX::DoSearch() {
    TraceScope trace("TfrmSelectQYXX.DoSearch");
    try {
        if (!shown_) throw std::runtime_error("创建单位列表失败！");
        const std::string office = edtZgksfj->text().trimmed().toStdString();
        const std::string number = edtKqsssxbyglbh->text().trimmed().toStdString();
        const int n = candidates_ ? candidates_->GetCount() : 0;
        std::unordered_set<std::string> found;
        if (!number.empty()) {
            // Sends the number with the DJXH of the candidates; the answer's "djxh" values are
            // then matched against them. If 1, 2 and 3 are sent and 2 comes back, only the second
            // candidate can stay.
            pkd::pjson request = {{"wcjyhdssglzmbh", number}, {"djxhList", pkd::pjson::array()}};
            for (int i = 0; i < n; ++i) {
                ComPtr<IKjywrInfo> c;
                candidates_->GetItem(i, c);
                request["djxhList"].push_back(KjywrText(c.get(), &IKjywrInfo::GetDJXH));
            }
            auto cm = GetDOZACompanyManager();
            if (!cm) throw std::runtime_error("创建代扣代缴系统管理接口失败！");
            ComPtr<IProgressView> progress;
            auto ui = GetUIService();
            ui->GetProgressView(progress);
            std::string response;
            if (cm->DownLoadBYHDJXX(request.dump(), response, progress.get()) == -1) {
                ShowRegMessage(CompanyManagerErrorText(cm.get()));
                return;
            }
            const pkd::pjson data = pkd::DataArray(ParseBoundedJson<pkd::pjson>(response));
            // An answer without usable data keeps the list as it is; an empty array is a real
            // answer and empties it.
            if (!data.is_array()) return;
            for (const auto& entry : data) found.insert(pkd::JsonText(entry, "djxh"));
        }
        shown_->Clear();
        for (int i = 0; i < n; ++i) {
            ComPtr<IKjywrInfo> c;
            candidates_->GetItem(i, c);
            if (!c) continue;
            // A partial match is enough, and the full name is searched, with the prefix that the
            // cell leaves out.
            if (!office.empty() && KjywrText(c.get(), &IKjywrInfo::GetZGSWJGMC).find(office) == std::string::npos)
                continue;
            if (!number.empty() && !found.count(KjywrText(c.get(), &IKjywrInfo::GetDJXH))) continue;
            shown_->Add(c.get());
        }
        // Row numbers mean something else after a rebuild, so the old choice is dropped; otherwise
        // the dot would sit on another company.
        radioRow_ = -1;
        vstQYXX->Clear();
        // One node for each row of shown_; the texts are fetched later through OnGetText.
        vstQYXX->SetRootNodeCount(shown_->GetCount());
        vstQYXX->setColumnHidden(5, true);
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("查询企业", "[TfrmSelectQYXX.DoSearch]", e);
    }
}

// With both filters empty DoSearch makes no request and shows all candidates again.
void TfrmSelectQYXX::btnReSetClick() {
    edtZgksfj->clear();
    edtKqsssxbyglbh->clear();
    DoSearch();
}

void TfrmSelectQYXX::btnSaveClick() {
    auto ui = GetUIService();
    // ShownAt gives null when no row is chosen, which leads to the message below.
    ticked_ = ShownAt(radioRow_);
    if (!ticked_) {
        ShowRegMessage("请选择一家企业！");
        return;
    }
    result_ = ticked_;
    const std::string question = "您选择的单位为【" + KjywrText(ticked_.get(), &IKjywrInfo::GetKJYWRMC) +
                                 "】，主管税务机关为【" + KjywrText(ticked_.get(), &IKjywrInfo::GetZGSWJGMC) +
                                 "】，是否继续？";
    // Declining leaves the dialog open, so another row can be chosen.
    if (ui->Confirm(question, 0)) accept();
}

// btnSaveClick fills result_ before its question; clearing it here makes a close after a declined
// question count as no choice.
void TfrmSelectQYXX::sbtn_CloseClick() {
    result_ = nullptr;
    reject();
}

// ---- the department picker ----------------------------------------------------------------------

Tfrm_SelectBM::Tfrm_SelectBM(QWidget* owner) : viewfw::Tfrm_CustomDlgNew(owner) {
    setObjectName(QStringLiteral("frm_SelectBM"));
    lblSysTitle->setText(QStringLiteral("分部门申报"));
    resize(520, 400);
    QWidget* area = ClientArea();
    auto* outer = new QVBoxLayout(area);
    outer->setContentsMargins(16, 10, 16, 10);
    outer->addWidget(new QLabel(QStringLiteral("本单位已启用分部门申报功能，请选择需进入的部门："), area));
    VSTMain = new grid::TVSTTree(area);
    VSTMain->setObjectName(QStringLiteral("VSTMain"));
    VSTMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Without tracking Qt reports moves only while a button is held, and the cursor would not
    // change over the link column.
    VSTMain->setMouseTracking(true);
    VSTMain->viewport()->setMouseTracking(true);
    outer->addWidget(VSTMain, 1);
    grid::TVstUtils::InitVstStyle(VSTMain);
    VSTMain->SetHeaderHeight(35);
    VSTMain->SetHeaderColumns(
        {GridColumn("序号", 60), GridColumn("部门编号", 100), GridColumn("部门名称", 200), GridColumn("操作", 80)}, 0);
    VSTMain->OnGetText = [this](grid::TVSTNode* node, int column, QString& text) {
        if (!node || !departments_) return;
        ComPtr<IKjywrInfo> d;
        departments_->GetItem(node->Index(), d);
        if (!d) return;
        switch (column) {
        case 0:
            text = QString::number(node->Index() + 1);
            break;
        case 1:
            text = QString::fromStdString(KjywrText(d.get(), &IKjywrInfo::GetBMBH));
            break;
        case 2:
            text = QString::fromStdString(KjywrText(d.get(), &IKjywrInfo::GetBMMC));
            break;
        // Column 3, the link into the department, shows the same word in each row.
        default:
            text = QStringLiteral("进入");
        }
    };
    VSTMain->OnPaintText = [](grid::TVSTNode*, int column, grid::TVSTPaintText& text) {
        if (column != 3) return;
        text.Font.setUnderline(true);
        text.TextColor = kit::ToQColor(pkd::kLinkColor);
    };
    // The hand cursor appears only over the link column of a real row, though VSTMainClick doesn't
    // look at the column.
    VSTMain->OnMouseMove = [this](QMouseEvent* e) {
        int column = -1;
        grid::TVSTNode* node = VSTMain->HitTest(e->position().toPoint(), &column);
        VSTMain->viewport()->setCursor(node && column == 3 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    };
    VSTMain->OnClick = [this] { VSTMainClick(); };
}

// Returns the department clicked, or null when the dialog was closed or failed. A null list opens
// the dialog with no rows.
void Tfrm_SelectBM::Select(IKjywrInfos* departments, ComPtr<IKjywrInfo>& department) {
    TraceScope trace("Tfrm_SelectBM.Select");
    department = nullptr;
    try {
        // The nodes index into departments_, so the old ones go before the list is swapped and the
        // new ones come after it.
        VSTMain->Clear();
        departments_ = departments;
        result_ = nullptr;
        VSTMain->SetRootNodeCount(departments ? departments->GetCount() : 0);
        pkd::CentreOnScreen(this);
        ShowModal();
        department = result_;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("选择部门", "[Tfrm_SelectBM.Select]", e);
        department = nullptr;
    }
}

void Tfrm_SelectBM::FormShow() {
    Tfrm_CustomDlgNew::FormShow();
    BringToForeground();
}

// Takes the focused row and closes at once, without a question or a separate confirm button.
void Tfrm_SelectBM::VSTMainClick() {
    grid::TVSTNode* node = VSTMain->FocusedNode();
    if (!node || !departments_) return;
    ComPtr<IKjywrInfo> d;
    departments_->GetItem(node->Index(), d);
    if (!d) return;
    result_ = d;
    accept();
}

void Tfrm_SelectBM::sbtn_CloseClick() {
    result_ = nullptr;
    reject();
}

// ---- the operator-data dialog -------------------------------------------------------------------

Tfrm_CZYDataCollect::Tfrm_CZYDataCollect(QWidget* owner) : viewfw::Tfrm_CustomDlgNew(owner) {
    setObjectName(QStringLiteral("frm_CZYDataCollect"));
    lblSysTitle->setText(QStringLiteral("办税人员基本信息"));
    resize(560, 420);
    QWidget* area = ClientArea();
    auto* outer = new QVBoxLayout(area);
    outer->setContentsMargins(24, 12, 24, 12);
    auto* intro = new QLabel(QStringLiteral("为厘清征纳双方责任，降低纳税人及办税人员在办税过程中涉及的税务风险，保障纳税人合法"
                                            "权益，请您如实填写以下基本信息："),
                             area);
    intro->setWordWrap(true);
    outer->addWidget(intro);
    outer->addWidget(new QLabel(QStringLiteral("办税人员基本信息"), area));
    // Puts one caption and edit on a line of their own. The mark for a required field is display
    // only; CheckInput enforces it.
    auto row = [&](const char* caption, bool required, kit::TQWTEdit* edit) {
        auto* line = new QHBoxLayout();
        auto* label = new QLabel(QString::fromUtf8(caption), area);
        label->setFixedWidth(90);
        line->addWidget(new QLabel(required ? QStringLiteral("*") : QString(), area));
        line->addWidget(label);
        line->addWidget(edit, 1);
        outer->addLayout(line);
    };
    edt_XM = pkd::Edit(area, "edt_XM", 20, "姓名");
    edt_SJ = pkd::Edit(area, "edt_SJ", 11, "手机");
    edt_GDDH = pkd::Edit(area, "edt_GDDH", 30, "固定电话");
    edt_LXDZ = pkd::Edit(area, "edt_LXDZ", 200, "联系地址");
    // Only digits (and "-" for the fixed line) may be typed or pasted; copying stays possible.
    edt_SJ->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edt_SJ));
    edt_GDDH->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), edt_GDDH));
    row("姓名：", true, edt_XM);
    row("手机：", true, edt_SJ);
    row("固定电话：", false, edt_GDDH);
    row("联系地址：", false, edt_LXDZ);
    btnSave1 = NewDialogButton(area, "btnSave1", "保存", 80);
    auto* bottom = new QHBoxLayout();
    bottom->addStretch(1);
    bottom->addWidget(btnSave1);
    bottom->addStretch(1);
    outer->addLayout(bottom);
    connect(btnSave1, &kit::TQWTSpeedButton::clicked, this, [this] { btnSave1Click(); });
}

// True means the dialog was shown, not that data was saved: closing it without saving gives true
// as well. False means that a name was already on record or that a failure was reported.
bool Tfrm_CZYDataCollect::Collect() {
    TraceScope trace("Tfrm_CZYDataCollect.Collect");
    try {
        auto czy = shell::GetCZYManager();
        if (!czy) throw std::runtime_error("创建操作员信息管理单元出错。");
        std::string xm;
        czy->GetXM(xm);
        // The name alone decides whether the operator's data counts as collected.
        if (!xm.empty()) return false;
        pkd::CentreOnScreen(this);
        ShowModal();
        return true;
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("采集操作员信息", "[Tfrm_CZYDataCollect.Collect]", e);
        return false;
    }
}

void Tfrm_CZYDataCollect::FormShow() {
    Tfrm_CustomDlgNew::FormShow();
    BringToForeground();
}

// Checks the fields in the order they stand on the form and stops at the first fault, with the
// cursor put in that field. The fixed line and the address may stay empty.
bool Tfrm_CZYDataCollect::CheckInput() {
    if (viewfw::RefuseTypedText(this)) return false;
    if (edt_XM->text().trimmed().isEmpty()) {
        ShowRegMessage("请输入姓名。");
        edt_XM->setFocus();
        return false;
    }
    const QString sj = edt_SJ->text().trimmed();
    if (sj.isEmpty()) {
        ShowRegMessage("请输入手机号码。");
        edt_SJ->setFocus();
        return false;
    }
    // The edit's validator also lets shorter numbers through, so the length is checked here: ten
    // digits are refused, eleven pass.
    static const QRegularExpression mobile(QStringLiteral("^[0-9]{11}$"));
    if (!mobile.match(sj).hasMatch()) {
        ShowRegMessage("请填写办税人员正确的11位手机号码（只能填写数字）。");
        edt_SJ->setFocus();
        return false;
    }
    return true;
}

// Takes the field code that VerifyUserInfo hands back. A code other than these two leaves the
// focus where it is.
void Tfrm_CZYDataCollect::FocusField(const std::string& field) {
    if (field == "SJ") edt_SJ->setFocus();
    if (field == "XM") edt_XM->setFocus();
}

void Tfrm_CZYDataCollect::btnSave1Click() {
    TraceScope trace("Tfrm_CZYDataCollect.btnSave1Click");
    try {
        auto czy = shell::GetCZYManager();
        if (!czy) throw std::runtime_error("创建操作员信息管理单元出错。");
        czy->SetXM(edt_XM->text().trimmed().toStdString());
        czy->SetSJ(edt_SJ->text().trimmed().toStdString());
        czy->SetGDDH(edt_GDDH->text().trimmed().toStdString());
        czy->SetLXDZ(edt_LXDZ->text().trimmed().toStdString());
        czy->SetGXBZ(1);
        if (!CheckInput()) return;
        // Reads the manager's last error when called, so it has to be called right after the step
        // that failed.
        auto errorText = [&] {
            ComPtr<IErrorInfo> err;
            czy->GetLastError(err);
            std::string text;
            if (err) err->GetErrorText(text);
            return text;
        };
        std::string field;
        // The operator service has its own rules beyond CheckInput and names the field it refuses.
        if (czy->VerifyUserInfo(field) != 0) {
            FocusField(field);
            ShowRegMessage(errorText());
            return;
        }
        if (czy->SaveUserInfo() == -1) {
            ShowRegMessage(errorText());
            return;
        }
        // Reached only after the save went through; until then the dialog stays open with the
        // input kept.
        accept();
    } catch (const std::exception& e) {
        viewfw::ReportActionFailure("保存操作员信息", "[Tfrm_CZYDataCollect.btnSave1Click]", e);
    }
}

// ---- the callbacks ------------------------------------------------------------------------------

namespace {

class TCompanyPickerCallback : public ComObject<IDKDJCompanyPicker> {
public:
    // The result is nulled before the form is fetched, so the caller gets no company rather than
    // an old one when there is no form.
    void Pick(IKjywrInfos* candidates, ComPtr<IKjywrInfo>& company) override {
        company = nullptr;
        if (auto* view = view_.get()) view->Pick(candidates, company);
    }

private:
    LazyForm<TfrmSelectQYXX> view_;
};

class TBranchSelectorCallback : public ComObject<IDKDJBranchSelector> {
public:
    void Select(IKjywrInfos* departments, ComPtr<IKjywrInfo>& department) override {
        department = nullptr;
        if (auto* view = view_.get()) view->Select(departments, department);
    }

private:
    LazyForm<Tfrm_SelectBM> view_;
};

class TOperatorCollectorCallback : public ComObject<IDKDJOperatorCollector> {
public:
    // Without a form this answers false, the same as when nothing had to be collected.
    bool Collect() override {
        auto* view = view_.get();
        return view && view->Collect();
    }

private:
    LazyForm<Tfrm_CZYDataCollect> view_;
};

}  // namespace

// Each call makes a new callback with its own LazyForm member, so two callbacks don't share one.
ComPtr<IDKDJCompanyPicker> CreateCompanyPicker() { return makeCom<TCompanyPickerCallback>(); }
ComPtr<IDKDJBranchSelector> CreateBranchSelector() { return makeCom<TBranchSelectorCallback>(); }
ComPtr<IDKDJOperatorCollector> CreateOperatorCollector() { return makeCom<TOperatorCollectorCallback>(); }

}  // namespace qwt::shell::login
