// The processes of the driver targets. libFuzzer's process makes, for each start that an input
// asks for, a server: a child that makes the start and then forks a round for every input.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include "tests/fuzz/counters.h"
#include "tests/fuzz/harness.h"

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

void EmptyRoundFolder() {
  for (const fs::directory_entry& entry : fs::directory_iterator(".")) fs::remove_all(entry);
}

// Waits for its input, runs it, and answers 0 when all went well. A round that fails answers
// nothing: its server answers with how it ended.
[[noreturn]] void RunChild(int socket, std::optional<kdtest::Device>& device) {
  for (const int signal : kDefaultSignals) std::signal(signal, SIG_DFL);
  uint32_t size = 0;
  if (!Receive(socket, &size, sizeof size)) _exit(0);
  std::string bytes(size, '\0');
  if (!Receive(socket, bytes.data(), size)) _exit(0);
  alarm(kRoundSeconds);
  counters::Clear();
  EmptyRoundFolder();  // after a round that crashed
  {
    Bytes input(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    RunRound(input, device ? &*device : nullptr);
  }
  if (device) device->Close();
  EmptyRoundFolder();
  CheckWhatIsLeft();
  counters::HandBack();
  const int done = 0;
  Send(socket, &done, sizeof done);
  _exit(0);
}

// The start of a server, made at its first input.
std::optional<kdtest::Device> MakeStart(const Start& start) {
  kdsim::Install(
      // Slower accesses fill the drivers' waits with fewer of them.
      {.boards = {{.type = start.board}},
       .freeRunning = false,
       .accessCost = 2 * kdsim::kMicrosecond});
  if (!start.open) return std::nullopt;
  kdtest::Device device = DriverFor(start.board).Open();
  if (device.OpenResult() != 0) {
    Fail("the board does not open: error " + std::to_string(device.OpenResult()));
  }
  return device;
}

// The next round is forked as soon as the last one has ended, and waits for its input, so that
// neither the fork nor the end of a process stands between two inputs. The start is made when the
// first input has come.
[[noreturn]] void Serve(const Start& start, int socket) {
  char first = 0;
  while (recv(socket, &first, 1, MSG_PEEK) < 0 && errno == EINTR) continue;
  std::optional<kdtest::Device> device = MakeStart(start);
  fs::create_directory(kRoundFolder);
  fs::current_path(kRoundFolder);
  const pid_t self = getpid();
  for (;;) {
    const pid_t child = fork();
    if (child < 0) Fail("no process for a round");
    if (child == 0) {
      FollowParent(self);
      RunChild(socket, device);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) continue;
    if (status != 0 && !Send(socket, &status, sizeof status)) break;
  }
  _exit(0);
}

struct Server {
  pid_t process = 0;
  int socket = -1;
};

// One for each start that an input may ask for.
auto& servers = *new std::map<Start, Server>;

Server StartServer(const Start& start) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) Fail("no socket for a server");
  const pid_t parent = getpid();
  const pid_t process = fork();
  if (process < 0) Fail("no process for a server");
  if (process == 0) {
    FollowParent(parent);
    for (const auto& [other, server] : servers) close(server.socket);
    close(ends[0]);
    Serve(start, ends[1]);
  }
  close(ends[1]);
  return {process, ends[0]};
}

std::string Describe(int status) {
  if (WIFSIGNALED(status)) return "ended by signal " + std::to_string(WTERMSIG(status));
  return "ended with exit code " + std::to_string(WEXITSTATUS(status));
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
  LoadDrivers();
  counters::Find();
  StartClock();
  for (const BoardType board : kAllBoards) {
    for (const bool open : {false, true}) servers[{board, open}] = StartServer({board, open});
  }
}

}  // namespace

void Run(Bytes& whole) {
  Prepare();
  const std::string bytes = whole.Rest();
  const Start start = StartOf(Bytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  const Server& server = servers.at(start);

  const auto size = static_cast<uint32_t>(bytes.size());
  int status = 0;
  if (!Send(server.socket, &size, sizeof size) || !Send(server.socket, bytes.data(), size) ||
      !Receive(server.socket, &status, sizeof status)) {
    waitpid(server.process, &status, 0);
    Fail("the server of the board " + Describe(status));
  }
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
    Fail("the input took more than " + std::to_string(kRoundSeconds) + " s");
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("the input's round " + Describe(status));
  counters::TakeBack();
}

}  // namespace kdfuzz

extern "C" int LLVMFuzzerInitialize(int* /*count*/, char*** /*arguments*/) {
  kdfuzz::Prepare();
  return 0;
}
