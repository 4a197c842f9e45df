/*
 * Fills a record list on demand from an open query: reading or replacing a position past the
 * loaded records pulls in pages of rows until that position is held or the rows run out. SetQuery
 * maps the query's fields to properties once, and addRow relies on that map and on the
 * OnNewTaxItem callback, which must be set before the first load. While the query is held, the
 * list reports the row count it was given; after the last row the query is closed and the loaded
 * records are counted.
 */
#include <stdexcept>

#include "classinc/core/records/taxitems.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

TQWT_FLSD_QueryTaxItems::TQWT_FLSD_QueryTaxItems(IColumnInfos* columns, int pageSize)
    : columns_(columns), pageSize_(pageSize > 0 ? pageSize : 1) {}

int TQWT_FLSD_QueryTaxItems::GetCount() { return query_ ? rowCount_ : count(); }

void TQWT_FLSD_QueryTaxItems::GetTaxItem(int index, ComPtr<IQWT_FLSD_TaxItem>& out) {
    // The bound on rowCount_ keeps a request past the announced rows from draining the query.
    if (index >= count() && query_ && index < rowCount_) loadUpTo(index);
    out = taxItem(index);
}

void TQWT_FLSD_QueryTaxItems::GetItem(int index, ComPtr<IInterface>& out) {
    ComPtr<IQWT_FLSD_TaxItem> item;
    GetTaxItem(index, item);
    out = item;
}

void TQWT_FLSD_QueryTaxItems::SetTaxItem(int index, IQWT_FLSD_TaxItem* item) {
    if (index >= count() && query_ && index < rowCount_) loadUpTo(index);
    TQWT_FLSD_TaxItemsOf::SetTaxItem(index, item);
}

void TQWT_FLSD_QueryTaxItems::SetItem(int index, IInterface* item) {
    auto rec = queryAs<IQWT_FLSD_TaxItem>(item);
    if (rec) SetTaxItem(index, rec.get());
}

void TQWT_FLSD_QueryTaxItems::closeQuery() {
    if (query_) query_->Close();
    query_ = nullptr;
    rowCount_ = 0;
}

void TQWT_FLSD_QueryTaxItems::Clear() {
    TQWT_FLSD_TaxItemsOf::Clear();
    closeQuery();
    sdxmField_ = nsridField_ = -1;
    // Totals set from outside belonged to the old rows, so sums are used again.
    accumulate();
}

void TQWT_FLSD_QueryTaxItems::mapFields(bool byColumns) {
    ComPtr<IDBRecord> row;
    query_->GetRecord(row);
    fieldProps_.clear();
    sdxmField_ = nsridField_ = -1;
    const int fields = row ? row->GetFieldCount() : 0;
    for (int i = 0; i < fields; ++i) {
        std::string field;
        row->GetFieldName(i, field);
        std::string prop;
        if (sameText(field, "SDXM")) {
            // The property stays empty here because addRow sets SDXM itself.
            sdxmField_ = i;
        } else if (byColumns) {
            const int at = columns_ ? columns_->IndexOfFieldName(field) : -1;
            if (at >= 0) {
                ComPtr<IColumnInfo> column;
                columns_->GetColumn(at, column);
                if (column) column->GetPropName(prop);
            }
        } else {
            for (const auto& name : propNames_)
                if (sameText(name, field)) {
                    prop = name;
                    break;
                }
        }
        // Tested apart from the mapping, so NSRID can fill a property and also go to the callback.
        if (sameText(field, "NSRID")) nsridField_ = i;
        // Pushed even when empty, to keep positions equal to field indexes.
        fieldProps_.push_back(prop);
    }
}

void TQWT_FLSD_QueryTaxItems::SetQuery(IDBQuery* query, int rowCount) {
    // Setting the query already held keeps its loaded records and position.
    if (query && query == query_.get()) return;
    Clear();
    if (!query || query->Eof()) {
        if (query) query->Close();
        return;
    }
    query_ = query;
    rowCount_ = rowCount;
    mapFields(propNames_.empty());
}

void TQWT_FLSD_QueryTaxItems::SetQueryWithProps(IDBQuery* query, int rowCount,
                                                const std::vector<std::string>& propNames) {
    Clear();
    propNames_ = propNames;
    // SetQuery clears the list and with it any outside totals, so the totals are set after it.
    SetQuery(query, rowCount);
    propNames_.clear();
    // The totals are the whole selection's, set from outside; the loaded pages do not make them.
    setTotals(Currency(), Currency());
}

void TQWT_FLSD_QueryTaxItems::loadUpTo(int index) {
    // With a page size of 50 and nothing loaded, index 120 takes three pages, 150 rows if there
    // are that many. addRow drops query_ at the end, which stops both loops.
    while (query_ && index >= count()) {
        for (int n = 0; n < pageSize_ && query_; ++n) addRow();
    }
}

void TQWT_FLSD_QueryTaxItems::addRow() {
    if (sdxmField_ < 0) throw std::runtime_error("TQueryTaxItems从数据集获取数据出错：数据集中[所得项目]字段不存在！");
    if (query_->Eof()) throw std::runtime_error("TQueryTaxItems已经到数据集末尾！");
    ComPtr<IDBRecord> row;
    query_->GetRecord(row);
    auto textAt = [&](int i) {
        std::string text;
        ComPtr<IDBValue> value;
        if (i >= 0 && row && row->GetValueByIndex(i, value) && value && !value->IsNull()) value->AsText(text);
        return text;
    };
    const std::string sdxm = textAt(sdxmField_);
    if (!onNew_) throw std::runtime_error("TQueryTaxItems的OnNewTaxItem属性未设置，无法查询数据！");
    ComPtr<IQWT_FLSD_TaxItem> record;
    std::string error;
    if (onNew_(record, sdxm, error, 1, textAt(nsridField_)) != 0)
        throw std::runtime_error(Format("TQueryTaxItems从数据集获取[%s]数据出错：%s", sdxm, error));
    if (!record) throw std::runtime_error(Format("TQueryTaxItems从OnNewTaxItem中创建[%s]税项失败。", sdxm));
    record->SetSDXM(sdxm);
    for (std::size_t i = 0; i < fieldProps_.size(); ++i)
        if (!fieldProps_[i].empty()) record->SetPropValueByName(fieldProps_[i], textAt(static_cast<int>(i)));
    AddTaxItem(record.get());
    // Moves on only after the record is added, so the query stands on the next unread row between
    // calls.
    if (!query_->Next() || query_->Eof()) closeQuery();
}

}  // namespace qwt::classinc
