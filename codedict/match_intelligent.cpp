/*
 * Matches the column headers of a sheet to known fields and keeps the user's own mappings in a
 * settings section. LoadDict fills the items from XML and SetSection names the section; they may
 * come in either order, since both then lay the stored captions over the items. MatchCaption and
 * SetUserMapping share one search, which notes on the item found which pass hit. Changed mappings
 * stay in memory until Save writes them to the settings, while UpdateDict writes field names and
 * base captions to the XML file.
 */
#include "codedict/match_intelligent.h"

#include <filesystem>
#include <stdexcept>

#include "codedict/factories_match.h"
#include "codedict/match_xml.h"
#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

using matchxml::forEachElement;

// Counts with the same walk LoadDict uses, so the result can be compared with the number of items.
std::size_t elementCount(const pugi::xml_node& parent) {
    std::size_t n = 0;
    forEachElement(parent, [&](const pugi::xml_node&) { ++n; });
    return n;
}

bool contains(const std::string& header, const std::string& caption) {
    // Searching for an empty string succeeds at position 0, so without the first test an item
    // lacking a caption would match any header.
    return !caption.empty() && header.find(caption) != std::string::npos;
}

}  // namespace

// ---- TMatchDictItem ---------------------------------------------------------------------------

void TMatchDictItem::GetExCaptionsText(std::string& out) {
    out.clear();
    for (const auto& caption : exCaptions_) {
        out += caption;
        out += "\r\n";
    }
}

std::int32_t TMatchDictItem::IndexOfExCaption(const std::string& caption) {
    for (std::size_t i = 0; i < exCaptions_.size(); ++i)
        if (sameText(exCaptions_[i], caption)) return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t TMatchDictItem::AddExCaption(const std::string& caption) {
    // Duplicates are kept; IndexOfExCaption then reports the first of them.
    exCaptions_.push_back(caption);
    return static_cast<std::int32_t>(exCaptions_.size()) - 1;
}

// The removal marker is no header: matched as a caption it would map a header "Empty" (or one
// holding that word) to the very field the agent unmapped.
std::string TMatchDictItem::mappedCaption() const {
    return userCaption_ == kRemovedMapping ? std::string() : userCaption_;
}

// ---- TInterLigentMatchDict --------------------------------------------------------------------

TInterLigentMatchDict::TInterLigentMatchDict(ComPtr<IUserConfig> settings) : settings_(std::move(settings)) {}

// Without a store passed in, the global one is asked for on each call and not kept. The result may
// be null, so callers test it.
ComPtr<IUserConfig> TInterLigentMatchDict::settings() {
    if (settings_) return settings_;
    ComPtr<IUserConfig> config;
    if (auto vars = GetGlobalVars()) vars->GetGlobalUserConfig(config);
    return config;
}

bool TInterLigentMatchDict::LoadDict(const std::string& fileName) {
    TraceScope trace("TInterLigentMatchDict.LoadDict");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return false;
    try {
        matchxml::XmlFile file;
        matchxml::Load(fileName, file);
        std::vector<ComPtr<TMatchDictItem>> items;
        forEachElement(file.doc.document_element(), [&](const pugi::xml_node& field) {
            auto item = makeCom<TMatchDictItem>();
            item->SetFieldName(field.attribute("FieldName").as_string());
            item->SetBaseCaption(field.attribute("BaseCaption").as_string());
            forEachElement(field, [&](const pugi::xml_node& extra) {
                item->AddExCaption(extra.attribute("ExCaption").as_string());
            });
            items.push_back(std::move(item));
        });
        // Replaced only once the whole file was read: a broken file keeps the previous fields.
        items_ = std::move(items);
        // Fresh items carry no user captions, so the stored ones are applied again. The name is
        // set only after a full read, which keeps UpdateDict on the file the items came from.
        fileName_ = fileName;
        applyUserCaptions();
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TInterLigentMatchDict.LoadDict]") + e.what());
        return false;
    }
}

std::int32_t TInterLigentMatchDict::SetSection(const std::string& name) {
    section_ = name;
    applyUserCaptions();
    return 1;
}

void TInterLigentMatchDict::applyUserCaptions() {
    if (section_.empty()) return;
    try {
        auto config = settings();
        // A missing section leaves the captions in memory alone; an existing one overwrites them,
        // and a field without an entry there gets the empty default.
        if (!config || !config->SectionExists(section_)) return;
        for (auto& item : items_) {
            std::string caption;
            config->ReadString(section_, item->fieldName(), "", caption);
            if (caption == kRemovedMapping) caption.clear();
            item->SetUserCaption(caption);
        }
    } catch (const std::exception&) {
        // The mappings are a convenience: without them every header still matches by caption.
    }
}

void TInterLigentMatchDict::GetItem(std::int32_t index, ComPtr<IMatchDictItem>& out) {
    out = nullptr;
    if (index >= 0 && index < GetCount()) out = items_[static_cast<std::size_t>(index)];
}

