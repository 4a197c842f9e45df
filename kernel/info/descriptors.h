/*
 * Declares the pager, which computes its answers from a list it watches, and three descriptors
 * that are plain storage behind an interface. The pager needs Init or InitWithNewPage first, since
 * without a page list GetPageItems gives null. The import, export and print descriptors also
 * publish their fields by name in a property table, so the accessors and the table reach the same
 * storage. Their Reset prepares an object for another use.
 */
#pragma once
// Descriptors that managers and views pass between them: the pager of a grid, and the settings
// of a spreadsheet import, an export and a print run.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/businessobject.h"

namespace qwt {

// Cuts Source into pages of PageSize items; the current page is copied into PageItems on demand.
// While it holds Source, the pager is Source's change handler, so additions and deletions mark
// the page dirty.
class TPageInfo : public BusinessObject<IPageInfo> {
    QWT_CLASS_NAME(TPageInfo)

public:
    // Holds only until Init or SetPageSize sets a size; a size below 1 given to either becomes 1,
    // not this default.
    static constexpr std::int32_t DefaultPageSize = 1000;
    // Lies above TErrorInfo::InternalCodeFrom (1000000), so GetErrorText shows the fixed text with
    // this code, while the reason itself stays in the message and the log.
    static constexpr std::int32_t InitFailedCode = 1000001;

    TPageInfo();
    ~TPageInfo() override;

    // Hands out the pager's own object, not a copy, so a caller that keeps it also sees the
    // outcome of a later Init.
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = errorInfo_; }
    std::int32_t GetTotalCount() override;
    std::int32_t GetPageCount() override;
    std::int32_t GetPageSize() override { return pageSize_; }
    std::int32_t GetCurrentPage() override;
    void GetSource(ComPtr<IItems>& out) override { out = source_; }
    void GetPageItems(ComPtr<IItems>& out) override;
    void SetCurrentPage(std::int32_t page) override;
    void SetPageSize(std::int32_t size) override;
    TBusinessObject* GetObject() override { return this; }
    // Gives 0, or -1 with the reason in the error information. The current page and the total from
    // SetTotalCount stay as they were.
    std::int32_t Init(IItems* source, IItems* pageItems, std::int32_t pageSize) override;
    bool NextPage() override;
    bool PriorPage() override;
    void GotoPage(std::int32_t page) override { SetCurrentPage(page); }
    bool IsLastPage() override;
    bool IsFirstPage() override;
    void BuildPage() override;
    std::int32_t InitWithNewPage(IItems* source, std::int32_t pageSize) override;
    // A negative count goes back to counting Source. With a Source set, this total changes
    // GetTotalCount but not the pages: a total of 5000 over 2500 items still gives 3 pages of
    // 1000.
    void SetTotalCount(std::int32_t count) override { totalCount_ = count; }
    // Only kept for the caller; no paging method of this class reads the bounds.
    void SetBounds(std::int32_t a, std::int32_t b) override { boundA_ = a; boundB_ = b; }
    void GetBounds(std::int32_t& a, std::int32_t& b) override { a = boundA_; b = boundB_; }

    // Called by onSourceChanged, so an override also hears of changes in Source. SetCurrentPage,
    // SetPageSize and Init set the flag directly and bypass it.
    virtual void MarkDirty() { dirty_ = true; }
    bool isDirty() const { return dirty_; }

private:
    // Static because the list's handler is a plain function with a context pointer; the context is
    // the pager itself.
    static void onSourceChanged(void* context, IInterface* item, ListNotification action);
    void hookSource(IItems* source);
    void unhookSource();
    std::int32_t sourceCount();
    std::int32_t initFailed(const std::string& reason);

    // Created in the constructor and used without a null test.
    ComPtr<IErrorInfo> errorInfo_;
    // Starts true so that the first BuildPage with a page list does its copying; only BuildPage
    // clears it.
    bool dirty_ = true;
    std::int32_t currentPage_ = 0;  // 1-based; 0 until a page is chosen
    std::int32_t pageSize_ = DefaultPageSize;
    // A counted reference, so the list stays alive while the pager is hooked to it.
    ComPtr<IItems> source_;
    // Emptied at each rebuild, so items that others add to it are lost with the next one.
    ComPtr<IItems> pageItems_;
    std::int32_t totalCount_ = -1;  // -1: the count of Source
    std::int32_t boundA_ = 0;
    std::int32_t boundB_ = 0;
};

