// The two detail dialogs with grids: the wage item (one grid row per detail record of the month)
// and continuous labour (the year's cumulative values split into this month and the months before).
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/grid/vsttree.h"
#include "viewfw/grid/vstviewer.h"
#include "wagetax/views/calcdetaildlgs.h"

namespace qwt::wagetax::views {

namespace calcgrids {

// Fills two detail dialogs whose sections sit in a scroll area below a fixed identity section.
// DoLoadData turns the source records into rows_ or monthRow_; InitUIData then builds the grids
// from them, so loading has to come first for rows to appear. Each grid keeps a text callback that
// takes a row and a column, and both the tree and CellText use it, so they give the same text.
// Grid row counts are fixed when the grids are built, while cell values are read from the dialog
// whenever a cell is asked for. A column with visible set to false still counts in the column
// numbering.
struct GridColumn {
    const char* caption;
    bool visible = true;
};

// Uses a fixed two-decimal format, so a missing amount that was loaded as zero shows as 0.00 and
// not as a blank cell.
QString Money(Currency value) { return QString::fromStdString(FormatCurrency("0.00", value)); }

// A grid section of a scrolling dialog: caption, grid, and the height its rows need plus `extra`.
TDetailGrid AddGrid(QVBoxLayout* body, QWidget* owner, const char* title, const std::vector<GridColumn>& columns,
                    int rows, int extra, std::function<QString(int row, int column)> text) {
    TDetailGrid g;
    g.section = new QWidget(owner);
    auto* layout = new QVBoxLayout(g.section);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(QString::fromUtf8(title), g.section);
    caption->setStyleSheet(QStringLiteral("color:#333333;font-size:16px;"));
    layout->addWidget(caption);
    g.tree = new grid::TVSTTree(g.section);
    grid::TVstUtils::InitVstStyle(g.tree);
    std::vector<grid::TVSTHeaderColumn> header;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        grid::TVSTHeaderColumn c;
        c.Text = QString::fromUtf8(columns[i].caption);
        // The first column is wider and left-aligned because it usually holds a name; the rest are
        // right-aligned for amounts.
        c.Width = i == 0 ? 160 : 130;
        c.Alignment = i == 0 ? Qt::AlignLeft : Qt::AlignRight;
        // A hidden column is still added to the header, so the columns after it keep their numbers
        // and the text callback needs no special case.
        c.Visible = columns[i].visible;
        c.Color = 0xF9F6F4;  // RGB(244,246,249)
        header.push_back(c);
    }
    g.tree->SetHeaderColumns(std::move(header), 0);
    g.text = std::move(text);
    // The tree's handler gets its own copy of the callback, because g is a local that is returned
    // to the caller and must not be referred to later.
    auto fn = g.text;
    g.tree->OnGetText = [fn](grid::TVSTNode* node, int column, QString& out) { out = fn(node->Index(), column); };
    g.tree->SetRootNodeCount(rows);
    layout->addWidget(g.tree, 1);
    // The height is fixed to the rows plus extra, so the dialog's outer scroll area does the
    // scrolling: two rows with extra 116 give twice the node height plus 116. With no rows just
    // the extra height is left.
    g.section->setFixedHeight(rows * g.tree->DefaultNodeHeight() + extra);
    body->addWidget(g.section);
    return g;
}

// A scrolling body for the sections: the dialog's sections go into it from here on.
QVBoxLayout* ScrollingBody(QVBoxLayout* outer, QWidget* owner, QScrollArea*& scroll) {
    auto* area = new QScrollArea(owner);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(area);
    // The scroll area takes ownership of content, and the layout created below is installed on it,
    // so neither needs deleting by the caller.
    area->setWidget(content);
    outer->addWidget(area);
    // The area is handed back through the reference, while the return value is the layout that
    // later sections must be added to.
    scroll = area;
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    return body;
}

}  // namespace calcgrids

using namespace calcgrids;

// ---- wages ----------------------------------------------------------------------------------

Tfrm_CalcItem_GZXJMX::Tfrm_CalcItem_GZXJMX(QWidget* parent)
    : TCalcItemDetailDlg("Tfrm_CalcItem_GZXJMX", "工资薪金明细查看", parent) {
    resize(1051, 591);
    AddIdentitySection();
    // body_ is replaced after the identity section has been added, so that section stays in place
    // above the scroll area and what is added later scrolls. Swapping the two calls would make the
    // identity section scroll too.
    body_ = ScrollingBody(body_, ClientArea(), scroll_);
}

