/*
 * Writes lists of batches or detail lines into workbooks made from templates. The three exports
 * share exportRows, which opens the template, drives the progress view, calls the given row writer
 * once per element and then saves. Each writer decides the rows and columns itself and turns
 * months and amounts into text through monthText and amountText. WriteExportReport is a separate
 * step for after a successful save.
 */
#include "pay/core/channels/exports.h"

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "pay/core/access.h"
#include "pay/core/channels/workbook.h"

namespace qwt::pay {

namespace {

std::string monthText(const std::string& sdyf) {
    std::string out;
    if (auto bf = GetGlobalBaseFuncs()) bf->FormatDateText(sdyf, "yyyy年MM月", out);
    return out;
}

// 3 becomes "3.00", so a rate cell reads "3.00%" once the sign is added.
std::string amountText(Currency value) { return value.round2(RoundMode::HalfUp).toString(2); }

// The shared frame: the template opened, the view run once per element, the save after the last.
template <class Rows, class WriteRow>
std::int32_t exportRows(const char* templateName, const std::string& fileName, const Rows& rows,
                        IProgressView* progress, WriteRow&& writeRow) {
    // Tested before the template is opened, so an empty list creates no workbook and starts no
    // view.
    if (rows.empty()) return -1;
    TemplateWorkbook book(templateName);
    SheetWriter w(book.sheet(0));
    ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
    view->Start("正在导出", static_cast<std::int32_t>(rows.size()), "导出进度");
    // Finishes the view also when a row writer throws. It is declared after view, so it is
    // destroyed first and its bare pointer is still valid.
    struct Finish {
        IProgressView* view;
        ~Finish() { view->Finish(); }
    } finish{view.get()};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        view->SetPosition(static_cast<std::int32_t>(i));
        view->ProcessMessages();
        writeRow(w, i);
    }
    return book.save(fileName) ? 0 : -1;
}

}  // namespace

Currency PaidAmount(const std::string& kkfhdm, Currency sjse, Currency ybtse) {
    // With "000", SJSE 0 and YBTSE 120.50 this gives 120.50; with SJSE 100.00 it gives 100.00;
    // with any other code and SJSE 0 it gives 0.
    return kkfhdm == "000" && sjse == Currency() ? ybtse : sjse;
}

std::int32_t ExportPaymentDetails(const std::string& fileName, const std::vector<ExportBatch>& batches,
                                  IProgressView* progress) {
    // Has to come before front(), which is undefined on an empty vector; the test in exportRows
    // would be too late.
    if (batches.empty()) return -1;
    std::string earliest = batches.front().sdyf, latest = earliest;
    // The row is counted up before each write: a first batch with two lines takes rows 3 to 5, and
    // the next batch starts at row 6.
    int row = 2;
    bool headDone = false;
    return exportRows("缴款明细打印.xls", fileName, batches, progress, [&](const SheetWriter& w, std::size_t i) {
        if (!headDone) {
            std::string name;
            if (auto agent = GetGlobalKjywrInfo()) agent->GetKJYWRMC(name);
            w.text(2, 1, name);
            headDone = true;
        }
        const ExportBatch& b = batches[i];
        // Comparing texts is enough, as "yyyyMM" sorts by time: "202312" comes before "202401".
        if (b.sdyf < earliest) earliest = b.sdyf;
        if (b.sdyf > latest) latest = b.sdyf;
        ++row;
        w.text(0, row, std::to_string(i + 1));
        w.text(1, row, monthText(b.sdyf));
        w.text(2, row, GetBBLBMC(b.bblb));
        w.text(7, row, amountText(b.ybtse));
        w.text(8, row, b.jkqx);
        for (const ExportLine& l : b.lines) {
            ++row;
            w.text(3, row, l.zspmmc);
            w.text(4, row, amountText(l.sl) + "%");
            w.text(5, row, l.skssqQ);
            w.text(6, row, l.skssqZ);
            w.text(7, row, amountText(l.ybtse));
            w.text(8, row, l.jkqx);
        }
        // The covered months are known only after the last batch, so this part of the head is
        // written at the end.
        if (i + 1 == batches.size()) {
            w.text(6, 1, monthText(earliest));
            w.text(8, 1, monthText(latest));
        }
    });
}

std::int32_t ExportBatchHistory(const std::string& fileName, const std::vector<ExportBatch>& batches,
                                IProgressView* progress) {
    return exportRows("缴款批次查询.xls", fileName, batches, progress, [&](const SheetWriter& w, std::size_t i) {
        const ExportBatch& b = batches[i];
        const int row = static_cast<int>(i) + 1;
        w.text(0, row, std::to_string(i + 1));
        w.text(1, row, monthText(b.sdyf));
        w.text(2, row, GetBBLBMC(b.bblb));
        w.text(3, row, amountText(b.ybtse));
        w.text(4, row, amountText(PaidAmount(b.kkfhdm, b.sjse, b.ybtse)));
        w.text(5, row, b.jkrq);
        w.text(6, row, b.jkztText);
    });
}

std::int32_t ExportLineHistory(const std::string& fileName, const std::vector<ExportLine>& lines,
                               const std::optional<std::string>& kkfhdm, IProgressView* progress) {
    return exportRows("缴款明细查询.xls", fileName, lines, progress, [&](const SheetWriter& w, std::size_t i) {
        const ExportLine& l = lines[i];
        const int row = static_cast<int>(i) + 1;
        w.text(0, row, l.zspmmc);
        w.text(1, row, amountText(l.sl) + "%");
        w.text(2, row, l.skssqQ);
        w.text(3, row, l.skssqZ);
        w.text(4, row, amountText(l.ybtse));
        // Without a code the recorded SJSE is shown, even when it is 0.
        w.text(5, row, amountText(kkfhdm ? PaidAmount(*kkfhdm, l.sjse, l.ybtse) : l.sjse));
        w.text(6, row, l.jkqx);
    });
}

std::string WriteExportReport(const std::string& fileName) {
    std::string path;
    if (auto bf = GetGlobalBaseFuncs()) bf->GetTempFileName(".~tmp", path);
    // Both failures raise, so a returned path names a file that was written.
    if (path.empty()) throw std::runtime_error("创建临时文件失败。");
    if (!SavePrivateFile(path, toGbk("保存成功。文件路径：" + fileName))) throw std::runtime_error("写入临时文件失败。");
    return path;
}

}  // namespace qwt::pay
