/*
 * Cuts a source list into pages and resets the descriptors for import, export and printing. Init
 * hooks the pager to Source; after that a change of the list, the page number or the page size
 * only sets a dirty flag, and items are copied when GetPageItems or BuildPage is next called. Page
 * count and current page are worked out from the live count on each call, so they follow Source
 * without a rebuild.
 */
#include "kernel/info/descriptors.h"

#include <algorithm>
#include <exception>

#include "kernel/bo/items.h"
#include "kernel/info/errorinfo.h"
#include "kernel/log.h"

namespace qwt {

// ---- TPageInfo -------------------------------------------------------------------------------

TPageInfo::TPageInfo() : errorInfo_(makeCom<TErrorInfo>()) {}

TPageInfo::~TPageInfo() {
    // Source may outlive the pager; it must not keep calling into a freed one.
    unhookSource();
}

void TPageInfo::onSourceChanged(void* context, IInterface*, ListNotification) {
    static_cast<TPageInfo*>(context)->MarkDirty();
}

void TPageInfo::hookSource(IItems* source) {
    // The old list is let go first, so that it stops reporting to this pager. Setting the handler
    // below replaces whatever handler the new list had.
    unhookSource();
    source_ = source;
    if (source_) source_->SetOnNotify(ItemsNotify{&TPageInfo::onSourceChanged, this});
}

void TPageInfo::unhookSource() {
    if (!source_) return;
    ItemsNotify current;
    source_->GetOnNotify(current);
    // Only our own handler: another pager may have taken the same list over since.
    if (current.proc == &TPageInfo::onSourceChanged && current.context == this) source_->SetOnNotify(ItemsNotify{});
    source_ = nullptr;
}

std::int32_t TPageInfo::sourceCount() { return source_ ? source_->GetCount() : 0; }

std::int32_t TPageInfo::GetTotalCount() { return totalCount_ >= 0 ? totalCount_ : sourceCount(); }

std::int32_t TPageInfo::GetPageCount() {
    // Pages count Source; without one, a loader that cut its page itself has set the total of
    // every page, and the pages follow from that.
    if (!source_ && totalCount_ < 0) return 0;
    std::int64_t count = source_ ? sourceCount() : totalCount_;
    // Rounds up: 2500 items at 1000 a page give 3499 / 1000 = 3, and 0 items give 999 / 1000 = 0.
    // The sum is 64-bit so that a count near the 32-bit limit does not overflow.
    return static_cast<std::int32_t>((count + pageSize_ - 1) / pageSize_);
}

std::int32_t TPageInfo::GetCurrentPage() {
    std::int32_t pages = GetPageCount();
    if (pages == 0) return 0;
    // Source may have shrunk since the page was chosen, so the stored page is pulled back here, on
    // reading.
    if (currentPage_ > pages) currentPage_ = pages;
    return currentPage_;
}

void TPageInfo::SetCurrentPage(std::int32_t page) {
    if (page == currentPage_) return;
    std::int32_t pages = GetPageCount();
    // While there are no pages, a positive number is kept as asked; GetCurrentPage cuts it back
    // once pages exist.
    if (page <= 0)
        currentPage_ = 1;
    else if (pages > 0 && page > pages)
        currentPage_ = pages;
    else
        currentPage_ = page;
    dirty_ = true;
}

void TPageInfo::SetPageSize(std::int32_t size) {
    if (size == pageSize_) return;
    pageSize_ = size <= 0 ? 1 : size;
    dirty_ = true;
}

bool TPageInfo::IsLastPage() { return GetCurrentPage() >= GetPageCount(); }

bool TPageInfo::IsFirstPage() { return GetCurrentPage() < 2; }

// The result says whether a further page follows, not whether the page moved: going from page 2 to
// page 3 of 3 gives false.
bool TPageInfo::NextPage() {
    SetCurrentPage(GetCurrentPage() + 1);
    return !IsLastPage();
}

bool TPageInfo::PriorPage() {
    SetCurrentPage(GetCurrentPage() - 1);
    return !IsFirstPage();
}

void TPageInfo::BuildPage() {
    if (!dirty_ || !pageItems_) return;
    pageItems_->Clear();
    if (source_) {
        // Page 3 at size 1000 starts at position 2000 and, with 2500 items, ends at 2499. Page 0,
        // none chosen yet, is built as the first page.
        std::int64_t first = std::int64_t(std::max(GetCurrentPage() - 1, 0)) * pageSize_;
        std::int64_t count = source_->GetCount();
        for (std::int64_t pos = first; pos < count && pos < first + pageSize_; ++pos) {
            ComPtr<IInterface> item;
            source_->GetItem(static_cast<int>(pos), item);
            pageItems_->Add(item.get());
        }
    }
    dirty_ = false;
}

void TPageInfo::GetPageItems(ComPtr<IItems>& out) {
    if (!pageItems_) {
        out = nullptr;
        return;
    }
    BuildPage();
    out = pageItems_;
}

std::int32_t TPageInfo::Init(IItems* source, IItems* pageItems, std::int32_t pageSize) {
    TraceScope trace("TPageInfo.Init");
    try {
        errorInfo_->Reset();
        hookSource(source);
        pageItems_ = pageItems;
        pageSize_ = pageSize < 1 ? 1 : pageSize;
        dirty_ = true;
        return 0;
    } catch (const std::exception& e) {
        return initFailed(e.what());
    } catch (...) {
        return initFailed("unknown error");
    }
}

std::int32_t TPageInfo::initFailed(const std::string& reason) {
    std::string msg = "[TPageInfo.Init]" + reason;
    LogError(msg);
    errorInfo_->SetError(InitFailedCode, msg);
    return -1;
}

std::int32_t TPageInfo::InitWithNewPage(IItems* source, std::int32_t pageSize) {
    // Init stores the null list it is given, so the new list has to be set after it. Init has also
    // marked the page dirty, so the first GetPageItems fills the list.
    std::int32_t result = Init(source, nullptr, pageSize);
    pageItems_ = NewItems();
    return result;
}

// ---- TImportInfo, TExportInfo, TPrintInfo ----------------------------------------------------

void TImportInfo::Reset() {
    importText1_.clear();
    importNumber_ = 0;
    importText2_.clear();
    importText3_.clear();
}

void TExportInfo::Reset() {
    fileName_.clear();
    exportText_.clear();
    exportNumber_ = 0;
    exportMode_ = ModeNone;
    if (exportItems_) exportItems_->Clear();
}

void TPrintInfo::Reset() {
    printNumber1_ = -1;
    printObject_ = nullptr;
    printText_.clear();
}

void NewPrintInfoImpl(IPrintInfo** out) {
    if (!out) return;
    *out = static_cast<IPrintInfo*>(makeCom<TPrintInfo>().detach());
}

}  // namespace qwt
