// The signals the signal tests send, as the parameters of their tables.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <string.h>

#include <string>

namespace tle::testing {

// The signals that ask the program to stop.
inline constexpr int stopSignals[] = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGALRM,
                                      SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU};

// The signals that end it at once.
inline constexpr int abruptSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT, SIGPIPE};

// The case's name: the signal's short name ("INT", "TERM"...).
inline std::string signalName(const ::testing::TestParamInfo<int>& info) { return sigabbrev_np(info.param); }

}  // namespace tle::testing
