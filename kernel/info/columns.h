#pragma once
// Column descriptions of grids and spreadsheets, and the column set loaded from an encrypted
// column file.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/businessobject.h"

namespace qwt {

class TColumnInfo : public BusinessObject<IColumnInfo> {
    // Lists each data member under a text name. The same names serve as the attribute names that
    // loadColumns reads, so a new field usually needs an entry here, a line in Assign and Clear,
    // and one in the loader.
    QWT_PROPERTIES(TColumnInfo, TBusinessObject,
        qwt::prop("Caption", &TColumnInfo::caption_),
        qwt::prop("Visible", &TColumnInfo::visible_),
        qwt::prop("Fix", &TColumnInfo::fix_),
        qwt::prop("Width", &TColumnInfo::width_),
        qwt::prop("IsMust", &TColumnInfo::isMust_),
        qwt::prop("IsImport", &TColumnInfo::isImport_),
        qwt::prop("IsExport", &TColumnInfo::isExport_),
        qwt::prop("Enable", &TColumnInfo::enable_),
        qwt::prop("ColumnType", &TColumnInfo::columnType_),
        qwt::prop("PropName", &TColumnInfo::propName_),
        qwt::prop("FieldName", &TColumnInfo::fieldName_),
        qwt::prop("FieldType", &TColumnInfo::fieldType_),
        qwt::prop("FieldDef", &TColumnInfo::fieldDef_),
        qwt::prop("FieldWidth", &TColumnInfo::fieldWidth_),
        qwt::prop("FieldKey", &TColumnInfo::fieldKey_),
        qwt::prop("Tag", &TColumnInfo::tag_),
        qwt::prop("Editable", &TColumnInfo::editable_))

public:
    // Applies to blank columns only; Setup replaces it with whatever width it is given, 0
    // included.
    static constexpr std::int32_t DefaultWidth = 100;

    // A virtual call in a constructor runs this class's own version, so a Clear overridden in a
    // derived class would not be reached from here.
    TColumnInfo() { Clear(); }

    // The column's PropName getter would hide the business object's by-index one.
    using TBusinessObject::GetPropName;

    void GetCaption(std::string& out) override { out = caption_; }
    std::int32_t GetColumnType() override { return columnType_; }
    std::int32_t GetWidth() override { return width_; }
    void GetFieldName(std::string& out) override { out = fieldName_; }
    std::int32_t GetFieldType() override { return fieldType_; }
    void GetFieldDef(std::string& out) override { out = fieldDef_; }
    std::int32_t GetFieldWidth() override { return fieldWidth_; }
    bool GetFieldKey() override { return fieldKey_; }
    void GetPropName(std::string& out) override { out = propName_; }
    void GetTag(std::string& out) override { out = tag_; }
    bool GetVisible() override { return visible_; }
    bool GetFix() override { return fix_; }
    bool GetIsMust() override { return isMust_; }
    bool GetIsImport() override { return isImport_; }
    bool GetIsExport() override { return isExport_; }
    bool GetEnable() override { return enable_; }
    // The setters store text exactly as given, while Setup trims Caption, PropName and FieldName.
    // A set holding this column is not told of the change and finds it under a new key only after
    // its indexes are next rebuilt.
    void SetCaption(const std::string& v) override { caption_ = v; }
    void SetColumnType(std::int32_t v) override { columnType_ = v; }
    void SetWidth(std::int32_t v) override { width_ = v; }
    void SetFieldName(const std::string& v) override { fieldName_ = v; }
    void SetFieldType(std::int32_t v) override { fieldType_ = v; }
    void SetFieldDef(const std::string& v) override { fieldDef_ = v; }
    void SetFieldWidth(std::int32_t v) override { fieldWidth_ = v; }
    void SetFieldKey(bool v) override { fieldKey_ = v; }
    void SetPropName(const std::string& v) override { propName_ = v; }
    void SetTag(const std::string& v) override { tag_ = v; }
    void SetVisible(bool v) override { visible_ = v; }
    void SetFix(bool v) override { fix_ = v; }
    void SetIsMust(bool v) override { isMust_ = v; }
    void SetIsImport(bool v) override { isImport_ = v; }
    void SetIsExport(bool v) override { isExport_ = v; }
    void SetEnable(bool v) override { enable_ = v; }
    void Assign(IColumnInfo* source) override;
    // Also the business object's Clear: a column has no other blank state than this one.
    void Clear() override;
    // Several neighbours share a type, so a swapped pair compiles unnoticed; fieldWidth stands
    // before fieldKey and width after it. Editable is not among the parameters and has to be set
    // on its own.
    void Setup(const std::string& caption, bool visible, bool fix, bool isMust, bool isImport, bool isExport,
               std::int32_t columnType, const std::string& propName, const std::string& fieldName,
               std::int32_t fieldType, const std::string& fieldDef, std::int32_t fieldWidth, bool fieldKey,
               std::int32_t width, bool enable, const std::string& tag, ComPtr<IColumnInfo>& out) override;
    bool GetEditable() override { return editable_; }
    void SetEditable(bool v) override { editable_ = v; }
    // A bare pointer without a reference of its own, good only while the caller keeps the column
    // alive.
    TBusinessObject* GetObject() override { return this; }

private:
    // The initial values below repeat those of Clear, which the constructor runs anyway; a changed
    // default belongs in both places.
    std::string caption_;
    bool visible_ = false;
    bool fix_ = false;
    std::int32_t width_ = DefaultWidth;
    bool isMust_ = false;
    bool isImport_ = false;
    bool isExport_ = false;
    bool enable_ = true;
    std::int32_t columnType_ = 0;
    std::string propName_;
    std::string fieldName_;
    std::int32_t fieldType_ = 0;
    std::string fieldDef_;
    std::int32_t fieldWidth_ = 0;
    bool fieldKey_ = false;
    std::string tag_;
    bool editable_ = false;
};

// An ordered set of columns with look-ups by Caption, PropName and FieldName. The look-up
// indexes are rebuilt on the first look-up after any change of the set; keys compare exactly,
// and when two columns share a key the later one wins.
class TColumnInfos : public BusinessObject<IColumnInfos> {
    QWT_CLASS_NAME(TColumnInfos)

public:
    TColumnInfos();

