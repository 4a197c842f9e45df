// filecipher enc|dec <in> <out> <key text>
//   Enciphers or deciphers a file with the base functions' file cipher.
// filecipher secret <plain text> <key text>
//   Prints the stored secret text of a plain text (for the platform configuration).
// A key text "-" is read from the first line of standard input, so that it need not appear in the
// process list. Exit code 0 on success, 1 on any failure (no target is then written).
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

#include "kernel/rtl/cipher.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "用法: filecipher enc|dec <源文件> <目标文件> <密钥文本>\n"
                 "      filecipher secret <明文> <密钥文本>\n"
                 "密钥文本为 - 时从标准输入读取一行。\n");
    return 1;
}

std::string keyArgument(const char* arg) {
    if (std::strcmp(arg, "-") != 0) return arg;
    std::string line;
    std::getline(std::cin, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "secret") == 0) {
        std::string out;
        if (!qwt::EncodeSecret(argv[2], keyArgument(argv[3]), out)) {
            std::fprintf(stderr, "生成口令密文失败（明文最长255字节）\n");
            return 1;
        }
        std::printf("%s\n", out.c_str());
        return 0;
    }
    if (argc != 5 || (std::strcmp(argv[1], "enc") != 0 && std::strcmp(argv[1], "dec") != 0)) return usage();
    bool encrypt = std::strcmp(argv[1], "enc") == 0;
    std::string key = keyArgument(argv[4]);
    std::string error;
    bool ok = encrypt ? qwt::EncryptFileWithKey(argv[2], argv[3], key, &error)
                      : qwt::DecryptFileWithKey(argv[2], argv[3], key, &error);
    if (!ok) {
        std::fprintf(stderr, "%s文件[%s]失败：%s\n", encrypt ? "加密" : "解密", argv[2], error.c_str());
        return 1;
    }
    return 0;
}
