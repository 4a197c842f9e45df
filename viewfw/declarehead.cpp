/*
 * Builds the widgets that declaration pages share and runs their export and payment steps. The
 * builders return plain structs of pointers; the widgets belong to the Qt parent, and clicks or
 * hover reach the page through the event filter it passes in. BuildDeclareBody nests
 * BuildDeclareMemo in its splitter. The export functions put their questions and messages through
 * the UI service, and the payment offer opens a platform function once the agent agrees.
 */
#include "viewfw/declarehead.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QDesktopServices>
#include <QTextBlock>
#include <QUrl>
#include <QVBoxLayout>
#include <cerrno>
#include <stdexcept>
#include <filesystem>
#include <system_error>

#include "kernel/bo/declare/desk.h"
#include "kernel/bo/declare/states.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "viewfw/failurereport.h"
#include "viewfw/grid/vstviewer.h"

namespace qwt::viewfw {

void SetLabelColor(QLabel* label, const QColor& color) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
}

// The label only looks like a link: it handles no click itself, so the caller must install an
// event filter on it. The text is read as UTF-8.
QLabel* NewLinkLabel(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    QFont f = label->font();
    f.setUnderline(true);
    label->setFont(f);
    SetLabelColor(label, QColor(66, 133, 244));
    label->setCursor(Qt::PointingHandCursor);
    return label;
}

// The two rows are fixed at 48 and 46 pixels, so height must be at least 94 plus the layout's
// spacing or they do not fit. The month, kind and state labels start empty, and pnlOperaterRight
// is an empty panel for the page's commands.
TDeclareHead BuildDeclareHead(QWidget* parent, int height, int commandsWidth, QObject* filter) {
    TDeclareHead h;
    h.panel = new QWidget(parent);
    h.panel->setObjectName("pnlHead");
    h.panel->setFixedHeight(height);
    auto* head = new QVBoxLayout(h.panel);
    head->setContentsMargins(0, 0, 0, 0);
    auto* unit = new QWidget(h.panel);
    unit->setFixedHeight(48);
    auto* unitRow = new QHBoxLayout(unit);
    auto* marker = new QLabel(unit);
    marker->setFixedSize(4, 16);
    marker->setStyleSheet("background: rgb(66,133,244);");
    h.lbl_NY = new QLabel(unit);
    h.lbl_NY->setObjectName("lbl_NY");
    auto* caption = h.lblBBInfo = new QLabel(QStringLiteral("申报表报送"), unit);
    QFont bold = h.lbl_NY->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    h.lbl_NY->setFont(bold);
    caption->setFont(bold);
    unitRow->addWidget(marker);
    unitRow->addWidget(h.lbl_NY);
    unitRow->addWidget(caption);
    unitRow->addStretch();
    head->addWidget(unit);

    auto* operater = new QWidget(h.panel);
    operater->setFixedHeight(46);
    auto* opRow = new QHBoxLayout(operater);
    opRow->setContentsMargins(0, 0, 0, 0);
    auto* status1 = new QWidget(operater);
    status1->setFixedWidth(96);
    auto* s1 = new QVBoxLayout(status1);
    // Two text lines in the 46-pixel row: no frame margins, or the second line is cut.
    s1->setContentsMargins(0, 2, 0, 2);
    s1->setSpacing(2);
    s1->addWidget(new QLabel(QStringLiteral("申报类型"), status1));
    h.lblSBLX = new QLabel(status1);
    h.lblSBLX->setObjectName("lblSBLX");
    s1->addWidget(h.lblSBLX);
    opRow->addWidget(status1);
    h.pnlStatus2 = new QWidget(operater);
    auto* s2 = new QVBoxLayout(h.pnlStatus2);
    s2->setContentsMargins(0, 2, 0, 2);
    s2->setSpacing(2);
    s2->addWidget(new QLabel(QStringLiteral("申报状态"), h.pnlStatus2));
    auto* statusRow = new QHBoxLayout();
    h.lblStatus = new QLabel(h.pnlStatus2);
    h.lblStatus->setObjectName("lblStatus");
    h.lblUpdate = NewLinkLabel("(更新)", h.pnlStatus2);
    h.lblUpdate->setObjectName("lblUpdate");
    h.lblUpdate->setVisible(false);
    // Without a filter the update link is drawn but does nothing.
    if (filter) h.lblUpdate->installEventFilter(filter);
    statusRow->addWidget(h.lblStatus);
    statusRow->addSpacing(4);
    statusRow->addWidget(h.lblUpdate);
    statusRow->addStretch();
    s2->addLayout(statusRow);
    h.pnlStatus2->setMinimumWidth(220);  // room for the longest state with its update link
    opRow->addWidget(h.pnlStatus2);
    opRow->addStretch();
    h.pnlOperaterRight = new QWidget(operater);
    h.pnlOperaterRight->setObjectName("pnlOperaterRight");
    h.pnlOperaterRight->setFixedWidth(commandsWidth);
    opRow->addWidget(h.pnlOperaterRight);
    head->addWidget(operater);
    return h;
}

