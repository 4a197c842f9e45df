/*
 * Carries out HTTP requests and downloads over libcurl, splits URLs and checks file digests. A
 * request builds a Run with its own curl handle, setup puts the stored settings on it, and perform
 * drives it. While libcurl works, onHeader and onBody feed the Run, which asks the sink, opens the
 * file and stores the bytes. At the end the Run's answer is copied into last_, where the getters
 * read it until the next request or digest check replaces it. Settings take effect for requests
 * started after they were set.
 */
#include "platform/hostsvc/http/transfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::http {

namespace transfer_detail {

constexpr const char* kTooLargeText = "超过下载文件大小限制！";
// This is 2000 * 1024 * 1024 bytes.
constexpr std::int64_t kDefaultMaxAnswer = 2097152000;
constexpr int kDefaultBuffer = 131072;

// libcurl's global set-up has to come before its other calls, and call_once makes concurrent first
// users wait for the one run. Run's constructor and CrackUrl both go through here.
void curlGlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string systemMessage(int err) { return std::strerror(err); }

// What the setters store between requests. A time-out of 0 leaves libcurl's own limits in force,
// and an empty proxy means a direct connection.
struct Settings {
    std::string userAgent;
    int timeOutMs = 60000;
    int bufferSize = kDefaultBuffer;
    std::string proxy;
    std::string proxyUser;
    std::string proxyPassword;
    std::string user;
    std::string password;
    std::int64_t maxAnswer = kDefaultMaxAnswer;
};

// The last request's answer as the caller may ask for it.
struct Answer {
    int status = 0;
    std::string statusText;
    std::string headers;
    // Stays -1 when the server names no length, as with a chunked answer; an unknown date is 0.
    std::int64_t length = -1;
    std::int64_t date = 0;
    int failure = HTTP_TRANSFER_OK;
    std::string error;
};

// One request under way: the handle, what arrived and where the body goes.
struct Run {
    CURL* h = nullptr;
    // libcurl keeps only a pointer to this list, so it must live until the transfer has ended and
    // is freed after the handle.
    curl_slist* headerList = nullptr;
    // libcurl writes its message here during the transfer, so the buffer has to live as long as
    // the handle uses it.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Answer answer;
    IHttpTransferSink* sink = nullptr;
    std::int64_t cap = 0;
    // Memory target (when there is neither sink nor file).
    std::string* memory = nullptr;
    // File target.
    std::string file;
    bool toFile = false;
    std::int64_t start = 0;
    int fd = -1;
    // Counts from the beginning of the file, so a resumed download begins at start and not at 0.
    // The cap is compared with this number.
    std::int64_t present = 0;
    // Set once the answer's head has been handled, so the sink is asked and the file opened at
    // most once in a run.
    bool responded = false;

    Run() {
        curlGlobalInit();
        h = curl_easy_init();
    }
    ~Run() {
        if (fd >= 0) ::close(fd);
        if (h) curl_easy_cleanup(h);
        if (headerList) curl_slist_free_all(headerList);
    }
    // The handle holds pointers to this object and to its error buffer, and the destructor frees
    // what the object owns; a copy would break both.
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Only the first failure is kept, because later ones are mostly its consequences. When the
    // sink refuses, libcurl afterwards reports a write error, and HTTP_TRANSFER_STOPPED must
    // survive that. Returns false so that callers can fail in one statement.
    bool fail(int kind, std::string text) {
        if (answer.failure == HTTP_TRANSFER_OK) {
            answer.failure = kind;
            answer.error = std::move(text);
        }
        return false;
    }

    // The final answer's head is in: the status, size and date are read and the sink asked.
    bool respond() {
        // Set before anything below can fail, so perform does not ask a second time after a
        // refusal.
        responded = true;
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t length = -1, filetime = -1;
        curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        curl_easy_getinfo(h, CURLINFO_FILETIME_T, &filetime);
        answer.status = static_cast<int>(status);
        answer.length = length >= 0 ? length : -1;
        answer.date = filetime > 0 ? filetime : 0;
        // The sink is asked before openFile, so a refusal here leaves an existing file untouched.
        if (sink && !sink->OnResponse(answer.status, answer.statusText, answer.length, answer.date))
            return fail(HTTP_TRANSFER_STOPPED, {});
        return !toFile || openFile();
    }

