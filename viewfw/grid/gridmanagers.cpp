#include "viewfw/grid/gridmanagers.h"

#include <QFileInfo>
#include <algorithm>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/info/descriptors.h"
#include "kernel/log.h"
#include "kernel/rtl/json.h"
#include "viewfw/controls/msghint.h"

namespace qwt::viewfw {

namespace {

// The balloon of an error cell: white text of size 12 on orange.
constexpr kit::TColor kBalloonBack = 0xF37B38;
constexpr kit::TColor kBalloonFont = 0xFFFFFF;
constexpr unsigned kBalloonFontSize = 12;

nlohmann::json ParseImportArray(const std::string& text) {
    if (text.size() > kMaxImportJsonBytes) throw std::runtime_error("导入数据的JSON文本超过4MB，不予读取。");
    bool tooDeep = false;
    auto j = ParseBoundedJson<nlohmann::json>(text, &tooDeep);
    if (j.is_discarded()) throw std::runtime_error(JsonRefusedText("导入数据的JSON文本无法解析。", tooDeep));
    if (!j.is_array()) throw std::runtime_error("导入数据的JSON文本不是数组。");
    return j;
}

// A member's text: strings as they are, numbers and flags as JSON writes them, null empty.
std::string TextOf(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    return v.dump();
}

bool ColumnIs(const nlohmann::json& v, int column) {
    if (v.is_number_integer()) return v.get<std::int64_t>() == column;
    // Some writers put the index as a text.
    if (v.is_string()) return v.get<std::string>() == std::to_string(column);
    return false;
}

}  // namespace

std::int32_t PageRowCount(std::int32_t recordCount, std::int32_t pageIndex, std::int32_t pageSize) {
    std::int64_t count = recordCount;
    if (pageIndex > 0) count -= std::int64_t(pageSize) * (pageIndex - 1);
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::min<std::int64_t>(pageSize, count), 0, pageSize));
}

std::int32_t PageRecordIndex(std::int32_t pageIndex, std::int32_t pageSize, std::int32_t row) {
    return static_cast<std::int32_t>(std::int64_t(pageSize) * std::max(pageIndex - 1, 0) + row);
}

bool FindImportError(const std::string& errorJson, const TImportJsonKeys& keys, const std::string& propName,
                     std::string& message) {
    message.clear();
    if (errorJson.empty()) return false;
    for (const auto& e : ParseImportArray(errorJson)) {
        if (!e.is_object()) continue;
        auto p = e.find(keys.propName);
        if (p == e.end() || !p->is_string() || p->get<std::string>() != propName) continue;
        auto m = e.find(keys.errorMsg);
        if (m != e.end()) message = TextOf(*m);
        return true;
    }
    return false;
}

std::string ImportCellText(const std::string& cellsJson, const TImportJsonKeys& keys, int column) {
    if (cellsJson.empty()) return {};
    for (const auto& c : ParseImportArray(cellsJson)) {
        if (!c.is_object()) continue;
        auto id = c.find(keys.colId);
        if (id == c.end() || !ColumnIs(*id, column)) continue;
        auto v = c.find(keys.value);
        return v == c.end() ? std::string() : TextOf(*v);
    }
    return {};
}

// ---------------------------------------------------------------------------------------------

TBaseVSTMgr::TBaseVSTMgr(const TVSTMgrKind& kind) : kind_(kind) {
    TraceScope trace("TBaseVSTMgr.Create");
    pageInfo_ = makeCom<TPageInfo>();
    LoadErrorIcon();
}

TBaseVSTMgr::~TBaseVSTMgr() { ReleaseBalloon(); }

void TBaseVSTMgr::LoadErrorIcon() {
    try {
        auto sub = GetGlobalSubAppInfo();
        if (!sub) return;
        std::string folder;
        sub->GetImagesPath(folder);
        const QString file = QString::fromStdString(folder + "imgError.bmp");
        if (QFileInfo::exists(file)) errorIcon_.load(file);
    } catch (const std::exception&) {
        // Without the services (or the file) the icon stays empty and nothing is drawn.
    }
}

void TBaseVSTMgr::SetItems(IItems* items) {
    items_ = items;
    KeepTypedList(items);
    pageInfo_->Init(items, nullptr, 1000);
}

ComPtr<IInterface> TBaseVSTMgr::RecordOfRow(std::int32_t row) {
    if (row < 0 || row >= rowCount_) return {};
    return RecordAt(pageStart_ + row);
}

std::string TBaseVSTMgr::PropNameOfColumn(std::int32_t column) {
    if (column <= 0 || !columns_) return {};
    ComPtr<IColumnInfo> info;
    columns_->GetColumn(column - 1, info);
    std::string prop;
    if (info) info->GetPropName(prop);
    return prop;
}