void SetDeclareMemoHover(QPlainTextEdit* memo, bool over) {
    // Both states keep a 1-pixel border; at rest it has the background's colour. Dropping it
    // instead would shift the text by a pixel each time the pointer came or went.
    memo->setStyleSheet(over ? "QPlainTextEdit { background: rgb(244,246,249); border: 1px solid rgb(66,133,244); }"
                             : "QPlainTextEdit { background: rgb(244,246,249); border: 1px solid rgb(244,246,249); }");
}

TDeclareMemo BuildDeclareMemo(QWidget* parent, QObject* filter) {
    TDeclareMemo m;
    m.panel = new QWidget(parent);
    m.panel->setObjectName("pnlBottom");
    auto* bottom = new QVBoxLayout(m.panel);
    bottom->setContentsMargins(0, 0, 0, 0);
    m.mmoInfo = new QPlainTextEdit(m.panel);
    m.mmoInfo->setObjectName("mmoInfo");
    m.mmoInfo->setReadOnly(true);
    SetDeclareMemoHover(m.mmoInfo, false);
    // The export link has a strip of its own above the text: laid over the text, it hid the end of
    // the first line the server sent.
    auto* strip = new QHBoxLayout();
    strip->setContentsMargins(0, 2, 20, 2);
    strip->addStretch();
    m.pnlStreamInfo = NewLinkLabel("导出结果", m.panel);
    m.pnlStreamInfo->setObjectName("pnlStreamInfo");
    strip->addWidget(m.pnlStreamInfo);
    bottom->addLayout(strip);
    bottom->addWidget(m.mmoInfo);
    if (filter) {
        m.mmoInfo->installEventFilter(filter);
        m.pnlStreamInfo->installEventFilter(filter);
    }
    return m;
}

TDeclareBody BuildDeclareBody(QWidget* parent, const char* gridName,
                              const std::vector<std::pair<const char*, int>>& columns, QObject* filter) {
    TDeclareBody b;
    b.split = new QSplitter(Qt::Vertical, parent);
    b.split->setObjectName("splBottom");
    b.split->setHandleWidth(12);
    // Dragging the handle cannot shrink the grid or the memo to nothing.
    b.split->setChildrenCollapsible(false);
    b.grid = new grid::TVSTTree(b.split);
    b.grid->setObjectName(gridName);
    grid::TVstUtils::InitVstStyle(b.grid);
    std::vector<grid::TVSTHeaderColumn> header;
    for (const auto& [caption, width] : columns) {
        grid::TVSTHeaderColumn c;
        c.Text = QString::fromUtf8(caption);
        c.Width = width;
        // header.size() is the index of the column being built: with four columns, 0 and 3 align
        // left, 1 and 2 right. A single column is both first and last, so it aligns left.
        c.Alignment = header.empty() || header.size() + 1 == columns.size() ? Qt::AlignLeft : Qt::AlignRight;
        header.push_back(c);
    }
    b.grid->SetHeaderColumns(std::move(header), 0);
    b.split->addWidget(b.grid);
    b.memo = BuildDeclareMemo(b.split, filter);
    b.split->addWidget(b.memo.panel);
    // Index 0 is the grid, added first: it takes the extra height when the window grows, and the
    // memo keeps its own.
    b.split->setStretchFactor(0, 1);
    return b;
}

void ExportMemoLines(QPlainTextEdit* memo) {
    if (!memo || memo->toPlainText().isEmpty()) return;
    auto ui = GetUIService();
    std::string target;
    if (!ui || !ui->SaveFileDialog(target, "导出", ".txt", "文本文件(*.txt)|*.txt")) return;
    std::string body;
    // Each block is one paragraph without its break, so a memo of the lines a and b is written as
    // "a\r\nb\r\n", in UTF-8.
    for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) body += b.text().toStdString() + "\r\n";
    const bool saved = SavePrivateFile(target, body);
    // Taken at once, as the calls below may overwrite errno before the message is built.
    const int lastError = errno;
    std::error_code ec;
    if (saved && std::filesystem::exists(target, ec)) {
        // A bare file name has no parent folder, so the path is made absolute first; if that
        // fails, the target is used as given.
        std::filesystem::path folder = std::filesystem::absolute(std::filesystem::path(target), ec);
        folder = (ec ? std::filesystem::path(target) : folder).parent_path();
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
        ui->ShowInfo("文件保存成功。", 0);
    } else {
        ui->ShowInfo(Format("保存文件出错：%s", std::error_code(lastError, std::generic_category()).message()), 0);
    }
}