// Each pass covers all items before a looser one starts, so an exact hit on a late item beats a
// partial hit on an early one. With base captions "Name" and "Full Name" in that order and no
// mappings, the header "Full Name" takes the second item in pass 2, though pass 4 would have taken
// the first. Within a pass, file order decides.
TMatchDictItem* TInterLigentMatchDict::match(const std::string& header) {
    auto found = [](TMatchDictItem* item, std::int32_t pass) {
        item->SetMatchKind(pass);
        return item;
    };
    // An item whose mapping the agent removed holds no caption to match: neither the marker
    // itself nor an empty header may bring the unmapped field back.
    for (auto& item : items_)
        if (item->userCaption() != kRemovedMapping && sameText(item->userCaption(), header))
            return found(item.get(), 1);
    for (auto& item : items_)
        if (sameText(item->baseCaption(), header)) return found(item.get(), 2);
    for (auto& item : items_)
        if (item->IndexOfExCaption(header) >= 0) return found(item.get(), 3);
    for (auto& item : items_) {
        // The caption must lie inside the header, not the reverse: caption "Date" hits header
        // "Start Date", but caption "Start Date" does not hit header "Date".
        if (contains(header, item->mappedCaption()) || contains(header, item->baseCaption()))
            return found(item.get(), 4);
        for (const auto& extra : item->exCaptions())
            if (contains(header, extra)) return found(item.get(), 4);
    }
    return nullptr;
}

void TInterLigentMatchDict::MatchCaption(const std::string& header, ComPtr<IMatchDictItem>& out) {
    out = match(header);
}

void TInterLigentMatchDict::Save() {
    try {
        // Without a section the mappings would land where no agent ever reads them back.
        if (section_.empty()) throw std::runtime_error("未设置保存匹配关系的配置节");
        auto config = settings();
        if (!config) throw std::runtime_error("用户配置不可用");
        // Erasing first drops entries whose mapping is now empty. Both checks stand before it, so
        // a missing section name or store fails with nothing erased.
        config->EraseSection(section_);
        for (const auto& item : items_)
            if (!item->userCaption().empty() && !item->fieldName().empty())
                config->WriteString(section_, item->fieldName(), item->userCaption());
    } catch (const std::exception& e) {
        LogError(std::string("TInterLigentMatchDict.Save;") + e.what());
    }
}

void TInterLigentMatchDict::SetUserMapping(const std::string& header, const std::string& newCaption,
                                           const std::string& fieldName) {
    // The header's present owner must be found before any caption changes. The marker is set
    // before the new caption, so when both items are the same one it ends up with the new caption,
    // not the marker. An unknown field name still unmaps the previous owner.
    TMatchDictItem* previous = match(header);
    ComPtr<IMatchDictItem> target;
    FindByFieldName(fieldName, target);
    if (previous) previous->SetUserCaption(kRemovedMapping);
    if (target) target->SetUserCaption(newCaption);
}

// The first item in file order with exactly this name wins; null when there is none.
void TInterLigentMatchDict::FindByFieldName(const std::string& fieldName, ComPtr<IMatchDictItem>& out) {
    out = nullptr;
    for (const auto& item : items_) {
        if (item->fieldName() == fieldName) {
            out = item;
            return;
        }
    }
}

void TInterLigentMatchDict::GetCaptionsText(std::string& out) {
    out.clear();
    auto line = [&out](const std::string& text) {
        out += text;
        out += "\r\n";
    };
    for (const auto& item : items_) {
        const std::string mapped = item->mappedCaption();
        if (!mapped.empty()) line(mapped);
        line(item->baseCaption());
        for (const auto& extra : item->exCaptions()) line(extra);
    }
}

void TInterLigentMatchDict::UpdateDict() {
    try {
        std::error_code ec;
        if (fileName_.empty() || !std::filesystem::is_regular_file(fileName_, ec)) return;
        matchxml::XmlFile file;
        matchxml::Load(fileName_, file);
        pugi::xml_node root = file.doc.document_element();
        // Items and elements are paired by index below, so equal counts keep the index inside the
        // item list. Nothing else checks that they still belong together.
        if (elementCount(root) != items_.size()) {
            LogError("[TInterLigentMatchDict.UpdateDict;] 异常" + fileName_);
            return;
        }
        std::size_t i = 0;
        forEachElement(root, [&](pugi::xml_node field) {
            const auto& item = items_[i++];
            // Creates the attribute when the element lacks it. Further captions and user captions
            // are not written here.
            auto setAttr = [&field](const char* name, const std::string& value) {
                pugi::xml_attribute a = field.attribute(name);
                if (!a) a = field.append_attribute(name);
                a.set_value(value.c_str());
            };
            setAttr("FieldName", item->fieldName());
            setAttr("BaseCaption", item->baseCaption());
        });
        matchxml::Save(file, fileName_);
    } catch (const std::exception& e) {
        LogError("[TInterLigentMatchDict.UpdateDict;] 异常" + fileName_ + " " + e.what());
    }
}

ComPtr<IInterLigentMatchDict> NewInterLigentMatchDict() { return makeCom<TInterLigentMatchDict>(); }

ComPtr<IInterLigentMatchDict> NewInterLigentMatchDictOn(ComPtr<IUserConfig> settings) {
    return makeCom<TInterLigentMatchDict>(std::move(settings));
}

}  // namespace qwt
