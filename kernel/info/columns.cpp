#include "kernel/info/columns.h"

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <utility>

#include <pugixml.hpp>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"

namespace qwt {

// ---- TColumnInfo -----------------------------------------------------------------------------

void TColumnInfo::Assign(IColumnInfo* source) {
    // A null source leaves the column as it is rather than blanking it.
    if (!source || source == this) return;
    // Values are pulled through the interface, so the source may be any IColumnInfo. A field added
    // to the column needs a line here as well as in Clear, or copies lose it.
    source->GetCaption(caption_);
    columnType_ = source->GetColumnType();
    width_ = source->GetWidth();
    source->GetFieldName(fieldName_);
    fieldType_ = source->GetFieldType();
    source->GetFieldDef(fieldDef_);
    fieldWidth_ = source->GetFieldWidth();
    fieldKey_ = source->GetFieldKey();
    source->GetPropName(propName_);
    source->GetTag(tag_);
    visible_ = source->GetVisible();
    fix_ = source->GetFix();
    isMust_ = source->GetIsMust();
    isImport_ = source->GetIsImport();
    isExport_ = source->GetIsExport();
    enable_ = source->GetEnable();
    editable_ = source->GetEditable();
}

// The blank state is not all zeros: the column is enabled and has the default width.
void TColumnInfo::Clear() {
    caption_.clear();
    visible_ = false;
    fix_ = false;
    width_ = DefaultWidth;
    isMust_ = false;
    isImport_ = false;
    isExport_ = false;
    enable_ = true;
    columnType_ = 0;
    propName_.clear();
    fieldName_.clear();
    fieldType_ = 0;
    fieldDef_.clear();
    fieldWidth_ = 0;
    fieldKey_ = false;
    tag_.clear();
    editable_ = false;
}

void TColumnInfo::Setup(const std::string& caption, bool visible, bool fix, bool isMust, bool isImport,
                        bool isExport, std::int32_t columnType, const std::string& propName,
                        const std::string& fieldName, std::int32_t fieldType, const std::string& fieldDef,
                        std::int32_t fieldWidth, bool fieldKey, std::int32_t width, bool enable,
                        const std::string& tag, ComPtr<IColumnInfo>& out) {
    // Caption, PropName and FieldName are trimmed because the set uses them as exact look-up keys:
    // " A " would not be found under "A". FieldDef and Tag keep their blanks. Editable is no
    // parameter and keeps its earlier value.
    caption_ = trim(caption);
    visible_ = visible;
    fix_ = fix;
    isMust_ = isMust;
    isImport_ = isImport;
    isExport_ = isExport;
    columnType_ = columnType;
    propName_ = trim(propName);
    fieldName_ = trim(fieldName);
    fieldType_ = fieldType;
    fieldDef_ = fieldDef;
    fieldWidth_ = fieldWidth;
    fieldKey_ = fieldKey;
    width_ = width;
    enable_ = enable;
    tag_ = tag;
    // Hands back this same object, not a copy; in loadColumns both column and setUp refer to one
    // column.
    out = static_cast<IColumnInfo*>(this);
}

// ---- TColumnInfos ----------------------------------------------------------------------------

namespace {

// A starting size that spares rehashing while a set is small, not a limit; the maps grow beyond
// it.
constexpr std::size_t IndexBuckets = 256;
constexpr const char* DecryptFailed = "系统异常，解密失败！";

// Attribute texts of a column file. A missing attribute reads as empty text.
bool attrBool(const pugi::xml_node& node, const char* name) {
    // True is the word "true" or any number but zero, so "1" and "0.5" are true, while "0" and a
    // missing attribute are false.
    std::string text = trim(node.attribute(name).value());
    if (sameText(text, "true")) return true;
    double number = 0;
    return tryParseFloat(text, number) && number != 0;
}

std::int32_t attrInt(const pugi::xml_node& node, const char* name) {
    long long value = 0;
    // A value that does not fit becomes 0 and is not clamped: "3000000000" exceeds 2147483647 and
    // gives 0. The test must precede the narrowing cast.
    if (!tryParseInt(node.attribute(name).value(), value) || value < INT32_MIN || value > INT32_MAX) return 0;
    return static_cast<std::int32_t>(value);
}

std::string attrText(const pugi::xml_node& node, const char* name) { return node.attribute(name).value(); }

// Column files written by older tools declare a Chinese code page; pugixml reads only the
// Unicode forms, so such a document is turned into UTF-8 first.
std::string documentAsUtf8(const std::string& bytes) {
    // rfind with position 0 tests just the start of the text. Whatever does not begin with a
    // declaration, such as a text with a byte order mark, passes through unchanged.
    if (bytes.rfind("<?xml", 0) != 0) return bytes;
    std::size_t end = bytes.find("?>");
    if (end == std::string::npos) return bytes;
    // Lower case lets "GB2312" match as well as "gb2312".
    std::string decl = lowerCase(std::string_view(bytes).substr(0, end));
    // The quotes are part of the search, in both kinds XML permits, so that a longer name merely
    // containing "gbk" does not match. The cut at end + 2 skips the two characters of "?>".
    for (const char* cp : {"gbk", "gb2312", "gb18030"}) {
        if (decl.find(std::string("\"") + cp + "\"") != std::string::npos ||
            decl.find(std::string("'") + cp + "'") != std::string::npos)
            return fromGbk(bytes.substr(end + 2));  // without the declaration naming the code page
    }
    return bytes;
}

}  // namespace

TColumnInfos::TColumnInfos() {
    byCaption_.rehash(IndexBuckets);
    byPropName_.rehash(IndexBuckets);
    byFieldName_.rehash(IndexBuckets);
}

void TColumnInfos::GetColumn(int index, ComPtr<IColumnInfo>& out) {
    // An index out of range gives a null pointer, which callers must test for.
    out = validIndex(index) ? columns_[static_cast<std::size_t>(index)] : nullptr;
}

void TColumnInfos::SetColumn(int index, IColumnInfo* column) {
    if (!validIndex(index)) return;
    // A null column is accepted and leaves an empty slot; ensureIndexed and Assign skip such
    // slots.
    columns_[static_cast<std::size_t>(index)] = column;
    changed();
}

void TColumnInfos::Clear() {
    // Moved out first: releasing a column may run code that looks at this set.
    auto old = std::move(columns_);
    // A moved-from vector has an unspecified content, so it is emptied explicitly. The old columns
    // are released when old goes out of scope, after the set is consistent again.
    columns_.clear();
    changed();
}

void TColumnInfos::Delete(int index) {
    if (!validIndex(index)) return;
    // Held until the method returns, so that the column is released only after the list has closed
    // up and the indexes are marked stale.
    ComPtr<IColumnInfo> removed = std::move(columns_[static_cast<std::size_t>(index)]);
    columns_.erase(columns_.begin() + index);
    changed();
}

void TColumnInfos::Exchange(int index1, int index2) {
    if (!validIndex(index1) || !validIndex(index2)) return;
    std::swap(columns_[static_cast<std::size_t>(index1)], columns_[static_cast<std::size_t>(index2)]);
    changed();
}

void TColumnInfos::First(ComPtr<IColumnInfo>& out) { GetColumn(0, out); }

// On an empty set this asks for index -1, which GetColumn answers with null.
void TColumnInfos::Last(ComPtr<IColumnInfo>& out) { GetColumn(GetCount() - 1, out); }

// Compares identity, not content: an equal copy is not found, and a column held twice gives its
// first position.
int TColumnInfos::IndexOf(IColumnInfo* column) {
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].get() == column) return static_cast<int>(i);
    return -1;
}

