#include "wagetax/core/declare/declare_support.h"

#include <stdexcept>
#include <string>

#include "kernel/getters.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/declare/declare_schema.h"
#include "wagetax/core/records/declare_info.h"

namespace qwt::wagetax {

namespace {

bool isIntegerPropKind(int type) {
    return type == static_cast<int>(PropKind::Integer) || type == static_cast<int>(PropKind::Int64);
}

}  // namespace

ComPtr<IDBMechanism> declareDatabase() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw ServiceError("数据库连接不可用。");
    EnsureDeclareSchema(db.get());
    return db;
}

std::int64_t declareAgent() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    return agent->GetKJYWRID();
}

// The value a property is written with: whole numbers and money as numbers (money with two
// decimals, its text form), everything else as its text form.
BoundValue declareStoredValue(IBusinessObject* record, int index) {
    std::string text;
    record->GetPropValue(index, text);
    const int type = record->GetPropDataType(index);
    if (isIntegerPropKind(type)) return static_cast<std::int64_t>(std::stoll(text));
    if (type == static_cast<int>(PropKind::Currency)) {
        const auto money = Currency::parse(text);
        if (!money) throw std::invalid_argument("金额【" + text + "】无效。");
        return money->toDouble();
    }
    return text;
}

// A new plain record filled from the row the query stands on: every column that names a
// property of the record (MARK does not), NULL columns left as made.
ComPtr<IQWT_DeclareInfo> declareRecordOfRow(IDBQuery* query) {
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    if (!row) throw std::runtime_error("读取申报记录失败。");
    auto record = makeCom<TYKYJDeclareInfo>();
    const int fields = row->GetFieldCount();
    for (int i = 0; i < fields; ++i) {
        std::string name;
        row->GetFieldName(i, name);
        if (!record->HasProperty(name)) continue;
        ComPtr<IDBValue> value;
        if (!row->GetValueByIndex(i, value) || !value || value->IsNull()) continue;
        std::string text;
        value->AsText(text);
        record->SetPropValueByName(name, text);
    }
    return ComPtr<IQWT_DeclareInfo>(static_cast<IQWT_DeclareInfo*>(record.get()));
}

// "yyyyMM" of a real month, else empty.
std::string declareMonthAfter(const std::string& sdyf) {
    if (sdyf.size() != 6 || sdyf.find_first_not_of("0123456789") != std::string::npos) return {};
    const int year = std::stoi(sdyf.substr(0, 4));
    const int month = std::stoi(sdyf.substr(4, 2));
    TDateTime first;
    if (!tryEncodeDate(year, month, 1, first)) return {};
    return formatDateTime("yyyymm", incMonth(first, 1));
}

ComPtr<IQWT_DeclareInfo> declareWorkingCopy(IQWT_DeclareInfo* info) {
    if (!info) throw std::invalid_argument("参数异常：申报记录为空。");
    auto copy = makeCom<TYKYJDeclareInfo>();
    copy->CopyFrom(info);
    return ComPtr<IQWT_DeclareInfo>(static_cast<IQWT_DeclareInfo*>(copy.get()));
}

}  // namespace qwt::wagetax
