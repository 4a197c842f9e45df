#pragma once
// Follow-along help (跟随式帮助): the hints the views show beside the fields of their grids and
// forms, read from the plain XML file "FollowHelp.dat" of the Configs folder. One row per entry:
// code = property name, name = hint, alias = caption.
//
// Help file: each child element of the document element is one entry with the attributes
// "Caption", "PropName" and "Hint"; the first child element of an entry whose "Hint" is not
// empty replaces the entry's own hint.
#include <cstdint>
#include <string>

#include "codedict/dictbase.h"
#include "kernel/intf/dicts_match.h"

namespace qwt {

class TFollowHelpCodeDict : public BusinessObjectOn<TBaseCodeDict, IFollowHelpCodeDict> {
    QWT_CLASS_NAME(TFollowHelpCodeDict)

public:
    TFollowHelpCodeDict();

    void HintByPropName(const std::string& propName, const std::string& prefix, std::string& out) override;
    std::int32_t ReLoadDict(const std::string& fileName) override;
    std::int32_t SetPropNameByCaption(const std::string& caption, const std::string& propName) override;
    std::int32_t Save() override;

protected:
    // ConfigsPath + "FollowHelp.dat".
    std::int32_t DoUpdateDict(std::int32_t force) override;

private:
    bool loaded_ = false;
    std::string fileName_;  // the file last loaded
};

}  // namespace qwt
