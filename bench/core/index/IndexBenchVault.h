#pragma once

// What the index benchmarks share: the folder a generated vault is written to, and child
// processes timed from start to end (ripgrep, the yardstick of reading the same files).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <chrono>
#include <vector>

#include "core/vault/VaultConfig.h"

extern char** environ;

namespace bench {

// A library-layout vault in a temporary folder, or in the folder TAMBLIX_BENCH_VAULT names,
// which is kept (for looking at it, or timing other tools on it).
struct IndexBenchVault {
  QTemporaryDir dir;
  QString root;
  VaultConfig config;

  IndexBenchVault() {
    const QString kept = qEnvironmentVariable("TAMBLIX_BENCH_VAULT");
    if (!kept.isEmpty()) QDir().mkpath(kept);
    root = QDir(kept.isEmpty() ? dir.path() : kept).canonicalPath();
    config = VaultConfig{root, root + "/Main.md", root + "/state.json", StorageLayout::library};
  }
};

struct ChildRun {
  bool started = false;  // started and ended with status 0
  double wallMs = 0;
  double cpuMs = 0;
  QByteArray output;  // the first 4 KB of what it printed
};

// Runs a program to its end: its wall time, its CPU time (user and system, its children
// included) and what it printed.
inline ChildRun runChild(const QList<QByteArray>& args) {
  ChildRun run;
  std::vector<char*> argv;
  for (const QByteArray& a : args) argv.push_back(const_cast<char*>(a.constData()));
  argv.push_back(nullptr);
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (rc != 0) {
    ::close(pipeFds[0]);
    return run;
  }
  char buffer[65536];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
    if (run.output.size() < 4096) run.output.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  struct rusage usage;
  ::wait4(pid, &status, 0, &usage);
  run.wallMs =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.cpuMs = (double(usage.ru_utime.tv_sec) + double(usage.ru_stime.tv_sec)) * 1e3 +
              (double(usage.ru_utime.tv_usec) + double(usage.ru_stime.tv_usec)) / 1e3;
  run.started = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

// ripgrep counting link lines in the vault's files on one thread; not started without it.
inline ChildRun runRipgrep(const QString& root) {
  return runChild({"rg", "-j1", "-c", "\\[\\[", root.toLocal8Bit()});
}

}  // namespace bench