std::string DeclareFormPath(const std::string& chosen, bool hall) {
    const std::string name = trim(chosen);
    const std::string ext = hall ? ".zip" : ".xlsx";
    // The comparison ignores case and the extension is appended, not swapped: for the hall "a.ZIP"
    // stays, "a" becomes "a.zip" and "a.xlsx" becomes "a.xlsx.zip".
    return lowerCase(std::filesystem::path(name).extension().string()) == ext ? name : name + ext;
}

// Missing services or a missing export manager throw, so the caller must catch; a refusal by the
// agent and a failed export both return false, the failure after a message.
bool ExportDeclareForm(const TDeclareFormExport& form, IQWT_ExportMgr* exporter) {
    auto funcs = GetBaseFuncs();
    auto ui = GetUIService();
    if (!funcs || !ui) throw std::runtime_error("获取界面服务失败，无法导出。");
    if (!exporter) throw std::runtime_error("创建申报表导出管理接口失败！");
    const bool hall = form.hall;
    if (hall && ui->AskYesNo("导出的文件请勿修改，否则可能无法在办税服务厅导入。如需修改，请在扣缴端修改完成后再导出。") != 1)
        return false;
    std::string agent;
    if (auto kjywr = GetGlobalKjywrInfo()) kjywr->GetKJYWRMC(agent);
    // chosen goes into the dialog as the suggested name and comes back as the agent's choice. The
    // struct gives neither pattern a default, so the caller must set the one that hall selects; it
    // takes the agent's name, then the month.
    std::string chosen = Format(hall ? form.hallName : form.standardName, agent, form.month);
    // The standard layout is written as an .xlsx workbook: the filter and the name say so.
    if (!ui->SaveFileDialog(chosen, hall ? "导出大厅表样" : "导出标准表样", hall ? ".zip" : ".xlsx",
                            hall ? "导出zip文件（*.zip）|*.zip" : "导出EXCEL文件（*.xlsx）|*.xlsx"))
        return false;
    const std::string path = DeclareFormPath(chosen, hall);
    std::error_code ec;
    // Asked here for the final path, since an extension added by DeclareFormPath makes a name the
    // dialog has not seen.
    if (std::filesystem::exists(path, ec)) {
        if (ui->AskYesNo(std::filesystem::path(path).filename().string() + "文件已存在。\r\n要替换它吗？") != 1)
            return false;
        // Tested before the old file is removed, so a file in use is left in place.
        if (funcs->IsFileInUse(path)) {
            ui->ShowInfo("\"" + path + "\"文件正在被使用，请先关闭该文件，再进行本操作。", 0);
            return false;
        }
        std::filesystem::remove(path, ec);
    }
    ComPtr<IProgressView> progress;
    ui->GetProgressView(progress);
    // Only the hall export takes the params; zero means success for both.
    const std::int32_t result = hall ? exporter->ExportHallExcel(path, form.params, progress.get())
                                     : exporter->ExportStandardExcel(path, progress.get());
    if (result != 0) {
        ComPtr<IErrorInfo> error;
        exporter->GetErrorInfo(error);
        std::string message;
        if (error) error->GetErrorMsg(message);
        ui->ShowInfo(message, 0);
        return false;
    }
    ui->ShowInfo("导出申报表成功！", 0);
    return true;
}

std::string ExportFormParams(const std::string& entryName) {
    if (entryName == "export_standard_form") return "form=standard;";
    if (entryName == "export_hall_form") return "form=hall;";
    return {};
}

// The return value tells the caller that the payment offer applied, not the answer: declining
// still gives true. A missing configuration, another way of paying or a record not up for payment
// gives false without a question.
bool OfferPaymentAfterDeclare(IQWT_DeclareInfo* record) {
    auto config = GetGlobalSysConfig();
    if (!config || !PaysInClient(config->GetPayType()) || !DeskOffersPaymentAfterSend(record)) return false;
    auto ui = GetUIService();
    if (ui && ui->Confirm("申报成功，是否立即办理缴税业务？", 0)) {
        std::string params = "CloseOldForm=1;";  // the host may write its answer into it
        auto platform = GetPlatformManager();
        // A missing platform is reported like a refusal; the report gets params as the host left
        // it.
        if (!platform || !platform->OpenFunction(0, "M9300-20-00-00-00", params))
            ReportRefusedOpen(params, "OfferPaymentAfterDeclare");
    }
    return true;
}

}  // namespace qwt::viewfw
