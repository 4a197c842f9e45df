#pragma once
// What the declaration pages of every income family show alike: the head (the month with the
// page's caption, the return's kind and state with the "(更新)" link, and the panel on the right
// that takes the commands) and the message area (a read-only memo with its "导出结果" link). The
// pages own the widgets (children of the parent given) and their behaviour; a click on either link
// and the pointer entering or leaving the memo go to the filter given.
#include <QColor>
#include <QObject>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "kernel/intf/declareinfo.h"
#include "viewfw/grid/vsttree.h"

class QLabel;
class QPlainTextEdit;
class QSplitter;
class QWidget;

namespace qwt::viewfw {

struct TDeclareHead {
    QWidget* panel = nullptr;
    QLabel* lbl_NY = nullptr;
    QLabel* lblBBInfo = nullptr;
    QLabel* lblSBLX = nullptr;
    QLabel* lblStatus = nullptr;
    QLabel* lblUpdate = nullptr;  // hidden until the state asks for it
    QWidget* pnlStatus2 = nullptr;
    QWidget* pnlOperaterRight = nullptr;
};
TDeclareHead BuildDeclareHead(QWidget* parent, int height, int commandsWidth, QObject* filter);

struct TDeclareMemo {
    QWidget* panel = nullptr;
    QPlainTextEdit* mmoInfo = nullptr;
    QLabel* pnlStreamInfo = nullptr;
};
TDeclareMemo BuildDeclareMemo(QWidget* parent, QObject* filter);
// The memo's border while the pointer is over it, and after.
void SetDeclareMemoHover(QPlainTextEdit* memo, bool over);

// The pages' lower part: the return's grid (its columns of captions and widths, the first and the
// last left-aligned, the amounts between them right-aligned) above the message area, in a
// splitter the agent may move. The grid's rows and behaviour are the page's.
struct TDeclareBody {
    QSplitter* split = nullptr;
    grid::TVSTTree* grid = nullptr;
    TDeclareMemo memo;
};
TDeclareBody BuildDeclareBody(QWidget* parent, const char* gridName,
                              const std::vector<std::pair<const char*, int>>& columns, QObject* filter);

// "导出结果": the memo's lines saved to a text file the agent names (owner only), its folder opened
// and "文件保存成功。" shown, or "保存文件出错：" with the system's reason. Nothing for an empty memo.
void ExportMemoLines(QPlainTextEdit* memo);
// After a declaration that waits for payment, when the configuration pays through the platform:
// asks whether to pay now and opens the payment on yes. True when it asked.
bool OfferPaymentAfterDeclare(IQWT_DeclareInfo* record);

// The return exported as a workbook of the standard layout or the hall package, after the page's
// own checks passed: the hall's warning asked, the file chosen (the suggested name is the
// family's pattern with the agent's name and the month), an existing file replaced only when the
// agent agrees and no program holds it open, then the export manager's result told. True when the
// file was written.
struct TDeclareFormExport {
    bool hall = false;
    const char* hallName;      // Format pattern of the agent's name and the month
    const char* standardName;  // the same for the standard workbook
    std::string month;         // yyyyMM
    std::string params;        // handed to the hall export
};
bool ExportDeclareForm(const TDeclareFormExport& form, IQWT_ExportMgr* exporter);
// The file the export writes for the name chosen in the save dialog: the standard layout is an
// .xlsx workbook, the hall package a .zip; the extension is added only when the name lacks it.
std::string DeclareFormPath(const std::string& chosen, bool hall);
// The parameters of the export drop-down's entry ("export_standard_form", "export_hall_form");
// empty for another name.
std::string ExportFormParams(const std::string& entryName);

void SetLabelColor(QLabel* label, const QColor& color);
// An underlined link label in the link colour with the hand cursor.
QLabel* NewLinkLabel(const char* text, QWidget* parent);

}  // namespace qwt::viewfw
