// The processes of the driver targets. libFuzzer's process makes, for each start that an input
// asks for, a server: a child that makes the start and then runs every input, on its own process
// where it can restore it, else in a child that it forks for the input.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/fuzz/counters.h"
#include "tests/fuzz/harness.h"
#include "tests/fuzz/restore.h"

namespace kdfuzz {
namespace {

namespace fs = std::filesystem;

// Far more than any input takes; libFuzzer's own limit (-timeout) is longer still.
constexpr unsigned kRoundSeconds = 30;

// The signals that libFuzzer handles in its own process. A round takes the default: it is to end
// at its alarm, and a crash is to end it.
constexpr int kDefaultSignals[] = {SIGALRM, SIGABRT, SIGINT, SIGTERM, SIGUSR1, SIGUSR2, SIGXFSZ};

// Whole messages over a stream socket; false once the other end is gone.
bool Send(int socket, const void* bytes, size_t size) {
  for (auto* at = static_cast<const char*>(bytes); size > 0;) {
    const ssize_t sent = send(socket, at, size, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    at += sent;
    size -= static_cast<size_t>(sent);
  }
  return true;
}

bool Receive(int socket, void* bytes, size_t size) {
  for (auto* at = static_cast<char*>(bytes); size > 0;) {
    const ssize_t received = recv(socket, at, size, 0);
    if (received < 0 && errno == EINTR) continue;
    if (received <= 0) return false;
    at += received;
    size -= static_cast<size_t>(received);
  }
  return true;
}

// Ends with the process that forked it.
void FollowParent(pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
}

// The folder of the rounds, which the server makes and enters once: on some file systems, making
// and removing a folder costs more than a whole round, and most inputs write no file. A round
// empties it before and after its input.
constexpr char kRoundFolder[] = "round";

// The folders that every round lists: the round's own, and the server's descriptors and threads.
// Each stays open from the start on, and is read again from its beginning: opening a folder costs
// more than reading it. A forked child lists the round's folder alone, which it shares.
struct Listings {
  int roundFolder = -1;
  int descriptors = -1;
  int threads = -1;
};
Listings listings;

int OpenListing(const char* folder) {
  const int listing = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) Fail(std::string("cannot list ") + folder);
  return listing;
}

// Calls `each` with the name of every entry of a listed folder but "." and "..". Read straight
// from the kernel into the stack: the C library's listing allocates, and every block that a round
// allocates is memory that its restore puts back.
template <typename Each>
void EachEntry(int listing, Each each) {
  if (lseek(listing, 0, SEEK_SET) != 0) Fail("cannot list a folder again");
  alignas(dirent64) char buffer[4096];
  for (long size; (size = syscall(SYS_getdents64, listing, buffer, sizeof buffer)) > 0;) {
    for (long at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") each(entry->d_name);
    }
  }
}

void EmptyRoundFolder() {
  EachEntry(listings.roundFolder, [](const char* name) { fs::remove_all(name); });
}

// Each driver file has its own copy of the platform layer, and so its own threads, and its own
// log device. A type that shares its file with another shares them too.
struct DriverFile {
  const kdtest::Driver* driver;
  void (*awaitThreads)();
  void (*restartThreads)();
  void (*keepThreads)(bool);
  uint32_t (*parkedThreads)();
};
auto& driverFiles = *new std::vector<DriverFile>;

void FindDriverFiles() {
  for (const BoardType board : kAllBoards) {
    const kdtest::Driver& driver = DriverFor(board);
    if (std::ranges::any_of(driverFiles, [&](const DriverFile& file) {
          return file.driver->Module() == driver.Module();
        })) {
      continue;
    }
    const DriverFile file{&driver, driver.Export<void()>("kdPosixAwaitThreadStarts"),
                          driver.Export<void()>("kdPosixRestartThreads"),
                          driver.Export<void(bool)>("kdPosixKeepThreads"),
                          driver.Export<uint32_t()>("kdPosixParkedThreads")};
    if (!file.awaitThreads || !file.restartThreads || !file.keepThreads || !file.parkedThreads) {
      Fail(driver.Name() + " cannot start its threads again");
    }
    driverFiles.push_back(file);
  }
}

// Until every thread has entered its loop, which the snapshot must find it in.
void AwaitDriverThreads() {
  for (const DriverFile& file : driverFiles) file.awaitThreads();
}

void RestartDriverThreads() {
  for (const DriverFile& file : driverFiles) file.restartThreads();
}

// On a server that restores itself, the threads of the start wait for the next round when their
// board closes, instead of ending.
void KeepDriverThreads(bool keep) {
  for (const DriverFile& file : driverFiles) file.keepThreads(keep);
}

uint32_t ParkedDriverThreads() {
  uint32_t parked = 0;
  for (const DriverFile& file : driverFiles) parked += file.parkedThreads();
  return parked;
}

// The log device is the library's: it stays open when every handle has closed, as a host's does
// until it unloads the driver. Any handle switches it off, even one whose open failed.
void EndLogDevices() {
  kdsim::SetFaults({.noModule = true});
  for (const DriverFile& file : driverFiles) {
    int error = 0;
    DeviceHandle* handle = EXPORT(*file.driver, kdOpenDevice)(nullptr, nullptr, &error, nullptr);
    char line[] = "SETLOGDEVICE NULL";
    EXPORT(*file.driver, kdInterpretString)(handle, line);
    EXPORT(*file.driver, kdCloseDevice)(handle);
  }
  kdsim::SetFaults({});
}

// The open device of the start, if it has one. It lives in memory that a restore puts back.
std::optional<kdtest::Device> device;

// The descriptors that the start leaves open; an input must leave no more.
std::vector<int>& startDescriptors = *new std::vector<int>;

// The server's descriptors but the restorer's, in order.
std::vector<int> Descriptors() {
  std::vector<int> descriptors;
  EachEntry(listings.descriptors, [&](const char* name) {
    if (const int descriptor = std::atoi(name); !restore::Owns(descriptor)) {
      descriptors.push_back(descriptor);
    }
  });
  std::ranges::sort(descriptors);
  return descriptors;
}

// Whether the server has the start's descriptors open and no other, found without allocating.
bool HasStartDescriptors() {
  size_t count = 0;
  bool known = true;
  EachEntry(listings.descriptors, [&](const char* name) {
    const int descriptor = std::atoi(name);
    if (restore::Owns(descriptor)) return;
    ++count;
    known = known && std::ranges::binary_search(startDescriptors, descriptor);
  });
  return known && count == startDescriptors.size();
}

size_t ThreadCount() {
  size_t count = 0;
  EachEntry(listings.threads, [&](const char*) { ++count; });
  return count;
}

// After an input on its own process: the drivers have joined their threads when the handles
// closed, and a restore puts no thread back that the process still runs. Those of the start wait
// for the next round.
void CheckThreadsEnded() {
  for (int wait = 0; ThreadCount() > 1 + ParkedDriverThreads(); ++wait) {
    if (wait == 1000) Fail("a thread of the drivers outlives the handles");
    usleep(100);
  }
}

void CheckDescriptors() {
  if (!HasStartDescriptors()) Fail("the input leaves a file open");
}

// What the input finds on the start's open board, as a host reads its settings back: a round
// that comes after others must find them as the first round did.
void FoldSettings(const kdtest::Device& open) {
  Answered(open, CALL(open, SelInput, KD_QUERY));
  Answered(open, CALL(open, SelVideoMode, KD_QUERY));
  Answered(open, CALL(open, SelColorMode, KD_QUERY));
}

// Waits for its input and runs it; false when libFuzzer's process is gone. A round that fails
// ends its process. Its alarm stays set for what the server does before it waits again.
bool RunRound(int socket, bool ownProcess) {
  uint32_t size = 0;
  if (!Receive(socket, &size, sizeof size)) return false;
  std::string bytes(size, '\0');
  if (!Receive(socket, bytes.data(), size)) return false;
  alarm(kRoundSeconds);
  answers = 0;
  counters::Clear();
  // After a child that crashed; a server that runs the input itself ends with such a round.
  if (!ownProcess) EmptyRoundFolder();
  if (device) FoldSettings(*device);
  {
    Bytes input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    RunRound(input, device ? &*device : nullptr);
  }
  if (device) device->Close();
  // What the input reached, up to the close of its board: what follows is the round's own, and
  // only a server that runs the input itself does all of it.
  counters::HandBack();
  EmptyRoundFolder();
  // A child's descriptors end with it. Of those that the input opens, only the log device may stay.
  const bool filesLeft = ownProcess && !HasStartDescriptors();
  if (filesLeft) EndLogDevices();
  CheckWhatIsLeft();
  if (ownProcess) {
    CheckThreadsEnded();
    if (filesLeft) CheckDescriptors();
  }
  return true;
}

// 0 when the round went well, what the host saw of it, and whether the round ran on a server
// that restores itself. A round that fails answers nothing: its server ends, or answers with how
// its child ended.
bool Answer(int socket, uint64_t seen, bool restored) {
  const int done = 0;
  char message[sizeof done + sizeof seen + sizeof restored];
  std::memcpy(message, &done, sizeof done);
  std::memcpy(message + sizeof done, &seen, sizeof seen);
  std::memcpy(message + sizeof done + sizeof seen, &restored, sizeof restored);
  return Send(socket, message, sizeof message);
}

// What a server that restores itself sends when it is ready for the next input.
constexpr char kReady = 'R';

[[noreturn]] void RunChild(int socket) {
  if (RunRound(socket, false)) Answer(socket, answers, false);
  _exit(0);
}

// The start of a server, made at its first input.
void MakeStart(const Start& start) {
  kdsim::Install(
      // Slower accesses fill the drivers' waits with fewer of them.
      {.boards = {{.type = start.board}},
       .freeRunning = false,
       .accessCost = 2 * kdsim::kMicrosecond});
  if (!start.open) return;
  device.emplace(DriverFor(start.board).Open());
  if (device->OpenResult() != 0) {
    Fail("the board does not open: error " + std::to_string(device->OpenResult()));
  }
  if (start.colourMode) {
    const std::string line = "SELCOLORMODE " + std::to_string(*start.colourMode);
    if (const kdtest::Error error = device->Run(line); error != kdtest::kOk) {
      Fail(line + " fails: " + error.text);
    }
  }
  // A mode that the board refuses in part or whole is a start all the same: the one that a host
  // reaches when it reads the error and goes on.
  if (start.videoMode) device->Run("SELVIDEOMODE " + std::to_string(*start.videoMode));
}

// Each input runs on the server's own process, which answers as soon as the input has passed its
// checks. Then, while libFuzzer's process works on the next input, it puts its memory back as the
// start left it and starts again the drivers' threads that were waiting in their loops, and says
// that it is ready. A server that is gone before it said so failed in its restore, and libFuzzer's
// process lays that on the input that it answered last (see AwaitReady()). The round's alarm
// holds until then. The frame of this loop is left as it is, so it holds nothing that a round
// changes. KDFUZZ_BREAK_RESTORE makes the server end where its first restore would begin, as a
// restore that fails ends it, for the test of what becomes of the input.
[[noreturn]] void RestoreAfterEach(int socket) {
  const bool breaks = std::getenv("KDFUZZ_BREAK_RESTORE") != nullptr;
  while (RunRound(socket, true)) {
    if (!Answer(socket, answers, true)) break;
    if (breaks) _exit(restore::kFailedExit);
    restore::Restore();
    RestartDriverThreads();
    alarm(0);
    if (!Send(socket, &kReady, sizeof kReady)) break;
  }
  _exit(0);
}

// Where the kernel cannot restore, each input runs in a child. The next round is forked as soon
// as the last one has ended, and waits for its input, so that neither the fork nor the end of a
// process stands between two inputs.
[[noreturn]] void ForkForEach(int socket) {
  const pid_t self = getpid();
  for (;;) {
    const pid_t child = fork();
    if (child < 0) Fail("no process for a round");
    if (child == 0) {
      FollowParent(self);
      RunChild(socket);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) continue;
    if (status != 0 && !Send(socket, &status, sizeof status)) break;
  }
  _exit(0);
}

// The start is made when the first input has come; a server that libFuzzer's process leaves
// without one ends, instead of making a start that no input asks for.
[[noreturn]] void Serve(const Start& start, int socket, bool restores) {
  for (const int signal : kDefaultSignals) std::signal(signal, SIG_DFL);
  char first = 0;
  ssize_t peeked = 0;
  while ((peeked = recv(socket, &first, 1, MSG_PEEK)) < 0 && errno == EINTR) continue;
  if (peeked <= 0) _exit(0);
  MakeStart(start);
  fs::create_directory(kRoundFolder);
  fs::current_path(kRoundFolder);
  listings = {.roundFolder = OpenListing("."),
              .descriptors = OpenListing("/proc/self/fd"),
              .threads = OpenListing("/proc/self/task")};
  FindDriverFiles();
  AwaitDriverThreads();
  startDescriptors = Descriptors();
  if (restores) KeepDriverThreads(true);
  if (restores && restore::Take()) RestoreAfterEach(socket);
  // Where the snapshot could not be taken.
  if (restores) KeepDriverThreads(false);
  ForkForEach(socket);
}

struct Server {
  pid_t process = 0;
  int socket = -1;
  // The input that it answered last, as long as it has not said that it is ready for the next:
  // a restore that fails is that input's.
  std::optional<std::string> restoring;
};

// One for each start that an input may ask for.
auto& servers = *new std::map<Start, Server>;

// Whether every round so far ran on a server that restores itself.
bool everyRoundRestored = true;

// Where a find goes, as libFuzzer's -artifact_prefix names it: a full path, since the process
// changes its folder.
std::string& artifactPrefix = *new std::string;

void FindArtifactPrefix(int count, char** arguments) {
  constexpr std::string_view kOption = "-artifact_prefix=";
  std::string prefix;
  for (int i = 1; i < count; ++i) {
    if (const std::string_view argument = arguments[i]; argument.starts_with(kOption)) {
      prefix = argument.substr(kOption.size());
    }
  }
  artifactPrefix = prefix.starts_with('/') ? prefix : (fs::current_path() / prefix).string();
}

// An input that made a server fail after libFuzzer's process had gone on, kept where libFuzzer
// keeps a crash of its own, and named as one. What became of it.
std::string Keep(const std::string& input) {
  uint64_t hash = 14695981039346656037u;  // FNV-1a
  for (const char byte : input) hash = (hash ^ static_cast<uint8_t>(byte)) * 1099511628211u;
  char name[32];
  std::snprintf(name, sizeof name, "crash-%016llx", static_cast<unsigned long long>(hash));
  const std::string path = artifactPrefix + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  bool kept = file && std::fwrite(input.data(), 1, input.size(), file) == input.size();
  if (file) kept = std::fclose(file) == 0 && kept;
  return kept ? "kept in " + path : "lost: " + path + " cannot be written";
}

Server StartServer(const Start& start, bool restores) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) Fail("no socket for a server");
  const pid_t parent = getpid();
  const pid_t process = fork();
  if (process < 0) Fail("no process for a server");
  if (process == 0) {
    FollowParent(parent);
    for (const auto& [other, server] : servers) close(server.socket);
    close(ends[0]);
    Serve(start, ends[1], restores);
  }
  close(ends[1]);
  return {.process = process, .socket = ends[0], .restoring = {}};
}