void Tfrm_CalcItem_GZXJMX::DoLoadData() {
    TCalcItemDetailDlg::DoLoadData();
    // Cleared before the try block, so loading again does not add the records twice and a failed
    // load does not leave the previous rows.
    rows_.clear();
    try {
        for (const auto& r : records_) {
            // A key that is absent from the record gives a default amount instead of an error, so
            // records with fewer fields still load.
            auto amount = [&r](const char* key) {
                auto it = r.find(key);
                return it == r.end() ? Currency() : JsonAmount(*it);
            };
            TShowRecord s;
            // Taken only when the value is a JSON string; any other type leaves the field empty,
            // where a direct conversion would throw and end the whole load.
            if (auto it = r.find("SDXM"); it != r.end() && it->is_string()) s.SDXM = it->get<std::string>();
            s.SRE = amount("SRE");
            s.LJSRE = amount("LJSRE");
            s.MSSD = amount("MSSD");
            s.LSMSSR = amount("LSMSSR");
            s.JBYLAOBXF = amount("JBYLAOBXF");
            s.JBYLBXF = amount("JBYLBXF");
            s.SYBXF = amount("SYBXF");
            s.ZFGJJ = amount("ZFGJJ");
            s.BQZXKCHJ = amount("BQZXKCHJ");
            s.ZNJYZCLJ = amount("ZNJYZCLJ");
            s.ZFDKLXZCLJ = amount("ZFDKLXZCLJ");
            s.ZFZJZCLJ = amount("ZFZJZCLJ");
            s.JXJYZCLJ = amount("JXJYZCLJ");
            s.SYLRZCLJ = amount("SYLRZCLJ");
            s.BQZXFJKCHJLJ = amount("BQZXFJKCHJLJ");
            s.NJ = amount("NJ");
            s.SYJKBX = amount("SYJKBX");
            s.SYYLBX = amount("SYYLBX");
            s.QT = amount("QT");
            s.BQQTKCHJ = amount("BQQTKCHJ");
            s.ZYKCDJZE = amount("ZYKCDJZE");
            rows_.push_back(s);
        }
    } catch (const std::exception& e) {
        // Rows added before the failing record stay in rows_, so the grids can still show the part
        // that was read.
        ReportFailure("DoLoadData", e);
    }
}

QString Tfrm_CalcItem_GZXJMX::CellText(int gridIndex, int row, int column) const {
    // An index outside the grids gives an empty text. Indexes follow the order of the push_back
    // calls in InitUIData, so for wages 0 is income and 1 the special deductions.
    if (gridIndex < 0 || gridIndex >= static_cast<int>(Grids.size())) return {};
    return Grids[static_cast<std::size_t>(gridIndex)].text(row, column);
}