int TColumnInfos::Add(IColumnInfo* column) {
    columns_.emplace_back(column);
    changed();
    return GetCount() - 1;
}

void TColumnInfos::Insert(int index, IColumnInfo* column) {
    // The index may equal the count, which appends. With 3 columns 0 to 3 are accepted and 4 is
    // ignored, whereas validIndex ends at 2.
    if (index < 0 || index > GetCount()) return;
    columns_.insert(columns_.begin() + index, ComPtr<IColumnInfo>(column));
    changed();
}

int TColumnInfos::Remove(IColumnInfo* column) {
    // Takes out one occurrence at most and returns the position it had, or -1.
    int index = IndexOf(column);
    if (index >= 0) Delete(index);
    return index;
}

void TColumnInfos::Assign(IColumnInfos* source) {
    if (!source) return;
    // Taken first, so that assigning a set to itself copies its own columns.
    std::vector<ComPtr<IColumnInfo>> from;
    for (int i = 0, n = source->GetCount(); i < n; ++i) {
        ComPtr<IColumnInfo> column;
        source->GetColumn(i, column);
        from.push_back(std::move(column));
    }
    Clear();
    for (const auto& column : from) {
        // Empty slots are dropped, so positions can shift: a source of A, null, B gives two
        // columns, with B's copy at 1 instead of 2.
        if (!column) continue;
        // Each column is copied into a new object, so later edits on one side do not show on the
        // other.
        auto copy = NewColumnOrLocal();
        copy->Assign(column.get());
        Add(copy.get());
    }
}

void TColumnInfos::ensureIndexed() {
    // The maps are rebuilt whole instead of patched, because one insertion or deletion shifts the
    // positions of the columns behind it.
    if (indexed_) return;
    byCaption_.clear();
    byPropName_.clear();
    byFieldName_.clear();
    std::string key;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        IColumnInfo* column = columns_[i].get();
        // An empty slot has no keys but still counts, so i remains the true position.
        if (!column) continue;
        int pos = static_cast<int>(i);
        // Assignment, not insertion: a later column with the same key takes the key over.
        column->GetCaption(key);
        byCaption_[key] = pos;
        column->GetPropName(key);
        byPropName_[key] = pos;
        column->GetFieldName(key);
        byFieldName_[key] = pos;
    }
    // Set last: if a getter or an allocation throws halfway, the flag stays false and the next
    // look-up starts over.
    indexed_ = true;
}