    int GetCount() override { return static_cast<int>(columns_.size()); }
    void GetColumn(int index, ComPtr<IColumnInfo>& out) override;
    void SetColumn(int index, IColumnInfo* column) override;
    TBusinessObject* GetObject() override { return this; }
    // Reports failure through the result, not by an exception. The earlier columns are gone in
    // either case, and after a false result the set may hold the columns read before the failure.
    bool Init(const std::string& fileName) override;
    // Also the business object's Clear: removes every column.
    void Clear() override;
    void Delete(int index) override;
    void Exchange(int index1, int index2) override;
    void First(ComPtr<IColumnInfo>& out) override;
    int IndexOf(IColumnInfo* column) override;
    int IndexOfCaption(const std::string& caption) override;
    int IndexOfPropName(const std::string& propName) override;
    int IndexOfFieldName(const std::string& fieldName) override;
    void GetCaptionByPropName(const std::string& propName, std::string& out) override;
    void GetFieldNameByPropName(const std::string& propName, std::string& out) override;
    void GetPropNameByCaption(const std::string& caption, std::string& out) override;
    void GetFieldNameByCaption(const std::string& caption, std::string& out) override;
    void GetPropNameByFieldName(const std::string& fieldName, std::string& out) override;
    void GetCaptionByFieldName(const std::string& fieldName, std::string& out) override;
    // Returns the new column's position. The same column may be added twice and then occupies two
    // positions.
    int Add(IColumnInfo* column) override;
    void Insert(int index, IColumnInfo* column) override;
    void Last(ComPtr<IColumnInfo>& out) override;
    int Remove(IColumnInfo* column) override;
    void Assign(IColumnInfos* source) override;

private:
    using Index = std::unordered_map<std::string, int>;
    using Getter = void (IColumnInfo::*)(std::string&);

    bool validIndex(int index) const { return index >= 0 && index < GetCountConst(); }
    int GetCountConst() const { return static_cast<int>(columns_.size()); }
    void changed() { indexed_ = false; }
    void ensureIndexed();
    int lookUp(Index& index, const std::string& key);
    void translate(Index& index, const std::string& key, Getter getter, std::string& out);
    void loadColumns(const std::string& document);

    // The position in this vector is the column's index. A slot can be null, since SetColumn, Add
    // and Insert store the pointer they get without testing it.
    std::vector<ComPtr<IColumnInfo>> columns_;
    // The maps hold positions, not columns, and are valid only while indexed_ is true. Empty texts
    // are keys too, so looking up "" finds the last column whose text is blank.
    Index byCaption_;
    Index byPropName_;
    Index byFieldName_;
    // Starts false so that the first look-up builds the maps.
    bool indexed_ = false;
};

// A new column: through the factory, else (no factory or no class registered there, as inside
// the library that registers it before the host asks) one of this library.
ComPtr<IColumnInfo> NewColumnOrLocal();

}  // namespace qwt
