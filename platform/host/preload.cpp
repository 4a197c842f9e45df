#include "platform/host/preload.h"

#include <dlfcn.h>

#include <pugixml.hpp>
#include <utility>

namespace qwt::host {

LibraryPreloader::LibraryPreloader(std::vector<std::string> paths) : paths_(std::move(paths)) {
    thread_ = std::thread([this] {
        for (const auto& path : paths_)
            // The flags of the later opening, so that it finds this very mapping.
            if (void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) handles_.push_back(h);
    });
}

LibraryPreloader::~LibraryPreloader() { release(); }

void LibraryPreloader::wait() {
    if (thread_.joinable()) thread_.join();
}

void LibraryPreloader::release() {
    wait();
    for (void* h : std::exchange(handles_, {})) ::dlclose(h);
}

std::vector<std::string> ServiceConfigModules(const std::string& configFile) {
    std::vector<std::string> out;
    pugi::xml_document doc;
    if (!doc.load_file(configFile.c_str())) return out;
    const auto slash = configFile.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : configFile.substr(0, slash + 1);
    for (pugi::xml_node m : doc.child("ServiceConfig").children("Module")) {
        const std::string path = m.attribute("Path").as_string();
        if (!path.empty()) out.push_back(path.front() == '/' ? path : folder + path);
    }
    return out;
}

}  // namespace qwt::host