int TColumnInfos::lookUp(Index& index, const std::string& key) {
    // The index reference was bound before this rebuild and stays good, as the rebuild refills the
    // same map objects.
    ensureIndexed();
    auto it = index.find(key);
    return it == index.end() ? -1 : it->second;
}

void TColumnInfos::translate(Index& index, const std::string& key, Getter getter, std::string& out) {
    // Emptied first so that an unknown key yields empty text. For that reason key and out must be
    // different strings.
    out.clear();
    int pos = lookUp(index, key);
    // The position needs no null test, since empty slots are never indexed.
    if (pos >= 0) (columns_[static_cast<std::size_t>(pos)].get()->*getter)(out);
}

int TColumnInfos::IndexOfCaption(const std::string& caption) { return lookUp(byCaption_, caption); }
int TColumnInfos::IndexOfPropName(const std::string& propName) { return lookUp(byPropName_, propName); }
int TColumnInfos::IndexOfFieldName(const std::string& fieldName) { return lookUp(byFieldName_, fieldName); }

// The six translations differ only in the index searched, named after By, and in the getter
// applied, named before it.
void TColumnInfos::GetCaptionByPropName(const std::string& propName, std::string& out) {
    translate(byPropName_, propName, &IColumnInfo::GetCaption, out);
}
void TColumnInfos::GetFieldNameByPropName(const std::string& propName, std::string& out) {
    translate(byPropName_, propName, &IColumnInfo::GetFieldName, out);
}
void TColumnInfos::GetPropNameByCaption(const std::string& caption, std::string& out) {
    translate(byCaption_, caption, &IColumnInfo::GetPropName, out);
}
void TColumnInfos::GetFieldNameByCaption(const std::string& caption, std::string& out) {
    translate(byCaption_, caption, &IColumnInfo::GetFieldName, out);
}
void TColumnInfos::GetPropNameByFieldName(const std::string& fieldName, std::string& out) {
    translate(byFieldName_, fieldName, &IColumnInfo::GetPropName, out);
}
void TColumnInfos::GetCaptionByFieldName(const std::string& fieldName, std::string& out) {
    translate(byFieldName_, fieldName, &IColumnInfo::GetCaption, out);
}

bool TColumnInfos::Init(const std::string& fileName) {
    TraceScope trace("TColumnInfos.Init");
    try {
        Clear();
        auto funcs = GetGlobalBaseFuncs();
        if (!funcs) throw ServiceError("创建公共函数集组件接口失败！");
        // Deciphered in memory: the column file in the clear never reaches the disk.
        std::string document;
        if (!funcs->DecryptToBuffer(fileName, GetGlobalFileKey(), 0, document)) {
            LogError(DecryptFailed);
            throw std::runtime_error(DecryptFailed);
        }
        loadColumns(document);
        return true;
    } catch (const std::exception& e) {
        LogError("[" + fileName + "]");
        LogError(std::string("[TColumnInfos.Init]") + e.what());
        return false;
    } catch (...) {
        LogError("[" + fileName + "]");
        LogError("[TColumnInfos.Init]unknown error");
        return false;
    }
}

// Appends one column per child element of the root, in document order; the root's name is not
// checked. Columns appended before a failure stay.
void TColumnInfos::loadColumns(const std::string& document) {
    std::string text = documentAsUtf8(document);
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed) throw std::runtime_error(std::string("XML: ") + parsed.description());
    pugi::xml_node root = doc.document_element();
    for (pugi::xml_node node = root.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element) continue;
        auto column = NewColumnOrLocal();
        ComPtr<IColumnInfo> setUp;
        column->Setup(attrText(node, "Caption"), attrBool(node, "Visible"), attrBool(node, "Fix"),
                      attrBool(node, "IsMust"), attrBool(node, "IsImport"), attrBool(node, "IsExport"),
                      attrInt(node, "ColumnType"), attrText(node, "PropName"), attrText(node, "FieldName"),
                      attrInt(node, "FieldType"), attrText(node, "FieldDef"), attrInt(node, "FieldWidth"),
                      attrBool(node, "FieldKey"), attrInt(node, "Width"), attrBool(node, "Enable"),
                      attrText(node, "Tag"), setUp);
        if (node.attribute("Editable")) column->SetEditable(attrBool(node, "Editable"));
        Add(column.get());
    }
}

ComPtr<IColumnInfo> NewColumnOrLocal() {
    ComPtr<IColumnInfo> column;
    NewColumnInfo(column);
    // This fallback is why callers use the result without a null test.
    if (!column) column = makeCom<TColumnInfo>();
    return column;
}

}  // namespace qwt
