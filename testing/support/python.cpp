#include "testing/support/python.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <unistd.h>

#include "kernel/tests/support/files.h"

namespace qwt::testsupport {

std::string PythonWith(const char* module) {
    // Asked once per module and process: importing openpyxl alone takes a good part of a second,
    // and fixtures ask before every case.
    static std::mutex mutex;
    static std::map<std::string, std::string> found;
    std::lock_guard<std::mutex> guard(mutex);
    if (const auto it = found.find(module); it != found.end()) return it->second;
    std::string answer;
    for (const char* candidate : {"/usr/bin/python3", "python3"}) {
        const std::string probe = std::string(candidate) + " -c 'import " + module + "' >/dev/null 2>&1";
        if (std::system(probe.c_str()) == 0) {
            answer = candidate;
            break;
        }
    }
    return found[module] = answer;
}

std::string RunPythonScript(const std::string& python, const std::filesystem::path& dir, const char* script,
                            const std::string& args) {
    // Named by the process: tests of several processes may share the folder.
    const std::filesystem::path file = dir / ("qwt_script_" + std::to_string(::getpid()) + ".py");
    qwt::test::writeFile(file, script);
    std::string out;
    if (FILE* p = ::popen((python + " '" + file.string() + "' " + args).c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        ::pclose(p);
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
    return out;
}

}  // namespace qwt::testsupport
