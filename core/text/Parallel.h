#pragma once

#include <QtGlobal>
#include <functional>

// Work spread over the cores: the calling thread works along with idle helper threads,
// which outlive each call (starting and ending threads on every call costs more than small
// jobs take); the shared pool's thread limit caps how many help. Safe on any thread, a
// helper included: when no helper is free, the caller does all the work itself.
namespace Parallel {

// Calls fn(i) once for every i in [0, n), `batch` indices at a time, and returns when
// every call has returned. The calls run in no set order and on any thread, so each must
// touch only what belongs to its i.
void forEach(qsizetype n, const std::function<void(qsizetype)>& fn, qsizetype batch = 1);

// Has the pool start the threads it has not started yet, without waiting for them, ahead of
// work that will spread over them: the caller goes on with its own work meanwhile.
void startThreads();

// Has up to `count` helpers call `task` once each as they come free, without waiting and
// without the caller taking part: for work that comes while the caller goes on, each call
// returning once none is left. Returns how many calls are to come (none where there are no
// helpers); every one of them comes, though maybe after busy helpers are done.
qsizetype lend(qsizetype count, std::function<void()> task);

// For tests: called on the thread that makes the helpers, before it makes each one; it
// may block, holding the helpers back. nullptr for none.
void setBeforeThreadStartForTesting(void (*call)());

}  // namespace Parallel
