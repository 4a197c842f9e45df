#pragma once
// The second reader of the tests' workbooks (and the writer of legacy ones): python3 with a
// module such as openpyxl or xlwt, run on a script the test hands over.
#include <filesystem>
#include <string>

namespace qwt::testsupport {

// A python3 that imports the module (/usr/bin/python3 first, then the one on the path), or empty.
std::string PythonWith(const char* module);

// Writes the script into dir, runs it with the arguments (appended as given, so quote them) and
// answers what it wrote to its standard output; the script file is removed again.
std::string RunPythonScript(const std::string& python, const std::filesystem::path& dir, const char* script,
                            const std::string& args);

}  // namespace qwt::testsupport