std::string Describe(int status) {
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "ended with exit code " + std::to_string(WEXITSTATUS(status));
}

// Until the server has restored itself after the input that it answered last. A server that
// ends instead fails that input: it is kept, and libFuzzer's process ends without laying the
// fault on the input that it is running now, if any.
void AwaitReady(Server& server) {
  if (!server.restoring) return;
  char ready = 0;
  if (Receive(server.socket, &ready, sizeof ready) && ready == kReady) {
    server.restoring.reset();
    return;
  }
  int status = 0;
  waitpid(server.process, &status, 0);
  std::fprintf(stderr,
               "==== the server of the board %s in its restore after an input that passed; "
               "that input is %s\n",
               Describe(status).c_str(), Keep(*server.restoring).c_str());
  RemoveHome();
  _exit(1);
}

// The model's clock runs on a thread that starts with the first machine, in this process, so that
// no server has it. It must be past its start before the first fork: a thread that is starting
// holds the loader's lock, which a child would never get back. Free running, the clock moves once
// it is.
void StartClock() {
  kdsim::Install({.display = {}});
  while (kdsim::Now() == 0) usleep(1000);
}

// The drivers' counters are where libFuzzer has them. The servers are forked before libFuzzer
// makes its own tables, which would only make every fork slower.
void Prepare() {
  if (!servers.empty()) return;
  if (artifactPrefix.empty()) artifactPrefix = fs::current_path().string() + '/';
  LoadDrivers();
  // What the last input of each server did to its restore is known only when the server is
  // ready: the end of the process waits for it.
  std::atexit([] {
    for (auto& [start, server] : servers) AwaitReady(server);
  });
  counters::Find();
  StartClock();
  // KDFUZZ_FORK_EACH takes the path of a kernel that cannot restore.
  const bool restores = restore::Available() && !std::getenv("KDFUZZ_FORK_EACH");
  std::fprintf(stderr, restores ? "Each server restores itself after each input\n"
                                : "The servers fork a child for each input\n");
  for (const Start& start : Starts()) servers[start] = StartServer(start, restores);
}

}  // namespace