void Tfrm_CalcItem_GZXJMX::InitUIData() {
    // Without a payee nothing below is built and Grids stays as it was.
    if (!InitPayee()) return;
    std::string wageName;
    // The item name is looked up once for the whole dialog. If the category manager or the wage
    // manager is not available, it stays empty and the amounts are still shown.
    if (auto category = GetYKYJCategoryManager()) {
        ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ> wages;
        category->GetGZXJManager(wages);
        if (wages) wages->GetSDXMMC(wageName);
    }
    const QString name = QString::fromStdString(wageName);
    const int rows = static_cast<int>(rows_.size());
    // A row's cell: the wage item's name first, then the record's amounts.
    auto cells = [this, name](std::vector<Currency TShowRecord::*> fields) {
        // Returns a callback that owns copies of the name and the field list, because it outlives
        // this function. Column 0 is the name, so column n shows fields[n - 1]: in the first grid
        // column 2 is LJSRE.
        return [this, name, fields](int row, int column) -> QString {
            if (row < 0 || row >= static_cast<int>(rows_.size())) return {};
            if (column == 0) return name;
            // A negative column becomes a very large unsigned number here, so the size check on
            // the next line also turns it into an empty text.
            const std::size_t i = static_cast<std::size_t>(column - 1);
            return i < fields.size() ? Money(rows_[static_cast<std::size_t>(row)].*fields[i]) : QString();
        };
    };
    Grids.push_back(AddGrid(body_, this, "收入及免税",
                            {{"所得项目名称"}, {"本期收入"}, {"上期累计收入"}, {"本期免税收入"}, {"上期累计免税收入"}},
                            rows, 76,
                            cells({&TShowRecord::SRE, &TShowRecord::LJSRE, &TShowRecord::MSSD, &TShowRecord::LSMSSR})));
    Grids.push_back(AddGrid(body_, this, "专项扣除",
                            {{"所得项目名称"}, {"基本养老保险费"}, {"基本医疗保险费"}, {"失业保险费"}, {"住房公积金"}, {"本期合计"}},
                            rows, 116,
                            cells({&TShowRecord::JBYLAOBXF, &TShowRecord::JBYLBXF, &TShowRecord::SYBXF,
                                   &TShowRecord::ZFGJJ, &TShowRecord::BQZXKCHJ})));
    // The label text is also the key that SetAmount uses further down, so the two strings must
    // stay identical, including the full-width colon.
    AddRow(AddSection(""), "累计专项扣除：");
    // The hidden column 2 is paired with DBYL in the field list. Removing just one of them would
    // shift the loan interest, rent and later amounts under the wrong captions.
    Grids.push_back(AddGrid(body_, this, "累计专项附加扣除",
                            {{"所得项目名称"}, {"子女教育"}, {"大病医疗", false}, {"住房贷款利息"}, {"住房租金"},
                             {"赡养老人"}, {"继续教育"}},
                            rows, 116,
                            cells({&TShowRecord::ZNJYZCLJ, &TShowRecord::DBYL, &TShowRecord::ZFDKLXZCLJ,
                                   &TShowRecord::ZFZJZCLJ, &TShowRecord::SYLRZCLJ, &TShowRecord::JXJYZCLJ})));
    AddRow(AddSection(""), "累计专项附加扣除合计：");
    Grids.push_back(AddGrid(body_, this, "其他扣除等信息",
                            {{"所得项目名称"}, {"年金"}, {"商业健康险"}, {"税延养老险"}, {"其他"}, {"准予扣除的捐赠额"}},
                            rows, 116,
                            cells({&TShowRecord::NJ, &TShowRecord::SYJKBX, &TShowRecord::SYYLBX, &TShowRecord::QT,
                                   &TShowRecord::ZYKCDJZE})));
    auto* others = AddSection("");
    AddRow(others, "累计其他扣除：");
    AddRow(others, "累计减除费用：");
    AddRow(others, "累计准予扣除的捐赠额：");
    AddTaxSection(true);
    // The stretch takes up spare height at the end, so the sections stay together at the top when
    // the dialog is taller than its content.
    body_->addStretch();

    // The amounts are set after their rows exist. They come from the item's own values and are not
    // added up from the grid rows, so they do not depend on how many records were loaded.
    SetAmount("累计专项扣除：", ItemValue("ZXKC"));
    SetAmount("累计专项附加扣除合计：", ItemValue("ZXFJKC"));
    SetAmount("累计其他扣除：", ItemValue("QTKC"));
    SetAmount("累计减除费用：", ItemValue("JCFY"));
    SetAmount("累计准予扣除的捐赠额：", ItemValue("ZYKCDJZE"));
    FillTaxRows();
}

// ---- continuous labour ----------------------------------------------------------------------

Tfrm_CalcItem_AccumulateLWBC::Tfrm_CalcItem_AccumulateLWBC(QWidget* parent)
    : TCalcItemDetailDlg("Tfrm_CalcItem_AccumulateLWBC", "劳务报酬所得(保险营销员、证券经纪人、其他连续劳务)明细查看",
                         parent) {
    resize(1015, 586);
    AddIdentitySection();
    body_ = ScrollingBody(body_, ClientArea(), scroll_);
}

Currency Tfrm_CalcItem_AccumulateLWBC::MonthValue(const std::string& key) const {
    // A linear search is enough for one short row. The first match wins if a name occurs twice,
    // and an unknown name gives a default amount.
    for (const auto& [name, value] : monthRow_)
        if (name == key) return value;
    return {};
}

void Tfrm_CalcItem_AccumulateLWBC::DoLoadData() {
    // Both are reset before any early return, so a load that fails or finds nothing does not show
    // the previous payee's figures.
    monthRow_.clear();
    loaded_ = false;
    if (!item_) return;
    try {
        ComPtr<IQWT_YKYJ_TaxItemManagerLWBCAccumulate> labour;
        if (auto category = GetYKYJCategoryManager()) category->GetAccumulateLWBCManager(labour);
        // Thrown inside the try block so that a missing manager is reported through the same
        // handler as other failures below.
        if (!labour) throw std::runtime_error("创建劳务报酬管理接口失败！");
        std::string sdyf, sdzm, nsrid, amounts;
        item_->GetSDYF(sdyf);
        item_->GetSDZM(sdzm);
        item_->GetNSRID(nsrid);
        const std::int32_t found = labour->GetMonthAmounts(sdyf, sdzm, nsrid, amounts);
        // A negative result is an error whose text comes from the manager, with a general message
        // if there is none. Of the other results only 1 goes on; the rest return without a message
        // and leave the grids without rows.
        if (found < 0) {
            ComPtr<IErrorInfo> error;
            labour->GetErrorInfo(error);
            std::string text;
            if (error) error->GetErrorMsg(text);
            GetUIService()->ShowInfo(text.empty() ? "查询数据失败，请联系主管税务机关。" : text, 0);
            return;
        }
        if (found != 1) return;
        // The amounts arrive as one text of name=value pairs, for example SRE=5000.00;FY=1000.00.
        // A piece without an equals sign is skipped, and a value that can't be parsed is stored as
        // a default amount.
        for (const auto& pair : split(amounts, ";", true)) {
            const auto eq = pair.find('=');
            if (eq == std::string::npos) continue;
            monthRow_.emplace_back(pair.substr(0, eq), Currency::parse(pair.substr(eq + 1)).value_or(Currency()));
        }
        // Set only after the whole text has been read, so an exception halfway leaves the grids
        // without rows instead of showing a partial month.
        loaded_ = true;
    } catch (const std::exception& e) {
        ReportFailure("DoLoadData", e);
    }
}

