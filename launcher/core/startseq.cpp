/*
 * Runs the launcher from the single-instance check to the started portal host. Run starts the
 * online update on a detached thread, settles region, edition and date, checks the service,
 * records the statistics and then tries the host programs in turn. Each StartHost replaces
 * startedEvent_, and WaitForHostStarted waits on that latest event, so the two are called in this
 * order. Waiting loops keep calling pump so that windows stay responsive. At the end the instance
 * mutex is released first, and only then does the launcher wait a limited time for the update.
 */
#include "launcher/core/startseq.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <thread>

#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "launcher/core/kvbcheck.h"
#include "launcher/core/launchclock.h"
#include "launcher/core/launchlog.h"
#include "launcher/core/regionfiles.h"
#include "launcher/core/startparams.h"
#include "platform/win/ini.h"
#include "platform/win/processes.h"

namespace qwt::launcher {

namespace {

constexpr int kSeqHostStartWaitMs = 30000;
constexpr int kSeqUpdateWaitMs = 60000;
// These 120000 ms are the two minutes that RunAndWait's time-out message states as fixed text, so
// the two change together.
constexpr int kSeqHallToolWaitMs = 120000;
// The update entry's answer buffer.
constexpr std::size_t kSeqUpdateBufferSize = 102400;

using SeqPelkSjOnlineFn = int (*)(char**);

}  // namespace

int RunAndWait(const LaunchEnv& env, const std::string& programPath, std::string& errorText, int timeoutMs,
               const std::vector<std::string>& arguments) {
    try {
        std::error_code ec;
        if (!std::filesystem::exists(programPath, ec)) {
            errorText = programPath + "不存在。";
            return -3;
        }
        std::string why;
        // Checked before anything is started; a refusal shares the code -3 with a missing file,
        // and only errorText tells them apart.
        if (!win::IsTrustedProgramFile(programPath, why)) {
            errorText = programPath + " 未通过安全检查：" + why;
            WriteLaunchLog(env.programFolder, errorText);
            return -3;
        }
        std::vector<std::string> argv{programPath};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const auto folder = std::filesystem::path(programPath).parent_path();
        const int pid = env.startProcess(argv, folder.empty() ? std::string() : folder.string() + "/");
        if (pid <= 0) {
            errorText = "创建进程失败。";
            return -1;
        }
        env.pump();
        // The clock starts once the process exists, so the time needed to create it does not count
        // towards timeoutMs.
        const std::int64_t start = env.tickMs();
        for (;;) {
            int exitCode = 0;
            const int waited = env.waitProcess(pid, 100, exitCode);
            env.pump();
            // The time-out wins over an end seen in the same poll.
            if (env.tickMs() - start >= timeoutMs) {
                errorText = "程序等待超时，超时时间2分钟。";
                env.sleepMs(20);
                return -4;
            }
            // Caught below and answered as -2. A result of 0 means still running and goes round
            // the loop again.
            if (waited < 0) throw std::runtime_error("等待进程失败。");
            if (waited == 1) {
                env.sleepMs(20);
                return exitCode;
            }
        }
    } catch (const std::exception& e) {
        errorText = e.what();  // the caller shows it
        return -2;
    }
}

void CallOnlineUpdate(const std::string& programFolder) {
    void* library = OpenControlLibrary(programFolder);
    if (!library) return;
    auto update = reinterpret_cast<SeqPelkSjOnlineFn>(::dlsym(library, "PelkSjOnline"));
    if (!update) return;
    // The entry takes the address of a pointer, so both the buffer and the pointer have to live
    // until the call returns.
    std::vector<char> buffer(kSeqUpdateBufferSize, '\0');
    char* answer = buffer.data();
    update(&answer);  // neither its result nor its text is used
}

// The flag is true before the thread exists, so running() cannot answer false too early. The
// thread holds its own share of it and can still store the end after this object is gone.
TExecUpdate::TExecUpdate(std::function<void()> call) : state_(std::make_shared<std::atomic<bool>>(true)) {
    std::thread([state = state_, call = std::move(call)] {
        // An exception leaving a thread function would end the whole process.
        try {
            call();
        } catch (...) {
            // The online update runs beside the start for nobody in particular.
        }
        state->store(false);
    }).detach();
}

StartSequence::StartSequence(LaunchEnv env, std::string passThrough)
    : env_(std::move(env)), passThrough_(std::move(passThrough)) {}

void StartSequence::log(const std::string& text) const { WriteLaunchLog(env_.programFolder, text); }

int StartSequence::Run() {
    win::NamedMutex instance("__Muti_Lumora_SH__", true);
    if (instance.alreadyExists()) return 0;  // another launcher runs: end without a word
    try {
        const std::string folder = env_.programFolder;
        // The folder is captured by value because the thread may outlive this call.
        StartUpdateThread([folder] { CallOnlineUpdate(folder); });
        // On a first start the region's window is the first the user sees: the service check
        // and the statistics (processes started, files synced) come after it.
        const bool regionChosen = CheckRegionEditionAndDate();
        const bool serviceRunning = CheckKvbService(env_);
        RecordRunStat(env_, serviceRunning);
        if (regionChosen) StartHostChain(serviceRunning);
    } catch (...) {
        // The clean-up below runs whatever went wrong.
    }
    // Released before the wait, so a new launcher can start while this one still waits up to 60 s
    // for the update.
    instance.release();
    WaitForUpdateThread();
    return 0;
}

void StartSequence::StartHostChain(bool serviceRunning) {
    bool started = false;
    if (serviceRunning) {
        log("启动TessaryQWT.exe");
        StartHost("TessaryQWT");
        started = WaitForHostStarted();
        if (!started) log("启动TessaryQWT.exe 失败或超时");
    }
    // Without the service this is reached with started false, so "TessaryQWT2" is the first host
    // tried. Two hosts that never signal cost about 30 s each before "Tessarynew".
    if (started) return;
    log("开始启动TessaryQWT2");
    StartHost("TessaryQWT2");
    if (!WaitForHostStarted()) {
        log("启动TessaryQWT2.exe 失败或超时");
        StartHost("Tessarynew");
    }
}

bool StartSequence::CheckRegionEditionAndDate() {
    std::string areaCode;
    // ReadRegionAndEdition relies on these presets; values still at "" or "0" afterwards mean that
    // nothing was chosen.
    std::string editionCode = "0";
    ReadRegionAndEdition(env_, areaCode, editionCode);
    if (areaCode.empty() || editionCode == "0") return false;
    if (editionCode == "2") {
        const std::string images = env_.programFolder + "AppModules/RAZERO/Images/";
        std::error_code ec;
        // The error_code forms do not throw, so a missing or uncopied logo leaves the start going.
        if (std::filesystem::exists(images + "top_logo_DTB.png", ec) &&
            std::filesystem::copy_file(images + "top_logo_DTB.png", images + "top_logo.png",
                                       std::filesystem::copy_options::overwrite_existing, ec))
            MakeFilePrivate(images + "top_logo.png");
        std::string errorText;
        // The tool's result does not decide anything here: after a missing tool or a time-out the
        // date check still follows.
        RunAndWait(env_, env_.programFolder + "AppModules/RAZERO/Data/Foyerkit.exe", errorText, kSeqHallToolWaitMs);
    }
    return CheckLocalDate(env_);
}

void StartSequence::StartHost(const std::string& programFileName) {
    // The old event is let go first; in a single assignment the new one of the same name would be
    // created while the old was still open.
    startedEvent_.reset();
    startedEvent_ = StartPortalHost(env_, "M9", programFileName, passThrough_);
}

bool StartSequence::WaitForHostStarted() {
    if (!startedEvent_) return false;
    const std::int64_t start = env_.tickMs();
    bool signalled = env_.waitEvent(*startedEvent_, 300);
    // A signal seen in the last wait beats the time-out, unlike in RunAndWait. With full waits the
    // limit is tested at 300 ms, 700 ms and so on, so it strikes at about 30.3 s.
    while (!signalled) {
        if (env_.tickMs() - start > kSeqHostStartWaitMs) {
            recordRunError();
            return false;
        }
        env_.pump();
        env_.sleepMs(100);
        signalled = env_.waitEvent(*startedEvent_, 300);
    }
    return true;
}

void StartSequence::recordRunError() const {
    const std::string logs = env_.programFolder + "AppModules/RAZERO/Logs/";
    std::error_code ec;
    if (!std::filesystem::is_directory(logs, ec)) return;
    const std::string ini = logs + "TessaryQWT_RunERR.ini";
    long long count = 0;
    // An unreadable count starts again at 0: "4" becomes 5, while "x" becomes 1.
    if (!tryParseInt(win::ReadIniString(ini, "TessaryQWT", "RunERR", "0"), count)) count = 0;
    win::WriteIniString(ini, "TessaryQWT", "RunERR", std::to_string(count + 1));
}

void StartSequence::StartUpdateThread(std::function<void()> call) {
    update_ = std::make_unique<TExecUpdate>(std::move(call));
}

void StartSequence::WaitForUpdateThread() {
    if (!update_) return;
    // The 60 s run from this call, not from the start of the thread.
    const std::int64_t start = env_.tickMs();
    while (update_->running()) {
        env_.sleepMs(100);
        env_.pump();
        if (env_.tickMs() - start > kSeqUpdateWaitMs) break;
    }
}

}  // namespace qwt::launcher
