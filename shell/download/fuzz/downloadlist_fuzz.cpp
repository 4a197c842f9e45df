// The download list ("DownloadApps.cfg", fetched from the servers) read through its typed
// bindings, as the download manager walks it: the version, every package's fields and user data,
// and the list written back as text.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "shell/download/jsonbind.h"

using namespace qwt::shell::download;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        auto doc = NewJsonDataBinding(JsonNode());
        if (!doc->LoadFromText(text)) return 0;
        auto set = GetJsonPredownloadUrls(doc->GetJson());
        (void)set->GetVersion();
        auto apps = set->GetAppUrls();
        for (std::int32_t i = 0; apps && i < apps->Count() && i < 64; ++i) {
            auto app = apps->GetItem(i);
            if (!app) continue;
            (void)(app->GetId() + app->GetUrl() + app->GetVer() + app->GetMd5() + app->GetBakUrl() +
                   app->GetForced() + app->GetPreFilename() + app->GetSetupPath() + app->GetDigestType());
            if (auto user = app->GetUserData())
                for (std::int32_t j = 0; j < user->Count() && j < 16; ++j)
                    if (auto item = user->GetItem(j)) (void)item->AsText();
        }
        if (apps) (void)apps->IndexOfKey("id", "fuzz");
        (void)doc->AsJson(false, false);
    } catch (const std::exception&) {
        // A member of the wrong kind is refused by the binding.
    }
    return 0;
}