    // The download file, cut to where the answer's bytes go.
    bool openFile() {
        // Anything past start is dropped and writing goes on from there: a file of 120008 bytes
        // with start 120000 loses its last 8. The conditions stop at the first call that fails, so
        // errno belongs to that call.
        fd = OpenPrivateFile(file, 0);
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(start)) != 0 ||
            ::lseek(fd, static_cast<off_t>(start), SEEK_SET) < 0)
            return fail(HTTP_TRANSFER_FILE, "创建下载文件失败:" + systemMessage(errno));
        present = start;
        // Tells the sink the resume point with no data, before the first new byte is written.
        if (sink && !sink->OnData(nullptr, 0, present)) return fail(HTTP_TRANSFER_STOPPED, {});
        return true;
    }

    // write may take fewer bytes than offered, so the loop goes on from where it stopped. A call
    // interrupted by a signal is repeated and is no failure.
    bool writeAll(const char* data, std::size_t n) {
        std::size_t written = 0;
        while (written < n) {
            ssize_t w = ::write(fd, data + written, n - written);
            if (w < 0) {
                if (errno == EINTR) continue;
                return fail(HTTP_TRANSFER_FILE, "写文件失败:" + systemMessage(errno));
            }
            // A write that takes nothing would keep the loop turning forever, so it ends as a
            // failure.
            if (w == 0)
                return fail(HTTP_TRANSFER_FILE, "期待写入[" + intToStr(static_cast<long long>(n)) + "]与实际写入[" +
                                                    intToStr(static_cast<long long>(written)) + "]大小不一致！");
            written += static_cast<std::size_t>(w);
        }
        return true;
    }

    // Takes one piece of the body. The order matters: the head is settled first, then the cap is
    // checked, the bytes are stored, counted and only then reported.
    bool piece(const char* data, std::size_t n) {
        if (!responded && !respond()) return false;
        // Checked before storing, so neither the file nor the memory grows past the cap. With a
        // cap of 100000 and 90000 bytes present, a piece of 16384 is refused whole.
        if (present + static_cast<std::int64_t>(n) > cap) return fail(HTTP_TRANSFER_TOO_LARGE, kTooLargeText);
        // A sink without a file receives the bytes through OnData alone, and the caller's answer
        // text stays empty.
        if (toFile) {
            if (!writeAll(data, n)) return false;
        } else if (!sink) {
            memory->append(data, n);
        }
        present += static_cast<std::int64_t>(n);
        // The sink hears of bytes only once they are where they belong.
        if (sink && !sink->OnData(data, n, present)) return fail(HTTP_TRANSFER_STOPPED, {});
        return true;
    }
};

// libcurl calls this once for each header line. The data has no terminating zero, so the length
// comes from size * count, and returning another number would abort the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* run = static_cast<Run*>(user);
    std::string line(data, size * count);
    if (startsText(line, "HTTP/")) {  // a new answer (after a redirect or 100): start over
        run->answer.headers.clear();
        // "HTTP/1.1 404 Not Found" has its blanks at 8 and 12, so the text is "Not Found". A line
        // such as "HTTP/2 200" has no second blank once trimmed and gives an empty text.
        std::string status = trim(line);
        auto first = status.find(' ');
        auto second = first == std::string::npos ? std::string::npos : status.find(' ', first + 1);
        run->answer.statusText = second == std::string::npos ? std::string() : status.substr(second + 1);
    }
    run->answer.headers += line;
    return size * count;
}

// Returning 0 for a piece that holds bytes makes libcurl abort. The real reason has been recorded
// by piece before that.
size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* run = static_cast<Run*>(user);
    return run->piece(data, size * count) ? size * count : 0;
}

// An empty type means MD5. An unknown type gives null, which the caller has to check before using
// the result; the digest objects belong to OpenSSL and are not freed.
const EVP_MD* digestOf(const std::string& type) {
    std::string t = lowerCase(trim(type));
    if (t.empty() || t == "md5") return EVP_md5();
    if (t == "sha1") return EVP_sha1();
    if (t == "sha256") return EVP_sha256();
    return nullptr;
}

// The file's digest as lower-case hexadecimal; empty when it cannot be read.
std::string fileDigest(const std::string& file, const EVP_MD* md) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    // Frees the context on every way out of the function.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return {};
    std::vector<char> buf(65536);
    // The last read usually comes up short and sets the stream's fail state, but gcount still
    // tells how many bytes it delivered, so they are hashed before the loop ends. An empty file
    // therefore gives the digest of zero bytes and not an empty result.
    while (in) {
        in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
        if (in.gcount() > 0 && EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(in.gcount())) != 1)
            return {};
    }
    // A read error also ends the loop; without this test the digest of half a file would pass as
    // the whole.
    if (in.bad()) return {};
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(ctx.get(), out, &len) != 1) return {};
    return lowerCase(HexUpper(std::string(reinterpret_cast<char*>(out), len)));
}

