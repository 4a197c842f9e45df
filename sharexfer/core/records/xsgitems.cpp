/*
 * Keeps typed lists pure: Add and SetItem ask an object for the interface its list is made for and
 * turn others away, Add with -1 and SetItem silently, before the base list stores anything.
 */
#include "sharexfer/core/records/xsgitems.h"

namespace qwt::sharexfer {

int TQWT_FLSD_XSGItems::Add(IInterface* item) {
    auto record = queryAs<IQWT_FLSD_XSGItem>(item);
    if (!record) return -1;
    return TItems::Add(item);
}

void TQWT_FLSD_XSGItems::SetItem(int index, IInterface* item) {
    if (!queryAs<IQWT_FLSD_XSGItem>(item)) return;
    TItems::SetItem(index, item);
}

void TQWT_FLSD_XSGItems::GetTaxItem(int index, ComPtr<IQWT_FLSD_XSGItem>& out) {
    out = itemAs<IQWT_FLSD_XSGItem>(this, index);
}

// Linear search in list order; the first match wins and -1 means none. Ids are compared exactly,
// case included.
int TQWT_FLSD_XSGItems::IndexOfWYID(const std::string& wyid) {
    std::string id;
    for (int i = 0; i < count(); ++i) {
        auto record = queryAs<IQWT_FLSD_XSGItem>(item(i));
        if (!record) continue;
        record->GetWYID(id);
        if (id == wyid) return i;
    }
    return -1;
}

int TErrorList::Add(IInterface* item) {
    if (!queryAs<IErrorInfo>(item)) return -1;
    return TItems::Add(item);
}

void TErrorList::SetItem(int index, IInterface* item) {
    if (!queryAs<IErrorInfo>(item)) return;
    TItems::SetItem(index, item);
}

void TErrorList::GetError(int index, ComPtr<IErrorInfo>& out) { out = itemAs<IErrorInfo>(this, index); }

}  // namespace qwt::sharexfer