QString Tfrm_CalcItem_AccumulateLWBC::CellText(int gridIndex, int row, int column) const {
    if (gridIndex < 0 || gridIndex >= static_cast<int>(Grids.size())) return {};
    return Grids[static_cast<std::size_t>(gridIndex)].text(row, column);
}

void Tfrm_CalcItem_AccumulateLWBC::InitUIData() {
    if (!InitPayee()) return;
    // There is at most one month row, so the first two grids have one line or none.
    const int rows = loaded_ ? 1 : 0;
    Grids.push_back(AddGrid(body_, this, "收入及免税",
                            {{"本期收入"}, {"本期费用"}, {"本期免税收入"}, {"上期累计收入"}, {"上期累计费用"}, {"上期累计免税收入"}},
                            rows, 76, [this](int, int column) -> QString {
                                switch (column) {
                                    case 0: return Money(MonthValue("SRE"));
                                    case 1: return Money(MonthValue("FY"));
                                    case 2: return Money(MonthValue("MSSD"));
                                    // The item holds the year's cumulative values, so the earlier
                                    // months are what is left after taking off this month: 30000
                                    // in total with 10000 this month shows 20000.
                                    case 3: return Money(ItemValue("SRE") - MonthValue("SRE"));
                                    case 4: return Money(ItemValue("FY") - MonthValue("FY"));
                                    // The exempt income is named MSSR in the item's values but
                                    // MSSD in the month row, so the two keys differ on purpose.
                                    case 5: return Money(ItemValue("MSSR") - MonthValue("MSSD"));
                                    default: return {};
                                }
                            }));
    Grids.push_back(AddGrid(body_, this, "本期其他扣除信息",
                            {{"商业健康保险"}, {"税延养老保险"}, {"展业成本"}, {"允许扣除的税费"}, {"其他"}}, rows, 116,
                            [this](int, int column) -> QString {
                                // The key order must match the five captions above, because the
                                // column number is the index into this array.
                                static const char* keys[] = {"SYJKBX", "SYYLBX", "ZYCB", "YXKCDSF", "QT"};
                                return column >= 0 && column < 5 ? Money(MonthValue(keys[column])) : QString();
                            }));
    // One loaded month gives two lines here, the current period and the cumulative one, and no
    // data gives none, hence rows * 2.
    Grids.push_back(AddGrid(body_, this, "扣除信息",
                            {{""}, {"减除费用"}, {"其他扣除"}, {"准予扣除的捐赠额", false}, {"减免税额"}}, rows * 2, 116,
                            [this](int row, int column) -> QString {
                                const bool month = row == 0;
                                switch (column) {
                                    case 0: return month ? QStringLiteral("本期") : QStringLiteral("累计");
                                    case 1:
                                        // The month's deduction is capped at the cumulative one:
                                        // 5000 for the month against 3000 in total shows 3000,
                                        // while 5000 against 10000 shows 5000.
                                        return Money(month ? std::min(ItemValue("JCFY"), MonthValue("JCFY"))
                                                           : ItemValue("JCFY"));
                                    // The two lines read different keys, as the month row holds
                                    // its total of other deductions under BQQTKCHJ and the item
                                    // under QTKC.
                                    case 2: return Money(month ? MonthValue("BQQTKCHJ") : ItemValue("QTKC"));
                                    // This column is hidden but keeps number 3, so the tax relief
                                    // stays at case 4.
                                    case 3: return Money(month ? MonthValue("ZYKCDJZE") : ItemValue("ZYKCDJZE"));
                                    case 4: return Money(month ? MonthValue("JMSE") : ItemValue("JMSE"));
                                    default: return {};
                                }
                            }));
    AddTaxSection(true);
    body_->addStretch();
    // Runs after AddTaxSection, which must have created the rows that are filled here.
    FillTaxRows();
}

}  // namespace qwt::wagetax::views