// The settings and the last answer are shared by the methods without a lock, so calls on one
// object must not overlap.
class THttpTransfer final : public ComObject<IHttpTransfer> {
public:
    void SetUserAgent(const std::string& value) override { s_.userAgent = value; }
    // A negative time-out becomes 0, which makes setup set no time limits.
    void SetTimeOut(int ms) override { s_.timeOutMs = std::max(0, ms); }
    void SetBufferSize(int bytes) override { s_.bufferSize = bytes > 0 ? bytes : kDefaultBuffer; }
    void SetProxy(const std::string& server, const std::string& user, const std::string& password) override {
        // A blank server name switches the proxy off; any other text is turned into a URL once,
        // here.
        s_.proxy = trim(server).empty() ? std::string() : ProxyUrlOf(server);
        s_.proxyUser = user;
        s_.proxyPassword = password;
    }
    void SetLogin(const std::string& user, const std::string& password) override {
        s_.user = user;
        s_.password = password;
    }
    // The value is taken as given: with 0 or less, the first body byte already exceeds the cap.
    void SetMaxAnswerSize(std::int64_t bytes) override { s_.maxAnswer = bytes; }

    bool CrackUrl(const std::string& url, std::string& scheme, std::string& host, int& port, std::string& user,
                  std::string& password, std::string& path, std::string& extra) override;

    bool Request(const std::string& verb, const std::string& url, const std::string& headers,
                 const std::string* body, std::string& answer, IHttpTransferSink* sink) override;
    bool Download(const std::string& url, const std::string& headers, const std::string& file, std::int64_t start,
                  IHttpTransferSink* sink) override;

    int GetStatus() override { return last_.status; }
    void GetStatusText(std::string& out) override { out = last_.statusText; }
    void GetResponseHeaders(std::string& out) override { out = last_.headers; }
    std::int64_t GetContentLength() override { return last_.length; }
    std::int64_t GetFileDate() override { return last_.date; }
    int GetFailure() override { return last_.failure; }
    void GetLastError(std::string& out) override { out = last_.error; }

    bool CheckFileDigest(const std::string& file, const std::string& type, const std::string& expected,
                         std::string& actual) override;

private:
    // Sets what every request of this transfer shares; false when the handle refused a part.
    bool setup(Run& run, const std::string& url, const std::string& headers);
    bool perform(Run& run);

    Settings s_;
    Answer last_;
};

bool THttpTransfer::CrackUrl(const std::string& url, std::string& scheme, std::string& host, int& port,
                             std::string& user, std::string& password, std::string& path, std::string& extra) {
    scheme.clear(), host.clear(), user.clear(), password.clear(), path.clear(), extra.clear();
    port = 0;
    curlGlobalInit();
    CURLU* u = curl_url();
    if (!u) return false;
    // The flag admits schemes this libcurl cannot transfer, as only the splitting is wanted. A
    // text without a scheme is still refused.
    bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    // A part the URL lacks makes curl_url_get fail, which leaves the output empty. The text
    // belongs to libcurl and is released once copied.
    auto part = [&](CURLUPart which, std::string& out, unsigned flags = 0) {
        char* v = nullptr;
        if (curl_url_get(u, which, &v, flags) == CURLUE_OK && v) {
            out = v;
            curl_free(v);
        }
    };
    if (ok) {
        std::string portText, query, fragment;
        part(CURLUPART_SCHEME, scheme);
        part(CURLUPART_HOST, host);
        part(CURLUPART_PORT, portText, CURLU_DEFAULT_PORT);
        part(CURLUPART_USER, user);
        part(CURLUPART_PASSWORD, password);
        part(CURLUPART_PATH, path);
        part(CURLUPART_QUERY, query);
        part(CURLUPART_FRAGMENT, fragment);
        long long p = 0;
        // The default-port flag fills in 80 or 443 where the URL names none; a scheme without a
        // known default leaves the text empty and the port 0.
        port = tryParseInt(portText, p) ? static_cast<int>(p) : 0;
        if (!query.empty()) extra += "?" + query;
        if (!fragment.empty()) extra += "#" + fragment;
        // A part past its limit refuses the whole URL and is not cut. The limit on extra includes
        // the '?' and '#' signs.
        ok = !host.empty() && scheme.size() <= 32 && host.size() <= 256 && user.size() <= 128 &&
             password.size() <= 128 && path.size() <= 2055 && extra.size() <= 2048;
    }
    curl_url_cleanup(u);
    if (!ok) {
        scheme.clear(), host.clear(), user.clear(), password.clear(), path.clear(), extra.clear();
        port = 0;
    }
    return ok;
}

