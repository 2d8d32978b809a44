// Stop requests and abrupt ends on Windows: the console's control events
// (Ctrl-C, Ctrl-Break, the console closed, a logoff or shutdown), which
// the system hands to a thread of their own, and an exception that no one
// handles.
#include <atomic>
#include <csignal>
#include <cstdlib>

#include "platform/console_device.h"
#include "platform/stop_requests.h"
#include "platform/win32_internal.h"

namespace tle::platform {

namespace {

// The numbers of the POSIX signals the events stand for: a status of 128 +
// the number tells a script the same as on POSIX.
constexpr int interruptNumber = 2;   // SIGINT: Ctrl-C
constexpr int breakNumber = 21;      // SIGBREAK of the C library: Ctrl-Break
constexpr int hangUpNumber = 1;      // SIGHUP: the console closed
constexpr int terminateNumber = 15;  // SIGTERM: a logoff or a shutdown

struct State {
  std::atomic<int> stopSignal{0};
  void (*lastWork)() noexcept = nullptr;
  bool endingInstalled = false;
  bool installed = false;
  // The program's thread while it hands blocks over (SignalsHeld): the
  // last work waits for it, as a POSIX handler cannot run meanwhile.
  SRWLOCK handover = SRWLOCK_INIT;
  std::atomic<DWORD> holder{0};
};

State state;

// The writes into pipes under way, one slot for each thread that may write
// (the program's and the background writer): the thread, and how many
// writes it has begun, so that a write that has lasted is told from a new
// one.
struct PipeWriteSlot {
  std::atomic<HANDLE> thread{nullptr};
  std::atomic<unsigned> begun{0};
};
constexpr int pipeWriteSlots = 4;
PipeWriteSlot pipeWrites[pipeWriteSlots];

// This thread as a handle that other threads may use (GetCurrentThread
// gives one that means "the caller"), made at its first write and kept
// for the process's life.
HANDLE thisThread() noexcept {
  thread_local HANDLE self = [] {
    HANDLE made = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &made, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    return made;
  }();
  return self;
}

// Cancels the pipe writes that wait for room once a stop is requested: a
// write seen under way for 20 ms is cancelled, again and again until it
// has ended (a cancel that comes before the write reaches the system finds
// nothing to cancel); the watch ends when no write is under way, or after
// 2 s (a closed console gives the program some 5 s to end in all).
void cancelWaitingPipeWrites() noexcept {
  unsigned watched[pipeWriteSlots] = {};
  ULONGLONG since[pipeWriteSlots] = {};
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    bool underWay = false;
    for (int i = 0; i < pipeWriteSlots; ++i) {
      const HANDLE thread = pipeWrites[i].thread;
      const unsigned begun = pipeWrites[i].begun;
      if (thread == nullptr) continue;
      underWay = true;
      if (since[i] == 0 || watched[i] != begun) {
        watched[i] = begun;
        since[i] = now;
      } else if (now - since[i] >= 20) {
        CancelSynchronousIo(thread);
      }
    }
    if (!underWay || now - start >= 2000) return;
    Sleep(1);
  }
}

void doLastWork() noexcept {
  if (state.lastWork == nullptr) return;
  // On the thread that holds the hand-over (a fault in it), the blocks are
  // in no state to be written.
  if (state.holder == GetCurrentThreadId()) return;
  AcquireSRWLockExclusive(&state.handover);
  state.lastWork();
  ReleaseSRWLockExclusive(&state.handover);
}

// The end at once: the last work, the console given back, the status.
[[noreturn]] void endNow(int number) {
  doLastWork();
  restoreNow();
  ExitProcess(static_cast<UINT>(128 + number));
}

LONG WINAPI onFault(EXCEPTION_POINTERS*) {
  doLastWork();
  restoreNow();
  return EXCEPTION_CONTINUE_SEARCH;  // the system ends the program with the exception's code
}

void onAbort(int) {
  doLastWork();
  restoreNow();
  std::signal(SIGABRT, SIG_DFL);
}

void installEndingHandlers() {
  if (state.endingInstalled) return;
  state.endingInstalled = true;
  SetUnhandledExceptionFilter(onFault);
  std::signal(SIGABRT, onAbort);
}

}  // namespace

namespace win32 {

HANDLE stopEvent() noexcept {
  static const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  return event;
}

PipeWrite::PipeWrite() noexcept : slot_(-1) {
  const HANDLE self = thisThread();
  if (self == nullptr) return;
  for (int i = 0; i < pipeWriteSlots; ++i) {
    HANDLE none = nullptr;
    if (pipeWrites[i].thread.compare_exchange_strong(none, self)) {
      ++pipeWrites[i].begun;
      slot_ = i;
      return;
    }
  }
}

PipeWrite::~PipeWrite() {
  if (slot_ >= 0) pipeWrites[slot_].thread = nullptr;
}

BOOL WINAPI onControlEvent(DWORD event) {
  int number = interruptNumber;
  switch (event) {
    case CTRL_C_EVENT:
      number = interruptNumber;
      break;
    case CTRL_BREAK_EVENT:
      number = breakNumber;
      break;
    case CTRL_CLOSE_EVENT:
      number = hangUpNumber;
      break;
    default:
      number = terminateNumber;
      break;
  }
  // The first request is recorded; a second of the same kind ends the
  // program at once.
  int none = 0;
  if (!state.stopSignal.compare_exchange_strong(none, number) && none == number) endNow(number);
  SetEvent(win32::stopEvent());
  cancelWaitingPipeWrites();
  // The console is going away: the system ends the program when this
  // returns, so it waits while the program ends through its normal way
  // out (the system allows some seconds).
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(4000);
  return TRUE;
}

}  // namespace win32

void installStopHandlers() {
  if (state.installed) return;
  state.installed = true;
  win32::stopEvent();
  installEndingHandlers();
  SetConsoleCtrlHandler(win32::onControlEvent, TRUE);
}

int stopRequested() noexcept { return state.stopSignal; }

void endByRequestedSignal() {
  const int number = state.stopSignal;
  if (number == 0) return;
  restoreNow();
  ExitProcess(static_cast<UINT>(128 + number));
}

void setLastWork(void (*work)() noexcept) {
  state.lastWork = work;
  installEndingHandlers();
}

void ignoreFileSizeLimit() noexcept {}

SignalsHeld::SignalsHeld() noexcept {
  AcquireSRWLockExclusive(&state.handover);
  state.holder = GetCurrentThreadId();
}

SignalsHeld::~SignalsHeld() {
  state.holder = 0;
  ReleaseSRWLockExclusive(&state.handover);
}

}  // namespace tle::platform