// Checks and interprets none of its values; their meaning lies with the code that fills and reads
// them.
class TImportInfo : public BusinessObject<IImportInfo> {
    QWT_PROPERTIES(TImportInfo, TBusinessObject,
        qwt::prop("ImportText1", &TImportInfo::importText1_),
        qwt::prop("ImportNumber", &TImportInfo::importNumber_),
        qwt::prop("ImportText2", &TImportInfo::importText2_),
        qwt::prop("ImportText3", &TImportInfo::importText3_))

public:
    void GetImportText1(std::string& out) override { out = importText1_; }
    std::int32_t GetImportNumber() override { return importNumber_; }
    void GetImportText2(std::string& out) override { out = importText2_; }
    void GetImportText3(std::string& out) override { out = importText3_; }
    void SetImportText1(const std::string& v) override { importText1_ = v; }
    void SetImportNumber(std::int32_t v) override { importNumber_ = v; }
    void SetImportText2(const std::string& v) override { importText2_ = v; }
    void SetImportText3(const std::string& v) override { importText3_ = v; }
    TBusinessObject* GetObject() override { return this; }
    void Reset() override;

private:
    std::string importText1_;
    std::int32_t importNumber_ = 0;
    std::string importText2_;
    std::string importText3_;
};

class TExportInfo : public BusinessObject<IExportInfo> {
    QWT_PROPERTIES(TExportInfo, TBusinessObject,
        qwt::prop("FileName", &TExportInfo::fileName_),
        qwt::prop("ExportNumber", &TExportInfo::exportNumber_),
        qwt::prop("ExportMode", &TExportInfo::exportMode_),
        qwt::prop("ExportItems", &TExportInfo::exportItems_),
        qwt::prop("ExportText", &TExportInfo::exportText_))

public:
    static constexpr std::int32_t ModeList = 0;    // set by the export dialog for a list export
    static constexpr std::int32_t ModeOther = 1;
    static constexpr std::int32_t ModeNone = -1;   // after Reset

    void GetFileName(std::string& out) override { out = fileName_; }
    std::int32_t GetExportNumber() override { return exportNumber_; }
    std::int32_t GetExportMode() override { return exportMode_; }
    void GetExportText(std::string& out) override { out = exportText_; }
    void GetExportItems(ComPtr<IItems>& out) override { out = exportItems_; }
    void SetFileName(const std::string& v) override { fileName_ = v; }
    void SetExportNumber(std::int32_t v) override { exportNumber_ = v; }
    void SetExportMode(std::int32_t v) override { exportMode_ = v; }
    // The list is shared with the caller, so Reset empties the caller's list as well.
    void SetExportItems(IItems* v) override { exportItems_ = v; }
    void SetExportText(const std::string& v) override { exportText_ = v; }
    TBusinessObject* GetObject() override { return this; }
    // Empties the item list but keeps it: the caller that gave it may still fill it.
    void Reset() override;

private:
    std::string fileName_;
    std::int32_t exportNumber_ = 0;
    // A new object therefore reads as ModeList, a reset one as ModeNone.
    std::int32_t exportMode_ = 0;
    ComPtr<IItems> exportItems_;
    std::string exportText_;
};

class TPrintInfo : public BusinessObject<IPrintInfo> {
    QWT_PROPERTIES(TPrintInfo, TBusinessObject,
        qwt::prop("PrintNumber1", &TPrintInfo::printNumber1_),
        qwt::prop("PrintNumber2", &TPrintInfo::printNumber2_),
        qwt::prop("PrintObject", &TPrintInfo::printObject_),
        qwt::prop("PrintText", &TPrintInfo::printText_))

public:
    std::int32_t GetPrintNumber2() override { return printNumber2_; }
    std::int32_t GetPrintNumber1() override { return printNumber1_; }
    void GetPrintText(std::string& out) override { out = printText_; }
    void GetPrintObject(ComPtr<IInterface>& out) override { out = printObject_; }
    void SetPrintNumber2(std::int32_t v) override { printNumber2_ = v; }
    void SetPrintNumber1(std::int32_t v) override { printNumber1_ = v; }
    void SetPrintObject(IInterface* v) override { printObject_ = v; }
    void SetPrintText(const std::string& v) override { printText_ = v; }
    TBusinessObject* GetObject() override { return this; }
    // PrintNumber2 is left as it is.
    void Reset() override;

private:
    // 0 in a new object, but -1 after Reset.
    std::int32_t printNumber1_ = 0;
    std::int32_t printNumber2_ = 0;
    // Held as a bare IInterface: nothing here looks into the object, and Reset drops the
    // reference.
    ComPtr<IInterface> printObject_;
    std::string printText_;
};

// Body of the export "NewPrintInfo": a new object, its one reference handed to the caller.
void NewPrintInfoImpl(IPrintInfo** out);

}  // namespace qwt