bool THttpTransfer::setup(Run& run, const std::string& url, const std::string& headers) {
    CURL* h = run.h;
    if (!h) return run.fail(HTTP_TRANSFER_NETWORK, "无法创建连接");
    for (const std::string& line : split(headers, "\r\n", true)) {
        if (line.empty()) continue;
        // On failure the append returns null and leaves the old list intact, so headerList is
        // replaced only on success and the destructor can still free it.
        curl_slist* next = curl_slist_append(run.headerList, line.c_str());
        if (!next) return run.fail(HTTP_TRANSFER_NETWORK, "组织请求头失败！");
        run.headerList = next;
    }
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, run.headerList);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, run.errorBuffer);
    // Keeps libcurl from using signals for its time-outs, which does not work in a program with
    // several threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, s_.userAgent.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are held to the same two schemes, so an answer cannot lead the request to another
    // protocol such as file.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    // The certificate chain and the host name are checked; nothing here turns that off.
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without this libcurl does not collect the Last-Modified time, and the date read in respond
    // would stay unknown.
    curl_easy_setopt(h, CURLOPT_FILETIME, 1L);
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, std::clamp<long>(s_.bufferSize, 1024L, 512L * 1024L));
    // The caller's proxy choice decides, never the environment's variables.
    curl_easy_setopt(h, CURLOPT_PROXY, s_.proxy.c_str());
    // The login is sent only when a proxy is in use and a user name is given.
    if (!s_.proxy.empty() && !s_.proxyUser.empty()) {
        curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, s_.proxyUser.c_str());
        curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, s_.proxyPassword.c_str());
    }
    if (!s_.user.empty()) curl_easy_setopt(h, CURLOPT_USERNAME, s_.user.c_str());
    if (!s_.password.empty()) curl_easy_setopt(h, CURLOPT_PASSWORD, s_.password.c_str());
    if (s_.timeOutMs != 0) {
        curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(s_.timeOutMs));
        // No byte for the time-out's length fails the transfer, as a receive time-out would.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        // The option counts whole seconds, so 30000 ms gives 30, and 500 ms would give 0, which
        // switches the check off; the minimum of 1 prevents that. A long download that keeps
        // moving is not cut.
        curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max<long>(1, s_.timeOutMs / 1000));
    }
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &run);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &run);
    run.cap = s_.maxAnswer;
    return true;
}

// Runs the transfer and publishes its outcome. An HTTP error status such as 404 is not a failure
// here: the result can be true, and the caller has to look at GetStatus.
bool THttpTransfer::perform(Run& run) {
    CURLcode rc = curl_easy_perform(run.h);
    // An answer without a body reaches neither callback: its head is settled here.
    if (rc == CURLE_OK && !run.responded) run.respond();
    // Has no effect when a callback has already recorded its own failure. The buffer's message is
    // preferred because it is more specific than the general text for the code.
    if (rc != CURLE_OK)
        run.fail(HTTP_TRANSFER_NETWORK,
                 run.errorBuffer[0] ? std::string(run.errorBuffer) : std::string(curl_easy_strerror(rc)));
    // The transfer can fail before the head was settled; a status that did arrive is still passed
    // on.
    if (!run.responded) {
        long status = 0;
        curl_easy_getinfo(run.h, CURLINFO_RESPONSE_CODE, &status);
        run.answer.status = static_cast<int>(status);
    }
    // Copied on failure too, so that the getters can explain it.
    last_ = run.answer;
    return last_.failure == HTTP_TRANSFER_OK;
}

