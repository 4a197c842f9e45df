/*
 * Loads field hints from an XML file into the parallel code, name and alias lists, looks them up
 * by property name, and writes changed property names back to the same file. Rows and file entries
 * are tied by position alone, so loading, re-binding and saving all depend on rows keeping file
 * order. A re-binding lives in memory until Save is called. Exceptions while loading, looking up
 * or saving are caught and come back as -1 or an empty hint.
 */
#include "codedict/match_followhelp.h"

#include <stdexcept>
#include <vector>

#include "codedict/factories_match.h"
#include "codedict/match_xml.h"
#include "kernel/log.h"

namespace qwt {

namespace {

using matchxml::forEachElement;

// The entry's hint: the first child's non-empty "Hint", else its own.
std::string entryHint(const pugi::xml_node& entry) {
    std::string hint = entry.attribute("Hint").as_string();
    bool replaced = false;
    forEachElement(entry, [&](const pugi::xml_node& child) {
        const std::string childHint = child.attribute("Hint").as_string();
        // The callback has no way to end the walk, so the flag keeps later children from
        // overwriting the first hint found: own hint "a" with child hints "", "b", "c" gives "b".
        if (!replaced && !childHint.empty()) {
            hint = childHint;
            replaced = true;
        }
    });
    return hint;
}

}  // namespace

TFollowHelpCodeDict::TFollowHelpCodeDict()
    : BusinessObjectOn<TBaseCodeDict, IFollowHelpCodeDict>("跟随式帮助", "") {}

// The force argument is ignored: each call reads the file again in full.
std::int32_t TFollowHelpCodeDict::DoUpdateDict(std::int32_t) {
    TraceScope trace("TFollowHelpCodeDict.DoUpdateDict");
    try {
        logUpdate();
        return ReLoadDict(ConfigsPath() + "FollowHelp.dat");
    } catch (const std::exception& e) {
        recordException("[TFollowHelpCodeDict.DoUpdateDict]", e.what());
        return -1;
    }
}

std::int32_t TFollowHelpCodeDict::ReLoadDict(const std::string& fileName) {
    TraceScope trace("TFollowHelpCodeDict.ReLoadDict");
    try {
        TBaseCodeDict::Clear();
        fileName_ = fileName;
        matchxml::XmlFile file;
        matchxml::Load(fileName, file);
        forEachElement(file.doc.document_element(), [&](const pugi::xml_node& entry) {
            addRow(entry.attribute("PropName").as_string(), entryHint(entry), entry.attribute("Caption").as_string());
        });
        loaded_ = true;
        return 0;
    } catch (const std::exception& e) {
        recordException("[TFollowHelpCodeDict.ReLoadDict]", e.what());
        return -1;
    }
}

void TFollowHelpCodeDict::HintByPropName(const std::string& propName, const std::string& prefix, std::string& out) {
    out.clear();
    if (!loaded_) return;
    try {
        // With prefix "P" and property "X", the code "P_X" is tried first and plain "X" only when
        // that gave no text.
        if (!prefix.empty()) GetNameByCode(prefix + "_" + propName, out);
        if (out.empty()) GetNameByCode(propName, out);
    } catch (const std::exception& e) {
        LogError(std::string("[TFollowHelpCodeDict.HintByPropName]") + e.what());
        out.clear();
    }
}

std::int32_t TFollowHelpCodeDict::SetPropNameByCaption(const std::string& caption, const std::string& propName) {
    const int row = aliases_.indexOf(caption);
    if (row < 0) return -1;
    // Only a custom column may be re-bound; the system's own fields keep their property.
    if (codes_.at(row).find("ZDYL") == std::string::npos) return 0;
    // The list is rebuilt in its old order because a row's index also links its name and alias.
    std::vector<std::string> codes = codes_.items();
    codes[static_cast<std::size_t>(row)] = propName;
    codes_.clear();
    for (auto& code : codes) codes_.add(std::move(code));
    return 0;
}

std::int32_t TFollowHelpCodeDict::Save() {
    TraceScope trace("TFollowHelpCodeDict.Save");
    if (fileName_.empty()) return -1;
    try {
        matchxml::XmlFile file;
        matchxml::Load(fileName_, file);
        int row = 0;
        forEachElement(file.doc.document_element(), [&](pugi::xml_node entry) {
            // Throwing here comes before the file is written, so a mismatch leaves the file on
            // disk as it was.
            if (row >= rowCount()) throw std::runtime_error("帮助文件的条目多于字典的行数");
            // The row advances before the empty test, so an entry skipped for an empty code does
            // not shift the ones after it.
            const std::string& propName = codes_.at(row++);
            if (propName.empty()) return;
            pugi::xml_attribute a = entry.attribute("PropName");
            if (!a) a = entry.append_attribute("PropName");
            a.set_value(propName.c_str());
        });
        loaded_ = true;
        matchxml::Save(file, fileName_);
        return 0;
    } catch (const std::exception& e) {
        recordException("[TFollowHelpCodeDict.Save]", e.what());
        return -1;
    }
}

ComPtr<IFollowHelpCodeDict> NewFollowHelpCodeDict() { return makeCom<TFollowHelpCodeDict>(); }

}  // namespace qwt