bool TBaseVSTMgr::IsErrorItem(IInterface* record, const std::string& propName, std::string& message) {
    message.clear();
    std::string errors;
    if (!record || !ReadTexts(record, &errors, nullptr)) return false;
    try {
        return FindImportError(errors, kind_.keys, propName, message);
    } catch (const std::exception& e) {
        LogError(std::string("[") + kind_.className + ".IsErrorItem]" + e.what());
        message.clear();
        return false;
    }
}

bool TBaseVSTMgr::IsErrorCell(IInterface* record, std::int32_t column, std::string& message) {
    message.clear();
    if (column <= 0) return false;
    return IsErrorItem(record, PropNameOfColumn(column), message);
}

std::string TBaseVSTMgr::VSTGetText(IInterface* record, std::int32_t row, std::int32_t column) {
    if (!record) return {};
    if (column == 0) return std::to_string(row + 1);
    std::string cells;
    if (!ReadTexts(record, nullptr, &cells)) return {};
    try {
        std::string text = ImportCellText(cells, kind_.keys, column - 1);
        std::string message;
        if (IsErrorCell(record, column, message)) text = "  " + text;
        return text;
    } catch (const std::exception& e) {
        LogError(std::string("[") + kind_.className + ".VSTGetText]" + e.what());
        return {};
    }
}

void TBaseVSTMgr::Attach(TVSTGridViewer* viewer) { viewer_ = viewer; }

void TBaseVSTMgr::RefreshPage() {
    const std::int32_t pageSize = pageInfo_->GetPageSize();
    const std::int32_t pageIndex = pageInfo_->GetCurrentPage();
    rowCount_ = PageRowCount(items_ ? items_->GetCount() : 0, pageIndex, pageSize);
    pageStart_ = PageRecordIndex(pageIndex, pageSize, 0);
}

void TBaseVSTMgr::ShowBalloonAt(const QRect& screenRect, const std::string& message) {
    if (!hint_) {
        hint_ = new kit::TControlMsgHint();
        hint_->SetBKColor(kBalloonBack);
        hint_->SetFontColor(kBalloonFont);
        hint_->SetFoneSize(kBalloonFontSize);
    }
    hint_->ShowAt(screenRect, QString::fromStdString(message), kit::TArrowDirection::adDefault, 0);
}

void TBaseVSTMgr::ReleaseBalloon() {
    if (!hint_) return;
    hint_->hide();
    delete hint_.data();
    hint_ = nullptr;
}

void TBaseVSTMgr::VSTMouseMove(int, int) {}

void TBaseVSTMgr::VSTExit() {
    if (!hint_) return;
    ReleaseBalloon();
}

void TBaseVSTMgr::ReleaseBalloonOnScroll() {
    if (kind_.releaseOffRecord) ReleaseBalloon();
}

// ---------------------------------------------------------------------------------------------

TNsrVSTMgr::TNsrVSTMgr() : TImportVSTMgr({"TNsrVSTMgr", kPayeeImportKeys, true, false}) {
    TraceScope trace("TNsrVSTMgr.Create");
}
TTaxVSTMgr::TTaxVSTMgr() : TImportVSTMgr({"TTaxVSTMgr", kTaxImportKeys, false, false}) {}
TFJMTaxVSTMgr::TFJMTaxVSTMgr() : TImportVSTMgr({"TFJMTaxVSTMgr", kTaxImportKeys, false, true}) {}
TFLSDTaxVSTMgr::TFLSDTaxVSTMgr() : TImportVSTMgr({"TFLSDTaxVSTMgr", kTaxImportKeys, false, false}) {}

void TBaseVSTMgrClass::CreateBaseVSTMgr(IInterface* items, IColumnInfos* columns, ComPtr<IBaseVSTMgr>& mgr) {
    TraceScope trace("TBaseVSTMgrClass.CreateBaseVSTMgr");
    mgr = nullptr;
    if (!items) return;
    ComPtr<IItems> list;
    if (auto l = queryAs<INsrItems>(items)) {
        mgr = makeCom<TNsrVSTMgr>();
        list = l;
    } else if (auto l = queryAs<IQWT_YKYJ_TaxItems>(items)) {
        mgr = makeCom<TTaxVSTMgr>();
        list = l;
    } else if (auto l = queryAs<IQWT_FJM_TaxItems>(items)) {
        mgr = makeCom<TFJMTaxVSTMgr>();
        list = l;
    } else if (auto l = queryAs<IQWT_FLSD_TaxItems>(items)) {
        mgr = makeCom<TFLSDTaxVSTMgr>();
        list = l;
    } else {
        return;
    }
    mgr->SetItems(list.get());
    mgr->SetColumnInfos(columns);
}

}  // namespace qwt::viewfw