// Keeps the body in memory, or passes it to the sink when there is one. Verbs other than HEAD,
// POST and GET are sent under their own name.
bool THttpTransfer::Request(const std::string& verb, const std::string& url, const std::string& headers,
                            const std::string* body, std::string& answer, IHttpTransferSink* sink) {
    answer.clear();
    Run run;
    run.sink = sink;
    run.memory = &answer;
    if (!setup(run, url, headers)) {
        last_ = run.answer;
        return false;
    }
    CURL* h = run.h;
    bool head = sameText(verb, "HEAD");
    bool post = sameText(verb, "POST");
    if (head) curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
    else if (post) curl_easy_setopt(h, CURLOPT_POST, 1L);
    if (!head && !post && !sameText(verb, "GET")) curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb.c_str());
    // A POST always sends its (possibly empty) text, never whatever standard input holds.
    static const std::string noBody;
    if (body || post) {
        const std::string& text = body ? *body : noBody;
        // libcurl does not copy this text, so it must stay alive until perform returns; the empty
        // substitute is static for that reason. The size is passed separately, so the body may
        // contain zero bytes.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, text.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(text.size()));
    }
    bool ok = perform(run);
    // A part that arrived before the failure must not pass for an answer.
    if (!ok) answer.clear();
    return ok;
}

// Writes the body to the file from start on. After a failure the file is not removed, so what it
// holds can serve a later resume.
bool THttpTransfer::Download(const std::string& url, const std::string& headers, const std::string& file,
                             std::int64_t start, IHttpTransferSink* sink) {
    Run run;
    run.sink = sink;
    run.toFile = true;
    run.file = file;
    run.start = std::max<std::int64_t>(0, start);
    std::string lines = headers;
    if (run.start > 0) {
        // The caller's headers may lack the closing line break, and without it the next line would
        // run into the last header. A start of 120000 adds "Range:bytes=120000-".
        if (!lines.empty() && !endsText(lines, "\r\n")) lines += "\r\n";
        lines += "Accept-Ranges:bytes\r\nRange:bytes=" + intToStr(run.start) + "-";
    }
    if (!setup(run, url, lines)) {
        last_ = run.answer;
        return false;
    }
    curl_easy_setopt(run.h, CURLOPT_HTTPGET, 1L);
    bool ok = perform(run);
    // The bytes on disk are what the caller resumes from: flushed before the file is given back.
    if (run.fd >= 0) {
        ::fsync(run.fd);
        ::close(run.fd);
        // Keeps the destructor from closing the same number again, which by then might belong to
        // another file.
        run.fd = -1;
    }
    return ok;
}

// Starts from a fresh answer, so an earlier request's error does not linger. The reasons for a
// refusal go only into the error text; GetFailure stays at HTTP_TRANSFER_OK, so callers must go by
// the result.
bool THttpTransfer::CheckFileDigest(const std::string& file, const std::string& type, const std::string& expected,
                                    std::string& actual) {
    actual.clear();
    last_ = Answer();
    const EVP_MD* md = digestOf(type);
    if (!md) {
        last_.error = Format("不支持的摘要类型[%s]", type);
        return false;
    }
    // Set before the comparison, so the caller gets the digest that was found even on a mismatch.
    actual = fileDigest(file, md);
    if (actual.empty()) {
        last_.error = Format("无法读取文件[%s]", file);
        return false;
    }
    if (actual != lowerCase(trim(expected))) {
        last_.error = Format("文件摘要不符[%s]", file);
        return false;
    }
    return true;
}

}  // namespace transfer_detail

std::string ProxyUrlOf(const std::string& proxyServer) {
    std::string value = trim(proxyServer);
    if (startsText(value, "SOCKS=")) return "socks5h://" + value.substr(6);
    if (startsText(value, "HTTP=")) return "http://" + value.substr(5);
    if (startsText(value, "HTTPS=")) return "http://" + value.substr(6);
    return value.find("://") == std::string::npos ? "http://" + value : value;
}

ComPtr<IHttpTransfer> NewHttpTransfer() {
    return ComPtr<IHttpTransfer>(makeCom<transfer_detail::THttpTransfer>().get());
}

const ServiceClass* HttpTransferClass() {
    // Static, so the returned pointer stays valid and the class is built once. The function inside
    // creates a new transfer each time it is called, so users do not share settings or answers.
    static const ServiceClass cls{"{8A4E21D7-0F63-4C5B-A1E9-6B7D3C2F9E14}", [] {
                                      ComPtr<IInterface> out;
                                      NewHttpTransfer()->QueryInterface(IInterface::IID, out.putVoid());
                                      return out;
                                  }};
    return &cls;
}

}  // namespace qwt::http