void Run(Bytes& whole) {
  Prepare();
  std::string bytes = whole.Rest();
  const Start start = StartOf(Bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  Server& server = servers.at(start);
  AwaitReady(server);

  const auto size = static_cast<uint32_t>(bytes.size());
  int status = 0;
  // A server that runs the input on its own process ends with it.
  const bool answered = Send(server.socket, &size, sizeof size) &&
                        Send(server.socket, bytes.data(), size) &&
                        Receive(server.socket, &status, sizeof status);
  if (!answered) waitpid(server.process, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    Fail("the input took more than " + std::to_string(kRoundSeconds) + " s");
  }
  if (!answered) Fail("the server of the board " + Describe(status));
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("the input's round " + Describe(status));
  bool restored = false;
  if (!Receive(server.socket, &answers, sizeof answers) ||
      !Receive(server.socket, &restored, sizeof restored)) {
    Fail("the server of the board is gone");
  }
  everyRoundRestored = everyRoundRestored && restored;
  if (restored) server.restoring = std::move(bytes);
  counters::TakeBack();
}

}  // namespace kdfuzz

#ifdef KD_FUZZ_SHORT_RECORDS
// The address checker records where each block was allocated and freed, in tables that a restore
// puts back: in every round each record is new again, and writes its pages again. Two frames keep
// those writes few and find the same faults. Nor does each driver thread that a round starts and
// joins map a stack of its own for the checker's signal handler: an overflow of a thread's stack
// still ends the round with its signal. The replay of a find in the sanitizer lane tells the whole
// story. Options given in ASAN_OPTIONS still come first.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "malloc_context_size=2:use_sigaltstack=0";
}
#endif

// For the replay, which compares rounds of the same input.
extern "C" uint64_t KdFuzzAnswers() { return kdfuzz::answers; }
extern "C" bool KdFuzzRestored() { return kdfuzz::everyRoundRestored; }

extern "C" int LLVMFuzzerInitialize(int* count, char*** arguments) {
  kdfuzz::FindArtifactPrefix(*count, *arguments);
  kdfuzz::Prepare();
  return 0;
}
