#pragma once
// A text that records holding the same one share: an import or a save gives tens of thousands of
// records a tag of some 150 bytes, nearly all of them alike, and a copy each was an allocation and
// fresh memory per row. Written as a whole (a change makes a new text); a text equal to one of
// the last few written on the thread is taken from there.
#include <array>
#include <cstddef>
#include <memory>
#include <string>

namespace qwt::wagetax {

class SharedText {
public:
    const std::string& str() const { return text_ ? *text_ : empty(); }
    void clear() { text_.reset(); }
    void assign(const std::string& v) {
        if (v.empty()) {
            text_.reset();
            return;
        }
        if (text_ && *text_ == v) return;
        text_ = recent(v);
    }
    // Changes a copy of the text and writes it back; nothing changes when the change raises.
    template <class Edit>
    void edit(Edit&& change) {
        std::string text = str();
        change(text);
        assign(text);
    }

private:
    static const std::string& empty() {
        static const std::string none;
        return none;
    }
    // The text among the last few written on this thread, or a new one that joins them.
    static std::shared_ptr<const std::string> recent(const std::string& v) {
        struct Recent {
            std::array<std::shared_ptr<const std::string>, 4> texts;
            std::size_t next = 0;
        };
        thread_local Recent held;
        for (const auto& t : held.texts)
            if (t && *t == v) return t;
        auto made = std::make_shared<const std::string>(v);
        held.texts[held.next] = made;
        held.next = (held.next + 1) % held.texts.size();
        return made;
    }

    std::shared_ptr<const std::string> text_;  // none for the empty text
};

}  // namespace qwt::wagetax
